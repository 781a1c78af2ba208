/*
 * Builds the licence dialog from its form, fills it with the licence text from the resources, and
 * accepts on the buttons' accept.
 */
#include "LicenseBox.h"

#include "ui_LicenseBox.h"

#include <QFile>

namespace arvok {

LicenseBox::LicenseBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::LicenseBox>()) {
  ui_->setupUi(this);
  QFile f(":/arvok/License.txt");
  // If the resource cannot be opened, the text box keeps whatever the form put there.
  if (f.open(QIODevice::ReadOnly)) ui_->LicenseText->setPlainText(QString::fromUtf8(f.readAll()));
  connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

LicenseBox::~LicenseBox() = default;

}  // namespace arvok
