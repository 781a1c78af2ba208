/*
 * Keeps an editable combo box's list in step with stored history under RegKey and RegSubKey:
 * LoadHistory refills the list, and RememberCurrentText merges the typed text in and writes the
 * list back. Each rebuild clears the box, so the typed text is read first and put back afterwards.
 */
#include "TIniCombo.h"

#include "app/Settings.h"
#include "platform/QtUi.h"

namespace arvok {

TIniCombo::TIniCombo(QWidget* parent) : QComboBox(parent) { setEditable(true); }

void TIniCombo::LoadHistory() {
  const QString text = currentText();
  clear();
  for (const auto& item : LoadHistoryItems(RegKey, RegSubKey)) addItem(plat::Q(item));
  setEditText(text);
}

void TIniCombo::SaveHistory() {
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i) items.push_back(plat::S(itemText(i)));
  SaveHistoryItems(RegKey, RegSubKey, items);
}

void TIniCombo::RememberCurrentText() {
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i) items.push_back(plat::S(itemText(i)));
  const QString text = currentText();
  InsertHistoryText(items, plat::S(text));
  clear();
  for (const auto& item : items) addItem(plat::Q(item));
  setEditText(text);
  SaveHistory();
}

}  // namespace arvok
