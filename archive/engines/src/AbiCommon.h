// Shared by the two library wrappers: the callback Reporter and request
// decoding.
#pragma once

#include <engines/EngineAbi.h>
#include <engines/Engines.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace eng {

class CallbackReporter : public Reporter {
public:
    CallbackReporter(EngineCallbackFn fn, void* caller) : fn_(fn), caller_(caller) {}
    bool Report(int action, int error, int64_t size, std::string_view text) override {
        if (!fn_) return true;
        EngineCallbackRecord r;
        std::memset(&r, 0, offsetof(EngineCallbackRecord, MessageText));
        r.Caller = caller_;
        r.ActionCode = action;
        r.ErrorCode = error;
        r.SizeValue64 = size;
        r.SizeValue = size > INT32_MAX ? INT32_MAX : int32_t(size);
        size_t n = std::min(text.size(), sizeof r.MessageText - 1);
        if (n > 0) std::memcpy(r.MessageText, text.data(), n);
        r.MessageText[n] = '\0';
        return fn_(&r) != -1;
    }

private:
    EngineCallbackFn fn_;
    void* caller_;
};

// The old layout has 7 in the 8 bytes at markerOld (marker plus zero pad),
// which no valid pointer of the new layout can hold there.
inline int Layout(const void* request, size_t markerOld, size_t markerNew) {
    uint64_t old = 0;
    int32_t nw = 0;
    std::memcpy(&old, static_cast<const char*>(request) + markerOld, sizeof old);
    if (old == ENGINE_REQUEST_MARKER) return 1;
    std::memcpy(&nw, static_cast<const char*>(request) + markerNew, sizeof nw);
    if (nw == ENGINE_REQUEST_MARKER) return 2;
    return 0;
}

inline int ThreadsFromEnv() {
    const char* v = std::getenv("ARCHIVE_ENGINE_THREADS");
    return v ? std::atoi(v) : 0;
}

}  // namespace eng
