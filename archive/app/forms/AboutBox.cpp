#include "AboutBox.h"

#include "ui_AboutBox.h"

#include <QIcon>

namespace arvok {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>()) {
  ui_->setupUi(this);
  ui_->ProgramIcon->setPixmap(QIcon(":/arvok/archive.svg").pixmap(48, 48));
  // The name stands out: bold, a third larger than the desktop's font.
  QFont f = ui_->ProductName->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  ui_->ProductName->setFont(f);
  connect(ui_->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

AboutBox::~AboutBox() = default;

}  // namespace arvok

// The library's pictures and texts are compiled in; a static library has to
// register them itself.
static void InitArvokResourcesOnce() { Q_INIT_RESOURCE(arvok); }
namespace arvok {
void InitArvokResources() {
  static bool done = (InitArvokResourcesOnce(), true);
  (void)done;
}
}  // namespace arvok
