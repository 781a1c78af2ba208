#pragma once
// What the name and the number prompt share: a prompt line, one grey entry
// box with a sunken frame, OK (Enter) and Cancel (Escape, also the close
// box), a key filter on the box, and the answer given by the way it closes.
// The decisions are the prompt's rules class; the form carries them out.
#include "forms/PromptRules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;

namespace qiv {

class PromptForm : public QDialog {
  Q_OBJECT
public:
  PromptForm(QWidget* parent, const char* objectName, const char* promptCaption, const char* boxName);

  virtual void cmdOK_Click() = 0;
  void cmdCancel_Click();
  // Shows the prompt modally: true when it closed with an accepted OK.
  bool Ask();
  // Whether it closed with an accepted OK.
  bool WasAccepted() const { return Rules().WasAccepted(); }
  // The width the caption needs in a title bar.
  int CaptionWidth() const;

  // What the opener hands in and reads back: the prompt line, the box's
  // text and length, and a password box (echo off, the style's password
  // character).
  void SetPrompt(const QString& text);
  void SetPromptWordWrap(bool on);
  QString Prompt() const;
  void SetText(const QString& text);
  QString Text() const;
  void SetMaxLength(int length);
  void SelectAll();
  void SetPasswordEntry(QStyle* style);

protected:
  // The KeyPress rule of the box: true when the key passes (a refused key
  // beeps in the caller).
  virtual bool BoxKeyPress(QChar key) = 0;
  QLineEdit* Box() const { return box_; }
  bool focusBoxOnShow_ = false;  // the number prompt puts the focus in its box
  virtual PromptRules& Rules() = 0;
  virtual const PromptRules& Rules() const = 0;
  // Carries out what the rules decided for OK.
  void Carry(const PromptStep& step);
  void Accept();

  bool eventFilter(QObject* obj, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;

  QLabel* lblUserAction;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

private:
  QLineEdit* box_;
};

}  // namespace qiv
