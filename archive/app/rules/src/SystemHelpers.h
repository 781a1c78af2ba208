#pragma once
// Small helpers the archive manager's path, program and desktop utilities
// share: ASCII case, the home and XDG folders, trimming, running a program
// for its output, and absolute paths.
#include <string>
#include <vector>

namespace arvok::detail {

char LowerChar(char c);
char UpperChar(char c);
std::string HomeDir();
// $var when it is an absolute path, else the fallback below the home folder.
std::string XdgDir(const char* var, const char* fallbackBelowHome);
// Runs argv (argv[0] absolute) and gives its standard output; false when it
// could not start or did not end with 0.
bool RunCapture(const std::vector<std::string>& argv, std::string& out);
std::string Trim(std::string s);
bool IsExecutableFile(const std::string& p);
// The path made absolute against the current folder.
std::string Absolute(const std::string& p);

}  // namespace arvok::detail
