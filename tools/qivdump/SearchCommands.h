#pragma once
// search DIR NAME TEXT, sort DIR NAME LINE [LINE...], walk DIR NAME.
#include <ostream>
#include <string>
#include <vector>

namespace qivdump {
// The command's exit code, or -1 when the arguments name no such command.
int RunSearchCommand(const std::vector<std::string>& args);
void SearchUsage(std::ostream& out);
}  // namespace qivdump
