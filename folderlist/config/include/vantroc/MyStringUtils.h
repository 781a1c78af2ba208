#pragma once
// String helpers of the configuration program.
#include <string>

// text with every occurrence of oldText replaced by newText, left to right,
// case-sensitively; an empty oldText changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& oldText, const std::string& newText);

// Writes text byte for byte as the file's whole content, replacing any file
// of that name. The old file stays as it was unless the new one was written
// completely: a temporary file beside it is written, flushed and renamed
// over it. false on any failure.
bool WriteStringToFile(const std::string& text, const std::string& fileName);
