/*
 * Joins the dBase III export rules to the Qt name prompt. The library's Db3ExportDialog gets a
 * prompt callback that shows a frmEnterName and converts text between ANSI strings and QString in
 * both directions. The callback returns nullopt when the user cancels.
 */
#include "Db3ExportDialog.h"

#include "dbase/QIVDB3.h"
#include "forms/Prompts.h"
#include "frmEnterName.h"

#include "platform/QtUi.h"
#include "platform/Text.h"

#include <QLabel>
#include <QLineEdit>

namespace qiv {

void Db3ExportDialog(CatalogState& st, std::string& name, QWidget* owner) {
  auto prompt = [owner](const std::string& caption, const std::string& text, const std::string& start,
                        const std::string& mode) -> std::optional<std::string> {
    frmEnterName f(owner);
    f.setWindowTitle(plat::FromAnsi(caption));
    f.SetPrompt(plat::FromAnsi(text));
    f.SetText(plat::FromAnsi(start));
    // The start text is selected, so typing replaces it.
    f.SelectAll();
    f.SetMode(QString::fromStdString(mode));
    const auto answer = f.AskText();
    if (!answer) return std::nullopt;
    return plat::ToAnsi(*answer);
  };
  // The qualified call picks the overload that takes a prompt callback, not this function.
  qiv::Db3ExportDialog(st, name, prompt);
}

}  // namespace qiv
