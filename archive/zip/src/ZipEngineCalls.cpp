// The engine side of the component: loading the compressing and
// decompressing engines, building their requests in the layout their
// version asks for, answering their callbacks, and the add, delete and
// extract operations.
#include "ZipArchiverImpl.h"

#include "engines/EngineAbi.h"
#include "platform/FileIo.h"

#include "platform/UiServices.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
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

extern "C" int32_t ArchiverEngineCallback(EngineCallbackRecord* record) {
  if (!record || !record->Caller) return 0;
  TZipArchiver::Impl& d = Internals(*static_cast<TZipArchiver*>(record->Caller));
  if (record->ActionCode == ENG_ACT_PASSWORD) return d.PasswordCallback(*record);
  try {
    return d.EngineCallback(*record);
  } catch (...) {
    d.CallbackFailed = true;
    return -1;
  }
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

void FillZipRequest(TZipArchiver::Impl& z, ZipRequestHead& h, RequestTexts& t, const std::string& archiveName) {
  const AddOpts& o = z.self.AddOptions;
  using A = AddOptsEnum;
  t.archive = archiveName;
  CopyPassword(t, z.self.Password);
  h.WindowHandle = z.self.Unattended ? 0 : uintptr_t(z.self.OwnerHandle);
  h.Caller = &z.self;
  h.Version = ZIP_REQUEST_VERSION;
  h.Callback = &ArchiverEngineCallback;
  h.TraceFlag = Flag(z.self.Trace);
  h.PasswordText = t.password;
  h.EncryptFlag = Flag(o.Has(A::AddEncrypt));
  h.HiddenFilesFlag = Flag(o.Has(A::AddHiddenFiles));
  h.NoDirEntriesFlag = Flag(!o.Has(A::AddSeparateDirs));
  h.VerboseFlag = Flag(z.self.Verbose || z.self.Trace);
  h.AlwaysOnFlag = Flag(true);
  h.Level = z.self.AddCompLevel;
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

void FillUnzipRequest(TZipArchiver::Impl& z, UnzipRequestHead& h, RequestTexts& t, const std::string& archiveName) {
  const ExtrOpts& o = z.self.ExtrOptions;
  using E = ExtrOptsEnum;
  t.archive = archiveName;
  CopyPassword(t, z.self.Password);
  h.WindowHandle = z.self.Unattended ? 0 : uintptr_t(z.self.OwnerHandle);
  h.Caller = &z.self;
  h.Version = UNZIP_REQUEST_VERSION;
  h.Callback = &ArchiverEngineCallback;
  h.TraceFlag = Flag(z.self.Trace);
  h.PasswordText = t.password;
  h.TestFlag = Flag(o.Has(E::ExtrTest));
  h.AlwaysOnFlag = Flag(true);
  h.VerboseFlag = Flag(z.self.Verbose || z.self.Trace);
  h.UpdateFlag = Flag(o.Has(E::ExtrUpdate));
  h.FreshenFlag = Flag(o.Has(E::ExtrFreshen) && !o.Has(E::ExtrUpdate));
  h.DirNamesFlag = Flag(o.Has(E::ExtrDirNames));
  h.OverwriteFlag = Flag(o.Has(E::ExtrOverWrite));
  h.ArchiveName = t.archive.c_str();
}

// Puts the specifications into the request: inline slots in the old
// layout, an array in the new one, the picked entries after the patterns
// with their numbers (only the new layout has room for them); the marker
// last.
template <class Req>
void PlaceSpecs(Req& req, RequestTexts& t, const std::vector<std::string>& lines, const PickedEntries& picks) {
  t.specs = lines;
  for (const PickedEntry& p : picks) t.specs.push_back(p.Name);
  if (req.old) {
    for (size_t i = 0; i < t.specs.size(); ++i) req.old->Specs[i] = t.specs[i].c_str();
    req.old->Marker = ENGINE_REQUEST_MARKER;
  } else {
    using Spec = typename std::remove_pointer_t<decltype(req.fresh->FileSpecs)>;
    req.specArray.reset(new Spec[t.specs.size() ? t.specs.size() : 1]());
    for (size_t i = 0; i < t.specs.size(); ++i) req.specArray[i].FileSpec = t.specs[i].c_str();
    for (size_t i = 0; i < picks.size(); ++i) req.specArray[lines.size() + i].EntryNumber = picks[i].Place + 1;
    req.fresh->FileSpecs = req.specArray.get();
    req.fresh->Marker = ENGINE_REQUEST_MARKER;
  }
  req.Head().SpecCount = int32_t(t.specs.size());
}

// The operation's folder goes to the engine by its descriptor; an engine
// too old to take one is refused rather than left to write in the current
// folder. False after the refusal.
template <class Req>
bool GiveFolder(TZipArchiver::Impl& z, Req& req, int version, const std::string& folder) {
  if (z.BaseFolderFd < 0) return true;
  if (!req.fresh || version < ENGINE_BASE_FOLDER_VERSION) {
    z.ReportException(
        EZipArchiver(msg::EngineTakesNoFolder, true,
                     FormatMessageText(LoadMessageText(msg::EngineTakesNoFolder, ""), {int64_t(version), folder})));
    return false;
  }
  req.fresh->BaseFolderFlag = Flag(true);
  req.fresh->BaseFolderFd = z.BaseFolderFd;
  return true;
}

// An engine of the old layout has no room for picked entries.
bool OldLayoutTakes(const std::vector<std::string>& specs, const PickedEntries& picks) {
  return picks.empty() && specs.size() <= ENGINE_OLD_SPEC_SLOTS;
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

bool LoadEngine(TZipArchiver::Impl& z, EngineSlot& slot, const char* library, const char* execName,
                const char* versionName, int loaded, int execMissing, int versionMissing, int notFound) {
  std::string path = library;
  if (!z.self.DLLDirectory().empty() && plat::io::IsFile(z.self.DLLDirectory() + "/" + library))
    path = z.self.DLLDirectory() + "/" + library;
  slot = {};
  try {
    ::dlerror();
    slot.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!slot.handle) {
      const char* why = ::dlerror();
      z.ReportMessage(notFound, why ? std::string("\n") + why : std::string());
      return false;
    }
    if (z.self.Trace) z.ReportMessage(loaded);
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

bool TZipArchiver::Impl::LoadZipEngine() {
  return LoadEngine(*this, gZipEngine, ZIPENG_LIBRARY_NAME, "ZipEngExec", "GetZipEngVersion", msg::ZipEngLoaded,
                    msg::ZipEngExecMissing, msg::ZipEngVersionMissing, msg::ZipEngNotFound);
}

bool TZipArchiver::Impl::LoadUnzipEngine() {
  return LoadEngine(*this, gUnzipEngine, UNZENG_LIBRARY_NAME, "UnzEngExec", "GetUnzEngVersion", msg::UnzEngLoaded,
                    msg::UnzEngExecMissing, msg::UnzEngVersionMissing, msg::UnzEngNotFound);
}

void TZipArchiver::Impl::UnloadZipEngine() { UnloadEngine(gZipEngine); }
void TZipArchiver::Impl::UnloadUnzipEngine() { UnloadEngine(gUnzipEngine); }

namespace {

// Loads the engine for one call when it is not loaded. loadedHere tells
// whether the caller must unload it again.
bool UseEngine(TZipArchiver::Impl& z, EngineSlot& slot, bool zipKind, bool& loadedHere) {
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

int TZipArchiver::Impl::GetZipEngineVersion() {
  bool here = false;
  if (!UseEngine(*this, gZipEngine, true, here)) return 0;
  int v = reinterpret_cast<GetZipEngVersionFn>(gZipEngine.version)();
  if (here) UnloadZipEngine();
  return v;
}

int TZipArchiver::Impl::GetUnzipEngineVersion() {
  bool here = false;
  if (!UseEngine(*this, gUnzipEngine, false, here)) return 0;
  int v = reinterpret_cast<GetUnzEngVersionFn>(gUnzipEngine.version)();
  if (here) UnloadUnzipEngine();
  return v;
}

// ---------------------------------------------------------------------------
// Callback

int TZipArchiver::Impl::PasswordCallback(EngineCallbackRecord& r) {
  if (self.Unattended || !self.OnPassword) return 2;
  const std::string entry(r.MessageText, ::strnlen(r.MessageText, sizeof r.MessageText));
  std::string password;
  int answer = -1;
  try {
    answer = self.OnPassword(self, entry, r.ErrorCode != 0, password);
  } catch (...) {
    CallbackFailed = true;
    answer = -1;
  }
  // The password lives in the record for the engine to take; nowhere else.
  std::memset(r.MessageText, 0, sizeof r.MessageText);
  if (answer == 0) std::memcpy(r.MessageText, password.data(), std::min<size_t>(password.size(), ENGINE_PASSWORD_MAX));
  explicit_bzero(password.data(), password.size());
  return answer == 0 || answer == 1 || answer == -1 ? answer : -1;
}

// A test of a joined set that left entries out (a part missing or short)
// counts them in its closing line: the engine saw only the others.
int TZipArchiver::Impl::CountLeftOut(std::string& text, int code) const {
  if (SpanLeftOut == 0 || JoinedArchive.empty()) return code;
  const std::string clean = "No errors detected in compressed data of ";
  int64_t failed = 0, total = EngineTotalFiles;
  std::string name;
  if (code == 0 && text.rfind(clean, 0) == 0) {
    name = text.substr(clean.size());
  } else {
    char rest[8] = {};
    long long k = 0, n = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%lld of %lld entries of %n%7s", &k, &n, &used, rest) < 2 || used == 0) return code;
    const std::string tail = " have errors";
    if (text.size() < size_t(used) + tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
      return code;
    failed = k;
    total = n;
    name = text.substr(size_t(used), text.size() - size_t(used) - tail.size());
  }
  text = std::to_string(failed + SpanLeftOut) + " of " + std::to_string(total + SpanLeftOut) + " entries of " + name +
         " have errors";
  return code != 0 ? code : ENG_E_OPEN_ARCHIVE;
}

int TZipArchiver::Impl::EngineCallback(const EngineCallbackRecord& r) {
  const size_t len = ::strnlen(r.MessageText, sizeof r.MessageText);
  std::string text(r.MessageText, len);
  const int64_t size = r.SizeValue64 != 0 ? r.SizeValue64 : r.SizeValue;
  switch (r.ActionCode) {
    case ENG_ACT_NEW_FILE:
      if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrNewFile, text, size);
      break;
    case ENG_ACT_PROGRESS:
      if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrStep, "", size);
      break;
    case ENG_ACT_END_OF_BATCH:
      if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrEndOfBatch, "", 0);
      break;
    case ENG_ACT_MESSAGE: {
      while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
      if (!JoinedArchive.empty())
        for (size_t at = text.find(JoinedArchive); at != std::string::npos;
             at = text.find(JoinedArchive, at + self.ZipFilename().size()))
          text.replace(at, JoinedArchive.size(), self.ZipFilename());
      const int code = CountLeftOut(text, r.ErrorCode);
      self.LastMessage = text;
      // A note of the engine is passed on, and is no error.
      static_assert(EngineNoteNameBytes == ENG_N_NAME_BYTES);
      static_assert(EngineCancelled == ENG_E_CANCELLED);
      static_assert(EngineMethodRefused == ENG_E_METHOD);
      if (code != 0 && code != ENG_N_NAME_BYTES) {
        self.LastErrCode = code & 0xFF;
        self.LastEngineError = code;
        ++EngineErrorCount;
      }
      if (self.OnMessage) self.OnMessage(self, code, text);
      break;
    }
    case ENG_ACT_TOTAL_FILES:
      EngineTotalFiles = size;
      if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrTotalFiles, "", size);
      break;
    case ENG_ACT_TOTAL_SIZE:
      TotalSize = size;
      if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrTotalSize, "", size);
      break;
    default: break;
  }
  // The answer is fixed before the events are pumped, so a Cancel clicked
  // now is answered at the next callback.
  const int answer = self.CancelRequested ? -1 : 0;
  plat::Ui().PumpEvents();
  return answer;
}

// ---------------------------------------------------------------------------
// Operations

namespace {

bool Spanning(const AddOpts& o) { return o.Has(AddOptsEnum::AddDiskSpan) || o.Has(AddOptsEnum::AddDiskSpanErase); }

// Runs the compressing engine on target with the current specifications;
// deleting selects the delete request. Returns false when the request
// could not be made (the specifications are then kept).
void RunZipEngine(TZipArchiver::Impl& z, const std::string& target, bool deleting, bool spanning = false) {
  RequestTexts texts;
  ZipReq req;
  bool called = false;
  z.CallbackFailed = false;
  try {
    const int version = reinterpret_cast<GetZipEngVersionFn>(gZipEngine.version)();
    const PickedEntries none;
    const PickedEntries& picks = deleting ? z.self.FPickedEntries : none;
    if (version < ZIPENG_NEW_LAYOUT_VERSION) {
      if (!OldLayoutTakes(z.self.FSpecArgs, picks)) {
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
    if (req.fresh && !z.self.TempDir.empty()) {
      texts.tempDir = z.self.TempDir;
      req.fresh->TempDirText = texts.tempDir.c_str();
    }
    // A spanned add keeps its sources until the whole set is written.
    if (spanning) h.MoveFlag = 0;
    if (!GiveFolder(z, req, version, z.self.AddBaseDir)) return;
    PlaceSpecs(req, texts, z.self.FSpecArgs, picks);
    called = true;
    z.self.FilesProcessed = reinterpret_cast<ZipEngExecFn>(gZipEngine.exec)(req.Address());
    if (z.CallbackFailed) z.ReportMessage(msg::ZipEngAbort);
    if (spanning && z.self.FilesProcessed > 0) {
      if (z.WriteSpan(target, z.self.ZipFilename()) != 0) z.self.FilesProcessed = 0;
    }
  } catch (...) {
    z.ReportMessage(msg::ZipEngAbort);
  }
  if (called) {
    z.self.FSpecArgs.clear();
    z.self.FPickedEntries.clear();
  }
  z.ZipRequestPtr = nullptr;
}

// The common run of an add or a delete, once the engine is marked busy:
// load the engine for this operation unless it is loaded, run it, unload
// what was loaded here, and read the directory again when files were
// processed.
void RunZipOperation(TZipArchiver::Impl& z, bool deleting, const std::string& spanTarget = "") {
  bool loadedHere = false;
  if (!UseEngine(z, gZipEngine, true, loadedHere)) {
    z.CloseBaseFolder();
    z.ZipEngineBusy = false;
    return;
  }
  const bool spanning = !spanTarget.empty();
  const std::vector<std::string> specs = z.self.FSpecArgs;
  RunZipEngine(z, spanning ? spanTarget : z.self.ZipFilename(), deleting, spanning);
  if (spanning && z.self.FilesProcessed > 0 && z.self.AddOptions.Has(AddOptsEnum::AddMove)) {
    // The set is complete: now the sources go, exactly those the engine
    // moves, through a second run that only stores into a scratch archive.
    const int processed = z.self.FilesProcessed;
    const int level = z.self.AddCompLevel;
    const std::string scratch = spanTarget + ".move.zip";
    z.self.FSpecArgs = specs;
    z.self.AddCompLevel = 0;
    RunZipEngine(z, scratch, false, false);
    ::unlink(scratch.c_str());
    z.self.AddCompLevel = level;
    z.self.FilesProcessed = processed;
  }
  if (loadedHere) z.UnloadZipEngine();
  z.CloseBaseFolder();
  z.self.CancelRequested = false;
  z.ZipEngineBusy = false;
  if (spanning && z.self.FilesProcessed > 0) z.NameSetByLastVolume();
  if (z.self.FilesProcessed > 0) z.List();
}

}  // namespace

void TZipArchiver::Impl::AddFiles() {
  self.FilesProcessed = 0;
  if (self.FSpecArgs.empty()) return ReportMessage(msg::NoFilesToZip);
  if (self.ZipFilename().empty()) return ReportMessage(msg::NoZipFile);
  if (self.Unattended && self.AddOptions.Has(AddOptsEnum::AddEncrypt) && self.Password.empty())
    return ReportMessage(msg::UnattendedNoPassword);
  if (Spanning(self.AddOptions)) {
    if (self.AddOptions.Has(AddOptsEnum::AddFreshen) || self.AddOptions.Has(AddOptsEnum::AddUpdate))
      return ReportMessage(msg::FreshenOnSpanned);
    if (HasExtension(self.ZipFilename(), ".exe")) return ReportMessage(msg::SfxNotSpanned);
  }
  // The engines take at most 80 characters; a longer password is refused
  // rather than cut into another password.
  if (self.Password.size() > ENGINE_PASSWORD_MAX) return ReportMessage(msg::PasswordTooLong);
  if (ZipEngineBusy) return;
  ZipEngineBusy = true;
  self.CancelRequested = false;
  EngineErrorCount = 0;
  self.LastEngineError = 0;
  if (!OpenBaseFolder(self.AddBaseDir, msg::AddFolderUnusable)) {
    ZipEngineBusy = false;
    return;
  }
  if (Spanning(self.AddOptions)) {
    // The engine builds the whole archive in a private folder of the
    // temporary folder; WriteSpan then puts it onto the volumes.
    std::string folder = self.TempDir.empty() ? SystemTempDir() : (self.TempDir = AppendSlash(self.TempDir));
    std::string dir = AppendSlash(folder) + "zipXXXXXX";
    if (!::mkdtemp(dir.data())) {
      CloseBaseFolder();
      ZipEngineBusy = false;
      return ReportException(NotCreated(msg::TempFileNotCreated, dir, errno));
    }
    const std::string target = dir + "/span.zip";
    if (self.Verbose && self.OnMessage) self.OnMessage(self, 0, "Temporary zipfile: " + target);
    RunZipOperation(*this, false, target);
    ::unlink(target.c_str());
    ::rmdir(dir.c_str());
    return;
  }
  if (HasExtension(self.ZipFilename(), ".exe") && self.ZipDataOffset == 0 && !plat::io::IsFile(self.ZipFilename())) {
    CreatingEmptySfx = true;
    MakeSelfExtracting();
    CreatingEmptySfx = false;
  }
  RunZipOperation(*this, false);
}

void TZipArchiver::Impl::DeleteFiles() {
  self.FilesProcessed = 0;
  if (self.FSpecArgs.empty() && self.FPickedEntries.empty()) return ReportMessage(msg::NoFilesToDelete);
  if (!plat::io::IsFile(self.ZipFilename())) return ReportMessage(msg::NoZipFile);
  if (self.Password.size() > ENGINE_PASSWORD_MAX) return ReportMessage(msg::PasswordTooLong);
  if (ZipEngineBusy) return;
  ZipEngineBusy = true;
  self.CancelRequested = false;
  EngineErrorCount = 0;
  self.LastEngineError = 0;
  RunZipOperation(*this, true);
}

void TZipArchiver::Impl::ExtractFiles() {
  self.FilesProcessed = 0;
  if (!plat::io::IsFile(self.ZipFilename())) return ReportMessage(msg::NoZipFile);
  if (UnzipEngineBusy) return;
  if (self.Unattended && self.AddOptions.Has(AddOptsEnum::AddEncrypt) && self.Password.empty()) {
    self.Password = DummyPassword();
    ReportMessage(msg::UnattendedExtract);
  }
  if (self.Password.size() > ENGINE_PASSWORD_MAX) return ReportMessage(msg::PasswordTooLong);
  UnzipEngineBusy = true;
  self.CancelRequested = false;
  EngineErrorCount = SpanLeftOut = 0;
  SpanLeftOutPlaces.clear();
  EngineTotalFiles = 0;
  self.LastEngineError = 0;
  // The folder is opened before anything is written (a spanned set's
  // joined copy among it).
  const bool testing = self.ExtrOptions.Has(ExtrOptsEnum::ExtrTest);
  bool loadedHere = false;
  if ((!testing && !OpenBaseFolder(self.ExtrBaseDir, msg::ExtractFolderUnusable)) ||
      !UseEngine(*this, gUnzipEngine, false, loadedHere)) {
    CloseBaseFolder();
    UnzipEngineBusy = false;
    return;
  }
  std::string source = self.ZipFilename();
  std::string joined;
  if (self.LastDiskNumber != 0) {
    std::string folder = AppendSlash(self.TempDir.empty() ? SystemTempDir() : self.TempDir);
    if (ReadSpan(self.ZipFilename(), folder) != 0) return EndExtract(loadedHere);
    source = joined = folder;
    JoinedArchive = joined;
    PlacePicksInJoined();
  }
  const bool called = CallUnzipEngine(source);
  if (!joined.empty()) ::unlink(joined.c_str());
  JoinedArchive.clear();
  if (called) {
    self.FSpecArgs.clear();
    self.FPickedEntries.clear();
  }
  UnzipRequestPtr = nullptr;
  EndExtract(loadedHere);
}

void TZipArchiver::Impl::EndExtract(bool loadedHere) {
  CloseBaseFolder();
  if (loadedHere) UnloadUnzipEngine();
  self.CancelRequested = false;
  UnzipEngineBusy = false;
}

bool TZipArchiver::Impl::OpenBaseFolder(const std::string& folder, int id) {
  CloseBaseFolder();
  if (folder.empty()) return true;
  // O_PATH: a folder the user may write in but not list (mode 0300) is
  // used as it is; one that cannot be entered is refused here.
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && ::faccessat(fd, ".", X_OK, AT_EACCESS) == 0) {
    BaseFolderFd = fd;
    return true;
  }
  const int err = errno;
  if (fd >= 0) ::close(fd);
  ReportException(EZipArchiver(id, true,
                               FormatMessageText(LoadMessageText(id, MissingMessageText(id)),
                                                 {folder, std::string(std::strerror(err))})));
  return false;
}

void TZipArchiver::Impl::CloseBaseFolder() {
  if (BaseFolderFd >= 0) ::close(BaseFolderFd);
  BaseFolderFd = -1;
}

// The joined archive lacks the entries the join left out (each said
// already): a pick of one of them goes, the others move up by those
// before them.
void TZipArchiver::Impl::PlacePicksInJoined() {
  if (SpanLeftOutPlaces.empty()) return;
  PickedEntries placed;
  for (PickedEntry p : self.FPickedEntries) {
    const auto before = std::lower_bound(SpanLeftOutPlaces.begin(), SpanLeftOutPlaces.end(), p.Place);
    if (before != SpanLeftOutPlaces.end() && *before == p.Place) continue;
    p.Place -= uint32_t(before - SpanLeftOutPlaces.begin());
    placed.push_back(std::move(p));
  }
  self.FPickedEntries = std::move(placed);
}

// Builds the request for source and runs the engine; false when the
// engine was not called.
bool TZipArchiver::Impl::CallUnzipEngine(const std::string& source) {
  RequestTexts texts;
  UnzipReq req;
  bool called = false;
  CallbackFailed = false;
  try {
    const int version = reinterpret_cast<GetUnzEngVersionFn>(gUnzipEngine.version)();
    bool refused = false;
    if (version < UNZENG_NEW_LAYOUT_VERSION) {
      if (!OldLayoutTakes(self.FSpecArgs, self.FPickedEntries)) {
        ReportMessage(msg::TooManySpecs);
        refused = true;
      } else {
        req.old.reset(new UnzipRequestOld());
      }
    } else {
      req.fresh.reset(new UnzipRequest());
    }
    if (!refused && !self.ExtrOptions.Has(ExtrOptsEnum::ExtrTest))
      refused = !GiveFolder(*this, req, version, self.ExtrBaseDir);
    if (!refused) {
      UnzipRequestPtr = req.Address();
      FillUnzipRequest(*this, req.Head(), texts, source);
      PlaceSpecs(req, texts, self.FSpecArgs, self.FPickedEntries);
      called = true;
      self.FilesProcessed = reinterpret_cast<UnzEngExecFn>(gUnzipEngine.exec)(req.Address());
      if (CallbackFailed) ReportMessage(msg::UnzEngAbort);
    }
  } catch (...) {
    ReportMessage(msg::UnzEngAbort);
  }
  UnzipRequestPtr = nullptr;
  return called;
}

}  // namespace zip
