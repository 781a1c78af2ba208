// libzipeng.so: the compressing engine's entry points.
#include "AbiCommon.h"

#include <cstddef>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

ENGINE_EXPORT int32_t GetZipEngVersion(void) { return ZIPENG_VERSION; }

ENGINE_EXPORT int32_t ZipEngExec(void* request) {
    if (!request) return 0;
    try {
        auto* head = static_cast<ZipRequestHead*>(request);
        eng::CallbackReporter rep(head->Callback, head->Caller);
        int layout = eng::Layout(request, offsetof(ZipRequestOld, Marker), offsetof(ZipRequest, Marker));
        auto refuse = [&](const char* text) {
            rep.Report(ENG_ACT_MESSAGE, ENG_E_REQUEST, 0, text);
            rep.Report(ENG_ACT_END_OF_BATCH, 0, 0, {});
            return 0;
        };
        if (layout == 0) return refuse("request marker missing");
        if (!head->ArchiveName || !*head->ArchiveName) return refuse("no archive name given");
        if (head->SpecCount < 0 || (layout == 1 && head->SpecCount > ENGINE_OLD_SPEC_SLOTS))
            return refuse("bad number of file specifications");
        eng::ZipOptions o;
        o.archive = head->ArchiveName;
        for (int32_t i = 0; i < head->SpecCount; ++i) {
            const char* s = nullptr;
            if (layout == 1) s = static_cast<ZipRequestOld*>(request)->Specs[i];
            else if (auto* specs = static_cast<ZipRequest*>(request)->FileSpecs) s = specs[i].FileSpec;
            if (s && *s) o.specs.emplace_back(s);
        }
        if (layout == 2 && static_cast<ZipRequest*>(request)->TempDirText)
            o.tempDir = static_cast<ZipRequest*>(request)->TempDirText;
        if (head->PasswordText) {
            size_t n = strnlen(head->PasswordText, ENGINE_PASSWORD_MAX + 1);
            if (n > ENGINE_PASSWORD_MAX) return refuse("password longer than 80 characters");
            o.password.assign(head->PasswordText, n);
        }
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
        o.level = head->Level < 0 ? 0 : head->Level > 9 ? 9 : head->Level;
        o.threads = eng::ThreadsFromEnv();
        if (o.specs.empty()) return refuse(o.remove ? "no entries named for deletion" : "no files named to add");
        return eng::RunZip(o, rep);
    } catch (...) {
        return 0;
    }
}
