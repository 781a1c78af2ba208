/*
 * Shows the about box, with version, processor and memory lines built by the shared text rules
 * from what uname and sysinfo report. The constructor builds the form from its .ui, fixes its
 * size, greys the background and enlarges the title. It then runs Form_Load at once, so the texts
 * are filled before the box is shown.
 */
#include "frmAbout.h"

#include "FormUtils.h"
#include "Resources.h"
#include "mainwindow/MainRules.h"
#include "ui_frmAbout.h"

#include <QLocale>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace qiv {

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::frmAbout>()) {
  InitMainWindowResources();
  ui_->setupUi(this);
  // Keeps the size laid out by setupUi, so the dialog cannot be resized.
  setFixedSize(size());
  setAutoFillBackground(true);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(grey);
  QFont title = ui_->Label1->font();
  title.setBold(true);
  title.setPointSize(title.pointSize() + 3);
  ui_->Label1->setFont(title);
  // Enter and Esc both close it.
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  Form_Load();
}

frmAbout::~frmAbout() = default;

void frmAbout::Form_Load() {
  CenterForm(*this);
  PointerBusy();
  struct utsname u {};
  std::string release, machine;
  // If uname fails, both strings stay empty and the text rules get empty input.
  if (::uname(&u) == 0) {
    release = u.release;
    machine = u.machine;
  }
  ui_->lblVersion->setText(QString::fromStdString(VersionText(release)));
  ui_->lblProcessor->setText(QString::fromStdString(ProcessorText(machine)));
  struct sysinfo si {};
  uint64_t total = 0;
  // totalram counts units of mem_unit bytes, and the product is taken in 64 bits. For example,
  // 4,000,000 units of 1024 bytes gives 4,096,000,000. If sysinfo fails, the total stays 0.
  if (::sysinfo(&si) == 0) total = uint64_t(si.totalram) * si.mem_unit;
  ui_->lblMemory->setText(QString::fromStdString(MemoryText(total, QLocale().groupSeparator().toStdString())));
  PointerDefault();
}

void frmAbout::cmdOK_Click() { accept(); }

}  // namespace qiv
