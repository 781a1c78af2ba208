#pragma once
// Test hooks of the modal dialogs (QtUi.h's ShowModal): only tests and test
// tools include this.
class QDialog;

#include <functional>
#include <string>

namespace plat {

// A handler runs instead of a dialog's modal loop: it fills the controls,
// presses buttons and returns the result. Found by the dialog's object
// name first, then by its class name.
using DialogHandler = std::function<int(QDialog&)>;
void RegisterDialogHandler(const std::string& classOrObjectName, DialogHandler handler);
void ClearDialogHandlers();
// While on, a dialog with no handler is a loud failure through the
// scripted UI's failure hook.
void ScriptDialogs(bool on);

}  // namespace plat
