/*
 * Fills the About dialog from MakeAboutTexts. It shows the version and menu statistics, the
 * homepage as a link, and the program's icon at 32 pixels. The version list gets the program's own
 * file and the widget library's file, which is found by asking the dynamic loader where a known
 * symbol lives.
 */
#include "FormAbout.h"

#include "vantroc/AboutRules.h"
#include "FolderTreeModel.h"
#include "vantroc/Strings.h"
#include "platform/QtUi.h"
#include "qFileVersionList.h"
#include "qUrlLabel.h"
#include "ui_FormAbout.h"

#include <QApplication>
#include <QWidget>
#include <dlfcn.h>

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmAbout>()) {
  ui_->setupUi(this);
  connect(ui_->butOK, &QPushButton::clicked, this, &TfrmAbout::butOKClick);
  FormCreate();
  // The dialog is fixed at the size its layout needs, but never smaller than 378 by 233.
  setFixedSize(sizeHint().expandedTo(QSize(378, 233)));
}

TfrmAbout::~TfrmAbout() = default;

QString TfrmAbout::WidgetLibraryPath() {
  Dl_info info{};
  // Any function of the widget library tells which file it came from.
  if (dladdr(static_cast<const void*>(&QWidget::staticMetaObject), &info) && info.dli_fname)
    return QString::fromLocal8Bit(info.dli_fname);
  return {};
}

void TfrmAbout::FormCreate() {
  const vantroc::AboutTexts t = vantroc::MakeAboutTexts();
  ui_->lblVersion->setText(plat::Q(t.version));
  QIcon icon = QApplication::windowIcon();
  // When no application icon is set, the closed-group drawing stands in.
  if (icon.isNull()) icon = FolderTreeModel::Image(2);
  QPixmap pix = icon.pixmap(32, 32);
  if (pix.width() < 32) pix = pix.scaled(32, 32, Qt::KeepAspectRatio, Qt::FastTransformation);  // our small drawing
  ui_->imgIcon->setPixmap(pix);
  ui_->imgIcon->setAlignment(Qt::AlignTop);
  ui_->lblFreeMenuStat->setText(plat::Q(t.menuStats));
  ui_->lblURL->setText(plat::Q(vantroc::Strings::Homepage));
  ui_->lblURL->setURL(plat::Q(vantroc::Strings::Homepage));
  // The list is emptied first so that another FormCreate call does not repeat the entries.
  ui_->lvVersion->Files.clear();
  for (const auto& f :
       vantroc::AboutFiles(plat::S(QCoreApplication::applicationFilePath()), plat::S(WidgetLibraryPath())))
    ui_->lvVersion->Files << plat::Q(f);
}
