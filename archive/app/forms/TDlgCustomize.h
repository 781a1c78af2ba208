#pragma once
// The Customize dialog: display, system and application settings on three
// pages. It shows and returns CustomizeChoices; the window applies them.
#include "app/CustomizeRules.h"

#include <QDialog>
#include <QFont>
#include <memory>

namespace Ui {
class TDlgCustomize;
}

namespace arvok {

class TDlgCustomize : public QDialog {
  Q_OBJECT
public:
  explicit TDlgCustomize(QWidget* parent = nullptr);
  ~TDlgCustomize() override;

  // The dialog's font (the font dialog's).
  QFont Font;

  void SetChoices(const CustomizeChoices& c);
  CustomizeChoices Choices() const;
  // Shows the given page; the Virus Scan command opens on Applications.
  void ShowPage(CustomizePage page);
  CustomizePage CurrentPage() const;

  // ---- Handlers ----
  void FormCreate();
  void BtnFontsClick();
  void rbInternalViewerClick();
  void rbExternalViewerClick();
  void btnViewBrowseClick();
  void Button1Click();
  // true when the dialog may close with OK.
  bool OKBtnClick();

protected:
  void accept() override;

private:
  void ViewerEnabled(bool on);
  std::unique_ptr<Ui::TDlgCustomize> ui_;
};

// The radio group's checked item, from 0 (-1 when none); and checking one.
int GroupIndex(const QWidget* group);
void SetGroupIndex(QWidget* group, int index);

}  // namespace arvok
