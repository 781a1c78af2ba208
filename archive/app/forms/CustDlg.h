#pragma once
// TCustomOpenDialog: the toolkit's open-file dialog with an extra panel
// (a registered template) and hook events. It runs a non-native file
// dialog with the panel in its layout; the dialog's signals raise the
// events: a selection change OnSelChange, a folder entered OnFolderChange,
// a filter chosen OnTypeChange, the accept OnFileOK, the end of set-up
// OnInitDone. OnHelp, OnShareViolation and OnCommand are never raised
// here. With ofNoValidate a selected or typed folder is accepted as it is
// (a double-click enters it).
#include "zip/ZipArchiver.h"

#include <QFileDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace arvok {

// The toolkit's 18 open options, in its order.
enum class TOpenOption : unsigned {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks
};
using TOpenOptions = zip::TSet<TOpenOption, uint32_t>;
enum class TFileEditStyle { fsEdit, fsComboBox };

class TCustomOpenDialog;
class RawNameProxy;

// Wnd is the template panel, Parent the dialog itself.
using TOpenNotifyEvent = std::function<void(TCustomOpenDialog& Sender, QWidget* Wnd, QWidget* Parent)>;
using TShareNotifyEvent =
    std::function<void(TCustomOpenDialog& Sender, QWidget* Wnd, QWidget* Parent, const std::string& fn)>;
using TCommandNotifyEvent = std::function<void(TCustomOpenDialog& Sender, QWidget* Wnd, QWidget* Parent, int cmd)>;

// The file dialog that TCustomOpenDialog runs; tests reach it through
// their dialog handler (its object name is the owner's Name).
class CustomFileDialog : public QFileDialog {
  Q_OBJECT
public:
  CustomFileDialog(TCustomOpenDialog& owner, QWidget* parent);
  TCustomOpenDialog& Owner() const { return owner_; }
  // Confirms these paths as the user's choice: raises OnFileOK and closes
  // with Accepted. What the accept button does.
  void AcceptPaths(const QStringList& paths);
  const QStringList& ChosenPaths() const { return chosen_; }
  // A chosen path in its bytes (a name that is not UTF-8 has its own).
  std::string ChosenPath(const QString& path) const;
  // Lists the names the file system model leaves out (RawNameProxy).
  void ListRawNames();
  void accept() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool AllThere(const QStringList& files);
  QStringList ChosenNow() const;
  void EnableAddForRawRows();
  TCustomOpenDialog& owner_;
  QStringList chosen_;
  RawNameProxy* raw_ = nullptr;
};

class TCustomOpenDialog {
public:
  explicit TCustomOpenDialog(QWidget* owner = nullptr) : owner_(owner) {}

  std::string Name;  // the dialog's object name
  TOpenNotifyEvent OnInitDone, OnFileOK, OnFolderChange, OnHelp, OnSelChange, OnTypeChange;
  TShareNotifyEvent OnShareViolation;
  TCommandNotifyEvent OnCommand;
  std::string DefaultExt;                                 // at most its first 3 characters are used
  TFileEditStyle FileEditStyle = TFileEditStyle::fsEdit;  // stored only
  std::string FileName;
  std::string Filter;  // "text|pattern|text|pattern"
  int FilterIndex = 1;
  std::vector<std::string> HistoryList;  // stored only
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& dir);
  TOpenOptions Options;
  std::string Title;
  std::string TemplateName;
  bool Center = true;
  // The selected paths of the last confirmed run.
  const std::vector<std::string>& Files() const { return files_; }

  // Runs the dialog modally; true when the user confirmed.
  bool Execute();
  // Sets the text of one of the dialog's own controls: 1 the accept
  // button, 2 Cancel, 0x441 the type label, 0x442 the name label, 0x443
  // the folder label.
  void SetControlText(int id, const std::string& text);
  // The panel of the template (valid while the dialog is open).
  QWidget* Panel() const { return panel_; }
  CustomFileDialog* Dialog() const { return dialog_; }

  // Templates by name: a factory that makes the panel for a dialog.
  using TemplateFactory = std::function<QWidget*(QWidget* parent)>;
  static void RegisterTemplate(const std::string& name, TemplateFactory factory);

private:
  friend class CustomFileDialog;
  // The steps of Execute.
  QStringList SetUpDialog(CustomFileDialog& dlg);
  void AttachPanel(CustomFileDialog& dlg);
  void ConnectEvents(CustomFileDialog& dlg);
  static void CenterOnScreen(CustomFileDialog& dlg);
  void TakeChoice(CustomFileDialog& dlg, const QStringList& filters);
  void Raise(const TOpenNotifyEvent& e) {
    if (e) e(*this, panel_, dialog_);
  }
  QWidget* owner_;
  std::string initialDir_;
  std::vector<std::string> files_;
  QPointer<QWidget> panel_;
  CustomFileDialog* dialog_ = nullptr;
  std::map<int, std::string> controlTexts_;
  static std::map<std::string, TemplateFactory>& Templates();
};

}  // namespace arvok
