/*
 * Starts external programs from command-line text. SplitCommand breaks text into words using
 * double quotes and backslash-quote escapes. The program, unless the whole text is an executable
 * path, is looked up with plat::FindProgram and started with the remaining words as arguments.
 */
#include "app/Programs.h"

#include "SystemHelpers.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace arvok {

using namespace detail;

// Quotes toggle grouping and are dropped, a backslash before a quote adds a literal quote
// anywhere, and a pair of quotes alone gives an empty word. E.g. a "b c" \"d yields a, b c and "d.
std::vector<std::string> SplitCommand(const std::string& text) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      cur += '"';
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  return words;
}

plat::ProcessHandle StartProcess(const std::string& commandLine, std::string* error) {
  const std::string whole = Trim(commandLine);
  std::string program;
  std::vector<std::string> args;
  // A whole text that is an executable path runs as it is, so a path with spaces needs no quoting
  // but then gets no arguments.
  if (!whole.empty() && whole.find('/') != std::string::npos && plat::IsExecutableFile(whole)) {
    program = Absolute(whole);
  } else {
    std::vector<std::string> words = SplitCommand(whole);
    if (words.empty()) {
      if (error) *error = "No program was named.";
      return {};
    }
    program = plat::FindProgram(words[0]);
    if (program.empty()) {
      if (error) *error = words[0] + ": program not found";
      return {};
    }
    program = Absolute(program);
    args.assign(words.begin() + 1, words.end());
  }
  return plat::StartProgram(program, args, "", error);
}

plat::ProcessHandle StartProgram(const std::string& program, const std::string& arguments, std::string* error) {
  std::string prog = plat::FindProgram(program);
  if (prog.empty()) {
    if (error) *error = program + ": program not found";
    return {};
  }
  return plat::StartProgram(Absolute(prog), SplitCommand(arguments), "", error);
}

}  // namespace arvok
