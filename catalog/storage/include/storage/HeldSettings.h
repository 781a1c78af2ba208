#pragma once
// The open catalog's settings block (NAME.SET) as this program holds it, with
// the report selected and the case box. Every field reads as before; a field
// that is stored changes only through a call that stores it or records it as
// not stored yet, so a command cannot change one in memory alone: the exit
// and the switch to another catalog write what is recorded.
#include "storage/Records.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qiv {

// One stored field of the table (storage/SettingsFields.h): the member, the
// part a write names it by, its place in NAME.SET and how it is held there.
template <class T, class F>
struct StoredSetting {
  using Form = F;
  T CatalogSettings::*Field;
  SettingsPart Part;
  size_t Place;
};

// Calls visit(StoredSetting<type, form>) for each stored field of the
// table, in the order of the file.
template <class Visit>
constexpr void ForEachStoredSetting(Visit&& visit) {
#define QIV_VISIT_SETTING(name, type, init, part, place, form) \
  visit(StoredSetting<type, settingsform::form>{&CatalogSettings::name, part, place});
  QIV_STORED_SETTINGS(QIV_VISIT_SETTING)
#undef QIV_VISIT_SETTING
}

// A catalog's settings block as its NAME.SET held it when read under the
// catalog's write lock. Only that read makes one (ReadStoredDefinition,
// storage/CatalogFiles.h), so what HeldSettings::Adopt takes over is what
// the disk holds, never a value made in memory.
class SettingsOnDisk {
public:
  const CatalogSettings& Values() const { return v_; }

private:
  friend struct UnderLockRead;  // the read, in storage/src
  explicit SettingsOnDisk(const CatalogSettings& read) : v_(read) {}
  CatalogSettings v_;
};

// The parts whose fields differ between before and after.
SettingsParts ChangedParts(const CatalogSettings& before, const CatalogSettings& after);

class HeldSettings {
  // Declared first: the read-only views below refer to it.
  CatalogSettings v_;
  std::string reportName_;     // "" = no format selected
  int16_t caseSensitive_ = 0;  // -1: searches compare case-sensitively
  SettingsParts unstored_ = 0;

public:
  HeldSettings() = default;
  HeldSettings(const HeldSettings& other);
  HeldSettings& operator=(const HeldSettings& other);

  // The block as the file held it when read (Load) or as this program last
  // stored or recorded it.
  operator const CatalogSettings&() const { return v_; }
  const CatalogSettings& Values() const { return v_; }

  // The block as the file holds it: nothing is waiting to be stored. The
  // selected report and the case box follow the block.
  void Load(const CatalogSettings& stored);
  // parts as the file holds them now, read under the lock (another
  // program's sort): the take-over of a change. A part this program changed
  // and has not stored stays as this program holds it, to be stored.
  void Adopt(SettingsParts parts, const SettingsOnDisk& stored);
  // A change the user made: the parts it changes wait to be stored until a
  // write of them succeeds (Stored).
  void Change(const std::function<void(CatalogSettings&)>& edit);
  // The report selected ("" = none), as a change.
  void ChangeReport(const std::string& name);
  // The case box (true: case-sensitive), as a change.
  void ChangeCase(bool sensitive);
  // The selected report is missing or invalid: none is used this session.
  // The block keeps its name, so a format put back is found again; this is
  // no change of the user's.
  void DropMissingReport() { reportName_.clear(); }

  // The parts changed that no write has stored yet.
  SettingsParts Unstored() const { return unstored_; }
  // parts reached the file.
  void Stored(SettingsParts parts) { unstored_ &= ~parts; }

  // Read-only views of the held values, one per field of the table
  // (storage/SettingsFields.h); the memory-only fields are writable.
#define QIV_SETTING_VIEW(name, type, init, part, place, form) const type& name = v_.name;
  QIV_STORED_SETTINGS(QIV_SETTING_VIEW)
#undef QIV_SETTING_VIEW
  int16_t& PrintImages = v_.PrintImages;      // memory only
  int16_t& ImageZoom = v_.ImageZoom;          // memory only
  int16_t& SingleListing = v_.SingleListing;  // memory only
  // The report selected ("" = none) and the case box (-1: case-sensitive).
  const std::string& CurrentReportName = reportName_;
  const int16_t& CaseSensitive = caseSensitive_;

private:
  // The selected report and the case box after their fields changed.
  void Follow(SettingsParts parts);
};

}  // namespace qiv
