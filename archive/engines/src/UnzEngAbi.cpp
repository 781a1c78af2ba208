// libunzeng.so: the decompressing engine's entry points.
#include "AbiCommon.h"

#include <cstddef>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

ENGINE_EXPORT int32_t GetUnzEngVersion(void) { return UNZENG_VERSION; }

// A null request is refused with 0 and nothing reported.
ENGINE_EXPORT int32_t UnzEngExec(void* request) {
  if (!request) return 0;
  try {
    auto* head = static_cast<UnzipRequestHead*>(request);
    eng::CallbackReporter rep(head->Callback, head->Caller);
    // Each refusal reports its reason as a request error, then closes the batch, and yields 0.
    auto refuse = [&](const char* text) {
      rep.Report(ENG_ACT_MESSAGE, ENG_E_REQUEST, 0, text);
      rep.Report(ENG_ACT_END_OF_BATCH, 0, 0, {});
      return 0;
    };
    eng::UnzipOptions o;
    int layout = 0;
    // A non-null result is the reason the request cannot be read.
    if (const char* why = eng::ReadCommonRequest<UnzipRequestOld, UnzipRequest>(request, head, o, layout))
      return refuse(why);
    if (const char* why = eng::ReadBaseFolder<UnzipRequest>(request, layout, o)) return refuse(why);
    // With a window someone can be asked for a missing or wrong password.
    o.askPassword = head->WindowHandle != 0;
    o.test = head->TestFlag != 0;
    o.update = head->UpdateFlag != 0;
    // Update takes precedence: freshen is set only when update is not.
    o.freshen = !o.update && head->FreshenFlag != 0;
    o.dirNames = head->DirNamesFlag != 0;
    o.overwrite = head->OverwriteFlag != 0;
    // The trace flag also turns on verbose messages.
    o.verbose = head->VerboseFlag != 0 || head->TraceFlag != 0;
    o.threads = eng::ThreadsFromEnv();
    return eng::RunUnzip(o, rep);
  } catch (...) {
    return 0;
  }
}
