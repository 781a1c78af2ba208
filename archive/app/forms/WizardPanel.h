#pragma once
// The black band at the left of the checkout and install dialogs: the
// program's picture, its name, its version and the dialog's subject in
// white.
#include <QFrame>

class QLabel;

namespace arvok {

class WizardPanel : public QFrame {
  Q_OBJECT
public:
  explicit WizardPanel(QWidget* parent = nullptr);
  void SetSubject(const QString& subject);

private:
  QLabel* subject_ = nullptr;
};

}  // namespace arvok
