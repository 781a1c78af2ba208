#pragma once
// Whole-file helpers for tests.
#include <cstddef>
#include <string>

namespace testsupport {

// The file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes bytes, replacing the file and making missing parent folders;
// throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// Anything at path (a dangling symbolic link counts).
bool Exists(const std::string& path);
// A file name of exactly bytes bytes that ends in tail, for the longest
// names a file system takes (255 bytes): every name made from such a
// name must still fit. wide makes it of two-byte characters ("\u00e9"),
// so that a name cut short can be cut inside one.
std::string LongName(size_t bytes, const std::string& tail = "", bool wide = false);

}  // namespace testsupport
