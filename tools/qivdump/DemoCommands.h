#pragma once
// qivdump's subcommands that finish a catalog for a demonstration: line
// names, calculated lines, memos, macros and deleted entries.
#include <ostream>
#include <string>
#include <vector>

namespace qivdump {

// The exit status, or -1 when the arguments name none of them.
int RunDemoCommand(const std::vector<std::string>& args);
void DemoUsage(std::ostream& out);

}  // namespace qivdump
