// The entry's picture thumbnail and sound icon, the state of View >
// Picture and View > Sound, the picture window, the sound player with its
// sliders and level meter, and the outside music player.
#include "frmQIVMain.h"

#include "MprisPlayer.h"
#include "QtSoundPlayer.h"
#include "platform/QtUi.h"
#include "ui_frmQIVMain.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

namespace qiv {

namespace {
// Turns left clicks on a label into a call.
class ClickFilter : public QObject {
public:
  // The window is the QObject parent, so each filter is deleted with the window.
  ClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), click_(std::move(click)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Only left-button releases are swallowed and turned into the call; every other event passes
    // on.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      click_();
      return true;
    }
    return false;
  }

private:
  std::function<void()> click_;
};
}  // namespace

void frmQIVMain::BindMediaCommands() {
  connect(Action("mnuVPlayWav"), &QAction::triggered, this, [this] { mnuVPlayWav_Click(); });
  connect(Action("mnuVShowBMP"), &QAction::triggered, this, [this] { mnuVShowBMP_Click(); });
  QAction* thumb = Action("mnuVThumbnail");
  thumb->setCheckable(true);
  thumb->setChecked(true);
  // The check mark is the rules' to set.
  connect(thumb, &QAction::triggered, this, [this, thumb](bool) {
    // By the time triggered is emitted, Qt has already flipped the checkable item. Flipping it
    // back leaves the check mark to mnuVThumbnail_Click's rules.
    thumb->setChecked(!thumb->isChecked());
    mnuVThumbnail_Click();
  });
  connect(buttons_.at("cmdPlay"), &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
  connect(buttons_.at("cmdShowPic"), &QPushButton::clicked, this, [this] { cmdShowPic_Click(); });
  ui_->Image1->installEventFilter(new ClickFilter(this, [this] { Image1_Click(); }));
  ui_->Image2->installEventFilter(new ClickFilter(this, [this] { Image2_Click(); }));
  // The position range stays 0 to 0 until SetPositionMax gives a length.
  ui_->sldPosition->setRange(0, 0);
  ui_->sldVolume->setRange(0, 100);
  // The volume is set before valueChanged is connected (below), so binding does not run
  // sldVolume_Change.
  ui_->sldVolume->setValue(50);
  connect(ui_->sldPosition, &QSlider::sliderPressed, this, [this] { sldPosition_MouseDown(); });
  connect(ui_->sldPosition, &QSlider::sliderReleased, this, [this] { sldPosition_MouseUp(); });
  // A click on the groove or a key moves the slider without a drag: the
  // playback follows once the new value is set.
  connect(ui_->sldPosition, &QSlider::actionTriggered, this, [this](int action) {
    // Drags are already handled by sliderPressed and sliderReleased. For other actions,
    // actionTriggered comes before the new value is set, so the release is queued until after the
    // value is set.
    if (action == QAbstractSlider::SliderMove || ui_->sldPosition->isSliderDown()) return;
    sldPosition_MouseDown();
    QTimer::singleShot(0, this, [this] { sldPosition_MouseUp(); });
  });
  connect(ui_->sldVolume, &QSlider::valueChanged, this, [this](int) { sldVolume_Change(); });
  // The level meter shows that a sound plays (the player gives no levels).
  ui_->MMAudioPlayLevelX1->setRange(0, 0);
}

// The window owns the players and MediaRules gets raw pointers to them. Either player may be null.
// The sound player starts at the slider's volume.
void frmQIVMain::SetPlayers(std::unique_ptr<SoundPlayer> sound, std::unique_ptr<OutsidePlayer> outside) {
  soundPlayer_ = std::move(sound);
  outsidePlayer_ = std::move(outside);
  media_->SetPlayers(soundPlayer_.get(), outsidePlayer_.get());
  if (soundPlayer_) soundPlayer_->SetVolume(ui_->sldVolume->value());
}

// Only a missing player is made; an existing one, such as a test's fake, is moved out and handed
// back.
void frmQIVMain::EnsurePlayers() {
  if (!soundPlayer_ || !outsidePlayer_)
    SetPlayers(soundPlayer_ ? std::move(soundPlayer_) : std::make_unique<QtSoundPlayer>(),
               outsidePlayer_ ? std::move(outsidePlayer_) : std::make_unique<MprisPlayer>());
}

void frmQIVMain::mnuVPlayWav_Click() {
  EnsurePlayers();
  media_->PlayWav();
}

void frmQIVMain::mnuVShowBMP_Click() { media_->ShowBMP(); }
void frmQIVMain::mnuVThumbnail_Click() { media_->Thumbnail(); }
void frmQIVMain::Image1_Click() { media_->Image1Click(); }
void frmQIVMain::Image2_Click() {
  // Players are made only when the sound command is enabled.
  if (SoundMenuEnabled()) EnsurePlayers();
  media_->Image2Click();
}
void frmQIVMain::sldPosition_MouseDown() { media_->PositionPressed(); }
void frmQIVMain::sldPosition_MouseUp() { media_->PositionReleased(); }
void frmQIVMain::sldVolume_Change() { media_->VolumeChanged(); }

void frmQIVMain::ShowPlayerControls(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->MMAudioPlayLevelX1, ui_->lblPosition, ui_->lblVolume,
                                                    ui_->sldVolume, ui_->sldPosition})
    w->setVisible(shown);
}

// A negative maximum becomes 0.
void frmQIVMain::SetPositionMax(int max) { ui_->sldPosition->setMaximum(std::max(0, max)); }
void frmQIVMain::SetPositionValue(int value) { ui_->sldPosition->setValue(value); }
int frmQIVMain::PositionValue() const { return ui_->sldPosition->value(); }
int frmQIVMain::VolumeValue() const { return ui_->sldVolume->value(); }

bool frmQIVMain::ThumbnailChecked() const { return actions_.at("mnuVThumbnail")->isChecked(); }
// Checking or unchecking also shows or hides the thumbnail.
void frmQIVMain::SetThumbnailChecked(bool checked) {
  actions_.at("mnuVThumbnail")->setChecked(checked);
  ui_->Image1->setVisible(checked);
}

bool frmQIVMain::PictureMenuEnabled() const { return actions_.at("mnuVShowBMP")->isEnabled(); }
bool frmQIVMain::SoundMenuEnabled() const { return actions_.at("mnuVPlayWav")->isEnabled(); }
void frmQIVMain::RepaintSoundIcon() { ui_->Image2->repaint(); }

// Before the first player exists, this does nothing.
void frmQIVMain::StopPlayer() {
  if (soundPlayer_) media_->StopPlayer();
}

void frmQIVMain::PlayInPlayer(const std::string& path) {
  EnsurePlayers();
  media_->PlayInPlayer(path);
}

bool frmQIVMain::ThumbnailOn() const {
  return ui_->Image1->isVisibleTo(ui_->centralwidget) && actions_.at("mnuVThumbnail")->isChecked();
}

// An unreadable file gives false and keeps the old picture. Auto-transform applies the image's own
// orientation.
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
  // Thumb::Blank shows Image3's picture and every other value shows Image5's. Image3 is also the
  // sound icon when there is no sound.
  ui_->Image1->setPixmap(picture == Thumb::Blank ? ui_->Image3->pixmap() : ui_->Image5->pixmap());
}

void frmQIVMain::SetSoundIcon(bool sound) {
  ui_->Image2->setPixmap(sound ? ui_->Image4->pixmap() : ui_->Image3->pixmap());
}

// The flag is kept so that ApplyMediaMenus can apply it together with the rest of the window's
// rules.
void frmQIVMain::SetPictureMenu(bool enabled) {
  pictureAllowed_ = enabled;
  ApplyMediaMenus();
}

void frmQIVMain::SetSoundMenu(bool enabled) {
  soundAllowed_ = enabled;
  ApplyMediaMenus();
}

}  // namespace qiv
