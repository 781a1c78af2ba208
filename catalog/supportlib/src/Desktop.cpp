/*
 * Offers three desktop services to the library: a font chooser, a program launcher and an address
 * opener. GetFont turns a LOGFONT whose height is in 96-dpi pixels into the platform font dialog's
 * point-based spec, then writes the user's choice back into the same LOGFONT. RunProgram resolves
 * a program, starts it and waits for it, and reports any failure in a message box.
 * CallShellExecute hands an address to the desktop.
 */
#include "qivlib/Desktop.h"

#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qivlib {

int16_t FixRegistry() { return 0; }

namespace {
// Font heights are kept in pixels of a 96-dpi device, as the dialog's
// caller stores them; the point size is what the printer gets.
constexpr double kDpi = 96.0;
}  // namespace

int16_t GetFont(void*, void*, LOGFONT& font, int16_t& pointSize, int16_t& faceLength) {
  plat::FontSpec initial;
  const size_t faceLen = strnlen(font.FaceName, sizeof font.FaceName);
  initial.faceName = plat::AnsiToUtf8(std::string_view(font.FaceName, faceLen));
  // An explicit point size wins; otherwise the pixel height is converted, e.g. Height -16 gives 16
  // * 72 / 96 = 12 points.
  if (pointSize > 0) initial.pointSize = pointSize;
  else if (font.Height != 0) initial.pointSize = std::round(std::abs(double(font.Height)) * 72.0 / kDpi);
  initial.weight = font.Weight > 0 ? font.Weight : 400;
  initial.italic = font.Italic != 0;
  initial.underline = font.Underline != 0;
  initial.strikeOut = font.StrikeOut != 0;
  initial.charSet = font.CharSet;

  const auto chosen = plat::Ui().FontDialog(initial, "Font");
  // On cancel the font is left untouched and 0 is returned.
  if (!chosen) {
    pointSize = 0;
    return 0;
  }
  // The size is clamped to 1..32767 so it fits int16_t, and the height is stored negative, e.g. 12
  // points gives -16.
  double pt = std::round(chosen->pointSize);
  if (pt < 1) pt = 1;
  if (pt > 32767) pt = 32767;
  pointSize = int16_t(pt);
  font.Height = -int32_t(std::lround(pt * kDpi / 72.0));
  font.Width = 0;
  font.Weight = chosen->weight;
  font.Italic = chosen->italic ? 1 : 0;
  font.Underline = chosen->underline ? 1 : 0;
  font.StrikeOut = chosen->strikeOut ? 1 : 0;
  font.CharSet = uint8_t(chosen->charSet);
  std::string face = plat::Utf8ToAnsi(chosen->faceName);
  // One byte is kept for the terminating NUL; faceLength counts ANSI bytes after the cut.
  if (face.size() > sizeof font.FaceName - 1) face.resize(sizeof font.FaceName - 1);
  std::memset(font.FaceName, 0, sizeof font.FaceName);
  std::memcpy(font.FaceName, face.data(), face.size());
  faceLength = int16_t(face.size());
  // The returned size is at least 1, so callers can tell a choice from a cancel, which returns 0.
  return pointSize;
}

int16_t RunProgram(const std::vector<std::string>& argv, const std::string& workDir) {
  std::string error = "No program given.";
  if (!argv.empty()) {
    const std::string program = plat::FindProgram(argv[0]);
    if (program.empty()) {
      error = "Program not found.";
    } else {
      std::vector<std::string> args(argv.begin() + 1, argv.end());
      plat::ProcessHandle h = plat::StartProgram(program, args, workDir, &error);
      if (h.valid()) {
        // Returns 0 only after the started program has been waited on.
        plat::WaitForProgram(h, true);
        return 0;
      }
    }
  }
  // error holds the no-program text, the not-found text, or what StartProgram set.
  plat::Ui().MessageBox("Unable to start " + (argv.empty() ? std::string() : argv[0]) + "\n" + error, "",
                        plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
  return -1;
}

int16_t CallShellExecute(const std::string& address) { return plat::Ui().OpenWithDesktop(address) ? 42 : 31; }

}  // namespace qivlib
