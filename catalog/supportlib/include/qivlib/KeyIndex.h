#pragma once
// Key index files (.WDX): an ordered multimap of (key, entry number) kept in
// one file per index. Handles start at 1; the same file may be open under
// several handles, which then share one state and keep their own cursors.
//
// Keys are compared after removing trailing blanks, first with case folded
// through the suite's 1252 upper-casing table, then by their raw bytes, then
// by entry number. Updates are collected in memory and committed when a
// handle of the file is closed; a commit never overwrites the pages of the
// committed index, so a failure or a kill at any point leaves the old or the
// new index. The file format is described in docs/modules/catalog-index.md.
#include <cstdint>
#include <string>
#include <string_view>

namespace qivlib {

// Result codes. 0, -3 and -4 are the ones callers test for.
enum : int16_t {
  IDX_OK = 0,
  IDX_BAD_HANDLE = -1,    // not an open handle
  IDX_IO_ERROR = -2,      // the file could not be read or written
  IDX_FILE_MISSING = -3,  // mode 0 and the file does not exist
  IDX_NOT_FOUND = -4,     // past either end, or no such key
  IDX_CORRUPT = -5,       // not an index file, or a damaged one
  IDX_BUSY = -6,          // another program is updating the file
  IDX_TOO_MANY = -7,      // every handle is in use
  IDX_BAD_ARGUMENT = -8,  // unknown mode, key longer than kMaxKeyLength
  IDX_READ_ONLY = -9,     // the file cannot be written
};

constexpr int kMaxKeyLength = 255;
constexpr int kMaxIndexHandles = 64;

// Open modes.
constexpr int16_t kOpenExisting = 0;
constexpr int16_t kCreateEmpty = 2;

// Called once at start-up; safe to call again.
void InitIndexes();
// mode 0: open an existing index (IDX_FILE_MISSING when there is none);
// mode 2: make the index empty, creating the file when missing. On success
// handle is the new handle (1 ...).
int16_t OpenNDX(int16_t& handle, const std::string& path, int16_t mode);
// Commits what was changed through any handle of the file, then closes the
// handle. A failed commit leaves the file as it was before the changes.
int16_t CloseNDX(int16_t handle);
// Closes the handle and throws away what was changed through the file's
// handles since its last commit (the other handles' closes then report
// IDX_IO_ERROR): the file holds the index as last committed.
int16_t AbandonNDX(int16_t handle);
// Adds (key, entry). Equal keys may repeat, also for the same entry. The
// fourth value is accepted for the callers' sake and not used.
int16_t AddKey(int16_t handle, std::string_view key, int32_t entry, int32_t fourth = 0);
// Removes one item (key, entry); IDX_NOT_FOUND when there is none.
int16_t DeleteKey(int16_t handle, std::string_view key, int32_t entry);
// Positions at the first item whose key is at or after text, case ignored
// (empty text: the first item).
int16_t GetKey(int16_t handle, std::string_view text, int32_t& entry);
// First, next, previous item in key order. Past either end: IDX_NOT_FOUND,
// and the cursor stays where it was. A new handle stands before the first.
int16_t GetFirst(int16_t handle, int32_t& entry);
int16_t GetNext(int16_t handle, int32_t& entry);
int16_t GetPrev(int16_t handle, int32_t& entry);
// Positions at the item of entry among the items from the first key at or
// after key (case ignored); IDX_NOT_FOUND when it is not there.
int16_t SeekPosition(int16_t handle, int32_t entry, std::string_view key);

// The item under the cursor (key as stored, without trailing blanks).
int16_t GetCurrentKey(int16_t handle, std::string& key, int32_t& entry);
// The key order: <0, 0 or >0 (trailing blanks ignored, case folded, then raw).
int CompareKeys(std::string_view a, std::string_view b);
// Number of items (IDX_BAD_HANDLE and so on as a negative value).
int64_t IndexItemCount(int16_t handle);

// The owner of an index: the name of what it belongs to (a catalog), as the
// file records it; "" for a file that records none (one written before
// owners were kept, or never given one).
constexpr size_t kMaxOwnerLength = 31;
int16_t GetIndexOwner(int16_t handle, std::string& owner);
// The owner the index file at path records as last committed (or, open in
// this program, as its handles see it), without opening a handle, locking
// or changing anything: IDX_FILE_MISSING when there is no file,
// IDX_CORRUPT when it is no index.
int16_t ReadIndexOwner(const std::string& path, std::string& owner);
// Records owner (at most kMaxOwnerLength bytes, else IDX_BAD_ARGUMENT) as
// the index's owner. It is a change like a key's: it needs the exclusive
// lock and is committed with the file's next commit.
int16_t SetIndexOwner(int16_t handle, std::string_view owner);

}  // namespace qivlib
