#pragma once
// The About box and the licence agreement.
#include <QDialog>

class QPlainTextEdit;

namespace arvok {

class AboutBox : public QDialog {
  Q_OBJECT
public:
  explicit AboutBox(QWidget* parent = nullptr);
};

// Registers the compiled-in pictures and texts (once).
void InitArvokResources();

class LicenseBox : public QDialog {
  Q_OBJECT
public:
  explicit LicenseBox(QWidget* parent = nullptr);
  QPlainTextEdit* Text = nullptr;
};

}  // namespace arvok
