#include "SettingsBlock.h"

#include "Bytes.h"

#include <algorithm>
#include <array>

namespace qiv::settingsblock {

using namespace bytes;
namespace form = settingsform;

namespace {

constexpr size_t kLowerEnd = 412;    // 412..447 are never written
constexpr size_t kUpperStart = 622;  // 608..621 are never written
constexpr size_t kSlotSize = size_t(kSetRecordSize);
constexpr int16_t kSlotInUse = 2;
const char kEncryptionLabel[] = "ENCRYPTION    ";

// Where a field's bytes begin and how many it has, by its form.
constexpr size_t FirstByte(size_t place, form::Labelled) { return place - kLineNameSize; }
constexpr size_t FirstByte(size_t place, auto) { return place; }
constexpr size_t ByteCount(form::Int16) { return 2; }
constexpr size_t ByteCount(form::Mbf) { return 4; }
constexpr size_t ByteCount(form::OemName) { return kLineNameSize; }
constexpr size_t ByteCount(form::Levels) { return size_t(kSortSlots) * kSlotSize; }
constexpr size_t ByteCount(form::LevelCount) { return 0; }
constexpr size_t ByteCount(form::Labelled) { return kLineNameSize + 2; }

// Every field of the table lies inside the block, and no two share a byte.
constexpr bool FieldsApartInTheBlock() {
  std::array<std::pair<size_t, size_t>, 32> spans{};
  size_t n = 0;
  bool inside = true;
  ForEachStoredSetting([&](const auto& f) {
    using Form = typename std::decay_t<decltype(f)>::Form;
    const size_t from = FirstByte(f.Place, Form{}), to = from + ByteCount(Form{});
    inside = inside && n < spans.size() && from >= kStart && to <= kEnd;
    if (n < spans.size()) spans[n++] = {from, to};
  });
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < i; ++j)
      if (spans[i].first < spans[j].second && spans[j].first < spans[i].second) return false;
  return inside;
}
static_assert(FieldsApartInTheBlock(), "the stored settings' places overlap or leave the block");

// One field into the block at at (its place less kStart); s for the forms
// that depend on other fields.
void PutField(std::string& b, size_t at, int16_t v, const CatalogSettings&, form::Int16) { PutInt16(b, at, v); }
void PutField(std::string& b, size_t at, float v, const CatalogSettings&, form::Mbf) { PutMbf(b, at, v); }
void PutField(std::string& b, size_t at, const std::string& v, const CatalogSettings&, form::OemName) {
  b.replace(at, kLineNameSize, AnsiToOem(Fixed(v, kLineNameSize)));
}
void PutField(std::string&, size_t, int16_t, const CatalogSettings&, form::LevelCount) {}
void PutField(std::string& b, size_t at, const SortLevelNames& v, const CatalogSettings& s, form::Levels) {
  for (size_t i = 0; i < size_t(kSortSlots); ++i) {
    const bool used = s.SortFlag == 1.0f && int(i) < s.SortLevelCount;
    const size_t slot = at + i * kSlotSize;
    b.replace(slot, kLineNameSize, Fixed(used ? v[i] : "", kLineNameSize));
    PutInt16(b, slot + kLineNameSize, used ? kSlotInUse : 0);
  }
}
void PutField(std::string& b, size_t at, int16_t v, const CatalogSettings&, form::Labelled) {
  b.replace(at - kLineNameSize, kLineNameSize, kEncryptionLabel, kLineNameSize);
  PutInt16(b, at, v);
}

// The slots in use: those from the first marked in use up to the first not.
size_t SlotsInUse(const std::string& b, size_t at) {
  size_t n = 0;
  while (n < size_t(kSortSlots) && GetInt16(b, at + n * kSlotSize + kLineNameSize) == kSlotInUse) ++n;
  return n;
}

// One field out of the block at at.
void GetField(const std::string& b, size_t at, int16_t& v, form::Int16) { v = GetInt16(b, at); }
void GetField(const std::string& b, size_t at, float& v, form::Mbf) { v = GetMbf(b, at); }
void GetField(const std::string& b, size_t at, std::string& v, form::OemName) {
  v = OemToAnsi(std::string_view(b).substr(at, kLineNameSize));
}
void GetField(const std::string& b, size_t at, int16_t& v, form::LevelCount) { v = int16_t(SlotsInUse(b, at)); }
void GetField(const std::string& b, size_t at, SortLevelNames& v, form::Levels) {
  const size_t n = SlotsInUse(b, at);
  for (size_t i = 0; i < n; ++i) v[i] = b.substr(at + i * kSlotSize, kLineNameSize);
}
void GetField(const std::string& b, size_t at, int16_t& v, form::Labelled) {
  const bool labelled = TrimRight(std::string_view(b).substr(at - kLineNameSize, kLineNameSize)) == "ENCRYPTION";
  v = labelled ? GetInt16(b, at) : int16_t(0);
}

// What the file's fields mean together: the ranges the program keeps to,
// and levels only while sorted (a sorted block without levels is unsorted).
void ApplyReadRules(CatalogSettings& s) {
  if (s.PageValue > 500 || s.PageValue < 4) s.PageValue = 60;
  s.QVColWidth = std::clamp<int16_t>(s.QVColWidth, 3, 64);
  if (s.SortFlag != 1.0f) {
    s.SortLevelCount = 0;
    s.SortNames = {};
  } else if (s.SortLevelCount == 0) {
    s.SortFlag = 0;
  }
}

}  // namespace

void Put(std::string& block, const CatalogSettings& s, SettingsParts parts) {
  if (parts == kAllSettingsParts) {
    block.replace(0, kLowerEnd - kStart, kLowerEnd - kStart, '\0');
    block.replace(kUpperStart - kStart, kEnd - kUpperStart, kEnd - kUpperStart, '\0');
  }
  ForEachStoredSetting([&](const auto& f) {
    using Form = typename std::decay_t<decltype(f)>::Form;
    if (parts & f.Part) PutField(block, f.Place - kStart, s.*f.Field, s, Form{});
  });
}

CatalogSettings Read(const std::string& block) {
  CatalogSettings s;
  ForEachStoredSetting([&](const auto& f) {
    using Form = typename std::decay_t<decltype(f)>::Form;
    GetField(block, f.Place - kStart, s.*f.Field, Form{});
  });
  ApplyReadRules(s);
  return s;
}

}  // namespace qiv::settingsblock
