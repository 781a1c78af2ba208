// Drives and volumes: the drive check, free space, the disk prompt and the
// opening of a volume of a spanned set.
#include "ZipArchiverImpl.h"

#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace zip {

namespace {
// Finds, checks and opens the drives and volumes of a spanned set. AskForDisk asks for a removable
// disk until CheckDrive accepts it, and CheckDrive fills VolumeLabel, VolumeSerial, DiskSize and
// FreeOnDisk for the later steps. A fixed or network root is checked once and is then remembered
// in CheckedFixedRoot and CheckedFixedType. OpenVolume sets DiskNr and loops through WaitForVolume
// until the disk label or the numbered part file matches. Label numbers and part names are both
// built by VolumeNumberText, so disk n carries the number n+1.
constexpr const char* kLabelPrefix = "PKBACK# ";

bool IsFixedOrNetwork(plat::DriveType t) { return t == plat::DriveType::Fixed || t == plat::DriveType::Remote; }

// Splits a path's last component into the part before its extension and
// the extension (with its dot); the folder stays in front.
void SplitExtension(const std::string& path, std::string& stem, std::string& ext) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A dot in a folder name does not count. "/a.b/set" gives the stem "/a.b/set" and no extension,
  // while "/a/set.zip" gives "/a/set" and ".zip".
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) {
    stem = path;
    ext.clear();
  } else {
    stem = path.substr(0, dot);
    ext = path.substr(dot);
  }
}
}  // namespace

void TZipArchiver::Impl::GetDiskSpace(int what) {
  int64_t freeBytes = -1, totalBytes = -1;
  // When the query fails, both values are -1. Only the fields selected by the bits of what are
  // overwritten.
  if (!plat::Volumes().GetDiskFreeSpace(DriveRoot, freeBytes, totalBytes)) freeBytes = totalBytes = -1;
  if (what & dsFree) FreeOnDisk = freeBytes;
  if (what & dsTotal) DiskSize = totalBytes;
}

bool TZipArchiver::Impl::CheckDrive() {
  DiskSize = 0;
  VolumeLabel.clear();
  plat::VolumeSystem& volumes = plat::Volumes();
  // DriveRoot must be an absolute path.
  if (DriveRoot.empty() || DriveRoot[0] != '/') throw EZipArchiver::CreateWithText(msg::InvalidDrive, DriveRoot);
  if (!volumes.DriveExists(DriveRoot)) throw EZipArchiver::CreateWithText(msg::DriveNotDefined, DriveRoot);
  const bool network = volumes.GetDriveType(DriveRoot) == plat::DriveType::Remote;
  plat::VolumeInfo info;
  int error = plat::volerr::None;
  // When the volume information is unreadable, the drive counts as usable only for a general
  // failure with the erase option set.
  if (!volumes.GetVolumeInformation(DriveRoot, info, &error))
    return error == plat::volerr::GenFailure && self.AddOptions.Has(AddOptsEnum::AddDiskSpanErase);
  VolumeLabel = info.label;
  VolumeSerial = info.serial;
  GetDiskSpace(dsFree | dsTotal);
  // A network drive is accepted even when its size is unknown. Any other drive needs a known total
  // size.
  return network || DiskSize != -1;
}

plat::DriveType TZipArchiver::Impl::AskForDisk() {
  plat::Ui().PumpEvents();
  // A fixed or network drive never prompts: once checked in this operation
  // it needs no second look for the next part file.
  if (!CheckedFixedRoot.empty() && CheckedFixedRoot == DriveRoot) {
    NewDisk = false;
    return CheckedFixedType;
  }
  const plat::DriveType type = plat::Volumes().GetDriveType(DriveRoot);
  plat::MsgResult answer = plat::MsgResult::OK;
  int retries = 0;
  // The loop keeps asking while an OK answer still fails the check, or while a new disk is wanted.
  // A non-OK answer ends it because NewDisk is cleared after every prompt. Fixed and network
  // drives leave at once without a prompt.
  while ((answer == plat::MsgResult::OK && !CheckDrive()) || NewDisk) {
    if (IsFixedOrNetwork(type)) {
      NewDisk = false;
      break;
    }
    std::string text;
    plat::MsgIcon icon = plat::MsgIcon::None;
    // A negative DiskNr asks for the last disk of the set.
    if (DiskNr < 0) {
      text = LoadMessageText(msg::InsertLastDisk, "Please insert last disk in set");
      icon = plat::MsgIcon::Critical;
    } else if (ZipEngineBusy) {
      // Writing a set: estimate how many volumes it will take.
      int64_t size = DiskSize;
      if (self.MaxVolumeSize != 0 && DiskSize > self.MaxVolumeSize) size = self.MaxVolumeSize;
      self.LastDiskNumber = DiskNr;
      if (size > 0) {
        // The 4 bytes are the marker that starts the first volume. For example, ArchiveSize
        // 3000000 on 1457664-byte disks with nothing kept free gives 3000004 / 1457664 = 2. The
        // prompt then reads "1 of 3".
        const int64_t n = (ArchiveSize + 4 + self.KeepFreeOnDisk1) / size;
        if (n > self.LastDiskNumber) self.LastDiskNumber = static_cast<int32_t>(n);
      }
      if (size > 0)
        text = FormatMessageText(LoadMessageText(msg::InsertVolumeOf, "Please insert disk volume %.1d of %.1d"),
                                 {int64_t{DiskNr} + 1, int64_t{self.LastDiskNumber} + 1});
      else
        text = FormatMessageText(LoadMessageText(msg::InsertVolume, "Please insert disk volume %.1d"),
                                 {int64_t{DiskNr} + 1});
    } else {
      text = FormatMessageText(LoadMessageText(msg::InsertVolumeOf, "Please insert disk volume %.1d of %.1d"),
                               {int64_t{DiskNr} + 1, int64_t{self.LastDiskNumber} + 1});
    }
    text += FormatMessageText(LoadMessageText(msg::InDrive, "\nin drive: %s"), {DriveRoot});
    // Unattended, nobody is there to change the disk.
    answer = Ask({text, plat::MsgButtons::OKCancel, icon, EZipArchiver::CreateWithId(msg::UnattendedSpanning, true)},
                 retries);
    NewDisk = false;
    // OK means the user says a disk was changed, so the drive is told to look again.
    if (answer == plat::MsgResult::OK) plat::Volumes().DiskChangeRequested(DriveRoot);
  }
  if (answer == plat::MsgResult::None) throw EZipArchiver::CreateWithId(msg::NoMsgBox, true);
  if (answer != plat::MsgResult::OK) throw EZipArchiver::CreateWithId(msg::UserCanceled, false);
  // The cache is stored only after a successful check, so the next part file skips both the prompt
  // and the check.
  if (IsFixedOrNetwork(type)) {
    CheckedFixedRoot = DriveRoot;
    CheckedFixedType = type;
  }
  return type;
}

bool TZipArchiver::Impl::IsRightVolume(plat::DriveType type) {
  if (IsFixedOrNetwork(type)) {
    // InFileName is rewritten on every call. The last three stem characters are replaced each
    // time, so repeated calls stay the same length.
    InFileName = ReadingPartName(InFileName, DiskNr);
    return true;
  }
  return VolumeLabel == kLabelPrefix + VolumeNumberText(DiskNr);
}

void TZipArchiver::Impl::OpenVolume(int n) {
  InHandle.Close();
  DiskNr = n;
  try {
    for (;;) {
      const plat::DriveType type = WaitForVolume();
      const std::string path = IsFixedOrNetwork(type) ? InFileName : NowOnDrive(InFileName);
      if (InHandle.OpenRead(path)) return;
      // A missing part file on a fixed drive fails at once. On a removable drive the problem is
      // reported and the disk is asked for again.
      if (IsFixedOrNetwork(type)) throw EZipArchiver::CreateWithText(msg::PartMissing, InFileName);
      ReportVolumeWithoutFile(path);
    }
  } catch (const EZipArchiver& e) {
    // A cancelled listing shows no archive, which says enough; a cancelled
    // extract or test says that nothing came of it.
    if (e.ResId != msg::UserCanceled || e.Display || !UnzipEngineBusy) throw;
    throw CancelledReading();
  }
}

plat::DriveType TZipArchiver::Impl::WaitForVolume() {
  plat::DriveType type;
  do {
    NewDisk = true;
    type = AskForDisk();
  } while (!IsRightVolume(type));
  return type;
}

void TZipArchiver::Impl::ReportVolumeWithoutFile(const std::string& path) {
  const std::string text =
      FormatMessageText(LoadMessageText(msg::VolumeWithoutFile, MissingMessageText(msg::VolumeWithoutFile)),
                        {int64_t{DiskNr} + 1, int64_t{self.LastDiskNumber} + 1, VolumeLabel, path});
  ReportException(EZipArchiver(msg::InputMissing, true, text));
}

EZipArchiver TZipArchiver::Impl::CancelledReading() const {
  const bool test = self.ExtrOptions.Has(ExtrOptsEnum::ExtrTest);
  const int id = test ? msg::CancelledTest : msg::CancelledExtract;
  const std::string text =
      FormatMessageText(LoadMessageText(id, MissingMessageText(id)),
                        {int64_t{DiskNr} + 1, int64_t{self.LastDiskNumber} + 1, self.ZipFilename()});
  return EZipArchiver(msg::UserCanceled, true, text);
}

std::string TZipArchiver::Impl::NowOnDrive(const std::string& path) const {
  if (DriveRoot.empty()) return path;
  const std::string now = plat::Volumes().CurrentRoot(DriveRoot);
  // When the drive now sits under a new root, the DriveRoot prefix is swapped. With "/media/a/"
  // remounted as "/media/b/", "/media/a/x.zip" becomes "/media/b/x.zip". Paths outside DriveRoot
  // are returned as given.
  if (now.empty() || now == DriveRoot) return path;
  std::error_code ec;
  const std::string abs = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (abs.compare(0, DriveRoot.size(), DriveRoot) != 0) return path;
  return now + abs.substr(DriveRoot.size());
}

std::string TZipArchiver::Impl::AppendSlash(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + "/";
}

std::string TZipArchiver::Impl::VolumeNumberText(int n) {
  char buf[8];
  // The number is wrapped into 000..999, one above n. n=0 gives "001", n=-1 gives "000", and n=999
  // gives "000".
  std::snprintf(buf, sizeof buf, "%03d", ((n + 1001) % 1000 + 1000) % 1000);
  return buf;
}

std::string TZipArchiver::Impl::ReadingPartName(const std::string& name, int n) {
  std::string stem, ext;
  SplitExtension(name, stem, ext);
  const size_t slash = stem.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // At most three characters of the file name are cut, never any of the folder. "/d/set001.zip"
  // with n=1 gives "/d/set002.zip", and the stem "ab" loses both its characters.
  const size_t cut = std::min<size_t>(3, stem.size() - nameStart);
  return stem.substr(0, stem.size() - cut) + VolumeNumberText(n) + ext;
}

std::string TZipArchiver::Impl::WritingPartName(const std::string& name, int n) {
  std::string stem, ext;
  SplitExtension(name, stem, ext);
  // The number is appended to the stem, so "/d/set.zip" with n=0 gives "/d/set001.zip".
  return stem + VolumeNumberText(n) + ext;
}

}  // namespace zip
