// The about box's texts.
#include "mainwindow/MainRules.h"

namespace qiv {

// Keeps digits and dots up to the second dot or the first other character, then drops a trailing
// dot: "6.1.0-13-amd64" gives "Linux v6.1", "5-rc" gives "Linux v5" and "6." gives "Linux v6".
std::string VersionText(const std::string& release) {
  // The kernel's release "6.1.0-13-amd64": its major and minor number.
  std::string out;
  int dots = 0;
  for (char c : release) {
    if (c == '.') {
      if (++dots == 2) break;
    } else if (c < '0' || c > '9') {
      break;
    }
    out += c;
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return "Linux v" + out;
}

std::string ProcessorText(const std::string& machine) {
  if (machine == "i386") return "80386";
  if (machine == "i486") return "80486";
  if (machine == "i586") return "Pentium";
  return machine;
}

// Whole kilobytes are grouped in threes from the right: 2147483648 bytes is 2097152 K, which with
// "," becomes "2,097,152K". Fewer than 1024 bytes give just "K".
std::string MemoryText(uint64_t totalBytes, const std::string& groupSeparator) {
  const uint64_t k = totalBytes / 1024;
  // "###,###,###" shows nothing for 0.
  std::string digits = k ? std::to_string(k) : std::string();
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += groupSeparator;
    out += digits[i];
  }
  return out + "K";
}

}  // namespace qiv
