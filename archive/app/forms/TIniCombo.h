#pragma once
// A combo box that remembers its entries: one registry key of "Item_n"
// values per box (RegKey\RegSubKey under the current user).
#include <QComboBox>
#include <string>

namespace arvok {

class TIniCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TIniCombo(QWidget* parent = nullptr);
  std::string INIfile = "IniCombo.INI";  // kept with the form, not used for storage
  std::string INIsection = "History";    // kept with the form, not used for storage
  std::string RegKey = "Software\\MyApp\\inicombo";
  std::string RegSubKey = "History";

  void LoadHistory();
  void SaveHistory();
  // On confirming the owning dialog: the current text goes to the top
  // unless an item equals it (case ignored); then the history is saved.
  void RememberCurrentText();
};

}  // namespace arvok
