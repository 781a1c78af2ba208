#pragma once
// The window plug-in's rules that need no window system: its constant
// texts, the placeholder expansion of file values, date text after a
// pattern, counting processes by executable name, and reading region files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimra {

extern const char* const kCopyright;
extern const char* const kShortInfo;
extern const char* const kDisplayName;
// The usage text: nine lines joined by CR LF, none after the last.
const std::string& UsageText();

// The system's temporary folder without its trailing "/": $TMPDIR, else /tmp.
std::string TempFolder();

// "<Embedded>" (first occurrence) -> tempFolder, then "<SrcDir>" (first
// occurrence) -> pathValue. Case-sensitive.
std::string ExpandPlaceholders(std::string value, const std::string& tempFolder, const std::string& pathValue);

struct DateTime {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;  // dayOfWeek 0 = Sunday
  int hour = 0, minute = 0, second = 0;
};
DateTime LocalNow();
// %y year, %mo month, %m minute (width 2, blank), %d day, %dw and %w day of
// the week, %h hour (width 2, blank), %s second (two digits). "%" before
// anything else is dropped and the next character read as usual.
std::string FormatDate(std::string_view pattern, const DateTime& t);

// Running processes whose executable's file name equals name, ignoring
// case. Where the executable cannot be read (other users' processes), the
// 15-character process name stands for it. 0 when procRoot cannot be read.
int CountProcesses(std::string_view name, const std::string& procRoot = "/proc");

// Region data: a 32-byte header (size 32, type 1, rectangle count, buffer
// size, bounding rectangle) followed by count rectangles of 16 bytes, all
// little-endian 32-bit.
struct RegionRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RegionRect&) const = default;
};
enum class RegionError {
  None,
  CannotOpen,   // missing, unreadable, not a regular file
  TooLarge,     // over kMaxRegionFile
  Empty,        // no byte
  ShortHeader,  // fewer than 32 bytes
  BadHeader,    // size field not 32 or type not 1
  BadCount,     // more rectangles than the bytes hold
  EmptyRegion,  // no rectangle with an area
};
constexpr size_t kRegionHeaderSize = 32;
constexpr size_t kMaxRegionFile = 1u << 20;
const char* ToString(RegionError e);

// The rectangles with an area, in file order.
RegionError ParseRegionData(const uint8_t* data, size_t size, std::vector<RegionRect>& out);
RegionError ReadRegionFile(const std::string& path, std::vector<RegionRect>& out);

}  // namespace glimra
