// The entry's picture thumbnail and sound icon, and the state of View >
// Picture and View > Sound.
#include "frmQIVMain.h"

#include "platform/QtUi.h"
#include "ui_frmQIVMain.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>

namespace qiv {

bool frmQIVMain::ThumbnailOn() const {
  return ui_->Image1->isVisibleTo(ui_->centralwidget) && actions_.at("mnuVThumbnail")->isChecked();
}

bool frmQIVMain::LoadThumbnail(const std::string& path) {
  // Names from entries are only read here, never handed to another program.
  QImageReader reader(plat::FromAnsi(path));
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return false;
  ui_->Image1->setPixmap(QPixmap::fromImage(image));
  return true;
}

void frmQIVMain::SetThumbnail(Thumb picture) {
  ui_->Image1->setPixmap(picture == Thumb::Blank ? ui_->Image3->pixmap() : ui_->Image5->pixmap());
}

void frmQIVMain::SetSoundIcon(bool sound) {
  ui_->Image2->setPixmap(sound ? ui_->Image4->pixmap() : ui_->Image3->pixmap());
}

void frmQIVMain::SetPictureMenu(bool enabled) {
  pictureAllowed_ = enabled;
  ApplyMediaMenus();
}

void frmQIVMain::SetSoundMenu(bool enabled) {
  soundAllowed_ = enabled;
  ApplyMediaMenus();
}

}  // namespace qiv
