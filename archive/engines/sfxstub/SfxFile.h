#pragma once
// Reading a self-extracting program: the archive at its end, the 256-byte
// header in front of the archive, and the entries' names and places.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sfx {

// Option bits of the header.
constexpr uint8_t kAskCmdLine = 0x01;
constexpr uint8_t kAskFiles = 0x02;
constexpr uint8_t kHideOverwriteBox = 0x04;
constexpr uint8_t kOverwriteAlways = 0x08;
constexpr uint8_t kOverwriteNever = 0x10;
constexpr uint8_t kNoSizeCheck = 0x20;
constexpr uint8_t kAutoRun = 0x40;

struct Entry {
  std::string name;
  uint16_t flag = 0;
  uint64_t compressed = 0;
  uint64_t size = 0;
  int64_t local = 0;  // file position of the local header
  bool Encrypted() const { return flag & 1; }
  bool IsFolder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

struct Payload {
  uint8_t options = 0;
  std::string caption;
  std::string defaultDir;
  std::string command;
  int64_t headerPos = -1;
  std::vector<Entry> entries;
  bool complete = false;  // the archive ends the file and every entry lies inside it
};

// Reads n bytes at pos into out; false when they are not all there.
using ReadAt = std::function<bool(int64_t pos, size_t n, std::string& out)>;

// Reads the payload of a program of the given size: only its tail, its
// directory and its header are read. false with a reason when there is
// no archive or no header.
bool ReadPayload(const ReadAt& read, int64_t size, Payload& out, std::string& why);
bool ReadPayloadBytes(const std::string& bytes, Payload& out, std::string& why);
bool ReadPayloadFile(const std::string& path, Payload& out, std::string& why);

// Splits a parameter text into words: blanks separate, double quotes group.
std::vector<std::string> SplitParams(const std::string& text);

}  // namespace sfx
