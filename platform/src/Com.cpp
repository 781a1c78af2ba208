/*
 * Converts GUIDs to and from their braced hex text, imitates global memory handles with a heap
 * block of zero-filled bytes and a lock count, frees a storage medium, and packs file names into a
 * drop list. A drop list is one handle whose bytes hold each name and a NUL, then one more NUL;
 * WalkDropList reads that layout back for the count and name-by-index queries.
 */
#include "platform/Com.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace plat::com {

std::string GuidToString(const GUID& g) {
  // The 38 characters of the braced form plus the closing NUL fit in 40.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Reads 16 bytes as hex pairs, skipping the dashes at text positions 9, 14, 19 and 24, so the last
// pair leaves pos at 37, the closing brace. Data1 to Data3 take their bytes most significant
// first, in text order.
std::optional<GUID> GuidFromString(std::string_view t) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
  uint8_t bytes[16];
  size_t pos = 1;
  for (int i = 0; i < 16; ++i) {
    if (pos == 9 || pos == 14 || pos == 19 || pos == 24) {
      if (t[pos] != '-') return std::nullopt;
      ++pos;
    }
    int hi = HexDigit(t[pos]), lo = HexDigit(t[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = uint8_t(hi << 4 | lo);
    pos += 2;
  }
  if (pos != 37) return std::nullopt;
  GUID g;
  g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

struct GlobalBlock {
  std::vector<uint8_t> bytes;
  int locks = 0;
};

// Either failed allocation returns nullptr instead of throwing.
HGLOBAL GlobalAlloc(size_t size) {
  auto* b = new (std::nothrow) GlobalBlock;
  if (!b) return nullptr;
  try {
    b->bytes.assign(size, 0);
  } catch (...) {
    delete b;
    return nullptr;
  }
  return b;
}

void* GlobalLock(HGLOBAL h) {
  if (!h) return nullptr;
  ++h->locks;
  return h->bytes.data();
}

void GlobalUnlock(HGLOBAL h) {
  if (h && h->locks > 0) --h->locks;
}

size_t GlobalSize(HGLOBAL h) { return h ? h->bytes.size() : 0; }

void GlobalFree(HGLOBAL h) { delete h; }

void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  // When pUnkForRelease is set, releasing it takes the place of freeing the handle.
  if (m->pUnkForRelease) {
    m->pUnkForRelease->Release();
  } else if (m->tymed == TYMED_HGLOBAL) {
    GlobalFree(m->hGlobal);
  }
  *m = STGMEDIUM{};
}

HDROP MakeDropList(const std::vector<std::string>& names) {
  // Example: names {"a", "bc"} need 1 + 2 + 3 = 6 bytes: a, NUL, b, c, NUL, NUL.
  size_t size = 1;
  for (const auto& n : names) size += n.size() + 1;
  HGLOBAL h = GlobalAlloc(size);
  if (!h) return nullptr;
  auto* p = static_cast<char*>(GlobalLock(h));
  for (const auto& n : names) {
    std::memcpy(p, n.data(), n.size());
    p += n.size() + 1;  // the NUL is already there
  }
  GlobalUnlock(h);
  return h;
}

namespace {
// Walks the list; calls f(index, name) for each name until f returns false.
template <class F>
void WalkDropList(HDROP drop, F f) {
  if (!drop) return;
  const auto* p = reinterpret_cast<const char*>(drop->bytes.data());
  const auto* end = p + drop->bytes.size();
  UINT i = 0;
  // Stops at the end of the bytes or at an empty string, so an empty name ends the list.
  while (p < end && *p) {
    const void* nul = std::memchr(p, 0, size_t(end - p));
    size_t len = nul ? size_t(static_cast<const char*>(nul) - p) : size_t(end - p);
    if (!f(i++, std::string_view(p, len))) return;
    p += len + 1;
  }
}
}  // namespace

UINT DragQueryFileCount(HDROP drop) {
  UINT n = 0;
  WalkDropList(drop, [&](UINT, std::string_view) { return ++n, true; });
  return n;
}

// An index past the last name leaves the result empty.
std::string DragQueryFileName(HDROP drop, UINT index) {
  std::string out;
  WalkDropList(drop, [&](UINT i, std::string_view name) {
    if (i != index) return true;
    out = name;
    return false;
  });
  return out;
}

}  // namespace plat::com
