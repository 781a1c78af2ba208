#pragma once
// Names as long as a file system takes them, for tests.
#include <cstddef>
#include <string>

namespace testsupport {

// A file name of exactly bytes bytes that ends in tail, for the longest
// names a file system takes (255 bytes): every name made from such a name
// must still fit. wide makes it of two-byte characters ("\u00e9"), so that
// a name cut short can be cut inside one.
std::string LongName(size_t bytes, const std::string& tail = "", bool wide = false);

}  // namespace testsupport
