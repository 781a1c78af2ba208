/*
 * Replaces every occurrence of one substring with another, and writes a string to a named file
 * through the platform's ReplaceFile.
 */
#include "vantroc/MyStringUtils.h"

#include "platform/FileIo.h"

std::string ReplaceAll(const std::string& text, const std::string& oldText, const std::string& newText) {
  // An empty pattern would match at every position, so the text is returned unchanged.
  if (oldText.empty()) return text;
  std::string out;
  size_t from = 0;
  // Searching resumes after each match, so matches never overlap: "aaa" with "aa" is replaced
  // once.
  for (size_t at; (at = text.find(oldText, from)) != std::string::npos; from = at + oldText.size()) {
    out.append(text, from, at - from);
    out += newText;
  }
  out.append(text, from, std::string::npos);
  return out;
}

bool WriteStringToFile(const std::string& text, const std::string& fileName) {
  // An empty file name fails without touching the disk.
  return !fileName.empty() && plat::io::ReplaceFile(fileName, text);
}
