#pragma once
// The self-extractor's header: 256 bytes between the stub program and the
// archive that tell the stub how to behave.
//
//   0  3  "MPU"
//   3  1  option bits (below)
//   4  1  length of the caption
//   5  1  length of the default folder ("><" = the user's temporary folder)
//   6  1  length of the command ("program|parameters", may be empty)
//   7  .. the three texts back to back, no separators; zeros up to 255
#include "zip/ZipArchiver.h"

#include <array>
#include <cstdint>
#include <string>

namespace zip {

constexpr size_t kSfxHeaderSize = 256;
constexpr size_t kSfxTextRoom = 249;  // the three texts together

// Option bits of byte 3.
constexpr uint8_t kSfxAskCmdLine = 0x01;
constexpr uint8_t kSfxAskFiles = 0x02;
constexpr uint8_t kSfxHideOverwriteBox = 0x04;
constexpr uint8_t kSfxOverwriteAlways = 0x08;
constexpr uint8_t kSfxOverwriteNever = 0x10;
constexpr uint8_t kSfxNoSizeCheck = 0x20;
constexpr uint8_t kSfxAutoRun = 0x40;

uint8_t SfxOptionByte(SFXOpts options, OvrOpts overwrite);

// The header for the given properties; the texts must fit (kSfxTextRoom).
std::array<uint8_t, kSfxHeaderSize> BuildSfxHeader(SFXOpts options, OvrOpts overwrite, const std::string& caption,
                                                   const std::string& defaultDir, const std::string& command);

}  // namespace zip
