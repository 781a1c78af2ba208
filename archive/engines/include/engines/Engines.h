// The engines' code as a C++ library, for the two shared-library wrappers,
// the self-extractor stub and the tests. Everything reports through a
// Reporter, on the calling thread, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Reporter {
public:
  virtual ~Reporter() = default;
  // One callback; false when the caller asked to cancel.
  virtual bool Report(int action, int error, int64_t size, std::string_view text) = 0;
  // Asks for the password of an encrypted entry (again: the last one was
  // wrong). 0: password holds it; 1: skip the entry; -1: cancel; anything
  // else: nobody can be asked.
  virtual int AskPassword(std::string_view /*name*/, bool /*again*/, std::string& /*password*/) { return 2; }
};

// One entry the caller picked from its listing of the archive: its place
// in the central directory (from 0) and its name there. It stands for
// exactly that entry (letter case and every character as they are, no
// wildcard), and only while the entry at that place bears that name.
struct EntryPick {
  uint32_t place = 0;
  std::string name;
};

struct UnzipOptions {
  std::string archive;             // path of the archive
  int folder = -1;                 // descriptor of the folder to extract into (the caller's); -1: the current folder
  std::vector<std::string> specs;  // entry-name patterns; empty (and no picks) = all
  std::vector<EntryPick> picks;    // entries picked one by one
  std::string password;
  bool askPassword = false;  // ask the reporter when an encrypted entry has no right password
  bool test = false;
  bool update = false;
  bool freshen = false;
  bool dirNames = false;
  bool overwrite = false;
  bool verbose = false;
  int threads = 0;          // 0 = one per core (at most 8)
  size_t batchEntries = 0;  // most entries worked on at a time; 0 = the engine's choice
};

struct ZipOptions {
  std::string archive;
  int folder = -1;                 // descriptor of the folder relative specs are read from; -1: the current folder
  std::vector<std::string> specs;  // disk paths with wildcards (add) or entry patterns (delete)
  std::vector<EntryPick> picks;    // delete: entries picked one by one
  std::string password;
  std::string tempDir;  // folder for the new archive; empty = beside it
  bool encrypt = false;
  bool hidden = false;
  bool dirEntries = false;
  bool dirNames = true;
  bool recurse = false;
  bool forceDos = false;
  bool move = false;
  bool remove = false;  // delete entries instead of adding
  bool update = false;
  bool freshen = false;
  bool zipTime = false;
  bool verbose = false;
  int level = 9;
  int threads = 0;
};

// Extract or test; returns the number of entries done without error.
int RunUnzip(const UnzipOptions& options, Reporter& reporter);

// Add, update, freshen, move or delete; returns the number of files
// added, replaced or deleted, 0 on cancel or failure.
int RunZip(const ZipOptions& options, Reporter& reporter);

// Entry-name pattern of the decompressing side and of deletes: case is
// ignored, "/" and "\" are equal, "*" crosses folders, "*.*" is "*".
bool MatchEntryName(std::string_view pattern, std::string_view name);

// The entry-name specifications of a run as a user types them
// (MatchEntryName), except that one without wildcards that some entry's
// name equals exactly takes only the entries of exactly that name: names
// that differ only in letter case are other files here.
class TypedSpecs {
public:
  explicit TypedSpecs(const std::vector<std::string>& specs);
  // Whether some specification is a plain name; then every entry's name
  // is seen first.
  bool HasPlainNames() const;
  void See(std::string_view name);
  // Whether specification k takes the entry of this name (rawName: its
  // stored bytes when they read otherwise, else empty).
  bool Takes(size_t k, std::string_view name, std::string_view rawName = {}) const;

private:
  const std::vector<std::string>& specs_;
  std::vector<bool> plain_, named_;
};

// The picks of a run by place.
class PickedPlaces {
public:
  explicit PickedPlaces(const std::vector<EntryPick>& picks);
  // The indexes of the picks of this place (most places have none).
  std::vector<size_t> At(uint32_t place) const;
  // Whether the entry read at a pick's place is the one picked.
  static bool Holds(const EntryPick& pick, std::string_view name, std::string_view rawName);

private:
  const std::vector<EntryPick>& picks_;
  std::vector<size_t> byPlace_;
};

// Disk-side pattern of one name: "*" and "?" within the name, exact case,
// "*.*" matches every name.
bool MatchDiskName(std::string_view pattern, std::string_view name);

}  // namespace eng
