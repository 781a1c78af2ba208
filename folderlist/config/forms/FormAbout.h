#pragma once
// TfrmAbout: the version, the menu statistics the shell extension stored,
// the homepage and the versions of the files the tool is made of.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

  void FormCreate();
  void butOKClick() { accept(); }

  // The toolkit's widget library file this program runs with.
  static QString WidgetLibraryPath();

private:
  std::unique_ptr<Ui::TfrmAbout> ui_;
};
