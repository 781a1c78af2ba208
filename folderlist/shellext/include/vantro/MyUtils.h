#pragma once
// The helpers only the shell extension uses, beside the shared ones.
#include "folderlist/MyUtils.h"
#include "platform/Com.h"

#include <string>
#include <vector>

std::string IfThenStr(bool condition, const std::string& a, const std::string& b);

// A beep, then an error box with OK.
void ErrorBox(const std::string& text, const std::string& caption);

// The text of this thread's last failure of LaunchProgram.
std::string LastErrorText();

// The NUL-terminated text in the block; empty for no block.
std::string HGlobalToStr(plat::com::HGLOBAL h);

// The full path of the extension's own library file (not of the program
// that loaded it).
std::string ModulePath();

// There are no short names: the path itself when it exists, else "".
std::string GetShortPath(const std::string& path);

// Starts program (an absolute path) with args, never through a shell; with
// wait, until it ends. false (and LastErrorText set) when it cannot start.
bool LaunchProgram(const std::string& program, const std::vector<std::string>& args, bool wait);

// The clipboard's text through the UI services; empty when it holds none.
std::string GetClipboardText();
bool SetClipboardText(const std::string& text);
