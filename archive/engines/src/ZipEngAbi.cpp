// libzipeng.so: the compressing engine's entry points.
#include "AbiCommon.h"

#include <cstddef>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

ENGINE_EXPORT int32_t GetZipEngVersion(void) { return ZIPENG_VERSION; }

// Reads the request header to get the callback, fills the options, and runs the compressor. Each
// refusal reports an ENG_E_REQUEST message, then end of batch, and returns 0. A null request or
// any exception returns 0 with no report.
ENGINE_EXPORT int32_t ZipEngExec(void* request) {
  if (!request) return 0;
  try {
    auto* head = static_cast<ZipRequestHead*>(request);
    eng::CallbackReporter rep(head->Callback, head->Caller);
    auto refuse = [&](const char* text) {
      rep.Report(ENG_ACT_MESSAGE, ENG_E_REQUEST, 0, text);
      rep.Report(ENG_ACT_END_OF_BATCH, 0, 0, {});
      return 0;
    };
    eng::ZipOptions o;
    int layout = 0;
    // The helper fills layout as well as the options. Only layout 2 reads TempDirText from the
    // longer ZipRequest.
    if (const char* why = eng::ReadCommonRequest<ZipRequestOld, ZipRequest>(request, head, o, layout))
      return refuse(why);
    if (const char* why = eng::ReadBaseFolder<ZipRequest>(request, layout, o)) return refuse(why);
    if (layout == 2 && static_cast<ZipRequest*>(request)->TempDirText)
      o.tempDir = static_cast<ZipRequest*>(request)->TempDirText;
    // Delete overrides encrypt, move, update and freshen, and update overrides freshen. So Delete
    // plus Update gives a plain delete, and Update plus Freshen gives update alone.
    o.remove = head->DeleteFlag != 0;
    o.encrypt = !o.remove && head->EncryptFlag != 0;
    o.hidden = head->HiddenFilesFlag != 0;
    o.dirEntries = head->NoDirEntriesFlag == 0;
    o.dirNames = head->NoDirNamesFlag == 0;
    o.recurse = head->RecurseFlag != 0;
    o.forceDos = head->ForceDosFlag != 0;
    o.move = !o.remove && head->MoveFlag != 0;
    o.update = !o.remove && head->UpdateFlag != 0;
    o.freshen = !o.remove && !o.update && head->FreshenFlag != 0;
    o.zipTime = head->ZipTimeFlag != 0;
    o.verbose = head->VerboseFlag != 0 || head->TraceFlag != 0;
    // The level is clamped to 0..9, so -3 becomes 0 and 12 becomes 9.
    o.level = head->Level < 0 ? 0 : head->Level > 9 ? 9 : head->Level;
    o.threads = eng::ThreadsFromEnv();
    // Picks are accepted only with delete. An add or update that names entries by their place is
    // refused here.
    if (!o.remove && !o.picks.empty()) return refuse("entries picked from the archive can only be deleted");
    if (o.specs.empty() && o.picks.empty())
      return refuse(o.remove ? "no entries named for deletion" : "no files named to add");
    return eng::RunZip(o, rep);
  } catch (...) {
    return 0;
  }
}
