#pragma once
// The file viewer: one window for the whole run, shown modally for a file
// or for the results of a test. A read-only text pane in a fixed-width
// font, a font box, larger and smaller buttons and Copy; File > Close and
// Escape close it. Its place and font are kept in the settings.
#include <QDialog>
#include <memory>
#include <string>

class QAction;
class QFontComboBox;
class QMenuBar;
class QToolButton;

namespace Ui {
class TFrmView;
}

namespace arvok {

inline constexpr const char* kViewerCaption = "Arvok File Viewer";

class TFrmView : public QDialog {
  Q_OBJECT
public:
  explicit TFrmView(QWidget* parent = nullptr);
  ~TFrmView() override;

  // Loads a file as text: UTF-8 when it is valid UTF-8, else Windows-1252.
  // False, with the reason in *why and the viewer empty, when it cannot be
  // read or holds a NUL byte (no text file does).
  bool LoadFile(const std::string& path, std::string* why = nullptr);
  void AppendLine(const std::string& line);
  void ClearText();
  void SetText(const std::string& text);
  std::string Text() const;

  void BtnIncFontClick();
  void BtnDecFontClick();
  void FontComboChange();
  void BtnCopyClick();
  void Close1Click() { close(); }
  void TextViewerSelectionChange();
  int FontSize() const;

  void StoreFormStorage() const;

protected:
  void keyReleaseEvent(QKeyEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

private:
  void ApplyFormStorage();

  std::unique_ptr<Ui::TFrmView> ui_;
  // The menu bar and the tool bar's own widgets are made in code.
  QMenuBar* MainMenu = nullptr;
  QAction* Close1 = nullptr;
  QFontComboBox* FontCombo = nullptr;
  QToolButton* BtnIncFont = nullptr;
  QToolButton* BtnDecFont = nullptr;
  QToolButton* BtnCopy = nullptr;
};

}  // namespace arvok
