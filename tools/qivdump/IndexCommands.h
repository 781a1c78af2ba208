#pragma once
// qivdump's key index subcommands.
#include "storage/CatalogState.h"

#include <ostream>
#include <string>
#include <vector>

namespace qivdump {

// reindex DIR NAME, keys DIR NAME LINE, type DIR NAME LINE 2|3|4|5: the exit
// status, or -1 when the arguments name none of them.
int RunIndexCommand(const std::vector<std::string>& args);
void IndexUsage(std::ostream& out);

}  // namespace qivdump
