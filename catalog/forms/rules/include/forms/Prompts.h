#pragma once
// The rules of the name and number prompts, without the windows: which
// keys each prompt takes and which answers its OK accepts.
#include <cstdint>
#include <string>

namespace qiv {

// The prompt's mode as the opener hands it in: "0" letters and
// digits, an answer required; "1" any key, an answer required; "2" letters
// and digits, an empty answer accepted. Compared as a number.
int PromptMode(const std::string& mode);

// Key filters. ch is the typed character (Unicode); Backspace is 8.
bool NameKeyAccepted(int mode, char32_t ch);
bool NumberKeyAccepted(char32_t ch);

// Text that reached the box other than by typing (pasted) passes the same
// rules on OK: every character must be one the key filter takes.
bool NameTextAccepted(int mode, const std::u32string& text);
bool NumberTextAccepted(const std::u32string& text);

// What OK does in the name prompt.
enum class NameOk { Accept, InvalidName, InvalidCode, BadCharacters };
NameOk CheckNameOk(int mode, const std::string& caption, const std::u32string& text);

}  // namespace qiv
