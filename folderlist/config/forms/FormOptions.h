#pragma once
// TfrmOptions: the options dialog over OptionsRules.
#include "vantroc/OptionsRules.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TfrmOptions;
}

class TfrmOptions : public QDialog {
  Q_OBJECT
public:
  explicit TfrmOptions(const folderlist::Options& current, QWidget* parent = nullptr);
  ~TfrmOptions() override;

  // Shows the dialog over owner on the current options: the new options
  // after OK with a change; nothing after Cancel or an OK that changed
  // nothing.
  static std::optional<folderlist::Options> Execute(QWidget* owner, const folderlist::Options& current);

  void FormCreate();
  void butOKClick();
  void butCancelClick() { reject(); }
  void butDefaultClick();
  // After OK: the new options when anything changed.
  const std::optional<folderlist::Options>& Changed() const { return rules_.Changed(); }

private:
  void Show();  // rules -> controls
  void Take();  // controls -> rules
  std::unique_ptr<Ui::TfrmOptions> ui_;
  vantroc::OptionsRules rules_;
};
