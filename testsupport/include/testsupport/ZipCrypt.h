#pragma once
// The traditional ZIP encryption written out from the format's documented
// key update (three 32-bit keys; each byte steps the first through the
// CRC-32 table, the second from the first's low byte, the third through the
// CRC-32 table from the second's high byte), so that tests build encrypted
// entries byte by byte, never with the writers under test.
#include "testsupport/ZipBytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport::zipcrypt {

class Keys {
public:
  explicit Keys(std::string_view password) {
    for (char ch : password) Update(uint8_t(ch));
  }
  uint8_t Encrypt(uint8_t plain) {
    const uint8_t c = uint8_t(plain ^ StreamByte());
    Update(plain);
    return c;
  }
  uint8_t Decrypt(uint8_t cipher) {
    const uint8_t p = uint8_t(cipher ^ StreamByte());
    Update(p);
    return p;
  }

private:
  static uint32_t CrcStep(uint32_t crc, uint8_t b) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
  }
  uint8_t StreamByte() const {
    const uint32_t t = (k2_ | 2u) & 0xFFFFu;
    return uint8_t((t * (t ^ 1u)) >> 8);
  }
  void Update(uint8_t plain) {
    k0_ = CrcStep(k0_, plain);
    k1_ = (k1_ + (k0_ & 0xFFu)) * 134775813u + 1u;
    k2_ = CrcStep(k2_, uint8_t(k1_ >> 24));
  }
  uint32_t k0_ = 0x12345678u, k1_ = 0x23456789u, k2_ = 0x34567890u;
};

// The CRC-32 of data, bit by bit.
inline uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The last byte of an entry's 12-byte encryption header as the password
// decrypts it: the check byte a reader compares first.
inline uint8_t CheckByteAs(std::string_view password, std::string_view encrypted) {
  Keys k(password);
  uint8_t last = 0;
  for (size_t i = 0; i < 12 && i < encrypted.size(); ++i) last = k.Decrypt(uint8_t(encrypted[i]));
  return last;
}

// A one-entry archive whose entry, stored, is encrypted with password: the
// 12-byte header is eleven known bytes and the check byte, then the data.
// flag bit 0 is set; with bit 3 too, the check byte is the time's high
// byte (as writers that give the CRC after the data make it), else the
// CRC's.
inline std::string EncryptedStoredZip(const std::string& name, const std::string& data, std::string_view password,
                                      uint16_t flag = 1) {
  zipbytes::TEntry e;
  e.name = name;
  e.flag = flag;
  e.crc = Crc32(data);
  const uint8_t check = (flag & 8) ? uint8_t(e.dateTime >> 8) : uint8_t(e.crc >> 24);
  const std::string plain = std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB", 11) + char(check) + data;
  Keys k(password);
  for (char c : plain) e.data += char(k.Encrypt(uint8_t(c)));
  std::string zip = zipbytes::BuildZip({e});
  // The size is the data's; the compressed size counts the header.
  const size_t central = zip.size() - 22 - (46 + name.size());
  zipbytes::Set32(zip, 22, uint32_t(data.size()));
  zipbytes::Set32(zip, central + 24, uint32_t(data.size()));
  return zip;
}

}  // namespace testsupport::zipcrypt
