#pragma once
// Small helpers the archive manager's path, program and desktop utilities
// share: ASCII case, the home and XDG folders, trimming and absolute paths.
#include <string>

namespace arvok::detail {

char LowerChar(char c);
char UpperChar(char c);
std::string HomeDir();
// $var when it is an absolute path, else the fallback below the home folder.
std::string XdgDir(const char* var, const char* fallbackBelowHome);
std::string Trim(std::string s);
// The path made absolute against the current folder.
std::string Absolute(const std::string& p);

}  // namespace arvok::detail
