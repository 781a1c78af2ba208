/*
 * Builds the fixed-width black band as a column: the picture, the enlarged bold name and the
 * version at the top, with a stretch pushing the wrapping bold subject label to the bottom;
 * SetSubject only replaces that label's text.
 */
#include "WizardPanel.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace arvok {

WizardPanel::WizardPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("SidePanel");
  // Without auto-fill, the frame would not paint the black Window colour set below, and the white
  // text would fall on the parent's background.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  p.setColor(QPalette::WindowText, Qt::white);
  setPalette(p);
  setFixedWidth(120);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 16, 10, 16);
  auto* pic = new QLabel(this);
  pic->setPixmap(QIcon(":/arvok/archive.svg").pixmap(40, 40));
  v->addWidget(pic, 0, Qt::AlignHCenter);
  v->addSpacing(8);
  auto* name = new QLabel("Arvok", this);
  QFont big = name->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  name->setFont(big);
  v->addWidget(name, 0, Qt::AlignHCenter);
  v->addWidget(new QLabel("Ver 2.60", this), 0, Qt::AlignHCenter);
  // Absorbs the spare height, so the subject stays at the bottom.
  v->addStretch(1);
  subject_ = new QLabel(this);
  subject_->setWordWrap(true);
  subject_->setAlignment(Qt::AlignHCenter);
  QFont bold = subject_->font();
  bold.setBold(true);
  subject_->setFont(bold);
  v->addWidget(subject_);
}

void WizardPanel::SetSubject(const QString& subject) { subject_->setText(subject); }

}  // namespace arvok
