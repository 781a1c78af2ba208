#include "AboutBox.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace arvok {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Arvok");
  auto* v = new QVBoxLayout(this);
  auto* h = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(":/arvok/archive.svg").pixmap(48, 48));
  h->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* product = new QLabel("Arvok Version 2.60", this);
  product->setObjectName("ProductName");
  QFont f = product->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  product->setFont(f);
  texts->addWidget(product);
  auto* line1 = new QLabel("A ZIP archive manager for the Linux desktop.", this);
  line1->setObjectName("Notice1");
  auto* line2 = new QLabel("Provided as is, without warranty; see Help, License Agreement.", this);
  line2->setObjectName("Notice2");
  texts->addWidget(line1);
  texts->addWidget(line2);
  h->addLayout(texts, 1);
  v->addLayout(h);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  v->addWidget(buttons);
}

LicenseBox::LicenseBox(QWidget* parent) : QDialog(parent) {
  setObjectName("LicenseBox");
  setWindowTitle("License Agreement");
  resize(520, 360);
  auto* v = new QVBoxLayout(this);
  Text = new QPlainTextEdit(this);
  Text->setObjectName("LicenseText");
  Text->setReadOnly(true);
  QFile f(":/arvok/License.txt");
  if (f.open(QIODevice::ReadOnly)) Text->setPlainText(QString::fromUtf8(f.readAll()));
  v->addWidget(Text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  v->addWidget(buttons);
}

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
