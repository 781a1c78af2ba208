#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"

#include "platform/Process.h"
#include "platform/QtFittingMessageBox.h"
#include "platform/QtFolderDialog.h"
#include "platform/ScriptedUi.h"
#include "platform/Text.h"

#include <QAbstractFileIconProvider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <iterator>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {

struct ButtonSet {
  QMessageBox::StandardButton buttons[3];
  int count;
};

// The desktop's own opener, looked up on PATH when something is opened.
constexpr const char* kDesktopOpener = "xdg-open";

// Waits for a child in an event loop of its own, so the windows keep
// answering; the loop also ends when the application quits. Returns the
// exit status, or -1 with h.finished unset when the wait was cut short.
int WaitWithoutBlocking(ProcessHandle& h) {
  if (PollProgram(h)) return h.exitCode;
  QEventLoop loop;
  std::unique_ptr<QSocketNotifier> ended;
  QTimer poll;
#ifdef SYS_pidfd_open
  const int pidfd = int(::syscall(SYS_pidfd_open, h.pid, 0));
#else
  const int pidfd = -1;
#endif
  if (pidfd >= 0) {
    ended = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    QObject::connect(ended.get(), &QSocketNotifier::activated, &loop, [&] {
      if (PollProgram(h)) loop.quit();
    });
  } else {
    // No descriptor for the child: look now and then instead.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (PollProgram(h)) loop.quit();
    });
    poll.start(20);
  }
  // The child may have ended between the first look and the notifier.
  if (!PollProgram(h)) loop.exec();
  ended.reset();
  if (pidfd >= 0) ::close(pidfd);
  return h.finished ? h.exitCode : -1;
}

ButtonSet ButtonsOf(MsgButtons b) {
  using SB = QMessageBox::StandardButton;
  switch (b) {
    case MsgButtons::OK: return {{SB::Ok}, 1};
    case MsgButtons::OKCancel: return {{SB::Ok, SB::Cancel}, 2};
    case MsgButtons::AbortRetryIgnore: return {{SB::Abort, SB::Retry, SB::Ignore}, 3};
    case MsgButtons::YesNoCancel: return {{SB::Yes, SB::No, SB::Cancel}, 3};
    case MsgButtons::YesNo: return {{SB::Yes, SB::No}, 2};
    case MsgButtons::RetryCancel: return {{SB::Retry, SB::Cancel}, 2};
    case MsgButtons::OKHelp: return {{SB::Ok, SB::Help}, 2};
  }
  return {{SB::Ok}, 1};
}

MsgResult ResultOf(int standardButton) {
  switch (standardButton) {
    case QMessageBox::Ok: return MsgResult::OK;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Help: return MsgResult::Help;
  }
  return MsgResult::None;
}

QMessageBox::Icon IconOf(MsgIcon i) {
  switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

QString TitleOr(const std::string& title) {
  // A box without a title carries the program's name, so the user sees
  // which program asks.
  return title.empty() ? QGuiApplication::applicationDisplayName() : Q(title);
}

struct DialogScripting {
  std::map<std::string, DialogHandler> handlers;
  bool on = false;
};

DialogScripting& Scripting() {
  static DialogScripting s;
  return s;
}

}  // namespace

int ExecAndReturn(QDialog& dialog) {
  // The window that had the input before the dialog gets it back when the
  // dialog closes: with no window manager to hand it on, the input would
  // stay with nobody. When none has it yet (its activation still on the
  // way, as after another dialog), the window that owns the dialog.
  QPointer<QWidget> before = QApplication::activeWindow();
  if ((!before || before == &dialog) && dialog.parentWidget()) before = dialog.parentWidget()->window();
  const int result = dialog.exec();
  QWidget* now = QApplication::activeWindow();
  if (before && before != &dialog && before->isVisible() && (!now || now == &dialog || !now->isVisible())) {
    before->raise();
    before->activateWindow();
  }
  return result;
}

MsgResult QtUiServices::MessageBox(const std::string& text, const std::string& title, MsgButtons buttons, MsgIcon icon,
                                   int defaultButton) {
  const ButtonSet set = ButtonsOf(buttons);
  FittingMessageBox box(IconOf(icon), TitleOr(title), Q(text), QMessageBox::NoButton, main_);
  QPushButton* pushed[3] = {};
  for (int i = 0; i < set.count; ++i) pushed[i] = box.addButton(set.buttons[i]);
  int d = defaultButton < 1 ? 1 : defaultButton;
  if (d > set.count) d = set.count;
  box.setDefaultButton(pushed[d - 1]);
  // Escape answers Cancel where there is one, and OK on a box with OK
  // alone or with Help; for the other sets the toolkit picks No or Abort.
  for (int i = 0; i < set.count; ++i)
    if (set.buttons[i] == QMessageBox::Cancel || set.count == 1 ||
        (buttons == MsgButtons::OKHelp && set.buttons[i] == QMessageBox::Ok))
      box.setEscapeButton(pushed[i]);
  ExecAndReturn(box);
  const auto clicked = box.standardButton(box.clickedButton());
  const MsgResult r = ResultOf(clicked);
  return r == MsgResult::None ? DefaultAnswer(buttons, set.count) : r;
}

std::optional<std::string> QtUiServices::InputBox(const std::string& prompt, const std::string& title,
                                                  const std::string& def) {
  QInputDialog dlg(main_);
  dlg.setWindowTitle(TitleOr(title));
  dlg.setLabelText(Q(prompt));
  dlg.setTextValue(Q(def));
  if (ExecAndReturn(dlg) != QDialog::Accepted) return std::nullopt;
  return S(dlg.textValue());
}

void QtUiServices::Beep() { QApplication::beep(); }

void QtUiServices::SetBusy(bool busy) {
  if (busy == busy_) return;  // the busy pointer does not nest
  busy_ = busy;
  if (busy) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else QGuiApplication::restoreOverrideCursor();
}

void QtUiServices::PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void FitFileDialogColumns(QDialog& fileDialog) {
  auto* tree = fileDialog.findChild<QTreeView*>("treeView");
  if (!tree) return;
  const QFontMetrics fm(tree->font());
  QHeaderView* h = tree->header();
  h->setStretchLastSection(false);
  h->setSectionResizeMode(0, QHeaderView::Stretch);
  // Size, Type, Date Modified: wide enough for their longest usual text.
  // Dates as the locale writes them, or as the dialog's model does.
  const QDateTime late(QDate(2026, 9, 30), QTime(23, 59, 59));
  QString dates[] = {QStringLiteral("30 Sep 2026 23:59:59"), QLocale().toString(late, QLocale::ShortFormat),
                     QLocale::system().toString(late, QLocale::ShortFormat)};
  const QString widestDate =
      *std::max_element(std::begin(dates), std::end(dates), [&](const QString& a, const QString& b) {
        return fm.horizontalAdvance(a) < fm.horizontalAdvance(b);
      });
  const QString widest[] = {QStringLiteral("9,999.99 MiB"), QStringLiteral("Zip archive folder file"), widestDate};
  // A caption wider than its texts ("Date Modified") is not cut either; the
  // sort arrow takes room beside it.
  const QFontMetrics hfm(h->font());
  const int arrow = h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + 2 * 8;
  for (int c = 1; c <= 3; ++c) {
    const QString caption = h->model() ? h->model()->headerData(c, Qt::Horizontal).toString() : QString();
    h->resizeSection(c,
                     std::max(fm.horizontalAdvance(widest[c - 1]) + 24, hfm.horizontalAdvance(caption) + arrow + 12));
  }
  fileDialog.resize(std::max(fileDialog.width(), 760), fileDialog.height());
}

namespace {

// A top-level window made from a plain QWidget (not a dialog or a main
// window) is a window to assistive technology too.
QAccessibleInterface* PlainWindowAccessible(const QString& /*className*/, QObject* object) {
  // Our own window classes derive from QWidget directly (a class without
  // Q_OBJECT shows as QWidget itself); the toolkit's widgets keep their
  // own roles.
  auto* w = qobject_cast<QWidget*>(object);
  if (!w || !w->isWindow()) return nullptr;
  // Menus, tool tips and the like are pop-ups with roles of their own.
  if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return nullptr;
  const QMetaObject* mo = w->metaObject();
  if (mo != &QWidget::staticMetaObject && mo->superClass() != &QWidget::staticMetaObject) return nullptr;
  // The toolkit's own direct subclasses (a QMenu above all: a pop-up
  // window) are not ours; taken for plain windows, a menu lost its items.
  if (mo != &QWidget::staticMetaObject && std::strncmp(mo->className(), "Q", 1) == 0) return nullptr;
  return new QAccessibleWidget(w, QAccessible::Window);
}

}  // namespace

QtUiServices::QtUiServices(QWidget* mainWindow) : main_(mainWindow) {
  static const bool installed = [] {
    QAccessible::installFactory(PlainWindowAccessible);
    return true;
  }();
  (void)installed;
}

namespace {

// Icons and type names from the file name alone. The stock provider reads
// a file's first bytes when its name does not tell the type; opening and
// closing a file drops every lock this process holds on it (the registry
// store's among them).
class TypeByNameIconProvider : public QAbstractFileIconProvider {
public:
  QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon themed = QIcon::fromTheme(TypeOf(info).iconName());
    return themed.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : themed;
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    return TypeOf(info).comment();
  }

private:
  QMimeType TypeOf(const QFileInfo& info) const {
    return db_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
  QMimeDatabase db_;
};

QAbstractFileIconProvider* NameOnlyIcons() {
  static TypeByNameIconProvider provider;
  return &provider;
}

// Our own file dialog in this process (never a desktop portal or theme
// dialog, which would look into the files it lists).
void NameOnly(QFileDialog& dlg) {
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setIconProvider(NameOnlyIcons());
  // The toolkit's caption has no access key; "File &name:" and the "&Save"
  // or "&Open" button have theirs.
  dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Files of &type:"));
  auto* typeLabel = dlg.findChild<QLabel*>(QStringLiteral("fileTypeLabel"));
  auto* types = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (typeLabel && types) typeLabel->setBuddy(types);
}

}  // namespace

std::vector<std::string> QtUiServices::FileDialog(const FileDialogRequest& req) {
  QFileDialog dlg(main_, Q(req.title), Q(req.folder), Q(req.filter));
  dlg.setObjectName(QStringLiteral("FileDialog"));
  NameOnly(dlg);
  if (req.save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!req.confirmOverwrite) dlg.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(req.multiple ? QFileDialog::ExistingFiles
                                 : (req.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  }
  FitFileDialogColumns(dlg);
  if (!req.defaultSuffix.empty()) dlg.setDefaultSuffix(Q(req.defaultSuffix));
  if (!req.fileName.empty()) dlg.selectFile(Q(req.fileName));
  if (req.filterIndex > 0 && req.filterIndex <= dlg.nameFilters().size())
    dlg.selectNameFilter(dlg.nameFilters().at(req.filterIndex - 1));
  std::vector<std::string> out;
  if (ExecAndReturn(dlg) != QDialog::Accepted) return out;
  if (req.chosenFilter) *req.chosenFilter = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
  for (const QString& f : dlg.selectedFiles()) out.push_back(S(f));
  return out;
}

std::string QtUiServices::FolderDialog(const std::string& title, const std::string& start) {
  QFileDialog dlg(main_, Q(title), Q(start));
  dlg.setObjectName(QStringLiteral("FileDialog"));
  NameOnly(dlg);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  if (ExecAndReturn(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return S(dlg.selectedFiles().front());
}

FolderDialogResult QtUiServices::BrowseForFolder(const FolderDialogRequest& req) {
  QtFolderDialog dlg(req, req.owner ? static_cast<QWidget*>(req.owner) : main_);
  dlg.Open();
  return dlg.Result(ShowModal(dlg));
}

std::optional<FontSpec> QtUiServices::FontDialog(const FontSpec& initial, const std::string& title) {
  QFont font(Q(initial.faceName));
  if (initial.pointSize > 0) font.setPointSizeF(initial.pointSize);
  font.setWeight(QFont::Weight(initial.weight < 1 ? 400 : (initial.weight > 1000 ? 1000 : initial.weight)));
  font.setItalic(initial.italic);
  font.setUnderline(initial.underline);
  font.setStrikeOut(initial.strikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, main_, TitleOr(title));
  if (!ok) return std::nullopt;
  FontSpec out = initial;  // colour and character set are not the dialog's
  out.faceName = S(chosen.family());
  out.pointSize = chosen.pointSizeF();
  out.weight = int(chosen.weight());
  out.italic = chosen.italic();
  out.underline = chosen.underline();
  out.strikeOut = chosen.strikeOut();
  return out;
}

std::optional<PrinterChoice> QtUiServices::PrinterDialog(const PrinterChoice& initial) {
  QPrinter printer;
  if (!initial.printerName.empty()) printer.setPrinterName(Q(initial.printerName));
  printer.setCopyCount(initial.copies < 1 ? 1 : initial.copies);
  if (initial.toFile) printer.setOutputFileName(Q(initial.fileName));
  QPrintDialog dlg(&printer, main_);
  AsPrinterSetup(dlg);
  if (ExecAndReturn(dlg) != QDialog::Accepted) return std::nullopt;
  PrinterChoice out;
  out.printerName = S(printer.printerName());
  out.copies = printer.copyCount();
  out.fileName = S(printer.outputFileName());
  out.toFile = !out.fileName.empty();
  return out;
}

std::string QtUiServices::ClipboardText() { return S(QGuiApplication::clipboard()->text()); }

void QtUiServices::SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }

bool QtUiServices::OpenWithDesktop(const std::string& urlOrPath) {
  const QString s = Q(urlOrPath);
  // A path is a local file; anything with a scheme is a URL.
  const QUrl url = s.startsWith(u'/') ? QUrl::fromLocalFile(s) : QUrl(s, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  // The desktop's opener tells by its exit status whether anything took
  // the address: starting it is not enough (it ends with "no method
  // available" when nothing handles the kind of file).
  const std::string opener = FindProgram(kDesktopOpener);
  if (opener.empty()) return false;
  ProcessHandle h = StartProgram(opener, {S(url.toString(QUrl::FullyEncoded))});
  if (!h.valid()) return false;
  const int status = WaitWithoutBlocking(h);
  if (!h.finished) {
    // The program is ending while the opener still runs (some openers stay
    // until the viewer they started closes): leave it to finish alone.
    ReapInBackground(h);
    return true;
  }
  return status == 0;
}

void AsPrinterSetup(QPrintDialog& dialog) {
  if (auto* box = dialog.findChild<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
}

void SetControlsEnabled(QWidget& window, bool enabled) {
  for (QWidget* w : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isWindow()) w->setEnabled(enabled);
}

int ShowModal(QDialog& dialog) {
  auto& s = Scripting();
  std::string name = S(dialog.objectName());
  auto it = name.empty() ? s.handlers.end() : s.handlers.find(name);
  if (it == s.handlers.end()) {
    name = dialog.metaObject()->className();
    it = s.handlers.find(name);
  }
  auto* scripted = dynamic_cast<ScriptedUi*>(&Ui());
  if (it != s.handlers.end()) {
    if (scripted) scripted->Record(UiEvent{"dialog", S(dialog.windowTitle()), name, MsgButtons::OK, MsgIcon::None, {}});
    DialogHandler handler = it->second;  // the handler may register others
    return handler(dialog);
  }
  if (s.on) {
    const std::string what = "dialog " + name + " \"" + S(dialog.windowTitle()) + "\" has no handler";
    if (scripted) {
      scripted->Record(UiEvent{"dialog", S(dialog.windowTitle()), name, MsgButtons::OK, MsgIcon::None, "unhandled"});
      scripted->Unexpected(what);
      return QDialog::Rejected;
    }
    std::fprintf(stderr, "ShowModal: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
  }
  return ExecAndReturn(dialog);
}

void RegisterDialogHandler(const std::string& classOrObjectName, DialogHandler handler) {
  Scripting().handlers[classOrObjectName] = std::move(handler);
}

void ClearDialogHandlers() { Scripting().handlers.clear(); }

void ScriptDialogs(bool on) { Scripting().on = on; }

QString FromAnsi(std::string_view ansi) { return Q(AnsiToUtf8(ansi)); }
std::string ToAnsi(const QString& s) { return Utf8ToAnsi(S(s)); }
QString FromOem(std::string_view oem) { return Q(OemToUtf8(oem)); }
std::string ToOem(const QString& s) { return Utf8ToOem(S(s)); }

}  // namespace plat
