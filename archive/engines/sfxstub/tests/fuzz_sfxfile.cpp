// Arbitrary program bytes: the payload reader ends in a payload or a
// reason, never a crash or a read outside the bytes.
#include "SfxFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sfx::Payload p;
  std::string why;
  sfx::ReadPayloadBytes(std::string(reinterpret_cast<const char*>(data), size), p, why);
  return 0;
}
