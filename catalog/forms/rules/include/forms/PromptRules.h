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
  std::string Message;  // a box with OK only and no title; "" for none
  bool Beep = false;
  bool FocusBox = false;   // the focus goes back into the box
  bool SelectBox = false;  // ... with its text selected
  bool Accept = false;     // accepted: the prompt closes
  bool operator==(const PromptStep&) const = default;
};

// What both prompts share: the way they close is their answer.
class PromptRules {
public:
  virtual ~PromptRules() = default;
  // OK accepted.
  void Accepted() { accepted_ = true; }
  // Cancel, Escape and the close box.
  void Cancelled() { accepted_ = false; }
  // Whether the prompt closed with an accepted OK (false while it is open).
  bool WasAccepted() const { return accepted_; }
  // The box's KeyPress: true when the key passes (a refused key beeps).
  virtual bool KeyPasses(char32_t key) const = 0;

private:
  bool accepted_ = false;
};

class EnterNameRules : public PromptRules {
public:
  // The mode the opener hands in ("0", "1", "2").
  void SetMode(const std::string& mode) { mode_ = PromptMode(mode); }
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
