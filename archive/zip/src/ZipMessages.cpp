// The message table, the exception and the reporting of messages.
#include "ZipArchiverImpl.h"

#include "platform/UiServices.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zip {

namespace {

// One entry of the table that FindText searches.
struct MessageText {
  int id;
  const char* text;
};

// Sorted by number; the texts stand as the users of the component know them.
constexpr MessageText kMessages[] = {
    {10101, "Fatal Error in ZipEng.DLL: abort exception"},
    {10102, "Error - no zip file specified!"},
    {10103, "Requested memory not available"},
    {10105, "Copying: "},
    {10201, "Seek error reading Zip archive!"},
    {10202, "Unknown error in List() function\n"},
    {10203, "Warning - Error in zip structure!"},
    {10204, "Warning - Garbage at the end of the zipfile!"},
    {10301, "Error - no files to zip!"},
    {10302, "Unattended action not possible without a password"},
    {10303, "AddFreshen or AddUpdate not possible on a spanned archive"},
    {10401, "Error - no files selected for deletion"},
    {10501, "Fatal Error in UnzEng.DLL: abort exception"},
    {10502, "Warning - Unattended Extract: possible not all files extracted"},
    {10601, "ZIP DLL Loaded"},
    {10602, "ZipEngExec function not found in ZIPENG.DLL!"},
    {10603, "GetZipEngVersion function not found in ZIPENG.DLL!"},
    {10604, "ZIPENG.DLL not found!"},
    {10701, "UNZENG Loaded!"},
    {10702, "UnzEngExec function not found in UNZENG.DLL!"},
    {10703, "GetUnzEngVersion function not found in UNZENG.DLL!"},
    {10704, "UNZENG.DLL not found!"},
    {10801, "Error - On or more of the 4 property strings mentioned below exceeds 255 characters!"},
    {10802, "Error - ZIPSTUB.BIN not found!"},
    {10803, "Error: input file is not a zip file"},
    {10901, "Error - no .EXE file specified"},
    {10902, "Error: input file is not an .EXE file"},
    {10903, "Error determining the type of SFX archive"},
    {11001, "Input file does not exist"},
    {11002, "Zip file could not be opened"},
    {11003, "Not a valid drive: %s"},
    {11004, "Drive %s is NOT defined"},
    {11005, "Volume label could not be set"},
    {11006, "Not enough memory to display MsgBox"},
    {11007, "User canceled operation"},
    {11008, "Seek error in input file"},
    {11009, "Creation of output file failed"},
    {11010, "Write error in output file"},
    {11011, "Error while reading the End Of Central Directory"},
    {11012, "Error while reading a local header"},
    {11013, "Error while reading a central header"},
    {11014, "A local header signature is wrong"},
    {11015, "A central header signature is wrong"},
    {11016, "Error while reading a local file name"},
    {11017, "Error while reading a central file name"},
    {11018, "Error while reading a local extra field"},
    {11019, "Error while reading a central extra field"},
    {11020, "Error while reading/writing a data descriptor area"},
    {11021, "Error while reading zipped data"},
    {11022, "Error while reading a file comment"},
    {11023, "Error while reading the archive comment"},
    {11024, "UnKnown error in function ReadSpan(), WriteSpan(), Rename() or CopyZippedFiles()\n"},
    {11025, "Unattended disk spanning not implemented"},
    {11026, "A local header not found in internal structure"},
    {11027, "Temporary file could not be created"},
    {11028, "Error while writing a local header"},
    {11029, "Error while writing a central header"},
    {11030, "Error while writing the End Of Central Directory"},
    {11031, "Error while reading a Extended Local signature"},
    {11032, "This disk has not enough free space available"},
    {11033, "Please insert last disk"},
    {11034, "Please insert disk volume %.1d of %.1d"},
    {11035, "\nin drive: %s"},
    {11036, "This archive is not a valid Zip archive"},
    {11037, "This is the first disk in a backup set,\nplease insert the last disk of this set"},
    {11038, "This is the %dth disk in a backup set,\nplease insert the last disk of this set"},
    {11039, "There is already a file %s\nDo you want to overwrite this file"},
    {11040, "ATTENTION: This is previous disk no %d!!!\nAre you sure you want to overwrite the contents"},
    {11041, "Error - Self extracting archives(.exe) can not be spanned"},
    {11045, "This is the first file in a backup set,\nplease choose the last file of this set"},
    {11046, "Please insert disk volume %.1d"},
    {11047,
     "This archive uses the Zip64 format (more than 65535 entries, or a size or offset of 4 GB or "
     "more), which is not supported"},
    {11048, "The password is longer than 80 characters, which the engines cannot take"},
    {11050, "Too many file specifications for this engine version"},
    {11051, "The entries of this archive overlap one another or its directory; it is refused"},
    {11052, "A spanned set cannot have more than 999 volumes"},
    {11053, "The compressed size of an entry differs from its central directory record"},
    {11054, "This is part %d of a backup set,\nplease choose its last part, %s"},
    {11055, "There is already a file %s; an unattended add does not overwrite it"},
    {11056, "%s is not a regular file"},
    {11057, "waiting for another program writing %s"},
    {11060, "The part file %s of this set does not exist"},
    {11061, "The part file %s of this set ends too early"},
    {11062, "\nin part file: %s"},
    {11063,
     "The parts of this set are named in a way this program does not read (%s, ...); only sets "
     "whose parts are numbered in front of the extension (NAME001.zip, ...) can be read"},
    {11070,
     "Volume %d of %d (the disk labelled %s) does not hold the file %s.\nInsert the disk that holds it, "
     "or press Cancel at the next prompt"},
    {11071, "Cancelled at the prompt for volume %d of %d: nothing was extracted from %s"},
    {11072, "Cancelled at the prompt for volume %d of %d: nothing was tested in %s"},
    {11073, "Cannot extract into the folder %s: %s"},
    {11074, "Cannot add files from the folder %s: %s"},
    {11075, "This engine (version %d) cannot be given the folder %s; nothing was done"},
};

// A binary search by id, which works only while kMessages stays in ascending id order. An id with
// no entry gives nullptr.
const char* FindText(int id) {
  const auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                                   [](const MessageText& m, int v) { return m.id < v; });
  return it != std::end(kMessages) && it->id == id ? it->text : nullptr;
}

// Position and length of the next placeholder at or after from; npos when
// none. kind is 's' or 'd'.
size_t NextPlaceholder(const std::string& t, size_t from, size_t& len, char& kind) {
  // Recognises only %s, %d and a precision such as %.1d before s or d. A doubled %% is skipped as
  // literal text, and any other % sequence is ignored. Example: in "50%% of %.1d" the %% is passed
  // over, and the function returns 8 with len 4 and kind 'd'.
  for (size_t i = from; i + 1 < t.size(); ++i) {
    if (t[i] != '%') continue;
    if (t[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    // The precision digits are skipped but never used. FormatMessageText prints numbers in full
    // whatever the precision says.
    if (j < t.size() && t[j] == '.') {
      ++j;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    }
    if (j < t.size() && (t[j] == 's' || t[j] == 'd')) {
      kind = t[j];
      len = j + 1 - i;
      return i;
    }
  }
  return std::string::npos;
}

// Replaces only the first placeholder of the wanted kind and leaves the others in the text as they
// are. With no such placeholder the text comes back unchanged. Example: filling 's' in "Drive %s
// is NOT defined" with "/mnt" gives "Drive /mnt is NOT defined".
std::string FillFirst(const std::string& text, char want, const std::string& value) {
  size_t len = 0;
  char kind = 0;
  for (size_t at = NextPlaceholder(text, 0, len, kind); at != std::string::npos;
       at = NextPlaceholder(text, at + len, len, kind)) {
    if (kind == want) return text.substr(0, at) + value + text.substr(at + len);
  }
  return text;
}

}  // namespace

// Any id not listed here gets the critical icon, and IsOwnRefusal depends on that.
plat::MsgIcon MessageIcon(int id) {
  switch (id) {
    case msg::Copying:
    case msg::ZipEngLoaded:
    case msg::UnzEngLoaded:
    case msg::WaitingForWriter: return plat::MsgIcon::Information;
    case msg::StructureWarning:
    case msg::GarbageWarning:
    case msg::UnattendedExtract: return plat::MsgIcon::Exclamation;
    default: return plat::MsgIcon::Critical;
  }
}

// Recognises a report that this component itself raised as an error. The code is 0, which is what
// ReportMessage and ReportException pass to OnMessage. The text equals LastMessage, and the last
// id is at or above ZipEngAbort and carries the critical icon.
bool IsOwnRefusal(const TZipArchiver& z, int code, const std::string& text) {
  return code == 0 && z.LastErrCode >= msg::ZipEngAbort && text == z.LastMessage &&
         MessageIcon(z.LastErrCode) == plat::MsgIcon::Critical;
}

// Used when an id has no table entry, so that the user still sees the id.
std::string MissingMessageText(int id) {
  return "ArcMsgXX.res is probably not bound to executable\nMissing String ID is: " + std::to_string(id);
}

// def is also returned for an entry whose text is empty. No placeholders are filled here.
std::string LoadMessageText(int id, const std::string& def) {
  const char* t = FindText(id);
  return t && *t ? std::string(t) : def;
}

// Fills placeholders from left to right in argument order. An int64_t argument is printed in
// decimal and any other argument as its string, whatever the placeholder's letter says. %% becomes
// %. Placeholders left over after the arguments run out stay in the text, and surplus arguments
// are ignored. Example: "This is part %d ..., %s" with {3, "set003.zip"} gives "This is part 3
// ..., set003.zip".
std::string FormatMessageText(const std::string& text, std::initializer_list<MsgArg> args) {
  std::string out;
  auto arg = args.begin();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    size_t len = 0;
    char kind = 0;
    // The placeholder must begin exactly at i. A % that does not start one falls through and is
    // copied as an ordinary character.
    if (text[i] == '%' && NextPlaceholder(text, i, len, kind) == i && arg != args.end()) {
      if (const auto* n = std::get_if<int64_t>(&*arg)) out += std::to_string(*n);
      else out += std::get<std::string>(*arg);
      ++arg;
      i += len;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// No value is filled in. display decides whether ReportException shows the text in a box.
EZipArchiver EZipArchiver::CreateWithId(int id, bool display) {
  return EZipArchiver(id, display, LoadMessageText(id, MissingMessageText(id)));
}

// The exception is always displayed, with the number placed in the first %d of the text.
EZipArchiver EZipArchiver::CreateWithNumber(int id, int64_t number) {
  const char* t = FindText(id);
  std::string text = t && *t ? FillFirst(t, 'd', std::to_string(number)) : MissingMessageText(id);
  return EZipArchiver(id, true, text);
}

// The exception is always displayed, with value placed in the first %s of the text.
EZipArchiver EZipArchiver::CreateWithText(int id, const std::string& value) {
  const char* t = FindText(id);
  std::string text = t && *t ? FillFirst(t, 's', value) : MissingMessageText(id);
  return EZipArchiver(id, true, text);
}

// extra is appended unchanged after the table text, such as a file name after "Copying: ". The box
// appears only when the run is not Unattended, but LastMessage, LastErrCode and OnMessage are
// updated in either case.
void TZipArchiver::Impl::ReportMessage(int id, const std::string& extra) {
  const std::string text = LoadMessageText(id, MissingMessageText(id));
  self.LastMessage = text + extra;
  self.LastErrCode = id;
  if (!self.Unattended)
    plat::Ui().MessageBox(self.LastMessage, self.ApplicationTitle, plat::MsgButtons::OK, MessageIcon(id));
  if (self.OnMessage) self.OnMessage(self, 0, self.LastMessage);
}

// The displayed text joins the table text, path and the system description of err, separated by ":
// ".
EZipArchiver TZipArchiver::Impl::NotCreated(int id, const std::string& path, int err) {
  return EZipArchiver(id, true, LoadMessageText(id, MissingMessageText(id)) + ": " + path + ": " + std::strerror(err));
}

// An unattended run cannot prompt. A question offering Retry is answered Retry until the caller's
// retries counter reaches kUnattendedRetries. After that, and for any other set of buttons, the
// question's unattended exception is thrown.
plat::MsgResult TZipArchiver::Impl::Ask(const Question& q, int& retries) {
  if (!self.Unattended)
    return plat::Ui().MessageBox(q.text, q.title.empty() ? self.ApplicationTitle : q.title, q.buttons, q.icon,
                                 q.defaultButton);
  const bool offersRetry =
      q.buttons == plat::MsgButtons::RetryCancel || q.buttons == plat::MsgButtons::AbortRetryIgnore;
  if (offersRetry && retries < kUnattendedRetries) {
    ++retries;
    return plat::MsgResult::Retry;
  }
  throw q.unattended;
}

// Unlike ReportMessage, this shows a box only when e.Display is set. The last error code, the last
// message and OnMessage are updated regardless.
void TZipArchiver::Impl::ReportException(const EZipArchiver& e) {
  if (e.Display && !self.Unattended)
    plat::Ui().MessageBox(e.Text(), self.ApplicationTitle, plat::MsgButtons::OK, MessageIcon(e.ResId));
  self.LastErrCode = e.ResId;
  self.LastMessage = e.Text();
  if (self.OnMessage) self.OnMessage(self, 0, self.LastMessage);
}

}  // namespace zip
