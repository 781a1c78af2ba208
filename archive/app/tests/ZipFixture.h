#pragma once
// Small stored ZIP archives written from the format's documented offsets,
// for the archive manager's tests. The directory reader does not check the
// data, so sizes and flags can be chosen freely; each record still holds
// as many (zero) bytes as its packed size says, since records that overlap
// are refused.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace arvoktest {

struct FixtureEntry {
  std::string name;
  uint32_t size = 10;
  uint32_t packed = 5;
  uint16_t flag = 0;
  uint32_t dosDateTime = 0x5A8C6B2D;
};

inline void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

inline void WriteZip(const std::string& path, const std::vector<FixtureEntry>& entries) {
  std::string out, central;
  for (const auto& e : entries) {
    const uint32_t offset = uint32_t(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, e.flag);
    Put16(out, 0);
    Put32(out, e.dosDateTime);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put16(out, uint32_t(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out.append(e.packed, '\0');
    Put32(central, 0x02014b50);
    Put16(central, 0x0314);
    Put16(central, 20);
    Put16(central, e.flag);
    Put16(central, 0);
    Put32(central, e.dosDateTime);
    Put32(central, 0);
    Put32(central, e.packed);
    Put32(central, e.size);
    Put16(central, uint32_t(e.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0x81A40000);
    Put32(central, offset);
    central += e.name;
  }
  const uint32_t cdStart = uint32_t(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(entries.size()));
  Put16(out, uint32_t(entries.size()));
  Put32(out, uint32_t(central.size()));
  Put32(out, cdStart);
  Put16(out, 0);
  std::ofstream(path, std::ios::binary) << out;
}

}  // namespace arvoktest
