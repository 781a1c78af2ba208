#include "platform/FileOperation.h"

#include "platform/FileIo.h"
#include "platform/FileOperationTesting.h"
#include "platform/TempNames.h"
#include "platform/UiServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

namespace plat {

ReplaceAnswer FileOperationUi::AskReplace(const std::string& target, const std::string& /*source*/) {
  switch (Ui().MessageBox("\"" + target + "\" already exists.\nReplace it?", "Confirm Replace", MsgButtons::YesNoCancel,
                          MsgIcon::Question, 1)) {
    case MsgResult::Yes: return ReplaceAnswer::Yes;
    case MsgResult::No: return ReplaceAnswer::No;
    default: return ReplaceAnswer::Cancel;
  }
}

ErrorAnswer FileOperationUi::ShowError(const std::string& text, const std::string& title) {
  return Ui().MessageBox(text, title, MsgButtons::OKCancel, MsgIcon::Critical, 1) == MsgResult::OK
             ? ErrorAnswer::Skip
             : ErrorAnswer::Cancel;
}

namespace {

std::mutex g_mutex;
FileOperationUi* g_ui = nullptr;
RenameHook g_rename;

FileOperationUi& DefaultUi() {
  static FileOperationUi ui;
  return ui;
}

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

constexpr int kMaxDepth = 1024;

class Operation {
public:
  Operation(uint32_t op, FileOperationUi& ui, RenameHook rename)
      : move_(op == FO_MOVE), ui_(ui), rename_(std::move(rename)) {}

  FileOperationOutcome Run(const std::vector<std::string>& sources, const std::string& target) {
    if (target.empty() || target[0] != '/' || !io::IsFolder(target)) {
      Error("Cannot " + Verb() + " to \"" + target + "\": the folder does not exist.");
      return Outcome(false);
    }
    const std::string realTarget = RealPath(target);
    uint64_t total = 0;
    for (const auto& s : sources) total += CountUnits(s);
    ui_.BeginProgress(move_ ? "Moving..." : "Copying...", total);
    bool all = true;
    for (const auto& src : sources) {
      if (cancelled_) break;
      all = TopLevel(src, target, realTarget) && all;
    }
    ui_.EndProgress();
    return Outcome(all && !cancelled_);
  }

private:
  std::string Verb() const { return move_ ? "move" : "copy"; }
  std::string Title() const { return move_ ? "Error Moving File or Folder" : "Error Copying File or Folder"; }

  FileOperationOutcome Outcome(bool ok) const { return {ok && errors_ == 0, cancelled_, errors_}; }

  // After Skip All the failures are still counted, but no more boxes
  // come; Cancel stops the whole operation as the progress's Cancel does.
  void Error(const std::string& text) {
    ++errors_;
    if (cancelled_) return;
    if (skipAll_) {
      ui_.SkippedError(text);
      return;
    }
    switch (ui_.ShowError(text, Title())) {
      case ErrorAnswer::Skip: break;
      case ErrorAnswer::SkipAll: skipAll_ = true; break;
      case ErrorAnswer::Cancel: cancelled_ = true; break;
    }
  }
  // A failure on the source's side: reading it, or finding it.
  void SourceError(const std::string& src, int err) {
    Error("Cannot " + Verb() + " \"" + src + "\": " + std::strerror(err) + ".");
  }
  // A failure on the target's side names what was to go there and where:
  // the target itself was never made.
  void TargetError(const std::string& src, const std::string& dst, int err) {
    Error("Cannot " + Verb() + " \"" + src + "\" to \"" + DirName(dst) + "\": " + std::strerror(err) + ".");
  }

  // The work a path stands for: one unit per file, folder or link, and one
  // per byte of each file, so a single large file shows its progress too.
  static uint64_t Units(const struct stat& st) { return 1 + (S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0); }

  static uint64_t CountUnits(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 1;
    uint64_t n = Units(st);
    if (!S_ISDIR(st.st_mode)) return n;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      struct stat cs {};
      n += lstat(it->path().c_str(), &cs) == 0 ? Units(cs) : 1;
    }
    return n;
  }

  // Reports the start of src's work and counts it as done.
  bool Tick(const std::string& current, const struct stat& st) {
    if (cancelled_) return false;
    if (!ui_.Step(current, done_)) cancelled_ = true;
    done_ += Units(st);
    return !cancelled_;
  }

  bool TopLevel(const std::string& src, const std::string& target, const std::string& realTarget) {
    struct stat st {};
    if (src.empty() || src[0] != '/') {
      Error("Cannot " + Verb() + " \"" + src + "\": the name is not a full path.");
      return false;
    }
    if (lstat(src.c_str(), &st) != 0) {
      SourceError(src, errno);
      return false;
    }
    const std::string name = BaseName(src);
    if (name.empty() || name == "/" || name == "." || name == "..") {
      Error("Cannot " + Verb() + " \"" + src + "\".");
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      const std::string realSrc = RealPath(src);
      if (!realSrc.empty() && !realTarget.empty() &&
          (realTarget == realSrc || realTarget.starts_with(realSrc == "/" ? realSrc : realSrc + "/"))) {
        Error("Cannot " + Verb() + " \"" + src + "\": the target folder is inside the source folder.");
        return false;
      }
    }
    const std::string dst = target + (target.back() == '/' ? "" : "/") + name;
    struct stat dt {};
    if (lstat(dst.c_str(), &dt) == 0 && dt.st_dev == st.st_dev && dt.st_ino == st.st_ino) {
      Error("Cannot " + Verb() + " \"" + src + "\": the source and the target are the same.");
      return false;
    }
    return Transfer(src, dst, st, 0);
  }

  int Rename(const std::string& from, const std::string& to) {
    if (rename_) return rename_(from.c_str(), to.c_str());
    return ::rename(from.c_str(), to.c_str());
  }

  // Moves or copies src (whose lstat is st) to dst. True when src was
  // transferred completely (and, for a move, is gone).
  bool Transfer(const std::string& src, const std::string& dst, const struct stat& st, int depth) {
    if (!Tick(src, st)) return false;
    if (depth > kMaxDepth) {
      Error("Cannot " + Verb() + " \"" + src + "\": the folders are nested too deeply.");
      return false;
    }
    const bool srcDir = S_ISDIR(st.st_mode);
    struct stat dt {};
    bool exists = lstat(dst.c_str(), &dt) == 0;
    bool merge = false;
    if (exists) {
      ReplaceAnswer a = yesToAll_ ? ReplaceAnswer::Yes : ui_.AskReplace(dst, src);
      if (a == ReplaceAnswer::Cancel) {
        cancelled_ = true;
        return false;
      }
      if (a == ReplaceAnswer::No) return false;
      if (a == ReplaceAnswer::YesToAll) yesToAll_ = true;
      const bool dstDir = S_ISDIR(dt.st_mode);
      if (srcDir != dstDir) {
        Error("Cannot replace \"" + dst + "\": " + (dstDir ? "it is a folder." : "it is not a folder."));
        return false;
      }
      merge = srcDir;
    }
    if (move_ && !merge) {
      if (Rename(src, dst) == 0) return true;
      if (errno != EXDEV) {
        TargetError(src, dst, errno);
        return false;
      }
      // Another file system: copy, then delete the source.
    }
    bool complete;
    if (srcDir) complete = CopyFolder(src, dst, st, exists, depth);
    else if (S_ISLNK(st.st_mode)) complete = CopyLink(src, dst);
    else if (S_ISREG(st.st_mode)) complete = CopyFile(src, dst, st);
    else {
      Error("Cannot " + Verb() + " \"" + src + "\": it is not a file, a folder or a link.");
      return false;
    }
    if (!complete || !move_) return complete;
    if ((srcDir ? rmdir(src.c_str()) : unlink(src.c_str())) != 0) {
      Error("Cannot delete \"" + src + "\" after copying it: " + std::strerror(errno) + ".");
      return false;
    }
    return true;
  }

  bool CopyFolder(const std::string& src, const std::string& dst, const struct stat& st, bool exists, int depth) {
    if (!exists && mkdir(dst.c_str(), 0700) != 0) {
      TargetError(src, dst, errno);
      return false;
    }
    DIR* d = opendir(src.c_str());
    if (!d) {
      SourceError(src, errno);
      return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    closedir(d);
    bool all = true;
    for (const auto& n : names) {
      if (cancelled_) return false;
      const std::string s = src + "/" + n;
      struct stat cs {};
      if (lstat(s.c_str(), &cs) != 0) {
        SourceError(s, errno);
        all = false;
        continue;
      }
      all = Transfer(s, dst + "/" + n, cs, depth + 1) && all;
    }
    if (!exists) chmod(dst.c_str(), st.st_mode & 07777);
    return all && !cancelled_;
  }

  // A fresh name beside dst for building the replacement in place.
  static std::string TempBeside(const std::string& dst) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", unsigned(rng()));
    return io::HiddenNameBeside(dst, suffix);
  }

  // The text of the link at src; false once the failure is said.
  bool ReadLink(const std::string& src, std::string& text) {
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
      const ssize_t n = readlink(src.c_str(), buf.data(), buf.size());
      if (n < 0) {
        SourceError(src, errno);
        return false;
      }
      if (size_t(n) < buf.size()) {
        text.assign(buf.data(), size_t(n));
        return true;
      }
      buf.resize(buf.size() * 2);
    }
  }

  bool CopyLink(const std::string& src, const std::string& dst) {
    std::string linkTarget;
    if (!ReadLink(src, linkTarget)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string tmp = TempBeside(dst);
      if (symlink(linkTarget.c_str(), tmp.c_str()) != 0) {
        if (errno == EEXIST) continue;
        TargetError(src, dst, errno);
        return false;
      }
      if (::rename(tmp.c_str(), dst.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        TargetError(src, dst, err);
        return false;
      }
      return true;
    }
    TargetError(src, dst, EEXIST);
    return false;
  }

  // How copying a file's bytes ended.
  struct Copied {
    enum { Done, SourceFailed, TargetFailed, Cancelled } how = Done;
    int err = 0;
  };

  // Copies in to out, stepping the progress within the file (Tick counted
  // the whole file already; steps inside it count from its start).
  Copied CopyBytes(int in, int out, const std::string& src, const struct stat& st) {
    const uint64_t base = done_ - uint64_t(st.st_size);
    uint64_t copied = 0;
    std::vector<char> buf(1 << 20);
    for (;;) {
      const ssize_t n = io::Read(in, buf.data(), buf.size());
      if (n == 0) return {};
      if (n < 0) return {Copied::SourceFailed, errno};
      if (!io::Write(out, buf.data(), size_t(n))) return {Copied::TargetFailed, errno};
      // A large file keeps the progress alive and can be cancelled inside.
      copied += uint64_t(n);
      if (!ui_.Step(src, base + std::min(copied, uint64_t(st.st_size)))) {
        cancelled_ = true;
        return {Copied::Cancelled, 0};
      }
    }
  }

  // Gives the copy src's mode and times, puts it on the disk where that
  // matters and renames it over dst. 0, or the errno of the failure.
  int PutInPlace(int out, const std::string& tmp, const std::string& dst, const struct stat& st) {
    fchmod(out, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    // A move deletes the source next, and a copy over a file replaces it:
    // the copy must be on the disk first.
    struct stat old {};
    const bool replacing = ::lstat(dst.c_str(), &old) == 0;
    int err = (move_ || replacing) && !io::Sync(out) ? errno : 0;
    if (close(out) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), dst.c_str()) != 0) err = errno;
    return err;
  }

  // Copies the file src to a hidden file beside dst, renamed over dst once
  // complete: a failure or a cancel leaves no part of it behind.
  bool CopyFile(const std::string& src, const std::string& dst, const struct stat& st) {
    const int in = open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
      SourceError(src, errno);
      return false;
    }
    std::string tmp = io::HiddenNameBeside(dst, ".XXXXXX");
    const int out = mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
      const int err = errno;
      close(in);
      TargetError(src, dst, err);
      return false;
    }
    const Copied copied = CopyBytes(in, out, src, st);
    close(in);
    const int err = copied.how == Copied::Done ? PutInPlace(out, tmp, dst, st) : (close(out), copied.err);
    if (copied.how == Copied::Done && err == 0) return true;
    unlink(tmp.c_str());
    if (copied.how == Copied::SourceFailed) SourceError(src, err);
    else if (copied.how != Copied::Cancelled) TargetError(src, dst, err);
    return false;
  }

  bool move_;
  FileOperationUi& ui_;
  RenameHook rename_;
  bool yesToAll_ = false;
  bool skipAll_ = false;
  bool cancelled_ = false;
  int errors_ = 0;
  uint64_t done_ = 0;
};

}  // namespace

FileOperationUi& FileOpUi() {
  std::lock_guard lock(g_mutex);
  return g_ui ? *g_ui : DefaultUi();
}

void SetFileOperationUi(FileOperationUi* ui) {
  std::lock_guard lock(g_mutex);
  g_ui = ui;
}

void SetFileOperationRenameHook(RenameHook hook) {
  std::lock_guard lock(g_mutex);
  g_rename = std::move(hook);
}

FileOperationOutcome RunFileOperation(uint32_t op, const std::vector<std::string>& sources, const std::string& target,
                                      uint32_t /*flags*/) {
  RenameHook hook;
  {
    std::lock_guard lock(g_mutex);
    hook = g_rename;
  }
  if (op != FO_MOVE && op != FO_COPY) return {};
  Operation o(op, FileOpUi(), std::move(hook));
  return o.Run(sources, target);
}

std::string FileOperationErrorCause(const std::string& text) {
  // The names come before the cause and may hold anything, "\": " too;
  // no cause does.
  const size_t after = text.rfind("\": ");
  std::string cause = after == std::string::npos ? text : text.substr(after + 3);
  if (!cause.empty() && cause.back() == '.') cause.pop_back();
  return cause;
}

}  // namespace plat
