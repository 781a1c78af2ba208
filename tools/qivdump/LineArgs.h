#pragma once
// The line arguments of qivdump's verbs, checked alike by every verb: a
// number of a line (0 to 20), and, where the verb needs its text, a line in
// use (a width above 0).
#include "storage/CatalogState.h"

#include <cstdint>
#include <string>

namespace qivdump {

// line: 0 to 20 written in one or two digits.
inline bool ParseLineNumber(const std::string& s, int16_t& line) {
  if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  line = int16_t(std::stoi(s));
  return line < qiv::kLineCount;
}

inline std::string BadLine(const std::string& arg) { return "bad line: " + arg; }

// The refusal of a line the catalog does not use, or "" for a line in use.
inline std::string UnusedLine(const qiv::CatalogHeader& header, int16_t line) {
  if (header.LineLengths[size_t(line)] > 0) return {};
  return "line " + std::to_string(line) + " is not in use";
}

}  // namespace qivdump
