#pragma once
// "Organize Favorites": the folder tree at the left, the favourite folders
// at the right; OK stores the list.
#include <QDialog>
#include <memory>
#include <string>

class QAction;
class QFileSystemModel;
class QMenu;

namespace Ui {
class TDlgAddFavorite;
}

namespace arvok {

class FavoritesModel;

class TDlgAddFavorite : public QDialog {
  Q_OBJECT
public:
  // startFolder: the folder the tree opens down to (the archive's).
  explicit TDlgAddFavorite(const std::string& startFolder = {}, QWidget* parent = nullptr);
  ~TDlgAddFavorite() override;

  QFileSystemModel* FolderModel = nullptr;
  FavoritesModel* Favorites = nullptr;
  QMenu* popAvailableFolders = nullptr;
  QMenu* popFavFolders = nullptr;
  QAction *popAdd = nullptr, *popOpen1 = nullptr, *popRemove = nullptr, *popOpen2 = nullptr;

  void Loaded();
  void FormShow();
  void AddFavoriteFolder(const std::string& path);
  bool HasFavorite(const std::string& path) const;
  void btnAddClick();
  void BtnRemoveClick();
  void lvFavoritesChange();
  void trvFavFoldersChange();
  void popFavFoldersPopup();
  void popAvailableFoldersPopup();
  void popOpen1Click();
  void popOpen2Click();
  void Button2Click();
  void OKBtnClick();

  // The tree: point it at a folder; the selected folder ("" for none).
  void PointTreeAt(const std::string& path);
  std::string SelectedTreeFolder() const;
  int SelectedFavorite() const;

private:
  std::unique_ptr<Ui::TDlgAddFavorite> ui_;
  std::string start_;
protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
};

}  // namespace arvok
