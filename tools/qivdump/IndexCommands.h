#pragma once
// qivdump's key index subcommands and the index upkeep of put.
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qivdump {

// reindex DIR NAME, keys DIR NAME LINE, type DIR NAME LINE 2|3|4|5: the exit
// status, or -1 when the arguments name none of them.
int RunIndexCommand(const std::vector<std::string>& args);
void IndexUsage();

// A save's upkeep of the keyed lines' indexes after entry n was written:
// the old keys out when the entry had any (old is null for a new entry),
// the new keys in. The catalog's settings must have been read.
void UpdateEntryKeys(qiv::CatalogState& st, const qiv::EntryRecord* old, const qiv::EntryRecord& now, float n);

}  // namespace qivdump
