#pragma once
// Command lines and starting programs by name.
#include "platform/Process.h"

#include <string>
#include <vector>

namespace arvok {

// A command line cut into words: blanks separate, double quotes group,
// \" is a quote. No shell, no globbing, no expansion.
std::vector<std::string> SplitCommand(const std::string& text);

// Starts a command line (see SplitCommand): a text that names an existing
// executable as a whole is the program; else its first word, looked up on
// PATH. An invalid handle and the reason in *error when it cannot start.
plat::ProcessHandle StartProcess(const std::string& commandLine, std::string* error = nullptr);
plat::ProcessHandle StartProgram(const std::string& program, const std::string& arguments,
                                 std::string* error = nullptr);

}  // namespace arvok
