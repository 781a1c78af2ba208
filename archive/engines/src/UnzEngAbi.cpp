// libunzeng.so: the decompressing engine's entry points.
#include "AbiCommon.h"

#include <cstddef>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

ENGINE_EXPORT int32_t GetUnzEngVersion(void) { return UNZENG_VERSION; }

ENGINE_EXPORT int32_t UnzEngExec(void* request) {
    if (!request) return 0;
    try {
        auto* head = static_cast<UnzipRequestHead*>(request);
        eng::CallbackReporter rep(head->Callback, head->Caller);
        int layout = eng::Layout(request, offsetof(UnzipRequestOld, Marker), offsetof(UnzipRequest, Marker));
        auto refuse = [&](const char* text) {
            rep.Report(ENG_ACT_MESSAGE, ENG_E_REQUEST, 0, text);
            rep.Report(ENG_ACT_END_OF_BATCH, 0, 0, {});
            return 0;
        };
        if (layout == 0) return refuse("request marker missing");
        if (!head->ArchiveName || !*head->ArchiveName) return refuse("no archive name given");
        if (head->SpecCount < 0 || (layout == 1 && head->SpecCount > ENGINE_OLD_SPEC_SLOTS))
            return refuse("bad number of file specifications");
        eng::UnzipOptions o;
        o.archive = head->ArchiveName;
        for (int32_t i = 0; i < head->SpecCount; ++i) {
            const char* s = nullptr;
            if (layout == 1) s = static_cast<UnzipRequestOld*>(request)->Specs[i];
            else if (auto* specs = static_cast<UnzipRequest*>(request)->FileSpecs) s = specs[i].FileSpec;
            if (s && *s) o.specs.emplace_back(s);
        }
        if (head->PasswordText) {
            size_t n = strnlen(head->PasswordText, ENGINE_PASSWORD_MAX + 1);
            if (n > ENGINE_PASSWORD_MAX) return refuse("password longer than 80 characters");
            o.password.assign(head->PasswordText, n);
        }
        o.test = head->TestFlag != 0;
        o.update = head->UpdateFlag != 0;
        o.freshen = !o.update && head->FreshenFlag != 0;
        o.dirNames = head->DirNamesFlag != 0;
        o.overwrite = head->OverwriteFlag != 0;
        o.verbose = head->VerboseFlag != 0 || head->TraceFlag != 0;
        o.threads = eng::ThreadsFromEnv();
        return eng::RunUnzip(o, rep);
    } catch (...) {
        return 0;
    }
}
