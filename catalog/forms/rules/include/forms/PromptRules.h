#pragma once
// The name and number prompts' decisions, without the windows: which keys
// pass, and what OK does. The forms (frmEnterName, frmEnterNumber) bind
// their controls and carry out what these say.
#include "forms/Prompts.h"

#include <cstdint>
#include <string>

namespace qiv {

// What a prompt does after OK.
struct PromptStep {
  std::string Message;     // a box with OK only and no title; "" for none
  bool Beep = false;
  bool FocusBox = false;   // the focus goes back into the box
  bool SelectBox = false;  // ... with its text selected
  bool Accept = false;     // DialogCancelled 0, the prompt closes
  bool operator==(const PromptStep&) const = default;
};

// What both prompts share: DialogCancelled is set by the way they close.
class PromptRules {
public:
  virtual ~PromptRules() = default;
  // OK accepted.
  void Accepted() { DialogCancelled = 0; }
  // Cancel, Escape and the close box.
  void Cancelled() { DialogCancelled = -1; }
  // The box's KeyPress: true when the key passes (a refused key beeps).
  virtual bool KeyPasses(char32_t key) const = 0;
};

class EnterNameRules : public PromptRules {
public:
  // The mode as the opener puts it in the Tag ("0", "1", "2").
  void SetTag(const std::string& tag) { mode_ = PromptMode(tag); }
  int Mode() const { return mode_; }
  bool KeyPasses(char32_t key) const override { return NameKeyAccepted(mode_, key); }
  // OK with the box holding text, under the form's caption.
  PromptStep Ok(const std::string& caption, const std::u32string& text) const;

private:
  int mode_ = 0;
};

class EnterNumberRules : public PromptRules {
public:
  bool KeyPasses(char32_t key) const override { return NumberKeyAccepted(key); }
  PromptStep Ok(const std::u32string& text) const;
};

}  // namespace qiv
