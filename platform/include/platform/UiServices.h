#pragma once
// Everything that shows, asks or blocks goes through UiServices. Programs
// install the Qt implementation (platform_qt: QtUiServices); tests install
// ScriptedUi, which records a transcript and answers from a queue; tools
// without a desktop run on ConsoleUi (the default). Nothing outside
// platform/ calls QMessageBox, QDialog::exec or QApplication::beep.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Button sets and results keep the old numbers (vbOKOnly = 0 ... ). OKHelp
// is OK with the old help flag: Help answers Help (the caller shows its
// help and, if it likes, the box again).
enum class MsgButtons {
  OK = 0,
  OKCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5,
  OKHelp = 0x4000
};
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgResult { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Help = 9 };

const char* ToString(MsgButtons b);
const char* ToString(MsgIcon i);
const char* ToString(MsgResult r);

struct FileDialogRequest {
  std::string title;
  std::string folder;            // initial folder
  std::string fileName;          // initial file name
  std::string filter;            // "Catalogs (*.DAT);;All files (*)"
  bool save = false;             // save dialog (asks before overwrite) or open
  bool mustExist = true;         // open: the file must exist
  bool multiple = false;         // open: several files
  std::string defaultSuffix;     // save: added to a name typed without one ("reg")
  bool confirmOverwrite = true;  // save: the dialog asks before an existing file is chosen
  int filterIndex = 0;           // the filter shown first, 1-based (0: the first)
  int* chosenFilter = nullptr;   // receives the filter of a confirmed choice, 1-based
};

struct FontSpec {
  std::string faceName;
  double pointSize = 10;
  int weight = 400;  // 700 is bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint32_t color = 0;  // 0x00BBGGRR
  int charSet = 0;
};

struct PrinterChoice {
  std::string printerName;
  int copies = 1;
  bool toFile = false;
  std::string fileName;
};

// The folder dialog: a tree of folders under a root, a text above it, a
// status line, OK and Cancel, and optionally one extra control (a check box
// or a push button) at the bottom left, level with OK. The callbacks see the
// open dialog through FolderDialogHost and may change what it shows.
enum class FolderDialogExtra { None, CheckBox, PushButton };

class FolderDialogHost {
public:
  virtual ~FolderDialogHost() = default;
  virtual std::string Selection() const = 0;               // the selected folder ("" for none)
  virtual void SetSelection(const std::string& path) = 0;  // selects, expands, scrolls; raises the selection callback
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void EnableOK(bool enabled) = 0;
  virtual bool OKEnabled() const = 0;
  // The extra control (no effect when the dialog has none).
  virtual void SetExtraEnabled(bool enabled) = 0;
  virtual void SetExtraCaption(const std::string& caption) = 0;
  virtual void SetExtraChecked(bool checked) = 0;
  virtual bool ExtraChecked() const = 0;
};

// The root of the desktop's view: the home folder, "/" and the mounted disks
// side by side on top.
inline constexpr const char* kDesktopRoot = "";

struct FolderDialogRequest {
  std::string title;       // the text above the tree (the window caption is the program's)
  std::string root = "/";  // the tree's top folder, shown as its first item; kDesktopRoot
  std::string start;       // preselected when the dialog opens ("" = the root; home for the desktop)
  bool statusText = true;  // show the status line
  void* owner = nullptr;   // the Qt face: a QWidget*; null = the main window
  FolderDialogExtra extra = FolderDialogExtra::None;
  std::string extraCaption;  // "&" marks the mnemonic
  bool extraChecked = false;
  bool extraEnabled = true;
  int extraWidth = 75;  // push button width at 96 dots per inch
  // Before each callback of a selection change the dialog has enabled OK
  // for an existing folder and disabled it otherwise; the status line keeps
  // what was last set.
  std::function<void(FolderDialogHost&)> onInitialized;
  std::function<void(FolderDialogHost&, const std::string& path)> onSelectionChanged;
  std::function<void(FolderDialogHost&)> onExtraClick;  // after a check box has toggled
};

struct FolderDialogResult {
  bool ok = false;            // OK was pressed
  std::string path;           // the chosen folder (empty on Cancel)
  bool extraChecked = false;  // the check box when OK was pressed; the request's value on Cancel
};

class UiServices {
public:
  virtual ~UiServices() = default;

  // A message box; defaultButton is 1, 2 or 3 (the first, second, third).
  virtual MsgResult MessageBox(const std::string& text, const std::string& title, MsgButtons buttons = MsgButtons::OK,
                               MsgIcon icon = MsgIcon::None, int defaultButton = 1) = 0;
  // An input box: the text typed, or nullopt on Cancel.
  virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& def = "") = 0;
  virtual void Beep() = 0;
  // The busy pointer does not nest: SetBusy(true) twice then SetBusy(false)
  // once shows the normal pointer.
  virtual void SetBusy(bool busy) = 0;
  virtual bool IsBusy() const = 0;
  // Processes pending window events (the old DoEvents).
  virtual void PumpEvents() = 0;

  // Common dialogs: the chosen paths, empty when cancelled.
  virtual std::vector<std::string> FileDialog(const FileDialogRequest& req) = 0;
  virtual std::string FolderDialog(const std::string& title, const std::string& start) = 0;
  // The folder dialog with its callbacks and extra control. The default
  // runs FolderDialog (no extra control, no callbacks).
  virtual FolderDialogResult BrowseForFolder(const FolderDialogRequest& req);
  virtual std::optional<FontSpec> FontDialog(const FontSpec& initial, const std::string& title) = 0;
  virtual std::optional<PrinterChoice> PrinterDialog(const PrinterChoice& initial) = 0;

  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  // Opens a URL or a file with the desktop's handler. false on failure.
  virtual bool OpenWithDesktop(const std::string& urlOrPath) = 0;

  // Convenience: a message box with OK only.
  void Message(const std::string& text, const std::string& title = "", MsgIcon icon = MsgIcon::None) {
    MessageBox(text, title, MsgButtons::OK, icon);
  }
};

// The installed services (ConsoleUi when none was installed). SetUi does not
// take ownership; SetUi(nullptr) goes back to the console services.
UiServices& Ui();
void SetUi(UiServices* ui);

// Installs ui for the lifetime of the guard (tests).
class UiGuard {
public:
  explicit UiGuard(UiServices& ui);
  ~UiGuard();
  UiGuard(const UiGuard&) = delete;
  UiGuard& operator=(const UiGuard&) = delete;
private:
  UiServices* previous_;
};

// Unattended services for tools without a desktop: message boxes go to
// stderr and answer with the default button, questions with their default,
// dialogs are cancelled. Nobody is there to mend what a Retry waits for, so
// the same box is answered Retry at most kRetries times in a row; after
// that it is answered Cancel (Abort where it has no Cancel) and the caller
// gives up with its own refusal.
class ConsoleUi : public UiServices {
public:
  MsgResult MessageBox(const std::string& text, const std::string& title, MsgButtons buttons, MsgIcon icon,
                       int defaultButton) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override;
  void Beep() override;
  void SetBusy(bool busy) override { busy_ = busy; }
  bool IsBusy() const override { return busy_; }
  void PumpEvents() override {}
  std::vector<std::string> FileDialog(const FileDialogRequest&) override { return {}; }
  std::string FolderDialog(const std::string&, const std::string&) override { return {}; }
  std::optional<FontSpec> FontDialog(const FontSpec&, const std::string&) override { return std::nullopt; }
  std::optional<PrinterChoice> PrinterDialog(const PrinterChoice&) override { return std::nullopt; }
  std::string ClipboardText() override { return clip_; }
  void SetClipboardText(const std::string& t) override { clip_ = t; }
  bool OpenWithDesktop(const std::string&) override { return false; }
  bool quiet = false;  // print nothing
  static constexpr int kRetries = 2;
private:
  MsgResult Unattended(const std::string& text, MsgButtons buttons, int defaultButton);
  bool busy_ = false;
  std::string clip_;
  std::string retried_;  // the box answered Retry last, and how often in a row
  int retries_ = 0;
};

// The default answer of a button set for the given default button (1..3).
MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton);

}  // namespace plat
