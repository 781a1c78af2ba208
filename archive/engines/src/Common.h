// Helpers shared by the two engines.
#pragma once

#include "Bytes.h"
#include "engines/EngineAbi.h"
#include "engines/Engines.h"
#include "platform/TextCore.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Wraps a Reporter; remembers a cancel.
class Out {
public:
  explicit Out(Reporter& r) : r_(r) {}
  bool Cancelled() const { return cancelled_; }
  bool Call(int action, int error, int64_t size, std::string_view text) {
    if (!r_.Report(action, error, size, text)) cancelled_ = true;
    return !cancelled_;
  }
  bool Message(int error, std::string_view text) { return Call(ENG_ACT_MESSAGE, error, 0, text); }
  bool NewFile(std::string_view name, int64_t size) {
    // Most names have nothing to escape and go as they are.
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7f; });
    if (plain) return Call(ENG_ACT_NEW_FILE, 0, size, name);
    return Call(ENG_ACT_NEW_FILE, 0, size, plat::text::EscapeControls(name));
  }
  bool Progress(int64_t n) { return Call(ENG_ACT_PROGRESS, 0, n, {}); }
  bool TotalFiles(int64_t n) { return Call(ENG_ACT_TOTAL_FILES, 0, n, {}); }
  bool TotalSize(int64_t n) { return Call(ENG_ACT_TOTAL_SIZE, 0, n, {}); }
  void EndOfBatch() { r_.Report(ENG_ACT_END_OF_BATCH, 0, 0, {}); }
  // 0: password given; 1: skip; -1: cancel (remembered); else nobody to ask.
  int AskPassword(std::string_view name, bool again, std::string& password) {
    const int a = r_.AskPassword(plat::text::EscapeControls(name), again, password);
    if (a == -1) cancelled_ = true;
    return a;
  }

private:
  Reporter& r_;
  bool cancelled_ = false;
};

// Runs one batch: builds the engine over options, runs it, turns a failure
// into a message and always ends the batch. Returns the count it processed.
template <class Engine, class Options>
int RunBatch(const Options& options, Reporter& reporter) {
  Out out(reporter);
  int n = 0;
  try {
    Engine e(options, out);
    n = e.Run();
  } catch (const std::bad_alloc&) {
    out.Message(ENG_E_MEMORY, "out of memory");
    n = 0;
  } catch (...) {
    out.Message(ENG_E_MEMORY, "internal failure");
    n = 0;
  }
  out.EndOfBatch();
  return n;
}


// Splits an entry name on "/" and "\", dropping empty and "." parts.
// False when the name is unsafe to write: absolute, a drive prefix, a ".."
// part, or a zero byte.
bool SafeComponents(std::string_view name, std::vector<std::string>& parts);

// A name as it goes into a message: control bytes escaped, so a NUL cannot
// cut the text and nothing reaches a terminal raw.
inline std::string Shown(std::string_view name) { return plat::text::EscapeControls(name); }

// Threads for a run: as requested, else one per bytesPerThread of work, at
// most eight and the cores; never more than jobs.
int WorkerCount(int requested, size_t jobs, uint64_t bytes, uint64_t bytesPerThread);
mode_t CurrentUmask();
std::string ErrnoText(int e);

}  // namespace eng
