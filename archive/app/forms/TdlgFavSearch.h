#pragma once
// "Favorite Search": walks the fixed drives, or one drive or folder, for
// folders that directly hold archives; the ticked ones go to the Organize
// Favorites list on OK.
#include "app/ToolsRules.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace Ui {
class TdlgFavSearch;
}

namespace arvok {

class SearchResultsModel;
class TDlgAddFavorite;

class TdlgFavSearch : public QDialog {
  Q_OBJECT
public:
  explicit TdlgFavSearch(TDlgAddFavorite* favorites = nullptr, QWidget* parent = nullptr);
  ~TdlgFavSearch() override;

  SearchResultsModel* Results = nullptr;
  QMenu* popResults = nullptr;
  QAction* popOpen = nullptr;
  bool StopRequested = false;
  bool Searching() const { return searching_; }

  // The drive roots and the walk's settings; tests replace them.
  static inline std::function<std::vector<std::string>()> DriveRoots;
  static inline std::function<void(FavoriteSearch&)> ConfigureWalk;

  void FormCreate();
  void cbAllDrivesClick();
  void cbSpecDriveClick();
  void btnFindClick();
  void btnStopClick();
  void OKBtnClick();
  void popResultsPopup();
  void popOpenClick();
  void SearchFolder(const std::string& path);
  void AddSearchResult(const std::string& folder, int count);
  std::string StatusText() const;

  void reject() override;  // during a walk: Stop, then close once it has returned

protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  std::unique_ptr<Ui::TdlgFavSearch> ui_;
  TDlgAddFavorite* favorites_;
  bool searching_ = false;
  bool closeAfterWalk_ = false;
};

}  // namespace arvok
