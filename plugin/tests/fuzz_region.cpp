// Region data from anyone: the reader must bound everything by the bytes.
#include "glimra/Core.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<glimra::RegionRect> out;
  if (glimra::ParseRegionData(data, size, out) == glimra::RegionError::None) {
    for (const auto& r : out)
      if (r.right <= r.left || r.bottom <= r.top) __builtin_trap();
  }
  return 0;
}
