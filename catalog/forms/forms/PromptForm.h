#pragma once
// What the name and the number prompt share: a prompt line, one grey entry
// box with a sunken frame, OK (Enter) and Cancel (Escape, also the close
// box), a key filter on the box, and the answer given by the way it closes.
// Each prompt lays its widgets out in its own .ui and hands them over
// through the accessors below; the decisions are the prompt's rules class,
// the form carries them out.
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
  explicit PromptForm(QWidget* parent);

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
  // The prompt's widgets, from its .ui.
  virtual QLabel* PromptLabel() const = 0;
  virtual QLineEdit* Box() const = 0;
  virtual QPushButton* OkButton() const = 0;
  virtual QPushButton* CancelButton() const = 0;
  // The box's key filter and the buttons; the prompt calls it once its .ui
  // is set up (the .ui gives the box its grey).
  void Bind();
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
};

}  // namespace qiv
