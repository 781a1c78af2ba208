#pragma once
// The catalog manager's main window: the entry screen, the button bar, the
// six menus and the status bar. The rules live in the command families
// that MainWindowRules holds (EntryRules, BrowseRules, SearchCommandRules,
// ListingRules, UtilityRules) and in MediaRules; this class binds the
// controls and forwards its handlers to them. Its sources are split
// by subject: the load, layout and unload (frmQIVMain.cpp), the entry
// commands (frmQIVMain_Entries.cpp), the keyboard and the boxes
// (frmQIVMain_Keys.cpp), help and about (frmQIVMain_Help.cpp), Next,
// Previous and Select Number (frmQIVMain_Browse.cpp) and the attached
// pictures and sounds (frmQIVMain_Media.cpp).
#include "FormUtils.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/MediaRules.h"
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStyle;

namespace qivlib {
struct MacroKey;
}

namespace Ui {
class frmQIVMain;
}

namespace qiv {

class frmBldIndex;

class frmQIVMain : public QMainWindow,
                   public MainScreen,
                   public BrowseCommands,
                   public IndexBuildWindow,
                   public MediaControls {
  Q_OBJECT
public:
  frmQIVMain(CatalogState& st, StartupState& ss, NeighbourServices& neighbours, QWidget* parent = nullptr);
  ~frmQIVMain() override;

  // The entry's lines: a field's name and its box, line 0 on.
  QLabel* FieldName(int i) const { return lblFieldName[size_t(i)]; }
  QLineEdit* FieldBox(int i) const { return txtFieldData[size_t(i)]; }
  const std::array<QLineEdit*, kLineCount>& FieldBoxes() const { return txtFieldData; }
  QAction* Action(const std::string& name) const;
  QMenu* Menu(const std::string& name) const;
  QPushButton* Button(const std::string& name) const;
  MainWindowRules& Rules() { return rules_; }

  // What EXIT of the exit picture does: close every window and end the
  // event loop. Tests put their own in.
  std::function<void()> EndProgram;
  // The drive root the remembered catalog is looked for under ("" = that
  // of the program folder).
  std::string DriveRoot;

  // ---- start-up, layout and the window's events
  // false when the security check denied access (the window is unloaded).
  bool Form_Load();
  void LayoutFields();
  void ResetSpeedSearchMenus();
  void Form_Resize();
  void Form_Activate();
  void Form_Unload();
  void mnuFExit_Click();
  // The enabled state of every menu, item and button for the catalog now
  // open and the run's rights.
  void ApplyCommandStates();
  std::array<int16_t, 3> SpeedSearchLines() const { return rules_.State.Layout.SpeedSearchLines; }
  // Brings the window forward (a second copy asked for it).
  void ComeForward();
  QString Caption() const;

  // ---- entries
  void mnuESaveEntry_Click();
  void mnuEEraseScreen_Click();
  void mnuEDeleteEntry_Click();
  void mnuEUndeleteEntry_Click();
  void mnuECopyLast_Click();
  void mnuECopyPrev_Click();
  void mnuEMemo_Click();
  void mnuERemoveMemo_Click();
  void mnuEPicSound_Click();
  void mnuFCatalogMaintenance_Click();
  void mnuUSetupMacro_Click();
  void mnuVReset_Click() { mnuEEraseScreen_Click(); }
  void mnuVMemo_Click() { mnuEMemo_Click(); }
  void cmdPrevious_Click() { mnuVPrevious_Click(); }
  void cmdNext_Click() { mnuVNext_Click(); }
  void cmdCopyLast_Click() { mnuECopyLast_Click(); }
  void cmdDelete_Click() { mnuEDeleteEntry_Click(); }
  void cmdSave_Click() { mnuESaveEntry_Click(); }
  void cmdClear_Click() { mnuEEraseScreen_Click(); }
  void cmdAlpha_Click();
  void cmdSequential_Click();
  void cmdExport_Click();
  void cmdSelectCat_Click() { mnuFCatalogMaintenance_Click(); }

  // ---- keyboard and boxes (key codes and Shift bits as the handlers take them)
  void Form_KeyDown(int keyCode, int shift);
  void PlayMacroKey(int keyCode);
  void CopyLineFromPrevious();
  void txtFieldData_GotFocus(int i);
  void txtFieldData_Change(int i);
  // keyAscii 0 afterwards: the key is dropped.
  void txtFieldData_KeyPress(int i, int& keyAscii);
  void txtFieldData_KeyUp(int i, int keyCode, int shift);
  void txtFieldData_MouseUp(int i);

  // ---- help
  void mnuHContents_Click();
  void mnuHWebSite_Click();
  void mnuHAbout_Click();
  // The install's data folder: $QIV_DATA_DIR, else share/qiv beside the
  // program's folder.
  static std::string DataDir();

  // ---- browsing
  void mnuVNext_Click();
  void mnuVPrevious_Click();
  void mnuVSelNumber_Click();

  // ---- searches, Print Report, report options and sorting
  void mnuVSearch_Click();
  void mnuVSpeed1_Click();
  void mnuVSpeed2_Click();
  void mnuVSpeed3_Click();
  void mnuVSearchPictures_Click();
  void mnuVSearchSounds_Click();
  void mnuFPrintReport_Click();
  void mnuOSetup_Click();
  void mnuUSort_Click();
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt, int maxLength) override;

  // ---- listings, totals and printing (frmQIVMain_Listings.cpp)
  void mnuVListRange_Click();
  void mnuVListAlpha_Click();
  void mnuVGlobalSearch_Click();
  void mnuVFindDeleted_Click();
  void mnuVTotals_Click();
  void mnuVPrintEntry_Click();
  void mnuFPrintSetup_Click();
  void mnuFEjectPage_Click();
  void mnuRSelectLayout_Click();
  void mnuRExportPrompt_Click();
  void GetASCFile(std::string& path);
  void ShowTotalsMessage(std::string& prompt);
  void BeginPrintJob(int16_t& cancel);
  void EndPrintJob();

  // ---- pictures and sounds
  void DisablePictureMenu() { rules_.Entries.DisablePictureMenu(); }
  void DisableSoundMenu() { rules_.Entries.DisableSoundMenu(); }
  void EnablePictureMenu() { rules_.Entries.EnablePictureMenu(); }
  void EnableSoundMenu() { rules_.Entries.EnableSoundMenu(); }
  bool PictureMenuAllowed() const { return pictureAllowed_; }
  bool SoundMenuAllowed() const { return soundAllowed_; }

  // ---- utilities and Search & Replace (frmQIVMain_Utilities.cpp)
  void mnuUReIndex_Click();
  void mnuUEliminateDeleted_Click();
  void mnuUCopyEntries_Click();
  void mnuUSetSecurityCode_Click();
  void mnuVReplace_Click();
  std::optional<std::string> AskName(const std::string& caption, const std::string& prompt, int maxLength,
                                     const std::string& tag) override;

  // ---- the picture window, the sound player and the thumbnail (frmQIVMain_Media.cpp)
  void mnuVPlayWav_Click();
  void cmdPlay_Click() { mnuVPlayWav_Click(); }
  void mnuVShowBMP_Click();
  void cmdShowPic_Click() { mnuVShowBMP_Click(); }
  void mnuVThumbnail_Click();
  void Image1_Click();
  void Image2_Click();
  void sldPosition_MouseDown();
  void sldPosition_MouseUp();
  void sldVolume_Change();
  MediaRules& Media() { return *media_; }
  // The players (the program's are made at the first sound; tests put fakes in).
  void SetPlayers(std::unique_ptr<SoundPlayer> sound, std::unique_ptr<OutsidePlayer> outside);
  // MediaControls
  bool WindowVisible() const override { return isVisible(); }
  void ShowPlayerControls(bool shown) override;
  void SetPositionMax(int max) override;
  void SetPositionValue(int value) override;
  int PositionValue() const override;
  int VolumeValue() const override;
  bool ThumbnailChecked() const override;
  void SetThumbnailChecked(bool checked) override;
  bool PictureMenuEnabled() const override;
  bool SoundMenuEnabled() const override;
  void RepaintSoundIcon() override;
  // MainWindowServices: the quick view's Play All.
  void StopPlayer() override;
  void PlayInPlayer(const std::string& path) override;

  // ---- MainScreen and MainWindowServices
  void SetPanel(const std::string& key, const std::string& text) override;
  std::string Panel(const std::string& key) const override;
  std::string AttachmentText() const override;
  void SetAttachmentText(const std::string& text) override;
  void EnableCatalogCommands() override;
  void DisableBrowse() override;
  bool SpeedSearchVisible(int i) const override;
  std::string SpeedSearchCaption(int i) const override;
  void SetMainWindowEnabled(bool enabled) override;
  // ---- IndexBuildWindow: the sort state a change of the catalog found.
  void ShowSortState(bool sorted) override;
  bool ExportPromptChecked() const override;
  std::string BoxText(int i) const override;
  void SetBoxText(int i, const std::string& text) override;
  void FocusFirstLine() override;
  bool ThumbnailOn() const override;
  bool LoadThumbnail(const std::string& path) override;
  void SetThumbnail(Thumb picture) override;
  void SetSoundIcon(bool sound) override;
  void SetPictureMenu(bool enabled) override;
  void SetSoundMenu(bool enabled) override;
  void ShowSavingBox(float entryNo) override;
  void CloseSavingBox() override;
  std::optional<std::string> AskNumber(const std::string& caption, const std::string& prompt) override;
  void CatalogChanged() override;
  // BrowseCommands
  void SetBrowseEnabled(bool enabled) override;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  void BindControls();
  void BindSearchCommands();
  void BindListingCommands();
  void PlaceLines();
  void PaintIcons(QPainter& p);
  bool CommandAvailable(const std::string& needs) const;
  void ApplyMediaMenus();
  int BoxIndex(QObject* obj) const;
  bool BoxKeyPress(int i, QKeyEvent* k);
  bool KeyEventFilter(QObject* obj, QEvent* e);
  void DeliverMacroKey(const qivlib::MacroKey& key);
  void BindUtilityCommands();
  void BindMediaCommands();
  void EnsurePlayers();

  std::array<QLabel*, kLineCount> lblFieldName{};
  std::array<QLineEdit*, kLineCount> txtFieldData{};
  CatalogState& st_;
  StartupState& ss_;
  NeighbourServices& neighbours_;
  std::unique_ptr<Ui::frmQIVMain> ui_;
  MainWindowRules rules_;
  std::map<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
  std::map<std::string, QPushButton*> buttons_;
  std::map<std::string, QLabel*> panels_;
  std::unique_ptr<frmBldIndex> saving_;
  double twipsPerPixelX_ = 15, twipsPerPixelY_ = 15;
  bool loaded_ = false;
  bool unloaded_ = false;
  bool controlsEnabled_ = true;  // false while a walk, build or dialog holds the window
  bool pictureAllowed_ = false;  // the entry has a picture
  bool soundAllowed_ = false;    // the entry has a sound
  // The selection of a box before its key, for the key-up rules.
  std::optional<Selection> keySelection_;
  std::unique_ptr<QStyle> boxStyle_;
  std::unique_ptr<MediaRules> media_;
  std::unique_ptr<SoundPlayer> soundPlayer_;
  std::unique_ptr<OutsidePlayer> outsidePlayer_;
};

}  // namespace qiv
