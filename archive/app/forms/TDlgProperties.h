#pragma once
// One entry's properties: its icon, name, location, type, sizes, ratio and
// date. Sized to its texts and centred on the screen.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TDlgProperties;
}

namespace arvok {

// What the dialog shows, as the list shows it.
struct EntryPropertiesTexts {
  QString name, location, type, size, packed, ratio;
  std::optional<QString> modified;  // none: the entry has no valid date
  QPixmap icon;
};

class TDlgProperties : public QDialog {
  Q_OBJECT
public:
  explicit TDlgProperties(QWidget* parent = nullptr);
  ~TDlgProperties() override;
  // Shows the texts (the caption is "<name> Properties"), and fits the
  // dialog to them.
  void Fill(const EntryPropertiesTexts& texts);

private:
  std::unique_ptr<Ui::TDlgProperties> ui_;
};

}  // namespace arvok
