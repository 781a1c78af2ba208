#pragma once
// The settings block of NAME.SET (bytes 336 to 735) in and out of memory, by
// the table of stored fields (storage/SettingsFields.h).
#include "storage/HeldSettings.h"

#include <cstddef>
#include <string>

namespace qiv::settingsblock {

constexpr size_t kStart = 336;
constexpr size_t kEnd = 736;
constexpr size_t kSize = kEnd - kStart;

// block (kSize bytes as the file holds them) with the fields of parts put in
// from s; every other byte stays. A write of every part (a new catalog's
// first block) clears the bytes no field covers.
void Put(std::string& block, const CatalogSettings& s, SettingsParts parts);

// The settings block (kSize bytes) as read: the clamps applied, no sort
// levels for an unsorted block and unsorted without levels, the
// memory-only fields at their defaults.
CatalogSettings Read(const std::string& block);

}  // namespace qiv::settingsblock
