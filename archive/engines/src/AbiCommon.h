// Shared by the two library wrappers: the callback Reporter and request
// decoding.
#pragma once

#include "engines/EngineAbi.h"
#include "engines/Engines.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace eng {

// A message that does not fit the record's text field is shortened in the
// middle, where a long name stands, so that its start and its end (what
// happened) both arrive; the cuts fall between UTF-8 characters.
inline std::string_view FitMessage(std::string_view text, size_t room, std::string& buffer) {
  if (text.size() <= room) return text;
  static constexpr std::string_view kGap = "...";
  const size_t keep = room - kGap.size();
  auto continuation = [&text](size_t at) { return at < text.size() && (uint8_t(text[at]) & 0xC0) == 0x80; };
  size_t head = keep / 2;
  while (head > 0 && continuation(head)) --head;
  size_t tail = text.size() - (keep - head);
  while (tail < text.size() && continuation(tail)) ++tail;
  buffer.assign(text.substr(0, head));
  buffer += kGap;
  buffer += text.substr(tail);
  return buffer;
}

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
    std::string shortened;
    if (action == ENG_ACT_MESSAGE) text = FitMessage(text, sizeof r.MessageText - 1, shortened);
    const size_t n = std::min(text.size(), sizeof r.MessageText - 1);
    if (n > 0) std::memcpy(r.MessageText, text.data(), n);
    r.MessageText[n] = '\0';
    return fn_(&r) != -1;
  }
  int AskPassword(std::string_view name, bool again, std::string& password) override {
    if (!fn_) return 2;
    EngineCallbackRecord r;
    std::memset(&r, 0, sizeof r);
    r.Caller = caller_;
    r.ActionCode = ENG_ACT_PASSWORD;
    r.ErrorCode = again ? ENG_E_PASSWORD : 0;
    const size_t n = std::min(name.size(), sizeof r.MessageText - 1);
    if (n > 0) std::memcpy(r.MessageText, name.data(), n);
    const int answer = fn_(&r);
    if (answer == 0) password.assign(r.MessageText, strnlen(r.MessageText, ENGINE_PASSWORD_MAX));
    explicit_bzero(r.MessageText, sizeof r.MessageText);
    return answer;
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

// Reads what both requests share (the layout, the archive name, the file
// specifications and the password) into o. Returns nullptr, or the text of
// the refusal when the request cannot be run.
template <class OldRequest, class NewRequest, class Head, class Options>
const char* ReadCommonRequest(void* request, const Head* head, Options& o, int& layout) {
  layout = Layout(request, offsetof(OldRequest, Marker), offsetof(NewRequest, Marker));
  if (layout == 0) return "request marker missing";
  if (!head->ArchiveName || !*head->ArchiveName) return "no archive name given";
  if (head->SpecCount < 0 || (layout == 1 && head->SpecCount > ENGINE_OLD_SPEC_SLOTS))
    return "bad number of file specifications";
  o.archive = head->ArchiveName;
  for (int32_t i = 0; i < head->SpecCount; ++i) {
    const char* s = nullptr;
    uint32_t number = 0;
    if (layout == 1) {
      s = static_cast<OldRequest*>(request)->Specs[i];
    } else if (auto* specs = static_cast<NewRequest*>(request)->FileSpecs) {
      s = specs[i].FileSpec;
      number = specs[i].EntryNumber;
    }
    if (number != 0) {
      if (!s) return "a picked entry without its name";
      o.picks.push_back({number - 1, s});
    } else if (s && *s) {
      o.specs.emplace_back(s);
    }
  }
  if (head->PasswordText) {
    size_t n = strnlen(head->PasswordText, ENGINE_PASSWORD_MAX + 1);
    if (n > ENGINE_PASSWORD_MAX) return "password longer than 80 characters";
    o.password.assign(head->PasswordText, n);
  }
  return nullptr;
}

// The folder a request of the new layout gives (its descriptor), into o;
// nullptr, or the refusal of a descriptor that cannot be one.
template <class NewRequest, class Options>
const char* ReadBaseFolder(const void* request, int layout, Options& o) {
  if (layout != 2) return nullptr;
  const NewRequest* r = static_cast<const NewRequest*>(request);
  if (r->BaseFolderFlag == 0) return nullptr;
  if (r->BaseFolderFd < 0) return "bad folder descriptor";
  o.folder = r->BaseFolderFd;
  return nullptr;
}

inline int ThreadsFromEnv() {
  const char* v = std::getenv("ARCHIVE_ENGINE_THREADS");
  return v ? std::atoi(v) : 0;
}

}  // namespace eng
