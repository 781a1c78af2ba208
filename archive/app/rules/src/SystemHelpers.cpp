/*
 * Provides ASCII-only case mapping, home and XDG folder lookup with fallbacks, whitespace
 * trimming, and making relative paths absolute against the current folder.
 */
#include "SystemHelpers.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace arvok::detail {

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  return (h && *h) ? h : "/";
}

std::string XdgDir(const char* var, const char* fallbackBelowHome) {
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return v;
  return HomeDir() + "/" + fallbackBelowHome;
}

std::string Trim(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Absolute(const std::string& p) {
  if (p.empty() || p[0] == '/') return p;
  std::error_code ec;
  // When current_path fails it fills ec and returns an empty path, so p comes back normalised but
  // still relative.
  return (fs::current_path(ec) / p).lexically_normal().string();
}

}  // namespace arvok::detail
