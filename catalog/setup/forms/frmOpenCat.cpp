/*
 * Runs the catalog chooser: the folder lists feed OpenCatRules, whose List fills Catalogs for
 * display, and a name box holds at most 8 characters. A click on a catalog lets the rules pick the
 * name and copies it into the box; OK takes the box's text as the name and closes accepted only
 * when the rules return a choice.
 */
#include "frmOpenCat.h"

#include "FolderLists.h"
#include "FormUtils.h"
#include "ui_frmOpenCat.h"

#include "platform/QtUi.h"

#include <QKeyEvent>

namespace qiv {

frmOpenCat::frmOpenCat(const ProgramPaths& paths, QWidget* parent)
    : ChooserDialog(parent), ui_(std::make_unique<Ui::frmOpenCat>()) {
  ui_->setupUi(this);
  ui_->txtFilename->setMaxLength(8);
  ui_->txtFilename->installEventFilter(this);
  BindLists(*ui_->lstDBFiles, *ui_->drvList, *ui_->dirList, [this](const std::string& folder) {
    rules_.Folder = folder;
    // A folder change in the lists relists the catalogs there.
    ListCatalogs();
  });
  ui_->cbListType->addItem("QIV Catalogs");
  ui_->cbListType->setCurrentIndex(0);
  // Typing keeps rules_.Name in step with the box; cmdOK_Click also reads the box again before
  // checking.
  connect(ui_->txtFilename, &QLineEdit::textChanged, this, [this](const QString& t) { rules_.Name = t.toStdString(); });
  connect(ui_->lstDBFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { lstDBFiles_Click(i.row()); });
  connect(ui_->lstDBFiles, &QListView::doubleClicked, this,
          [this](const QModelIndex& i) { lstDBFiles_DblClick(i.row()); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  folders_->SetFolder(paths.CatalogDir);
  rules_.Folder = folders_->Folder();
  ListCatalogs();
}

frmOpenCat::~frmOpenCat() = default;

void frmOpenCat::ListCatalogs() {
  rules_.List();
  ShowList(rules_.Catalogs, *ui_->txtPath, rules_.Folder);
}

bool frmOpenCat::eventFilter(QObject* obj, QEvent* e) {
  if (obj == ui_->txtFilename && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Keys with no text and the editing and navigation keys listed pass through unchecked.
    if (k->text().isEmpty() || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab ||
        k->key() == Qt::Key_Escape || k->key() == Qt::Key_Delete)
      return false;
    // Backspace is judged as character 8; any other key by the first character of its text.
    const char32_t ch = k->key() == Qt::Key_Backspace ? 8 : char32_t(k->text().at(0).unicode());
    if (OpenCatRules::NameKeyAccepted(ch)) return false;
    plat::Ui().Beep();
    // Returning true swallows the refused key, so it never reaches the box.
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

void frmOpenCat::lstDBFiles_Click(int row) {
  rules_.Click(row);
  // Setting the text also fires textChanged, which writes rules_.Name again with the same value.
  ui_->txtFilename->setText(plat::Q(rules_.Name));
}

void frmOpenCat::lstDBFiles_DblClick(int row) {
  lstDBFiles_Click(row);
  cmdOK_Click();
}

void frmOpenCat::cmdOK_Click() {
  rules_.Name = ui_->txtFilename->text().toStdString();
  // With no choice from the rules, the dialog stays open.
  if (const auto chosen = rules_.Ok()) {
    chosen_ = *chosen;
    done(QDialog::Accepted);
  }
}

std::optional<ChosenCatalog> frmOpenCat::Choose() {
  plat::ShowModal(*this);
  return Chosen();
}

std::optional<ChosenCatalog> frmOpenCat::Chosen() const {
  // A choice kept from an earlier OK is returned only while the dialog's result is Accepted.
  if (!WasAccepted()) return std::nullopt;
  return chosen_;
}

}  // namespace qiv
