/*
 * Builds a modal box that names the files and folders that could not be found. It shows a heading
 * with their count, a read-only list sized to its contents within limits, an OK button and a
 * critical icon on the left. The constructor turns the names into a string model and sizes the
 * list through FitList. It then lays out the icon beside a column of heading, list and buttons.
 * ShowMissingNames builds the box on the stack and shows it modally through the platform layer.
 */
#include "shellhost/MissingNamesBox.h"

#include "platform/QtUi.h"
#include "shellhost/Session.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace shellhost {

namespace {

// Sized by the style's message-box icon metric, so it matches the platform's own message boxes.
// Top alignment keeps it beside the heading when the list is tall.
QLabel* IconLabel(QWidget* parent) {
  auto* icon = new QLabel(parent);
  const int size = parent->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, parent);
  icon->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, parent).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  return icon;
}

// Tall enough for the names up to kMaxRows of them, as wide as the widest
// up to kMaxWidth; the rest scrolls.
void FitList(QListView& list, size_t rows) {
  const int frame = 2 * list.frameWidth();
  const int row = std::max(list.sizeHintForRow(0), list.fontMetrics().height());
  // Zero names still get one row of height; 3 names get 3 rows, and more than kMaxRows get
  // kMaxRows and scroll.
  const int shown = int(std::clamp<size_t>(rows, 1, MissingNamesBox::kMaxRows));
  const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
  // The scroll-bar extent leaves room for the horizontal bar that appears when a name is wider
  // than kMaxWidth.
  list.setFixedHeight(shown * row + frame + scrollBar);
  // At least 200 pixels wide, plus room for the frame and a vertical scroll bar.
  const int wide = std::max(list.sizeHintForColumn(0), 200) + frame + scrollBar;
  list.setFixedWidth(std::min(wide, MissingNamesBox::kMaxWidth));
}

}  // namespace

MissingNamesBox::MissingNamesBox(const std::vector<std::string>& names, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MissingNames"));
  setWindowTitle(QStringLiteral("vantro-shellhost"));
  auto* heading = new QLabel(plat::Q(MissingHeading(names.size())), this);
  heading->setTextFormat(Qt::PlainText);
  QStringList texts;
  texts.reserve(qsizetype(names.size()));
  for (const std::string& n : names) texts << plat::Q(n);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("lstNames"));
  list_->setAccessibleName(QStringLiteral("Names"));
  list_->setModel(new QStringListModel(texts, list_));
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Uniform sizes let FitList take row 0's height for every row.
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Must follow setModel, since FitList measures the model's rows and column.
  FitList(*list_, names.size());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* text = new QVBoxLayout;
  text->addWidget(heading);
  text->addWidget(list_);
  text->addWidget(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(IconLabel(this), 0, Qt::AlignTop);
  layout->addLayout(text);
  // The box takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
}

void ShowMissingNames(const std::vector<std::string>& names) {
  MissingNamesBox box(names);
  plat::ShowModal(box);
}

}  // namespace shellhost
