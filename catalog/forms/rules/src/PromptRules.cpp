#include "forms/PromptRules.h"

namespace qiv {

namespace {
// Text that reached the box other than by typing (pasted) and that the keys
// would not have let in.
PromptStep Refused() {
  PromptStep s;
  s.Beep = true;
  s.FocusBox = true;
  s.SelectBox = true;
  return s;
}
PromptStep Say(const char* message, bool focus) {
  PromptStep s;
  s.Message = message;
  s.FocusBox = focus;
  return s;
}
PromptStep Accept() {
  PromptStep s;
  s.Accept = true;
  return s;
}
}  // namespace

PromptStep EnterNameRules::Ok(const std::string& caption, const std::u32string& text) const {
  switch (CheckNameOk(mode_, caption, text)) {
    case NameOk::InvalidName: return Say("Invalid name", false);
    case NameOk::InvalidCode: return Say("Invalid Code", false);
    case NameOk::BadCharacters: return Refused();
    case NameOk::Accept: break;
  }
  return Accept();
}

PromptStep EnterNumberRules::Ok(const std::u32string& text) const {
  if (text.empty()) return Say("Number cannot be blank.", true);
  if (!NumberTextAccepted(text)) return Refused();
  return Accept();
}

}  // namespace qiv
