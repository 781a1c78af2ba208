#pragma once
// Whole-file helpers for tests.
#include <string>

namespace testsupport {

// The file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes bytes, replacing the file and making missing parent folders;
// throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
// Anything at path (a dangling symbolic link counts).
bool Exists(const std::string& path);

}  // namespace testsupport
