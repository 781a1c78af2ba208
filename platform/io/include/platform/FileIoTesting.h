#pragma once
// For tests: makes a chosen call of the file I/O helper fail, so a test can
// show that a failure at any point leaves the old file intact.
#include <cstdint>

namespace plat::io::fault {

// Write covers Sync, RemoveFile and RenameFile as well: a flush that fails
// is a lost write, and a removal or a rename writes the folder. Truncate
// (a file cut shorter) is a kind of its own: it needs no room, so a full
// disk, planned as Write failing from some call on, still takes it.
enum class Op { Any, Read, Write, Truncate };

// The nth matching call from now (1-based) fails with err. Persistent: that
// call and every matching call after it fail, as a full disk does;
// otherwise only that one call fails.
void FailNthCall(int64_t n, int err, bool persistent = false, Op op = Op::Any);

// Removes any planned failure.
void ClearFaults();

// Matching calls made since the last FailNthCall or ClearFaults; lets a
// test count the calls of an operation first, then fail each in turn.
int64_t CallCount(Op op = Op::Any);

// Clears planned failures when it leaves scope.
struct ScopedFaults {
  ScopedFaults() { ClearFaults(); }
  ~ScopedFaults() { ClearFaults(); }
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;
};

}  // namespace plat::io::fault
