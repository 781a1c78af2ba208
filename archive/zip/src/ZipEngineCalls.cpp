// The engine side of the component: loading the compressing and
// decompressing engines, building their requests in the layout their
// version asks for, answering their callbacks, and the add, delete and
// extract operations.
#include "zip/ZipArchiver.h"

#include <engines/EngineAbi.h>

#include "platform/UiServices.h"

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

namespace {

// Process-wide engine slots: one set for every component instance.
struct EngineSlot {
  void* handle = nullptr;
  void* exec = nullptr;
  void* version = nullptr;
};
EngineSlot gZipEngine;
EngineSlot gUnzipEngine;

// Set when a handler failed inside a callback: the failure cannot cross
// the engine's C frames, so the callback cancels and the operation reports
// it once the engine has returned.
bool gCallbackFailed = false;

extern "C" int32_t ArchiverEngineCallback(EngineCallbackRecord* record) {
  if (!record || !record->Caller) return 0;
  try {
    return static_cast<TZipArchiver*>(record->Caller)->EngineCallback(*record);
  } catch (...) {
    gCallbackFailed = true;
    return -1;
  }
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasExtension(const std::string& path, const char* ext) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return ::strcasecmp(path.c_str() + dot, ext) == 0;
}

int32_t Flag(bool b) { return b ? -1 : 0; }

// The texts a request points to. They live for the one engine call; the
// password copy is wiped when they go.
struct RequestTexts {
  std::string archive;
  std::string tempDir;
  char password[ENGINE_PASSWORD_MAX + 1] = {};
  std::vector<std::string> specs;
  ~RequestTexts() { explicit_bzero(password, sizeof password); }
};

void CopyPassword(RequestTexts& t, const std::string& password) {
  size_t n = std::min(password.size(), size_t(ENGINE_PASSWORD_MAX));
  std::memcpy(t.password, password.data(), n);
  t.password[n] = 0;
}

// The request of the running call, either layout.
template <class New, class Old>
struct EngineRequest {
  std::unique_ptr<New> fresh;
  std::unique_ptr<Old> old;
  std::unique_ptr<typename std::remove_pointer_t<decltype(New::FileSpecs)>[]> specArray;
  auto& Head() { return fresh ? fresh->h : old->h; }
  void* Address() { return fresh ? static_cast<void*>(fresh.get()) : static_cast<void*>(old.get()); }
};
using ZipReq = EngineRequest<ZipRequest, ZipRequestOld>;
using UnzipReq = EngineRequest<UnzipRequest, UnzipRequestOld>;

void FillZipRequest(TZipArchiver& z, ZipRequestHead& h, RequestTexts& t, const std::string& archiveName) {
  const AddOpts& o = z.AddOptions;
  using A = AddOptsEnum;
  t.archive = archiveName;
  CopyPassword(t, z.Password);
  h.WindowHandle = z.Unattended ? 0 : uintptr_t(z.OwnerHandle);
  h.Caller = &z;
  h.Version = ZIP_REQUEST_VERSION;
  h.Callback = &ArchiverEngineCallback;
  h.TraceFlag = Flag(z.Trace);
  h.PasswordText = t.password;
  h.EncryptFlag = Flag(o.Has(A::AddEncrypt));
  h.HiddenFilesFlag = Flag(o.Has(A::AddHiddenFiles));
  h.NoDirEntriesFlag = Flag(!o.Has(A::AddSeparateDirs));
  h.VerboseFlag = Flag(z.Verbose || z.Trace);
  h.AlwaysOnFlag = Flag(true);
  h.Level = z.AddCompLevel;
  h.NoDirNamesFlag = Flag(!o.Has(A::AddDirNames));
  h.RecurseFlag = o.Has(A::AddRecurseDirs) ? 0xFFFF : 0;
  h.AddModeFlag = Flag(true);
  h.ForceDosFlag = Flag(o.Has(A::AddForceDOS));
  h.MoveFlag = Flag(o.Has(A::AddMove));
  h.DeleteFlag = 0;
  h.UpdateFlag = Flag(o.Has(A::AddUpdate));
  h.FreshenFlag = Flag(o.Has(A::AddFreshen) && !o.Has(A::AddUpdate));
  h.ZipTimeFlag = Flag(o.Has(A::AddZipTime));
  h.ArchiveName = t.archive.c_str();
}

void FillUnzipRequest(TZipArchiver& z, UnzipRequestHead& h, RequestTexts& t, const std::string& archiveName) {
  const ExtrOpts& o = z.ExtrOptions;
  using E = ExtrOptsEnum;
  t.archive = archiveName;
  CopyPassword(t, z.Password);
  h.WindowHandle = z.Unattended ? 0 : uintptr_t(z.OwnerHandle);
  h.Caller = &z;
  h.Version = UNZIP_REQUEST_VERSION;
  h.Callback = &ArchiverEngineCallback;
  h.TraceFlag = Flag(z.Trace);
  h.PasswordText = t.password;
  h.TestFlag = Flag(o.Has(E::ExtrTest));
  h.AlwaysOnFlag = Flag(true);
  h.VerboseFlag = Flag(z.Verbose || z.Trace);
  h.UpdateFlag = Flag(o.Has(E::ExtrUpdate));
  h.FreshenFlag = Flag(o.Has(E::ExtrFreshen) && !o.Has(E::ExtrUpdate));
  h.DirNamesFlag = Flag(o.Has(E::ExtrDirNames));
  h.OverwriteFlag = Flag(o.Has(E::ExtrOverWrite));
  h.ArchiveName = t.archive.c_str();
}

// Puts the specifications into the request: inline slots in the old
// layout, an array in the new one; the marker last.
template <class Req>
void PlaceSpecs(Req& req, RequestTexts& t, const std::vector<std::string>& lines) {
  t.specs = lines;
  if (req.old) {
    for (size_t i = 0; i < t.specs.size(); ++i) req.old->Specs[i] = t.specs[i].c_str();
    req.old->Marker = ENGINE_REQUEST_MARKER;
  } else {
    using Spec = typename std::remove_pointer_t<decltype(req.fresh->FileSpecs)>;
    req.specArray.reset(new Spec[t.specs.size() ? t.specs.size() : 1]());
    for (size_t i = 0; i < t.specs.size(); ++i) req.specArray[i].FileSpec = t.specs[i].c_str();
    req.fresh->FileSpecs = req.specArray.get();
    req.fresh->Marker = ENGINE_REQUEST_MARKER;
  }
  req.Head().SpecCount = int32_t(t.specs.size());
}

// The process's temporary folder: $TMPDIR when set, else /tmp.
std::string SystemTempDir() {
  const char* t = std::getenv("TMPDIR");
  return t && *t == '/' ? t : "/tmp";
}

// One fixed printable character, 79 times, for an unattended extract of
// an archive marked for encryption without a password.
std::string DummyPassword() { return std::string(79, '~'); }

}  // namespace

// ---------------------------------------------------------------------------
// Loading

namespace {

bool LoadEngine(TZipArchiver& z, EngineSlot& slot, const char* library, const char* execName,
                const char* versionName, int loaded, int execMissing, int versionMissing, int notFound) {
  std::string path = library;
  if (!z.DLLDirectory().empty() && FileExists(z.DLLDirectory() + "/" + library))
    path = z.DLLDirectory() + "/" + library;
  slot = {};
  try {
    ::dlerror();
    slot.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!slot.handle) {
      const char* why = ::dlerror();
      z.ReportMessage(notFound, why ? std::string("\n") + why : std::string());
      return false;
    }
    if (z.Trace) z.ReportMessage(loaded);
    slot.exec = ::dlsym(slot.handle, execName);
    slot.version = ::dlsym(slot.handle, versionName);
    if (!slot.exec) z.ReportMessage(execMissing);
    else if (!slot.version) z.ReportMessage(versionMissing);
  } catch (...) {
    // A failure inside the load leaves the slot as far as it got.
  }
  return slot.handle && slot.exec && slot.version;
}

void UnloadEngine(EngineSlot& slot) {
  if (slot.handle) ::dlclose(slot.handle);
  slot = {};
}

}  // namespace

bool TZipArchiver::LoadZipEngine() {
  return LoadEngine(*this, gZipEngine, ZIPENG_LIBRARY_NAME, "ZipEngExec", "GetZipEngVersion", msg::ZipEngLoaded,
                    msg::ZipEngExecMissing, msg::ZipEngVersionMissing, msg::ZipEngNotFound);
}

bool TZipArchiver::LoadUnzipEngine() {
  return LoadEngine(*this, gUnzipEngine, UNZENG_LIBRARY_NAME, "UnzEngExec", "GetUnzEngVersion", msg::UnzEngLoaded,
                    msg::UnzEngExecMissing, msg::UnzEngVersionMissing, msg::UnzEngNotFound);
}

void TZipArchiver::UnloadZipEngine() { UnloadEngine(gZipEngine); }
void TZipArchiver::UnloadUnzipEngine() { UnloadEngine(gUnzipEngine); }

namespace {

// Loads the engine for one call when it is not loaded. loadedHere tells
// whether the caller must unload it again.
bool UseEngine(TZipArchiver& z, EngineSlot& slot, bool zipKind, bool& loadedHere) {
  loadedHere = false;
  if (!slot.handle) {
    loadedHere = true;
    bool ok = zipKind ? z.LoadZipEngine() : z.LoadUnzipEngine();
    if (!ok) {
      // An engine with an entry point missing is of no use: let it go.
      UnloadEngine(slot);
      loadedHere = false;
      return false;
    }
  }
  return slot.exec && slot.version;
}

}  // namespace

int TZipArchiver::GetZipEngineVersion() {
  bool here = false;
  if (!UseEngine(*this, gZipEngine, true, here)) return 0;
  int v = reinterpret_cast<GetZipEngVersionFn>(gZipEngine.version)();
  if (here) UnloadZipEngine();
  return v;
}

int TZipArchiver::GetUnzipEngineVersion() {
  bool here = false;
  if (!UseEngine(*this, gUnzipEngine, false, here)) return 0;
  int v = reinterpret_cast<GetUnzEngVersionFn>(gUnzipEngine.version)();
  if (here) UnloadUnzipEngine();
  return v;
}

// ---------------------------------------------------------------------------
// Callback

int TZipArchiver::EngineCallback(const EngineCallbackRecord& r) {
  const size_t len = ::strnlen(r.MessageText, sizeof r.MessageText);
  std::string text(r.MessageText, len);
  const int64_t size = r.SizeValue64 != 0 ? r.SizeValue64 : r.SizeValue;
  switch (r.ActionCode) {
    case ENG_ACT_NEW_FILE:
      if (OnProgress) OnProgress(*this, ProgressType::ProgrNewFile, text, size);
      break;
    case ENG_ACT_PROGRESS:
      if (OnProgress) OnProgress(*this, ProgressType::ProgrStep, "", size);
      break;
    case ENG_ACT_END_OF_BATCH:
      if (OnProgress) OnProgress(*this, ProgressType::ProgrEndOfBatch, "", 0);
      break;
    case ENG_ACT_MESSAGE: {
      while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
      LastMessage = text;
      if (r.ErrorCode != 0) {
        LastErrCode = r.ErrorCode & 0xFF;
        LastEngineError = r.ErrorCode;
        ++EngineErrorCount;
      }
      if (OnMessage) OnMessage(*this, r.ErrorCode, text);
      break;
    }
    case ENG_ACT_TOTAL_FILES:
      if (OnProgress) OnProgress(*this, ProgressType::ProgrTotalFiles, "", size);
      break;
    case ENG_ACT_TOTAL_SIZE:
      TotalSize = size;
      if (OnProgress) OnProgress(*this, ProgressType::ProgrTotalSize, "", size);
      break;
    default:
      break;
  }
  // The answer is fixed before the events are pumped, so a Cancel clicked
  // now is answered at the next callback.
  const int answer = CancelRequested ? -1 : 0;
  plat::Ui().PumpEvents();
  return answer;
}

// ---------------------------------------------------------------------------
// Operations

namespace {

bool Spanning(const AddOpts& o) {
  return o.Has(AddOptsEnum::AddDiskSpan) || o.Has(AddOptsEnum::AddDiskSpanErase);
}

// Runs the compressing engine on target with the current specifications;
// deleting selects the delete request. Returns false when the request
// could not be made (the specifications are then kept).
void RunZipEngine(TZipArchiver& z, const std::string& target, bool deleting) {
  RequestTexts texts;
  ZipReq req;
  bool called = false;
  gCallbackFailed = false;
  try {
    const int version = reinterpret_cast<GetZipEngVersionFn>(gZipEngine.version)();
    if (version < ZIPENG_NEW_LAYOUT_VERSION) {
      if (z.FSpecArgs.size() > ENGINE_OLD_SPEC_SLOTS) {
        z.ReportMessage(msg::TooManySpecs);
        return;
      }
      req.old.reset(new ZipRequestOld());
    } else {
      req.fresh.reset(new ZipRequest());
    }
    z.ZipRequestPtr = req.Address();
    ZipRequestHead& h = req.Head();
    FillZipRequest(z, h, texts, target);
    if (deleting) {
      h.DeleteFlag = Flag(true);
      h.AddModeFlag = h.NoDirNamesFlag = h.MoveFlag = h.FreshenFlag = h.UpdateFlag = h.EncryptFlag = 0;
      h.RecurseFlag = 0;
    }
    if (req.fresh && !z.TempDir.empty()) {
      texts.tempDir = z.TempDir;
      req.fresh->TempDirText = texts.tempDir.c_str();
    }
    PlaceSpecs(req, texts, z.FSpecArgs);
    called = true;
    z.FilesProcessed = reinterpret_cast<ZipEngExecFn>(gZipEngine.exec)(req.Address());
    if (gCallbackFailed) z.ReportMessage(msg::ZipEngAbort);
  } catch (...) {
    z.ReportMessage(msg::ZipEngAbort);
  }
  if (called) z.FSpecArgs.clear();
  z.ZipRequestPtr = nullptr;
}

// The common run of an add or a delete, once the engine is marked busy:
// load the engine for this operation unless it is loaded, run it, unload
// what was loaded here, and read the directory again when files were
// processed.
void RunZipOperation(TZipArchiver& z, bool deleting) {
  bool loadedHere = false;
  if (!UseEngine(z, gZipEngine, true, loadedHere)) {
    z.ZipEngineBusy = false;
    return;
  }
  RunZipEngine(z, z.ZipFilename(), deleting);
  if (loadedHere) z.UnloadZipEngine();
  z.CancelRequested = false;
  z.ZipEngineBusy = false;
  if (z.FilesProcessed > 0) z.List();
}

}  // namespace

void TZipArchiver::AddFiles() {
  FilesProcessed = 0;
  if (FSpecArgs.empty()) return ReportMessage(msg::NoFilesToZip);
  if (ZipFilename().empty()) return ReportMessage(msg::NoZipFile);
  if (Unattended && AddOptions.Has(AddOptsEnum::AddEncrypt) && Password.empty())
    return ReportMessage(msg::UnattendedNoPassword);
  if (Spanning(AddOptions)) {
    if (AddOptions.Has(AddOptsEnum::AddFreshen) || AddOptions.Has(AddOptsEnum::AddUpdate))
      return ReportMessage(msg::FreshenOnSpanned);
    if (HasExtension(ZipFilename(), ".exe")) return ReportMessage(msg::SfxNotSpanned);
    // Writing a spanned set is not built yet: refuse before the engine
    // runs, so nothing is built, moved or reported as done.
    return ReportMessage(msg::SpanningUnavailable);
  }
  // The engines take at most 80 characters; a longer password is refused
  // rather than cut into another password.
  if (Password.size() > ENGINE_PASSWORD_MAX) return ReportMessage(msg::PasswordTooLong);
  if (ZipEngineBusy) return;
  ZipEngineBusy = true;
  CancelRequested = false;
  EngineErrorCount = 0;
  LastEngineError = 0;

  if (HasExtension(ZipFilename(), ".exe") && ZipDataOffset == 0 && !FileExists(ZipFilename())) {
    CreatingEmptySfx = true;
    MakeSelfExtracting();
    CreatingEmptySfx = false;
  }
  RunZipOperation(*this, false);
}

void TZipArchiver::DeleteFiles() {
  FilesProcessed = 0;
  if (FSpecArgs.empty()) return ReportMessage(msg::NoFilesToDelete);
  if (!FileExists(ZipFilename())) return ReportMessage(msg::NoZipFile);
  if (Password.size() > ENGINE_PASSWORD_MAX) return ReportMessage(msg::PasswordTooLong);
  if (ZipEngineBusy) return;
  ZipEngineBusy = true;
  CancelRequested = false;
  EngineErrorCount = 0;
  LastEngineError = 0;
  RunZipOperation(*this, true);
}

void TZipArchiver::ExtractFiles() {
  FilesProcessed = 0;
  if (!FileExists(ZipFilename())) return ReportMessage(msg::NoZipFile);
  if (UnzipEngineBusy) return;
  if (Unattended && AddOptions.Has(AddOptsEnum::AddEncrypt) && Password.empty()) {
    Password = DummyPassword();
    ReportMessage(msg::UnattendedExtract);
  }
  if (Password.size() > ENGINE_PASSWORD_MAX) return ReportMessage(msg::PasswordTooLong);
  UnzipEngineBusy = true;
  CancelRequested = false;
  EngineErrorCount = 0;
  LastEngineError = 0;
  bool loadedHere = false;
  if (!UseEngine(*this, gUnzipEngine, false, loadedHere)) {
    UnzipEngineBusy = false;
    return;
  }
  std::string source = ZipFilename();
  std::string joined;
  if (LastDiskNumber != 0) {
    std::string folder = TempDir.empty() ? SystemTempDir() : AppendSlash(TempDir);
    if (ReadSpan(ZipFilename(), folder) != 0) {
      if (loadedHere) UnloadUnzipEngine();
      CancelRequested = false;
      UnzipEngineBusy = false;
      return;
    }
    source = joined = folder;
  }
  if (DirExists(ExtrBaseDir) && ::chdir(ExtrBaseDir.c_str()) != 0) {
    // The folder exists but cannot be entered: the engine reports what it
    // cannot write.
  }

  RequestTexts texts;
  UnzipReq req;
  bool called = false;
  gCallbackFailed = false;
  try {
    const int version = reinterpret_cast<GetUnzEngVersionFn>(gUnzipEngine.version)();
    bool refused = false;
    if (version < UNZENG_NEW_LAYOUT_VERSION) {
      if (FSpecArgs.size() > ENGINE_OLD_SPEC_SLOTS) {
        ReportMessage(msg::TooManySpecs);
        refused = true;
      } else {
        req.old.reset(new UnzipRequestOld());
      }
    } else {
      req.fresh.reset(new UnzipRequest());
    }
    if (!refused) {
      UnzipRequestPtr = req.Address();
      FillUnzipRequest(*this, req.Head(), texts, source);
      PlaceSpecs(req, texts, FSpecArgs);
      called = true;
      FilesProcessed = reinterpret_cast<UnzEngExecFn>(gUnzipEngine.exec)(req.Address());
      if (gCallbackFailed) ReportMessage(msg::UnzEngAbort);
    }
  } catch (...) {
    ReportMessage(msg::UnzEngAbort);
  }
  if (!joined.empty()) ::unlink(joined.c_str());
  if (called) FSpecArgs.clear();
  UnzipRequestPtr = nullptr;
  if (loadedHere) UnloadUnzipEngine();
  CancelRequested = false;
  UnzipEngineBusy = false;
}

}  // namespace zip
