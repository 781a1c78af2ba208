#pragma once
#include "platform/UiServices.h"

// The archive component's numbered messages and its exception.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>

namespace zip {

// Message numbers, named for the places that use them.
namespace msg {
constexpr int ZipEngAbort = 10101;
constexpr int NoZipFile = 10102;
constexpr int OutOfMemory = 10103;
constexpr int Copying = 10105;
constexpr int SeekError = 10201;
constexpr int ListUnknown = 10202;
constexpr int StructureWarning = 10203;
constexpr int GarbageWarning = 10204;
constexpr int NoFilesToZip = 10301;
constexpr int UnattendedNoPassword = 10302;
constexpr int FreshenOnSpanned = 10303;
constexpr int NoFilesToDelete = 10401;
constexpr int UnzEngAbort = 10501;
constexpr int UnattendedExtract = 10502;
constexpr int ZipEngLoaded = 10601;
constexpr int ZipEngExecMissing = 10602;
constexpr int ZipEngVersionMissing = 10603;
constexpr int ZipEngNotFound = 10604;
constexpr int UnzEngLoaded = 10701;
constexpr int UnzEngExecMissing = 10702;
constexpr int UnzEngVersionMissing = 10703;
constexpr int UnzEngNotFound = 10704;
constexpr int SfxStringsTooLong = 10801;
constexpr int StubNotFound = 10802;
constexpr int InputNotZip = 10803;
constexpr int NoExeFile = 10901;
constexpr int InputNotExe = 10902;
constexpr int SfxTypeUnknown = 10903;
constexpr int InputMissing = 11001;
constexpr int ZipNotOpened = 11002;
constexpr int InvalidDrive = 11003;
constexpr int DriveNotDefined = 11004;
constexpr int LabelNotSet = 11005;
constexpr int NoMsgBox = 11006;
constexpr int UserCanceled = 11007;
constexpr int InputSeekError = 11008;
constexpr int OutputNotCreated = 11009;
constexpr int OutputWriteError = 11010;
constexpr int EndRecordReadError = 11011;
constexpr int LocalHeaderReadError = 11012;
constexpr int CentralHeaderReadError = 11013;
constexpr int LocalSignatureWrong = 11014;
constexpr int CentralSignatureWrong = 11015;
constexpr int LocalNameReadError = 11016;
constexpr int CentralNameReadError = 11017;
constexpr int LocalExtraReadError = 11018;
constexpr int CentralExtraReadError = 11019;
constexpr int DataDescriptorError = 11020;
constexpr int ZippedDataReadError = 11021;
constexpr int FileCommentReadError = 11022;
constexpr int ArchiveCommentReadError = 11023;
constexpr int SpanUnknown = 11024;
constexpr int UnattendedSpanning = 11025;
constexpr int LocalHeaderNotFound = 11026;
constexpr int TempFileNotCreated = 11027;
constexpr int LocalHeaderWriteError = 11028;
constexpr int CentralHeaderWriteError = 11029;
constexpr int EndRecordWriteError = 11030;
constexpr int ExtLocalSignatureError = 11031;
constexpr int NotEnoughSpace = 11032;
constexpr int InsertLastDisk = 11033;
constexpr int InsertVolumeOf = 11034;
constexpr int InDrive = 11035;
constexpr int NotValidZip = 11036;
constexpr int FirstDiskOfSet = 11037;
constexpr int NthDiskOfSet = 11038;
constexpr int OverwriteFile = 11039;
constexpr int OverwritePreviousDisk = 11040;
constexpr int SfxNotSpanned = 11041;
constexpr int FirstFileOfSet = 11045;
constexpr int InsertVolume = 11046;
// Our own: archives in the 64-bit format are refused, not misread.
constexpr int Zip64NotSupported = 11047;
// Our own: refusals of the engine operations.
constexpr int PasswordTooLong = 11048;
constexpr int TooManySpecs = 11050;
// Our own: entries whose records overlap expand the same bytes many times.
constexpr int OverlappingEntries = 11051;
// Our own: limits of spanned sets.
constexpr int TooManyVolumes = 11052;
constexpr int SizeMismatch = 11053;
// Our own: a middle part file of a set, with the name of its last part.
constexpr int MiddlePartOfSet = 11054;
// Our own: an unattended spanned add finds a part file's name taken.
constexpr int PartFileExists = 11055;
// Our own: a writer's archive name that holds something other than a file.
constexpr int NotRegularFile = 11056;
// Our own: a writer waits for another one writing the same archive.
constexpr int WaitingForWriter = 11057;
// Our own: a part file of a set being read is not there, or ends before the
// bytes the set's directory places on it; and the line that names the part
// file a read failed in.
constexpr int PartMissing = 11060;
constexpr int PartShort = 11061;
constexpr int InPartFile = 11062;
// Our own: the parts of a set on disk are named as another writer names
// them (NAME.z01, ..., NAME.zip), with the part file found.
constexpr int PartsNamedOtherwise = 11063;
// Our own texts of a set on removable disks: the disk of a volume is in
// but the set's file is not on it (reported as InputMissing); the user
// cancelled a disk prompt of an extract or a test (reported as
// UserCanceled).
constexpr int VolumeWithoutFile = 11070;
constexpr int CancelledExtract = 11071;
constexpr int CancelledTest = 11072;
// Our own: the folder an extract writes into, or an add reads from, cannot
// be opened (its name and the system's reason), and an engine too old to
// be given a folder.
constexpr int ExtractFolderUnusable = 11073;
constexpr int AddFolderUnusable = 11074;
constexpr int EngineTakesNoFolder = 11075;
}  // namespace msg

// The icon a report of the component carries: warnings and notes theirs,
// every other report the error icon.
plat::MsgIcon MessageIcon(int id);

// The string-table text of a number, or def when there is none.
std::string LoadMessageText(int id, const std::string& def);
// The text shown when the table lacks a number.
std::string MissingMessageText(int id);

// Fills the placeholders of a message text in order: %s takes a text,
// %d and %.Nd take a number ("%%" is a "%"). Missing arguments leave their
// placeholders as they stand.
using MsgArg = std::variant<int64_t, std::string>;
std::string FormatMessageText(const std::string& text, std::initializer_list<MsgArg> args);

// The component's exception: a message number, its text and whether the
// reporter shows it in a box.
class EZipArchiver : public std::runtime_error {
public:
  EZipArchiver(int resId, bool display, const std::string& text)
      : std::runtime_error(text), Display(display), ResId(resId) {}

  // The number's text; Display as given.
  static EZipArchiver CreateWithId(int id, bool display);
  // The number's text with its number placeholder filled; Display set.
  static EZipArchiver CreateWithNumber(int id, int64_t number);
  // The number's text with its text placeholder filled; Display set.
  static EZipArchiver CreateWithText(int id, const std::string& text);

  std::string Text() const { return what(); }

  bool Display;
  int ResId;
};

}  // namespace zip
