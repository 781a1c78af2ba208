/*
 * Turns the archive's entry list into the rows shown for the current folder, filters them, and
 * sorts them. It also converts the stored date-time values to and from day counts that start at
 * 1899-12-30 with the time of day as the fraction. BuildListing reads entries and filter state and
 * fills Rows, and the picking functions map selected rows back to entry indices. SortListing
 * reorders Rows by a column code. Case-blind text orders use CollationRanks, which uses the
 * collation set by SetTextCollation when its result fits and otherwise a lower-case comparison.
 */
#include "app/Listing.h"

#include "app/NumberText.h"
#include "app/Paths.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <unordered_set>

namespace arvok {

namespace {

TextCollation g_collation;

int64_t DaysFromCivil(int y, int m, int d) {
  // The year is counted from March, so the leap day falls at the end of a counted year; whole
  // 400-year eras of 146097 days are then split off.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This is the Gregorian leap rule: 2000 gives 29 days, 1900 gives 28.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

// 1899-12-30 in days since 1970-01-01.
constexpr int64_t kEpochShift = -25569;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  // The day count from 1970 is moved to 1899-12-30 and the time of day added as a fraction:
  // 1970-01-01 at noon gives 25569.5.
  return double(DaysFromCivil(year, month, day) - kEpochShift) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

TDateTime DosDateTimeToDateTime(uint32_t dt) {
  // The high 16 bits hold the date (year from 1980 in bits 9-15, month in 5-8, day in 0-4). The
  // low 16 bits hold the time, with seconds stored halved. For example, 0x00210000 decodes to
  // 1980-01-01 00:00:00.
  const int time = int(dt & 0xFFFF), date = int(dt >> 16);
  const int year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
  const int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
  // Impossible fields, such as a day of 0 or a 30 February, give 0, which DecodeDateTime treats as
  // no date.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  if (hour > 23 || minute > 59 || second > 59) return 0;
  return EncodeDateTime(year, month, day, hour, minute, second);
}

bool DecodeDateTime(TDateTime t, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // A value of 0 stands for no date and is not decoded.
  if (t == 0) return false;
  int64_t days = int64_t(std::floor(t));
  int64_t secs = int64_t(std::llround((t - double(days)) * 86400.0));
  // Rounding can reach a full day; the carry moves it to the next day's midnight.
  if (secs >= 86400) ++days, secs -= 86400;
  int64_t z = days + kEpochShift + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(int64_t(yoe) + era * 400 + (month <= 2));
  hour = int(secs / 3600);
  minute = int(secs / 60 % 60);
  second = int(secs % 60);
  return true;
}

int CompareTextNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Only ASCII A-Z fold. Bytes compare unsigned, so non-ASCII bytes sort after ASCII.
    const unsigned char x = (unsigned char)Fold(a[i]), y = (unsigned char)Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // A shorter string that is a prefix of the other sorts first: "abc" comes before "ABCd".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void SetTextCollation(TextCollation collation) { g_collation = std::move(collation); }

std::vector<uint32_t> CollationRanks(const std::vector<std::string>& texts) {
  if (g_collation) {
    // Each distinct text is collated once (paths and types repeat a lot).
    std::unordered_map<std::string_view, uint32_t> ids;
    std::vector<std::string> distinct;
    std::vector<uint32_t> idOf(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      // The string_view keys point into texts, which outlives the map.
      auto [it, fresh] = ids.emplace(texts[i], uint32_t(distinct.size()));
      if (fresh) distinct.push_back(texts[i]);
      idOf[i] = it->second;
    }
    const std::vector<uint32_t> r = g_collation(distinct);
    // A collation result of the wrong length is ignored, and the lower-case fallback is used
    // instead.
    if (r.size() == distinct.size()) {
      std::vector<uint32_t> ranks(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) ranks[i] = r[idOf[i]];
      return ranks;
    }
  }
  std::vector<std::string> keys;
  keys.reserve(texts.size());
  for (const auto& t : texts) keys.push_back(LowerAscii(t));
  std::vector<uint32_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0u);
  // This is the fallback order: ASCII-lowered bytes. Ranks are dense, with equal keys sharing one
  // rank, so {"b","A","a"} ranks as {1,0,0}.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<uint32_t> ranks(texts.size());
  uint32_t rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && keys[order[i]] != keys[order[i - 1]]) ++rank;
    ranks[order[i]] = rank;
  }
  return ranks;
}

int CollateNoCase(const std::string& a, const std::string& b) {
  const std::vector<uint32_t> r = CollationRanks({a, b});
  return r[0] < r[1] ? -1 : (r[0] > r[1] ? 1 : 0);
}

std::string CurrentArchiveFolderOf(const std::vector<std::string>& nodeTexts) {
  if (nodeTexts.empty()) return {};
  std::string r;
  // Each node adds one segment followed by '/', e.g. {"Docs","Img"} gives "docs/img/". With no
  // nodes the result is the root, the empty string.
  for (const auto& t : nodeTexts) r += t + "/";
  return LowerAscii(r);
}

bool IsInCurrentFolder(const std::string& entryName, const std::string& currentFolder) {
  return NormalizeEntryName(FolderPart(entryName)) == currentFolder;
}

namespace {

// The row of one entry, as the listing shows it.
std::unique_ptr<TFileObject> EntryRow(const zip::ZipDirEntry& e, size_t i) {
  auto row = std::make_unique<TFileObject>();
  row->Name = e.FileName;
  row->Date = DosDateTimeToDateTime(e.DateTime);
  row->Size = e.UncompressedSize;
  row->Packed = e.CompressedSize;
  row->Flags = e.Flag;
  row->Entry = int32_t(i);
  return row;
}

// The name of the folder right below the current folder F that the entry's
// folder path P lies in, or nothing when it lies in none.
std::optional<std::string> SubfolderOf(const std::string& P, const std::string& F) {
  std::string R;
  // An empty F stands for the root. Otherwise P must be longer than F and start with it, so P
  // equal to F is no subfolder.
  if (F.empty()) R = P;
  else if (P.size() > F.size() && P.compare(0, F.size(), F) == 0) R = P.substr(F.size());
  else return std::nullopt;
  const size_t slash = R.find('/');
  if (slash == std::string::npos) return std::nullopt;
  // Only the first segment counts: P "docs/img/x/" with F "docs/" gives "img".
  return R.substr(0, slash);
}

std::unique_ptr<TFileObject> FolderRow(const std::string& name, const ListingContext& ctx) {
  auto row = std::make_unique<TFileObject>();
  row->Name = name;
  row->TypeName = ctx.folderTypeName;
  row->IconIndex = ctx.folderIconIndex;
  row->Ratio = 0;
  row->IsFolder = true;
  return row;
}

// An entry whose name holds install.exe or setup.exe (checked on a
// lower-case copy only when it can matter).
bool IsSetupName(std::string_view name) {
  // Names shorter than "setup.exe" cannot match, so they are not lowered.
  if (name.size() < 9) return false;
  const std::string low = LowerAscii(std::string(name));
  return low.find("install.exe") != std::string::npos || low.find("setup.exe") != std::string::npos;
}

}  // namespace

int TFileListing::BuildListing(const std::vector<zip::ZipDirEntry>& entries, const ListingContext& ctx) {
  ClearRows(*this);
  TotalSize = TotalPacked = 0;
  SetupIndex = -1;
  std::unordered_set<std::string> known;
  std::vector<std::unique_ptr<TFileObject>> folders;
  Rows.reserve(entries.size());
  const std::string& F = ctx.currentFolder;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries[i].FileName;
    const size_t cut = name.find_last_of("/\\");
    const bool hasNamePart = cut == std::string::npos ? !name.empty() : cut + 1 < name.size();
    // The setup check runs before folder entries are skipped. The last matching entry wins.
    if (IsSetupName(name)) SetupIndex = int32_t(i);
    // Entries ending in a separator are folder entries; they get no row of their own.
    if (!hasNamePart) continue;
    std::string P;  // folder form of the path part
    // Classic style and an active filter list every entry flat, with no folder rows. Only the
    // folder view needs the path part.
    const bool needP = !ctx.classicStyle && !FilterActive;
    if (needP && cut != std::string::npos) P = NormalizeEntryName(std::string(name.substr(0, cut + 1)));
    // An entry with no path has an empty P and lies in the root, where F is empty.
    const bool inFolder = needP ? P == F : false;
    if (inFolder || ctx.classicStyle || FilterActive) {
      auto row = EntryRow(entries[i], i);
      if (MatchesFilter(*this, *row)) {
        // The totals cover only the rows that pass the filter.
        TotalSize += row->Size;
        TotalPacked += row->Packed;
        Rows.push_back(std::move(row));
      }
    }
    if (!needP || P.empty()) continue;
    const std::optional<std::string> S = SubfolderOf(P, F);
    // A subfolder gets one row however many entries lie below it.
    if (S && known.insert(*S).second) folders.push_back(FolderRow(*S, ctx));
  }
  // Every new folder row goes to the front: reverse order of first appearance.
  if (!folders.empty()) {
    // Subfolders first seen in the order a, b end up listed as b, a, ahead of all file rows.
    std::reverse(folders.begin(), folders.end());
    Rows.insert(Rows.begin(), std::make_move_iterator(folders.begin()), std::make_move_iterator(folders.end()));
  }
  return Count();
}

zip::PickedEntries EntriesBelowFolderRows(const std::vector<std::string>& rowNames, const std::string& currentFolder,
                                          const std::vector<zip::ZipDirEntry>& entries) {
  zip::PickedEntries picks;
  if (rowNames.empty()) return picks;
  const std::unordered_set<std::string> rows(rowNames.begin(), rowNames.end());
  const std::string& F = currentFolder;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries[i].FileName;
    const size_t cut = name.find_last_of("/\\");
    // Entries without a folder, or whose folder path is no longer than F, cannot lie below a
    // folder row.
    if (cut == std::string_view::npos || cut + 1 <= F.size()) continue;
    const std::string P = NormalizeEntryName(std::string(name.substr(0, cut + 1)));
    if (P.compare(0, F.size(), F) != 0) continue;
    // The segment right after F is compared with the row names: F "docs/" and entry
    // "docs/img/sub/a.png" give "img".
    if (rows.count(P.substr(F.size(), P.find('/', F.size()) - F.size())))
      picks.push_back({uint32_t(i), std::string(name)});
  }
  return picks;
}

zip::PickedEntries PickedEntriesOf(const TFileListing& listing, const std::vector<int>& rows,
                                   const std::string& currentFolder, const std::vector<zip::ZipDirEntry>& entries) {
  zip::PickedEntries picks;
  std::vector<std::string> folders;
  for (int r : rows) {
    if (r < 0 || r >= listing.Count()) continue;
    const TFileObject& row = *listing[r];
    if (row.IsFolder) folders.push_back(row.Name);
    else if (row.Entry >= 0 && size_t(row.Entry) < entries.size())
      picks.push_back({uint32_t(row.Entry), entries[size_t(row.Entry)].FileName.str()});
  }
  // File rows come first in selection order, then folder contents in archive order.
  for (zip::PickedEntry& p : EntriesBelowFolderRows(folders, currentFolder, entries)) picks.push_back(std::move(p));
  return picks;
}

bool MatchesFilter(const TFileListing& l, const TFileObject& row) {
  if (!l.FilterActive) return true;
  // Only the part after the last '/', '\' or ':' is tested against the masks.
  const size_t cut = row.Name.find_last_of("/\\:");
  const std::string part = cut == std::string::npos ? row.Name : row.Name.substr(cut + 1);
  bool nameOk = false;
  size_t pos = 0;
  do {
    // The mask is split at ';' and each piece trimmed of spaces; the first matching piece ends the
    // loop.
    size_t semi = l.Mask.find(';', pos);
    if (semi == std::string::npos) semi = l.Mask.size();
    std::string m = l.Mask.substr(pos, semi - pos);
    while (!m.empty() && m.front() == ' ') m.erase(m.begin());
    while (!m.empty() && m.back() == ' ') m.pop_back();
    if (MatchesMask(part, m)) nameOk = true;
    pos = semi + 1;
  } while (!nameOk && pos <= l.Mask.size());
  if (!nameOk) return false;
  // A row with no date fails an active date filter. Dates up to one day past DateTo pass.
  if (l.DateFilter && (row.Date == 0 || row.Date < l.DateFrom || row.Date > l.DateTo + 1)) return false;
  // SizeAtLeast keeps sizes at or above the limit; otherwise sizes at or below it pass.
  if (l.SizeFilter && (l.SizeAtLeast ? row.Size < l.SizeLimit : row.Size > l.SizeLimit)) return false;
  return true;
}

void ClearRows(TFileListing& listing) { listing.Rows.clear(); }

namespace {
template <class T>
int Cmp(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::string NamePart(const TFileObject& r) { return FileNamePart(r.Name); }
}  // namespace

int CompareByName(const TFileObject& a, const TFileObject& b) {
  // Folders come before files, whatever their names.
  if (a.IsFolder != b.IsFolder) return a.IsFolder ? -1 : 1;
  return CollateNoCase(NamePart(a), NamePart(b));
}
int CompareBySize(const TFileObject& a, const TFileObject& b) { return Cmp(a.Size, b.Size); }
int CompareByDate(const TFileObject& a, const TFileObject& b) { return Cmp(a.Date, b.Date); }
int CompareByRatio(const TFileObject& a, const TFileObject& b) { return Cmp(a.Ratio, b.Ratio); }
int CompareByPacked(const TFileObject& a, const TFileObject& b) { return Cmp(a.Packed, b.Packed); }
int CompareByType(const TFileObject& a, const TFileObject& b) {
  if (a.TypeName != b.TypeName) {
    // Folders come before files only when the type texts differ. Equal types fall back to the name
    // order.
    if (a.IsFolder != b.IsFolder) return a.IsFolder ? -1 : 1;
    return CollateNoCase(a.TypeName, b.TypeName);
  }
  return CompareByName(a, b);
}

void SortListing(TFileListing& listing, int code, bool ascending) {
  auto& rows = listing.Rows;
  // Only the low 7 bits choose the column. Codes outside 1..7 leave the order unchanged.
  const int c = code & 0x7F;
  auto run = [&](auto cmp) {
    // std::sort is not stable, so rows with equal keys may come out in any order.
    if (ascending) std::sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) { return cmp(*x, *y) < 0; });
    else std::sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) { return cmp(*x, *y) > 0; });
  };
  // Text orders work on ranks worked out once per row, not once per comparison.
  struct K {
    uint32_t name = 0, text = 0, exact = 0;
    bool folder = false;
    std::unique_ptr<TFileObject> row;
  };
  auto keyed = [&](auto keyOf, bool withNames, auto cmp) {
    // The rows are moved into the keyed records for sorting and moved back afterwards; Rows holds
    // nulls until the loop at the end.
    std::vector<K> ks(rows.size());
    std::vector<std::string> texts, names;
    texts.reserve(rows.size());
    for (auto& r : rows) texts.push_back(keyOf(*r));
    const std::vector<uint32_t> textRanks = CollationRanks(texts);
    std::vector<uint32_t> nameRanks;
    std::unordered_map<std::string, uint32_t> exactIds;
    if (withNames) {
      names.reserve(rows.size());
      for (auto& r : rows) names.push_back(FileNamePart(r->Name));
      nameRanks = CollationRanks(names);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      ks[i].text = textRanks[i];
      if (withNames) {
        ks[i].name = nameRanks[i];
        // Exact ids tell apart type texts that differ only in case, even when they share one
        // collation rank.
        ks[i].exact = exactIds.emplace(texts[i], uint32_t(exactIds.size())).first->second;
      }
      ks[i].folder = rows[i]->IsFolder;
      ks[i].row = std::move(rows[i]);
    }
    if (ascending) std::sort(ks.begin(), ks.end(), [&](const K& a, const K& b) { return cmp(a, b) < 0; });
    else std::sort(ks.begin(), ks.end(), [&](const K& a, const K& b) { return cmp(a, b) > 0; });
    for (size_t i = 0; i < ks.size(); ++i) rows[i] = std::move(ks[i].row);
  };
  auto byName = [](const K& a, const K& b) {
    if (a.folder != b.folder) return a.folder ? -1 : 1;
    return Cmp(a.text, b.text);
  };
  auto byPath = [](const K& a, const K& b) { return Cmp(a.text, b.text); };
  // Different type texts: folders first, then the texts case-blind; the
  // same text: the name order.
  auto byType = [](const K& a, const K& b) {
    // Texts that differ exactly but share a rank compare as equal here and are not ordered by
    // name.
    if (a.exact != b.exact) {
      if (a.folder != b.folder) return a.folder ? -1 : 1;
      return Cmp(a.text, b.text);
    }
    if (a.folder != b.folder) return a.folder ? -1 : 1;
    return Cmp(a.name, b.name);
  };
  switch (c) {
    case 1: keyed([](const TFileObject& r) { return FileNamePart(r.Name); }, false, byName); break;
    case 2: run(CompareBySize); break;
    case 3: run(CompareByDate); break;
    case 4: run(CompareByRatio); break;
    case 5: run(CompareByPacked); break;
    case 6: keyed([](const TFileObject& r) { return FolderPart(r.Name); }, false, byPath); break;
    case 7: keyed([](const TFileObject& r) { return r.TypeName; }, true, byType); break;
    default: break;
  }
}

}  // namespace arvok
