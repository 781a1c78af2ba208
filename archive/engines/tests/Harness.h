// Test harness: loads the built engine libraries, fills requests of both
// layouts, records callbacks; small file, tree and process helpers; an
// independent minimal ZIP writer for hand-made archives.
#pragma once

#include "engines/EngineAbi.h"

#include "testsupport/Files.h"
#include "testsupport/TempDir.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace th {

struct Event {
  int action;
  int error;
  int64_t size;
  std::string text;
};

struct ZipArgs {
  std::string archive;
  std::vector<std::string> specs;
  std::string password;
  std::string tempDir;
  bool encrypt = false, hidden = false, dirEntries = false, dirNames = true, recurse = false;
  bool forceDos = false, move = false, remove = false, update = false, freshen = false, zipTime = false;
  int level = 9;
  bool oldLayout = false;
  std::vector<std::pair<uint32_t, std::string>> picks{};  // entries by place (from 0) and exact name, after specs
};

struct UnzipArgs {
  std::string archive;
  std::vector<std::string> specs;
  std::string password;
  bool test = false, update = false, freshen = false, dirNames = true, overwrite = false;
  bool oldLayout = false;
  std::vector<std::pair<uint32_t, std::string>> picks{};  // entries by place (from 0) and exact name, after specs
};

struct Outcome {
  int result = 0;
  std::vector<Event> events;
  std::vector<std::string> Messages() const;  // texts of ENG_ACT_MESSAGE
  std::vector<int> ErrorCodes() const;        // their codes
  bool HasError(int code) const;
  std::vector<std::string> NewFiles() const;
};

// Answer for each callback; default: go on.
using Answer = std::function<int(const EngineCallbackRecord&)>;

class Engines {
public:
  static Engines& Get();
  int ZipVersion() const { return zipVersion_(); }
  int UnzVersion() const { return unzVersion_(); }
  Outcome Zip(const ZipArgs& a, Answer answer = {});
  Outcome Unzip(const UnzipArgs& a, Answer answer = {});
  int RawZip(void* request) { return zipExec_(request); }
  int RawUnzip(void* request) { return unzExec_(request); }

private:
  Engines();
  ZipEngExecFn zipExec_ = nullptr;
  GetZipEngVersionFn zipVersion_ = nullptr;
  UnzEngExecFn unzExec_ = nullptr;
  GetUnzEngVersionFn unzVersion_ = nullptr;
};

// Callback that records into a Outcome (Caller points to a Recorder).
struct Recorder {
  Outcome* run;
  Answer answer;
};
int32_t RecordingCallback(EngineCallbackRecord* r);

// Files.
using testsupport::TempDir;

class Cwd {
public:
  explicit Cwd(const std::string& dir);
  ~Cwd();

private:
  std::string old_;
};

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;  // makes parent folders
void SetMtime(const std::string& path, int64_t t);
int64_t Mtime(const std::string& path);
// Regular files below dir, relative path -> contents; folders as "name/" -> "".
std::map<std::string, std::string> Tree(const std::string& dir);
std::string RandomBytes(size_t n, uint32_t seed);
std::string TextBytes(size_t n, uint32_t seed);

// Processes (argument vector, never a shell).
bool HaveProgram(const std::string& name);
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr, const std::string& cwd = {});
const char* Python();  // Debian's python3

// A minimal independent ZIP writer (stored entries) for hand-made archives.
struct RawEntry {
  std::string name;
  std::string data;
  uint16_t host = 3;
  uint32_t mode = 0100644;        // Unix mode for host 3
  uint32_t dosTime = 0x5A210000;  // 2025-01-01 00:00
};
std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& prefix = {}, bool shiftOffsets = true);

// Names and methods of an archive's entries, read from its directory.
struct Listed {
  std::string name;
  uint16_t method;
  uint16_t flags;
  uint16_t madeBy;
  uint32_t extAttr;
  uint32_t dosTime;
  uint32_t localOffset;
};
std::vector<Listed> List(const std::string& archivePath);

}  // namespace th
