/*
 * Builds and runs the single text viewer. The constructor adds a menu bar and font and copy
 * buttons in code around the designer layout, sizes the window from the primary screen, centres
 * it, then applies the stored geometry and font. Text arrives through LoadFile, SetText or
 * AppendLine; LoadFile refuses data holding a NUL byte and falls back from UTF-8 to an ANSI
 * decode. Escape, File > Close, the close button and done() all clear the pane, so each showing
 * starts empty. StoreFormStorage saves geometry and font for ApplyFormStorage to restore at the
 * next construction.
 */
#include "TFrmView.h"

#include "app/OperationsRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TFrmView.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringDecoder>
#include <QToolBar>
#include <QToolButton>
#include <QLayout>

namespace arvok {

TFrmView::TFrmView(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TFrmView>()) {
  ui_->setupUi(this);
  // Full window flags give the dialog minimize and maximize buttons, which a plain QDialog lacks.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  QMenu* file = MainMenu->addMenu("&File");
  file->setObjectName("File1");
  Close1 = file->addAction("&Close");
  Close1->setObjectName("Close1");
  connect(Close1, &QAction::triggered, this, &TFrmView::Close1Click);
  // Places the code-made menu bar above the designer form's layout; this needs that form to have a
  // top layout.
  layout()->setMenuBar(MainMenu);

  QToolBar* bar = ui_->ToolBar;
  FontCombo = new QFontComboBox(bar);
  FontCombo->setObjectName("FontCombo");
  // The combo takes focus only when clicked, and the buttons never do, so the keyboard stays in
  // the text pane.
  FontCombo->setFocusPolicy(Qt::ClickFocus);
  bar->addWidget(FontCombo);
  auto button = [bar](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
  };
  bar->addSeparator();
  BtnIncFont = button("BtnIncFont", "A+", "Larger font");
  BtnDecFont = button("BtnDecFont", "A-", "Smaller Font");
  bar->addSeparator();
  BtnCopy = button("BtnCopy", "Copy", "Copy");
  BtnCopy->setIcon(QIcon::fromTheme("edit-copy"));
  BtnCopy->setEnabled(false);

  QPlainTextEdit* TextViewer = ui_->TextViewer;
  // A fixed-width 10-point system font is the default; ApplyFormStorage below may replace it.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(10);
  TextViewer->setFont(mono);

  connect(BtnIncFont, &QToolButton::clicked, this, &TFrmView::BtnIncFontClick);
  connect(BtnDecFont, &QToolButton::clicked, this, &TFrmView::BtnDecFontClick);
  connect(BtnCopy, &QToolButton::clicked, this, &TFrmView::BtnCopyClick);
  connect(FontCombo, &QFontComboBox::currentFontChanged, this, &TFrmView::FontComboChange);
  connect(TextViewer, &QPlainTextEdit::selectionChanged, this, &TFrmView::TextViewerSelectionChange);

  // A fifth less than the screen's width, a third less than its height.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->size() : QSize(800, 600);
  // Integer division: a 1920x1080 screen gives 1920/5*4 = 1536 by 1080/3*2 = 720; the 800x600
  // fallback gives 640x400.
  resize(s.width() / 5 * 4, s.height() / 3 * 2);
  plat::CenterOnScreen(*this);
  // Runs after centring, so a stored geometry, when present, wins over the computed size and
  // place.
  ApplyFormStorage();
  // Keeps FontComboChange from firing while the combo is set to match the viewer's font.
  QSignalBlocker block(FontCombo);
  FontCombo->setCurrentFont(TextViewer->font());
}

TFrmView::~TFrmView() = default;

bool TFrmView::LoadFile(const std::string& path, std::string* why) {
  // Cleared first, so every failure return leaves the pane empty.
  ui_->TextViewer->clear();
  QFile f(plat::Q(path));
  if (!f.open(QIODevice::ReadOnly)) {
    if (why) *why = plat::S(f.errorString());
    return false;
  }
  const QByteArray bytes = f.readAll();
  // The reported position is 1-based: in "ab\0c" the NUL is at index 2 and is reported as byte 3.
  if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
    if (why)
      *why = "It is not text: byte " + std::to_string(nul + 1) +
             " is a NUL byte. Open it with Open or Open with ... instead.";
    return false;
  }
  // A stateless decoder over the whole buffer sets hasError on any invalid sequence. The same
  // bytes are then decoded again with plat::FromAnsi instead.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = plat::FromAnsi(std::string_view(bytes.constData(), size_t(bytes.size())));
  ui_->TextViewer->setPlainText(text);
  return true;
}

void TFrmView::SetText(const std::string& text) { ui_->TextViewer->setPlainText(plat::Q(text)); }
void TFrmView::AppendLine(const std::string& line) { ui_->TextViewer->appendPlainText(plat::Q(line)); }
void TFrmView::ClearText() { ui_->TextViewer->clear(); }
std::string TFrmView::Text() const { return plat::S(ui_->TextViewer->toPlainText()); }

int TFrmView::FontSize() const { return ui_->TextViewer->font().pointSize(); }

void TFrmView::BtnIncFontClick() {
  QFont f = ui_->TextViewer->font();
  f.setPointSize(LargerFont(f.pointSize()));
  ui_->TextViewer->setFont(f);
}

void TFrmView::BtnDecFontClick() {
  QFont f = ui_->TextViewer->font();
  f.setPointSize(SmallerFont(f.pointSize()));
  ui_->TextViewer->setFont(f);
}

void TFrmView::FontComboChange() {
  QFont f = ui_->TextViewer->font();
  f.setFamily(FontCombo->currentFont().family());
  ui_->TextViewer->setFont(f);
}

void TFrmView::BtnCopyClick() {
  // selectedText marks line breaks with U+2029; these become '\n' so the clipboard gets ordinary
  // lines.
  const QString sel = ui_->TextViewer->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
  if (!sel.isEmpty()) plat::Ui().SetClipboardText(plat::S(sel));
}

// Copy is enabled only while something is selected.
void TFrmView::TextViewerSelectionChange() { BtnCopy->setEnabled(ui_->TextViewer->textCursor().hasSelection()); }

void TFrmView::keyPressEvent(QKeyEvent* e) {
  // Escape closes on release, as the window's key preview does.
  if (e->key() == Qt::Key_Escape) {
    // The press is swallowed so QDialog's own Escape handling, which would reject on press, never
    // runs.
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFrmView::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeat releases are skipped; only the real key release closes the window.
  if (e->key() == Qt::Key_Escape && !e->isAutoRepeat()) {
    close();
    return;
  }
  QDialog::keyReleaseEvent(e);
}

void TFrmView::closeEvent(QCloseEvent* e) {
  ClearText();
  QDialog::closeEvent(e);
}

void TFrmView::done(int r) {
  // done() ends the modal run by hiding, which does not pass through closeEvent, so it clears the
  // text and resets Copy here too.
  ClearText();
  BtnCopy->setEnabled(false);
  QDialog::done(r);
}

void TFrmView::ApplyFormStorage() {
  const ViewerStorage s = LoadViewerStorage();
  if (s.geometry)
    restoreGeometry(QByteArray(reinterpret_cast<const char*>(s.geometry->data()), qsizetype(s.geometry->size())));
  if (s.font) {
    QFont f;
    if (f.fromString(plat::Q(*s.font))) {
      // Pixel-sized fonts report pointSize -1 and so take 10; the result is kept within 8..24. A
      // stored 30 becomes 24.
      f.setPointSize(std::clamp(f.pointSize() > 0 ? f.pointSize() : 10, 8, 24));
      ui_->TextViewer->setFont(f);
    }
  }
}

void TFrmView::StoreFormStorage() const {
  ViewerStorage s;
  const QByteArray g = saveGeometry();
  // Saves the whole font string, family and size, which ApplyFormStorage parses back.
  s.geometry = std::vector<uint8_t>(g.begin(), g.end());
  s.font = plat::S(ui_->TextViewer->font().toString());
  SaveViewerStorage(s);
}

}  // namespace arvok
