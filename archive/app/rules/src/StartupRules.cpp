/*
 * Decides at start-up whether to pass the command line to a window of the same user that is
 * already running, or to open a new window. It also carries out that hand-over over Unix stream
 * sockets kept in a private per-user folder. PeerSockets lists those sockets newest first, and
 * FindRunningInstance connects to each one and asks for its identity. HandOverCommandLine then
 * sends an activate frame followed by the archive path. Every message is a frame made of a type
 * byte, a four-byte little-endian length and the payload; FrameReader buffers received bytes until
 * a whole frame is present.
 */
#include "app/StartupRules.h"

#include "app/Settings.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace arvok {

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string t;
  // With -r the next argument is taken as it stands. Otherwise each argument is appended after a
  // space, so {"a.zip","b"} gives " a.zip b", which the trimming below turns into "a.zip b".
  if (!args.empty() && args[0] == "-r") {
    t = args.size() > 1 ? args[1] : std::string();
  } else {
    for (const auto& a : args) t += " " + a;
  }
  // Spaces, control characters and DEL are trimmed from both ends.
  auto junk = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
  size_t b = 0, e = t.size();
  while (b < e && junk((unsigned char)t[b])) ++b;
  while (e > b && junk((unsigned char)t[e - 1])) --e;
  return t.substr(b, e - b);
}

bool IsVerbSwitch(const std::string& a) {
  return a == "-e" || a == "-x" || a == "-t" || a == "-a" || a == "-d" || a == "-h" || a == "-s";
}

bool ReadReuseWindows() {
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey, false);
  // With no key, or no value in it, windows are reused.
  if (!k) return true;
  return k.ReadBool("ReuseWindows").value_or(true);
}

// Only a lone argument that is not a verb switch, such as a single archive path, may be handed
// over.
bool MayHandOver(const std::vector<std::string>& args) { return args.size() == 1 && !IsVerbSwitch(args[0]); }

StartDecision DecideStart(bool peerFound, const std::vector<std::string>& args, bool reuseWindows) {
  return peerFound && MayHandOver(args) && reuseWindows ? StartDecision::HandOver : StartDecision::NewWindow;
}

CommandLineStep CommandLineStepOf(const std::vector<std::string>& args) {
  if (args.empty()) return CommandLineStep::ShowEmpty;
  if (IsVerbSwitch(args[0])) return CommandLineStep::RunVerb;
  return CommandLineStep::OpenArchive;
}

std::string CommandLineArchive(const std::vector<std::string>& args) {
  if (args.empty()) return {};
  // -r with nothing after it names no archive.
  if (args[0] == "-r") return args.size() > 1 ? args[1] : std::string();
  return args[0];
}

std::string SocketFolder() {
  std::string dir;
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is used only when it is an absolute path; otherwise a per-user folder under
  // /tmp is used.
  if (rt && rt[0] == '/') dir = std::string(rt) + "/arvok";
  else dir = "/tmp/arvok-" + std::to_string(getuid());
  // A folder that already exists is accepted here and checked below.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  // lstat does not follow a link, so the path must be a real folder owned by this user.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  // Any group or other permission bits are removed; if that fails, no folder is returned.
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

std::vector<std::string> PeerSockets() {
  std::vector<std::pair<struct timespec, std::string>> found;
  const std::string dir = SocketFolder();
  if (dir.empty()) return {};
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // A name must end in .sock and have at least one character before that ending.
      if (n.size() < 6 || n.compare(n.size() - 5, 5, ".sock") != 0) continue;
      std::string p = dir + "/" + n;
      struct stat st;
      // Only sockets owned by this user are listed.
      if (lstat(p.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid()) continue;
      found.push_back({st.st_mtim, p});
    }
    closedir(d);
  }
  // Newest modification time comes first, with nanoseconds breaking ties and then the path, so the
  // order is fixed.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec > b.first.tv_sec;
    if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec > b.first.tv_nsec;
    return a.second < b.second;
  });
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

void TouchSocket(const std::string& path) {
  // Sets both times to now without following a link, which moves this socket to the front of
  // PeerSockets.
  if (!path.empty()) utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

std::string EncodeFrame(uint8_t type, const std::string& payload) {
  std::string f(1, char(type));
  // The length is cut to 32 bits and written low byte first. For example, type 3 with payload "ab"
  // gives the bytes 03 02 00 00 00 'a' 'b'.
  const uint32_t n = uint32_t(payload.size());
  for (int i = 0; i < 4; ++i) f += char((n >> (8 * i)) & 0xFF);
  return f + payload;
}

bool FrameReader::Next(uint8_t& type, std::string& payload) {
  // With less than the 5-byte header present, the call waits for more data.
  if (buffer_.size() < 5) return false;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t(uint8_t(buffer_[size_t(1 + i)])) << (8 * i);
  // While the payload is incomplete, the buffer is left untouched.
  if (buffer_.size() - 5 < n) return false;
  type = uint8_t(buffer_[0]);
  payload = buffer_.substr(5, n);
  // Exactly one frame is removed, so any following frame stays for the next call.
  buffer_.erase(0, size_t(5) + n);
  return true;
}

PeerConnection::~PeerConnection() {
  if (fd_ >= 0) close(fd_);
}

bool PeerConnection::Connect(const std::string& socketPath, bool* dead) {
  if (dead) *dead = false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path plus its terminating zero must fit in sun_path.
  if (socketPath.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // A refused or missing socket means nothing listens there any more; FindRunningInstance then
    // removes the file.
    if (dead) *dead = errno == ECONNREFUSED || errno == ENOENT;
    close(fd_);
    fd_ = -1;
    return false;
  }
  // Only a window of our own user.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool PeerConnection::Send(const std::string& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    // MSG_NOSIGNAL makes a vanished peer return an error instead of raising SIGPIPE.
    ssize_t n = send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool PeerConnection::Receive(uint8_t& type, std::string& payload, int timeoutMs) {
  using clock = std::chrono::steady_clock;
  // One deadline covers the whole call, however many reads it takes.
  const auto end = clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (reader_.Next(type, payload)) return true;
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means the peer closed before a whole frame arrived.
    if (n <= 0) return false;
    reader_.Append(buf, size_t(n));
  }
}

std::optional<uint32_t> PeerConnection::Identify(int timeoutMs) {
  if (fd_ < 0 || !Send(EncodeFrame(FrameIdentify))) return std::nullopt;
  uint8_t type = 0;
  std::string payload;
  // The answer must be a value frame of exactly four bytes, which are read low byte first.
  if (!Receive(type, payload, timeoutMs) || type != FrameValue || payload.size() != 4) return std::nullopt;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(payload[size_t(i)])) << (8 * i);
  return v;
}

bool PeerConnection::Activate() { return fd_ >= 0 && Send(EncodeFrame(FrameActivate)); }

bool PeerConnection::Open(const std::string& path, int timeoutMs) {
  if (fd_ < 0 || !Send(EncodeFrame(FrameOpen, path))) return false;
  uint8_t type = 0;
  std::string payload;
  return Receive(type, payload, timeoutMs) && type == FrameAck;
}

std::string FindRunningInstance(uint32_t identity) {
  for (const auto& s : PeerSockets()) {
    PeerConnection c;
    bool dead = false;
    if (!c.Connect(s, &dead)) {
      // A socket file nobody listens on is deleted, so later starts skip it.
      if (dead) unlink(s.c_str());
      continue;
    }
    auto v = c.Identify();
    // A socket that answers with another identity is passed over.
    if (v && *v == identity) return s;
  }
  return {};
}

// Returns 0 on success, 1 when arguments were given but name no archive, and 2 when the peer
// cannot be reached or does not acknowledge the path.
int HandOverCommandLine(const std::string& peerSocket, const std::string& text, size_t argCount, std::string* error) {
  PeerConnection c;
  if (!c.Connect(peerSocket)) {
    if (error) *error = "The running window does not answer.";
    return 2;
  }
  // The window is raised even when nothing is to be opened, and the result of this call is not
  // checked.
  c.Activate();
  if (argCount == 0) return 0;
  if (text.empty()) {
    if (error) *error = "The parameter is incorrect: no archive was named.";
    return 1;
  }
  if (!c.Open(text)) {
    if (error) *error = "The running window did not take the archive.";
    return 2;
  }
  return 0;
}

}  // namespace arvok
