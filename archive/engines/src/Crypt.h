// The traditional ZIP encryption (weak; kept because the format and the
// other tools speak it).
#pragma once

#include <zlib.h>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {

// Three keys start from fixed constants and take in each password byte. Each data byte is XORed
// with a byte drawn from k2_, and the plaintext byte then advances the keys. Both sides must
// therefore start from a fresh object with the same password and handle the same bytes in the same
// order.
class ZipCrypto {
public:
  explicit ZipCrypto(std::string_view password) {
    for (char ch : password) Update(uint8_t(ch));
  }
  uint8_t Decrypt(uint8_t c) {
    uint8_t p = uint8_t(c ^ Stream());
    Update(p);
    return p;
  }
  uint8_t Encrypt(uint8_t p) {
    uint8_t c = uint8_t(p ^ Stream());
    Update(p);
    return c;
  }
  void DecryptBuf(unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = Decrypt(b[i]);
  }
  void EncryptBuf(unsigned char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) b[i] = Encrypt(b[i]);
  }

private:
  // One CRC-32 step over zlib's table.
  static uint32_t Crc(uint32_t crc, uint8_t b) { return Table()[(crc ^ b) & 0xff] ^ (crc >> 8); }
  static const uint32_t* Table() { return reinterpret_cast<const uint32_t*>(get_crc_table()); }
  uint8_t Stream() const {
    // The low 16 bits of k2_ with bit 1 set; the stream byte is bits 8 to 15 of t times t^1.
    uint32_t t = (k2_ & 0xFFFF) | 2;
    return uint8_t((t * (t ^ 1)) >> 8);
  }
  void Update(uint8_t p) {
    k0_ = Crc(k0_, p);
    k1_ = (k1_ + (k0_ & 0xff)) * 134775813u + 1;
    k2_ = Crc(k2_, uint8_t(k1_ >> 24));
  }
  uint32_t k0_ = 305419896u, k1_ = 591751049u, k2_ = 878082192u;
};

}  // namespace eng
