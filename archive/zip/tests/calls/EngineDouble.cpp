// A test-double engine: records the request it is handed and replays
// scripted callbacks. Built as the compressing (DOUBLE_ZIP) or the
// decompressing engine, optionally without one of its entry points.
#include "EngineDouble.h"

#include "engines/EngineAbi.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Exported with default visibility and C linkage, so the component and the tests can find each
// entry point by its plain name through dlsym.
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A single control block per loaded library, shared by every call into it; the tests reach it
// through EngineDoubleControl below.
DoubleControl gControl;

// Decides the layout from the marker: the old layout's 64-bit marker at markerOld is checked
// first, then the new layout's 32-bit marker at markerNew; when neither matches, only the call is
// counted. Then it copies exactly sizeof(Old) or sizeof(New) bytes.
template <class New, class Old>
int32_t Exec(void* request, size_t markerOld, size_t markerNew) {
  DoubleControl& c = gControl;
  ++c.calls;
  uint64_t old = 0;
  int32_t fresh = 0;
  std::memcpy(&old, static_cast<char*>(request) + markerOld, sizeof old);
  std::memcpy(&fresh, static_cast<char*>(request) + markerNew, sizeof fresh);
  c.layout = old == ENGINE_REQUEST_MARKER ? 1 : fresh == ENGINE_REQUEST_MARKER ? 2 : 0;
  if (c.layout == 0) return 0;
  const size_t size = c.layout == 1 ? sizeof(Old) : sizeof(New);
  c.request.assign(static_cast<uint8_t*>(request), static_cast<uint8_t*>(request) + size);
  // Both layouts are read through the new layout's head h, so the head's fields must sit at the
  // same offsets in both.
  auto& h = static_cast<New*>(request)->h;
  c.archive = h.ArchiveName ? h.ArchiveName : "";
  c.passwordGiven = h.PasswordText != nullptr;
  c.password = h.PasswordText ? h.PasswordText : "";
  c.specs.clear();
  for (int32_t i = 0; i < h.SpecCount; ++i) {
    const char* s =
        c.layout == 1 ? static_cast<Old*>(request)->Specs[i] : static_cast<New*>(request)->FileSpecs[i].FileSpec;
    // A null spec pointer is recorded as "<null>", so it stays apart from an empty spec.
    c.specs.emplace_back(s ? s : "<null>");
  }
  // The branch is compiled only for request types that have TempDirText, so one template serves
  // both engines.
  if constexpr (requires(New n) { n.TempDirText; }) {
    if (c.layout == 2) {
      const char* t = static_cast<New*>(request)->TempDirText;
      c.tempDirGiven = t != nullptr;
      c.tempDir = t ? t : "";
    }
  }
  c.folder.clear();
  // The folder arrives as an open descriptor; its path is read back through /proc/self/fd.
  // readlink does not terminate the string, so only the n bytes it returns are used.
  if (c.layout == 2 && static_cast<New*>(request)->BaseFolderFlag != 0) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", static_cast<New*>(request)->BaseFolderFd);
    const ssize_t n = ::readlink(link, target, sizeof target);
    c.folder = n > 0 ? std::string(target, size_t(n)) : "<bad descriptor>";
  }
  c.answers.clear();
  // Iterates over a copy, so the loop stays valid even if a callback changes the script.
  for (const DoubleStep& step : std::vector<DoubleStep>(c.script)) {
    EngineCallbackRecord r;
    std::memset(&r, 0, sizeof r);
    r.Caller = h.Caller;
    r.ActionCode = step.action;
    r.ErrorCode = step.error;
    // The 32-bit field truncates sizes such as 5000000000; SizeValue64 carries the full value.
    r.SizeValue = int32_t(step.size);
    r.SizeValue64 = step.size;
    // Copying at most size-1 bytes into the zeroed record keeps the text terminated.
    std::strncpy(r.MessageText, step.text.c_str(), sizeof r.MessageText - 1);
    int answer = h.Callback ? h.Callback(&r) : 0;
    gControl.answers.push_back(answer);
    // With stopOnCancel, an answer of -1 ends the replay and returns 0 whatever result was set.
    if (answer == -1 && gControl.stopOnCancel) return 0;
  }
  return gControl.result;
}

}  // namespace

DOUBLE_EXPORT DoubleControl* EngineDoubleControl() { return &gControl; }

#ifdef DOUBLE_ZIP
#ifndef OMIT_VERSION
// The OMIT_VERSION and OMIT_EXEC builds leave out one entry point, for the noversion and noexec
// folders.
DOUBLE_EXPORT int32_t GetZipEngVersion(void) { return gControl.version; }
#endif
#ifndef OMIT_EXEC
DOUBLE_EXPORT int32_t ZipEngExec(void* request) {
  return Exec<ZipRequest, ZipRequestOld>(request, offsetof(ZipRequestOld, Marker), offsetof(ZipRequest, Marker));
}
#endif
#else
#ifndef OMIT_VERSION
DOUBLE_EXPORT int32_t GetUnzEngVersion(void) { return gControl.version; }
#endif
#ifndef OMIT_EXEC
DOUBLE_EXPORT int32_t UnzEngExec(void* request) {
  return Exec<UnzipRequest, UnzipRequestOld>(request, offsetof(UnzipRequestOld, Marker),
                                             offsetof(UnzipRequest, Marker));
}
#endif
#endif
