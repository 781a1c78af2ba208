#pragma once
// What the choosers (Open, Select Catalog, Catalog Maintenance's folder
// list) share: the drive list.
#include <string>
#include <vector>

namespace qiv {

// The drive roots the drive lists offer: "/" and the mount points of disks
// and network shares, with the root holding home first after "/".
std::vector<std::string> DriveList();

}  // namespace qiv
