#include "TFrmView.h"

#include "app/Operations.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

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
#include <QVBoxLayout>

namespace arvok {

TFrmView::TFrmView(QWidget* parent) : QDialog(parent) {
  setObjectName("TFrmView");
  setWindowTitle(kViewerCaption);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  QMenu* file = MainMenu->addMenu("&File");
  file->setObjectName("File1");
  Close1 = file->addAction("&Close");
  Close1->setObjectName("Close1");
  connect(Close1, &QAction::triggered, this, &TFrmView::Close1Click);
  v->setMenuBar(MainMenu);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  FontCombo = new QFontComboBox(ToolBar);
  FontCombo->setObjectName("FontCombo");
  FontCombo->setFocusPolicy(Qt::ClickFocus);
  ToolBar->addWidget(FontCombo);
  auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(ToolBar);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    ToolBar->addWidget(b);
    return b;
  };
  ToolBar->addSeparator();
  BtnIncFont = button("BtnIncFont", "A+", "Larger font");
  BtnDecFont = button("BtnDecFont", "A-", "Smaller Font");
  ToolBar->addSeparator();
  BtnCopy = button("BtnCopy", "Copy", "Copy");
  BtnCopy->setIcon(QIcon::fromTheme("edit-copy"));
  BtnCopy->setEnabled(false);
  v->addWidget(ToolBar);

  TextViewer = new QPlainTextEdit(this);
  TextViewer->setObjectName("TextViewer");
  TextViewer->setAccessibleName("Text");
  TextViewer->setReadOnly(true);
  TextViewer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  TextViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TextViewer->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(10);
  TextViewer->setFont(mono);
  v->addWidget(TextViewer, 1);

  connect(BtnIncFont, &QToolButton::clicked, this, &TFrmView::BtnIncFontClick);
  connect(BtnDecFont, &QToolButton::clicked, this, &TFrmView::BtnDecFontClick);
  connect(BtnCopy, &QToolButton::clicked, this, &TFrmView::BtnCopyClick);
  connect(FontCombo, &QFontComboBox::currentFontChanged, this, &TFrmView::FontComboChange);
  connect(TextViewer, &QPlainTextEdit::selectionChanged, this, &TFrmView::TextViewerSelectionChange);

  // A fifth less than the screen's width, a third less than its height.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->size() : QSize(800, 600);
  resize(s.width() / 5 * 4, s.height() / 3 * 2);
  plat::CenterOnScreen(*this);
  ApplyFormStorage();
  QSignalBlocker block(FontCombo);
  FontCombo->setCurrentFont(TextViewer->font());
}

TFrmView::~TFrmView() = default;

bool TFrmView::LoadFile(const std::string& path) {
  QFile f(plat::Q(path));
  if (!f.open(QIODevice::ReadOnly)) {
    TextViewer->clear();
    return false;
  }
  const QByteArray bytes = f.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = plat::FromAnsi(std::string_view(bytes.constData(), size_t(bytes.size())));
  TextViewer->setPlainText(text);
  return true;
}

void TFrmView::AppendLine(const std::string& line) { TextViewer->appendPlainText(plat::Q(line)); }
void TFrmView::ClearText() { TextViewer->clear(); }
std::string TFrmView::Text() const { return plat::S(TextViewer->toPlainText()); }

int TFrmView::FontSize() const { return TextViewer->font().pointSize(); }

void TFrmView::BtnIncFontClick() {
  QFont f = TextViewer->font();
  f.setPointSize(LargerFont(f.pointSize()));
  TextViewer->setFont(f);
}

void TFrmView::BtnDecFontClick() {
  QFont f = TextViewer->font();
  f.setPointSize(SmallerFont(f.pointSize()));
  TextViewer->setFont(f);
}

void TFrmView::FontComboChange() {
  QFont f = TextViewer->font();
  f.setFamily(FontCombo->currentFont().family());
  TextViewer->setFont(f);
}

void TFrmView::BtnCopyClick() {
  const QString sel = TextViewer->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
  if (!sel.isEmpty()) plat::Ui().SetClipboardText(plat::S(sel));
}

void TFrmView::TextViewerSelectionChange() { BtnCopy->setEnabled(TextViewer->textCursor().hasSelection()); }

void TFrmView::keyPressEvent(QKeyEvent* e) {
  // Escape closes on release, as the window's key preview does.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFrmView::keyReleaseEvent(QKeyEvent* e) {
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
  ClearText();
  BtnCopy->setEnabled(false);
  QDialog::done(r);
}

void TFrmView::ApplyFormStorage() {
  const ViewerStorage s = LoadViewerStorage();
  if (s.geometry) restoreGeometry(QByteArray(reinterpret_cast<const char*>(s.geometry->data()), qsizetype(s.geometry->size())));
  if (s.font) {
    QFont f;
    if (f.fromString(plat::Q(*s.font))) {
      f.setPointSize(std::clamp(f.pointSize() > 0 ? f.pointSize() : 10, 8, 24));
      TextViewer->setFont(f);
    }
  }
}

void TFrmView::StoreFormStorage() const {
  ViewerStorage s;
  const QByteArray g = saveGeometry();
  s.geometry = std::vector<uint8_t>(g.begin(), g.end());
  s.font = plat::S(TextViewer->font().toString());
  SaveViewerStorage(s);
}

}  // namespace arvok
