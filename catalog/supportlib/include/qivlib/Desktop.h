#pragma once
// The support library's calls that need the desktop: the start-up hook, the
// font dialog, starting another program and opening a document or address.
// All of them go through the platform's UI and process services.
#include <cstdint>
#include <string>
#include <vector>

namespace qivlib {

// Called first at start-up; nothing needs fixing on this platform. Returns 0.
int16_t FixRegistry();

// The font record the catalog manager keeps in its settings file, in the
// field order of the old platform's record; FaceName is 8-bit (1252) and
// NUL-terminated.
struct LOGFONT {
  int32_t Height = 0;
  int32_t Width = 0;
  int32_t Escapement = 0;
  int32_t Orientation = 0;
  int32_t Weight = 0;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  uint8_t CharSet = 0;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;
  char FaceName[32] = {};
};

// Shows the font dialog preset from font and pointSize (a size of 0 takes
// the record's height). On a choice fills font, pointSize and faceLength
// (the face name's length) and returns the point size; on Cancel sets
// pointSize to 0, leaves the rest and returns 0. printerDc and owner are
// accepted for the callers' sake; the dialog's owner is the program's main
// window.
int16_t GetFont(void* printerDc, void* owner, LOGFONT& font, int16_t& pointSize, int16_t& faceLength);

// Starts argv[0] (an absolute path, or a bare name found on PATH) with the
// further arguments exactly as given, never through a shell, in workDir
// ("" = the current folder), and waits for it to end while the UI goes on
// handling its events. Returns 0 once it has ended; -1 when it could not be
// started, after telling the user why.
int16_t RunProgram(const std::vector<std::string>& argv, const std::string& workDir);

// Opens a document or address with the desktop's handler. Above 32:
// opened; otherwise a failure code (31: nothing could open it).
int16_t CallShellExecute(const std::string& address);

}  // namespace qivlib
