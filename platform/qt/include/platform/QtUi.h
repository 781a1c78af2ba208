#pragma once
// The Qt side of the platform layer: the Qt implementation of UiServices,
// the one place modal dialogs are run, and text conversion at the UI
// boundary.
#include "platform/UiServices.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QDialog;
class QPrintDialog;
class QWidget;

namespace plat {

class QtUiServices : public UiServices {
public:
  // Also makes every top-level window that is a plain widget known to
  // assistive technology as a window (it would be a mere "filler").
  explicit QtUiServices(QWidget* mainWindow = nullptr);
  void SetMainWindow(QWidget* w) { main_ = w; }

  MsgResult MessageBox(const std::string& text, const std::string& title, MsgButtons buttons, MsgIcon icon,
                       int defaultButton) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override;
  void Beep() override;
  void SetBusy(bool busy) override;
  bool IsBusy() const override { return busy_; }
  void PumpEvents() override;
  std::vector<std::string> FileDialog(const FileDialogRequest& req) override;
  std::string FolderDialog(const std::string& title, const std::string& start) override;
  FolderDialogResult BrowseForFolder(const FolderDialogRequest& req) override;
  std::optional<FontSpec> FontDialog(const FontSpec& initial, const std::string& title) override;
  std::optional<PrinterChoice> PrinterDialog(const PrinterChoice& initial) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  bool OpenWithDesktop(const std::string& urlOrPath) override;

private:
  QWidget* main_ = nullptr;
  bool busy_ = false;
};

// Enables or disables what a window itself takes input on (its menu bar,
// controls and bars), leaving the windows it owns alone. Qt passes a
// disabled parent on to its child windows, so disabling a main window
// would disable every dialog and box opened over it as well, and nobody
// could answer them.
void SetControlsEnabled(QWidget& window, bool enabled);

// Printer setup only stores the choice: the print dialog's confirm button
// reads "OK" there, not "Print".
void AsPrinterSetup(QPrintDialog& dialog);

// Shows a dialog modally and returns its result (QDialog::Accepted = 1,
// Rejected = 0). Every modal show in the suite goes through here. When a
// test registered a handler for the dialog (platform/QtUiTesting.h) (by object name first, then by
// class name), the handler runs instead of a nested event loop: it fills
// the controls, presses buttons and returns the result. While dialog
// scripting is on (ScriptDialogs(true)), a dialog with no handler is a loud
// failure through the scripted UI's failure hook.
int ShowModal(QDialog& dialog);

// Runs a dialog's own modal loop (QDialog::exec) and gives the window that
// had the input before it the input back once it closed.
int ExecAndReturn(QDialog& dialog);

// Gives the detail view of Qt's own file dialog columns that fit their
// usual content (sizes in MiB, type names, dates) instead of cutting them.
void FitFileDialogColumns(QDialog& fileDialog);

// UTF-8 <-> QString, and the single-byte pages <-> QString.
inline QString Q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
inline std::string S(const QString& s) { return s.toStdString(); }
QString FromAnsi(std::string_view ansi);
std::string ToAnsi(const QString& s);
QString FromOem(std::string_view oem);
std::string ToOem(const QString& s);

}  // namespace plat
