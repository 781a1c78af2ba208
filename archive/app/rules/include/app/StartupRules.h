#pragma once
// Start-up: whether a running main window takes over the archive named on
// the command line, and the hand-over itself.
//
// Each main window listens on a local socket in the per-user folder
// ($XDG_RUNTIME_DIR/arvok, else /tmp/arvok-<uid>; mode 0700, ours only).
// Frames are one type byte, a 32-bit little-endian length and the payload:
//   'I' identify      -> 'V' with the window's 4-byte identity value
//   'A' activate      (no answer)
//   'O' open + UTF-8 path -> 'K' once the window has accepted it
// Starters try the most recently activated window first (the socket's
// modification time) and remove sockets nobody listens on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace arvok {

inline constexpr uint32_t kIdentityValue = 0x4152564B;
inline constexpr uint32_t kVerbIdentityValue = 0x41525658;
inline constexpr int kHandOverTimeoutMs = 3000;

// The text handed over: the second argument after "-r", else the
// arguments joined by blanks, trimmed of blanks and control characters.
std::string CommandLineText(const std::vector<std::string>& args);
bool IsVerbSwitch(const std::string& arg);  // "-e" "-x" "-t" "-a" "-d" "-h" "-s"
// The reuse setting as a start reads it: true unless ReuseWindows is a
// number 0.
bool ReadReuseWindows();

// Whether these arguments may go to a running window at all: exactly one,
// and no verb switch (a verb without its argument is no path to open; the
// verb's own run says what is missing).
bool MayHandOver(const std::vector<std::string>& args);
enum class StartDecision { HandOver, NewWindow };
StartDecision DecideStart(bool peerFound, const std::vector<std::string>& args, bool reuseWindows);

// What the new main window does with its arguments.
enum class CommandLineStep { ShowEmpty, RunVerb, OpenArchive };
CommandLineStep CommandLineStepOf(const std::vector<std::string>& args);
// The archive argument: the second after "-r", else the first.
std::string CommandLineArchive(const std::vector<std::string>& args);

// ---- Sockets ----
// The folder of the sockets, made (0700) when missing; "" when it cannot be
// made safely (not ours, or open to others).
std::string SocketFolder();
// Candidate sockets, most recently activated first.
std::vector<std::string> PeerSockets();
// Marks a window's socket as the last activated one.
void TouchSocket(const std::string& path);

// ---- Frames ----
enum FrameType : uint8_t {
  FrameIdentify = 'I',
  FrameActivate = 'A',
  FrameOpen = 'O',
  FrameValue = 'V',
  FrameAck = 'K'
};
std::string EncodeFrame(uint8_t type, const std::string& payload = {});
// Takes whole frames from the front of buffer.
class FrameReader {
public:
  void Append(const char* data, size_t n) { buffer_.append(data, n); }
  // A whole frame when one is there.
  bool Next(uint8_t& type, std::string& payload);

private:
  std::string buffer_;
};

// ---- The starter's side ----
class PeerConnection {
public:
  PeerConnection() = default;
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;
  // false when nobody listens (the caller may remove the socket: *dead).
  bool Connect(const std::string& socketPath, bool* dead = nullptr);
  // The peer's identity value, nullopt when it does not answer in time.
  std::optional<uint32_t> Identify(int timeoutMs = kHandOverTimeoutMs);
  bool Activate();
  // true once the peer acknowledged the path.
  bool Open(const std::string& path, int timeoutMs = kHandOverTimeoutMs);

private:
  bool Send(const std::string& frame);
  bool Receive(uint8_t& type, std::string& payload, int timeoutMs);
  int fd_ = -1;
  FrameReader reader_;
};

// Finds the first peer that answers with identity; removes dead sockets.
// Returns its socket path, or "".
std::string FindRunningInstance(uint32_t identity = kIdentityValue);

// Hands the command line to the peer: activate, then (with arguments) open.
// A refused text (empty) ends with 1 and the reason on stderr; a peer that
// does not acknowledge gives 2 (the caller tries another or starts its own).
int HandOverCommandLine(const std::string& peerSocket, const std::string& commandLineText, size_t argCount,
                        std::string* error = nullptr);

}  // namespace arvok
