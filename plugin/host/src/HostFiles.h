#pragma once
// The files the host is given: the script it reads and the plug-in it
// loads. Each is looked at before it is read or loaded: a FIFO would keep
// the host waiting with no window, and a library cut short would kill the
// loader when it touches a page past the file's end.
#include <functional>
#include <string>

namespace glimra::host {

// Why the file at path cannot be loaded as the plug-in, or "" when the
// loader may have it: it must be a regular file holding an ELF header
// whose program headers and segments lie inside the file.
std::string PluginProblem(const std::string& path);

// Why a library that loaded is not the plug-in, or "" when it is taken:
// it must have at least one of the plug-in's exports, each looked up by
// name with lookup (dlsym on the loaded library).
std::string ExportsProblem(const std::function<void*(const char* name)>& lookup);

// Reads the whole script at path. False with why in error ("it is a
// folder", "No such file or directory", ...).
bool ReadScript(const std::string& path, std::string& text, std::string& error);

}  // namespace glimra::host
