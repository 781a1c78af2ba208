#pragma once
// Shared by the engine-call and self-extractor tests: a temporary folder,
// file helpers and a component that records its messages.
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace calls {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& p) { return testsupport::ReadFile(p.string()); }
inline void WriteAll(const fs::path& p, const std::string& data) { testsupport::WriteFile(p.string(), data); }

// The shared temporary folder, its path as a filesystem path.
class TempDir : public testsupport::TempDir {
public:
  TempDir() : testsupport::TempDir("zipcalls") {}
  fs::path path() const { return fs::path(testsupport::TempDir::path()); }
};

// An empty archive: the 22-byte end record alone.
inline std::string EmptyArchive() {
  std::string s("PK\x05\x06", 4);
  s.append(18, '\0');
  return s;
}

struct Recorded {
  std::vector<std::pair<int, std::string>> messages;
  std::vector<std::pair<zip::ProgressType, std::string>> progress;
  int dirUpdates = 0;
};

inline void Record(zip::TZipArchiver& z, Recorded& r) {
  z.OnMessage = [&r](zip::TZipArchiver&, int code, const std::string& text) { r.messages.emplace_back(code, text); };
  z.OnDirUpdate = [&r](zip::TZipArchiver&) { ++r.dirUpdates; };
  z.OnProgress = [&r](zip::TZipArchiver&, zip::ProgressType t, const std::string& name, int64_t) {
    r.progress.emplace_back(t, name);
  };
}

// Runs fn with the current folder restored afterwards (extracting changes it).
class KeepCwd {
public:
  KeepCwd() : cwd_(fs::current_path()) {}
  ~KeepCwd() {
    std::error_code ec;
    fs::current_path(cwd_, ec);
  }

private:
  fs::path cwd_;
};

}  // namespace calls
