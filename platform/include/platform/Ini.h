#pragma once
// Private-profile (INI) files, read and written by these rules: section and key names
// ignore case and surrounding blanks, the first match wins, values lose
// surrounding blanks and one pair of quotes, integers read the leading
// decimal number, writes replace the key line in place and keep every other
// line byte for byte, a missing key is appended after the section's last
// key, a missing section at the end, new lines end in CR LF (LF is accepted
// on read), the file is re-read on every call and written atomically.
#include <string>
#include <vector>

namespace plat {

// Missing file, section or key, or an empty value: def.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def, const std::string& file);

// The value, or def when the key is missing. The result is cut to
// bufSize - 1 characters (bufSize 0 gives ""), as a caller's fixed buffer would hold it.
std::string GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                    const std::string& file, size_t bufSize = 4096);

// Writes (creating the file and the section when missing). false on failure.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file);
// Removes a key, or a whole section with its keys. Missing is not an error.
bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file);
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);

// Key names of a section in file order (first spelling of each), and the
// section names of the file.
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& file);
std::vector<std::string> GetPrivateProfileSections(const std::string& file);

}  // namespace plat
