// Formatting the disk of a removable drive for a spanned set. The format
// runs on a worker thread while the user-interface thread keeps processing
// events; one format runs at a time in the process.
#include "ZipArchiverImpl.h"

#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zip {

namespace {
// The component whose format runs now (none when no format runs).
std::atomic<const TZipArchiver::Impl*> gFormatOwner{nullptr};
}  // namespace

int TZipArchiver::Impl::FormatDisk() {
  const TZipArchiver::Impl* none = nullptr;
  if (!gFormatOwner.compare_exchange_strong(none, this)) return plat::fmtres::Error;
  std::atomic<bool> done{false};
  std::atomic<int> result{plat::fmtres::NotPossible};
  const std::string root = DriveRoot, label = VolumeLabel;
  try {
    std::thread worker([&] {
      try {
        result = plat::Volumes().FormatDisk(root, label);
      } catch (...) {
        result = plat::fmtres::Error;
      }
      done = true;
    });
    while (!done) {
      plat::Ui().PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
  } catch (...) {
    // No thread could be made: the format did not run.
  }
  gFormatOwner = nullptr;
  return result;
}

}  // namespace zip
