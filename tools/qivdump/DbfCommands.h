#pragma once
// qivdump's subcommands for the exchange with dBase III tables:
//
//   qivdump dbf-export DIR NAME            every entry of DIR/NAME to DIR/NAME.DBF
//   qivdump dbf-import FILE.DBF DIR NAME   a new catalog DIR/NAME from a table
//
// Both run the catalog manager's own export and import; what it tells the
// user goes to stdout, its failure boxes to stderr (and the exit status 1).
#include <ostream>
#include <string>
#include <vector>

namespace qivdump {

// The exit status, or -1 when the arguments name none of them.
int RunDbfCommand(const std::vector<std::string>& args);
void DbfUsage(std::ostream& out);

}  // namespace qivdump
