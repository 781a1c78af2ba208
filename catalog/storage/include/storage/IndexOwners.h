#pragma once
// Whose index files are whose. The name of an index file keeps only the
// first six characters of its catalog's name (IndexFileName), so catalogs
// of one folder whose names begin alike would share their index files. No
// road makes or names such a catalog (SharedIndexNamesRefusal, which every
// road that makes or renames a catalog calls first); for a folder that holds
// two already (files brought from elsewhere), each index file records the
// catalog it belongs to, and a catalog reads and writes only its own
// (OpenOwnLineIndex: another catalog's file is left out of its tables).
#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// The catalogs of folder (NAME.DAT with NAME.SET beside it), other than name
// itself and except, whose index files bear name's index file names, in name
// order. With ignoreCase, names that differ only in case count too (a folder
// on a disk that ignores case holds one file for both).
std::vector<std::string> CatalogsSharingIndexNames(const std::string& folder, const std::string& name, bool ignoreCase,
                                                   const std::string& except = "");

// "" when name may be given to a new catalog of folder (or to the catalog
// except, renamed); else why not, naming the other catalog: its index files
// would be that catalog's.
std::string SharedIndexNamesRefusal(const std::string& folder, const std::string& name, const std::string& except = "");

// What is told when a catalog that shares its index file names with another
// of its folder is opened.
std::string SharedIndexNamesText(const std::string& name, const std::string& other);
// Tells it, once a run for each catalog; true when it was there to tell.
bool TellSharedIndexNames(const std::string& folder, const std::string& name);

// The catalog, other than name, that the index file of name's line in folder
// belongs to; "" when it is name's own (it records name, or records no
// catalog of the folder whose index files bear its name: the file of a
// renamed or copied catalog, or records none and no other catalog of the
// folder shares its name) or there is no such file. A rebuild (forRebuild) makes a file that records no
// catalog its own.
std::string OtherOwnerOfIndex(const std::string& folder, int16_t line, const std::string& name,
                              bool forRebuild = false);
// The text that refuses the file at path to name: it belongs to other.
std::string OtherCatalogsIndexText(const std::string& path, const std::string& name, const std::string& other);

// The handle of an index that is not the catalog's own.
constexpr int16_t kOtherCatalogsIndex = -2;
// Opens the index of name's line in folder as IdxOpen does (mode 0 opens, a
// missing file made empty; mode 2 empties it), only when the file is name's
// own: kOtherCatalogsIndex when it belongs to another catalog (the file
// untouched; told in a box when tell), -1 when it cannot be opened. Mode 2
// records name as the index's owner.
int16_t OpenOwnLineIndex(const std::string& folder, int16_t line, const std::string& name, int16_t mode, bool tell);

}  // namespace qiv
