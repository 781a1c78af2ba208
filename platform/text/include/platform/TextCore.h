#pragma once
// The OEM code page (437) and strict UTF-8, without anything else: the
// platform's Text, the archive component, the engines and the
// self-extractor stub all read names through these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat::text {

// One code page 437 byte to its Unicode code point.
char32_t Cp437ToUnicode(uint8_t b);
// A code point to its code page 437 byte, or -1 when the page lacks it.
int UnicodeToCp437(char32_t c);

// Decodes one UTF-8 sequence at s[i] and advances i past it. A malformed
// sequence (overlong form, surrogate, above U+10FFFF, cut short, stray
// continuation byte) returns -1 and advances i by one byte.
long DecodeUtf8(std::string_view s, size_t& i);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

// True when every byte sequence of s is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);
// True when no byte is 128 or above.
bool IsAscii(std::string_view s);

// Every byte read from code page 437.
std::string Cp437ToUtf8(std::string_view s);

// A name as it may be printed on a terminal or put into a message: every
// control byte (0 to 31 and 127, NUL included) becomes \xHH; anything else
// is kept as it is.
std::string EscapeControls(std::string_view s);

// Text from outside as it may be shown on a terminal or in a box: control
// characters (0 to 31, 127 and the range U+0080 to U+009F, which terminals
// also obey) and bytes that are not well-formed UTF-8 become \xHH, one per
// byte; the rest is kept. With a limit, the text is cut (never inside a
// character or an escape) to at most limit bytes, and "..." says so.
std::string EscapeUnprintable(std::string_view s, size_t limit = std::string_view::npos);

}  // namespace plat::text
