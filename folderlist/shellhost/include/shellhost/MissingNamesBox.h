#pragma once
// The box that names the selected files the host cannot find: a line with
// their count above a scrolling list of bounded size, so that any number
// of names leaves its OK button on the screen.
#include <QDialog>

#include <string>
#include <vector>

class QListView;

namespace shellhost {

class MissingNamesBox : public QDialog {
public:
  // names as SplitMissing gives them (control characters written out).
  explicit MissingNamesBox(const std::vector<std::string>& names, QWidget* parent = nullptr);
  QListView* list() const { return list_; }

  // The list shows at most this many rows before it scrolls.
  static constexpr int kMaxRows = 12;
  static constexpr int kMaxWidth = 640;

private:
  QListView* list_;
};

// Shows the box modally until the user closes it.
void ShowMissingNames(const std::vector<std::string>& names);

}  // namespace shellhost
