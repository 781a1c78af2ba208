// Runs the directory reader on arbitrary bytes. An input that starts with
// the byte 0xA5 instead takes a valid archive, cuts it at the offset in its
// next two bytes and flips the bytes named by the (offset, mask) triples
// that follow. Every input must end in a listing or a message.
#include "ZipTestUtil.h"
#include "zip/ZipArchiver.h"
#include "ZipArchiverImpl.h"

#include "platform/Volumes.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

const std::string& Seed() {
  static const std::string seed = [] {
    std::vector<ztest::TEntry> es = ztest::TwoEntries();
    es[1].madeBy = 0x0014;  // an MS-DOS name with an OEM character
    es[1].name =
        "dir/\x81"
        "ber.txt";
    return ztest::BuildZip(es, "comment", std::string(64, 'S'), true);
  }();
  return seed;
}

// The drive answers at once: the reader's parsing is what is under test.
class FixedDrive : public plat::LinuxVolumes {
public:
  std::string DriveRootOf(const std::string&) override { return "/"; }
  bool DriveExists(const std::string&) override { return true; }
  plat::DriveType GetDriveType(const std::string&) override { return plat::DriveType::Fixed; }
  bool GetVolumeInformation(const std::string&, plat::VolumeInfo& info, int* error) override {
    info = plat::VolumeInfo{};
    if (error) *error = 0;
    return true;
  }
  bool GetDiskFreeSpace(const std::string&, int64_t& freeBytes, int64_t& totalBytes) override {
    freeBytes = totalBytes = int64_t{1} << 30;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes;
  if (size >= 3 && data[0] == 0xA5) {
    bytes = Seed();
    bytes.resize(std::min<size_t>(bytes.size(), static_cast<size_t>(data[1] | data[2] << 8)));
    for (size_t i = 3; i + 2 < size && !bytes.empty(); i += 3) {
      const size_t at = static_cast<size_t>(data[i] | data[i + 1] << 8) % bytes.size();
      bytes[at] = static_cast<char>(bytes[at] ^ data[i + 2]);
    }
  } else {
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  static FixedDrive drive;
  static plat::VolumesGuard guard(drive);

  zip::TZipArchiver z;
  z.Unattended = true;
  int messages = 0;
  z.OnMessage = [&](zip::TZipArchiver&, int, const std::string&) { ++messages; };
  // The bytes stand for the file: nothing is written to disk.
  zip::Internals(z).ListBytes = &bytes;
  z.SetZipFilename("/fuzz/input.dat");
  if (z.ZipFilename().empty() && (messages == 0 || !z.DirEntries.empty())) std::abort();
  if (zip::Internals(z).InHandle.IsOpen()) std::abort();
  return 0;
}
