/*
 * Holds a catalog's settings together with two values derived from them (the trimmed report name
 * and the case-sensitivity truth value) and a mask of setting parts changed here but not yet
 * stored. Each edit goes through Change, which compares old and new values to mark parts unstored
 * and refresh the derived values. Adopt merges settings read from disk without overwriting
 * unstored parts, and Load resets everything.
 */
#include "storage/HeldSettings.h"

#include "Bytes.h"


namespace qiv {

using bytes::Fixed;
using bytes::TrimRight;

HeldSettings::HeldSettings(const HeldSettings& other)
    : v_(other.v_), reportName_(other.reportName_), caseSensitive_(other.caseSensitive_), unstored_(other.unstored_) {}

HeldSettings& HeldSettings::operator=(const HeldSettings& other) {
  // The views keep referring to this object's own values.
  v_ = other.v_;
  reportName_ = other.reportName_;
  caseSensitive_ = other.caseSensitive_;
  unstored_ = other.unstored_;
  return *this;
}

void HeldSettings::Load(const CatalogSettings& stored) {
  v_ = stored;
  Follow(kAllSettingsParts);
  // Load takes the stored values as they are, so nothing is left unstored.
  unstored_ = 0;
}

void HeldSettings::Adopt(SettingsParts parts, const SettingsOnDisk& stored) {
  // A take-over never drops what this program changed and has not stored.
  parts &= ~unstored_;
  ForEachStoredSetting([&](const auto& f) {
    if (parts & f.Part) v_.*f.Field = stored.Values().*f.Field;
  });
  // Derived values are refreshed only for the parts actually taken over.
  Follow(parts);
}

// Sets a part's bit when any of its fields differs between a and b; equal settings give 0.
SettingsParts ChangedParts(const CatalogSettings& a, const CatalogSettings& b) {
  SettingsParts parts = 0;
  ForEachStoredSetting([&](const auto& f) {
    if (a.*f.Field != b.*f.Field) parts |= f.Part;
  });
  return parts;
}

void HeldSettings::Change(const std::function<void(CatalogSettings&)>& edit) {
  CatalogSettings next = v_;
  edit(next);
  const SettingsParts changed = ChangedParts(v_, next);
  v_ = next;
  unstored_ |= changed;
  Follow(changed);
}

void HeldSettings::Follow(SettingsParts parts) {
  // A report name is held only when ReportSelected is 2, without the stored name's trailing
  // spaces.
  if (parts & kReportPart) reportName_ = v_.ReportSelected == 2 ? TrimRight(v_.ReportName) : std::string();
  // CaseFlag 0 means case-sensitive, held as -1; any other flag gives 0.
  if (parts & kCasePart) caseSensitive_ = v_.CaseFlag == 0 ? -1 : 0;
}

void HeldSettings::ChangeReport(const std::string& name) {
  Change([&name](CatalogSettings& s) {
    s.ReportName = Fixed(name, kLineNameSize);
    s.ReportSelected = name.empty() ? 0 : 2;
  });
  // The held name is the one given, not the fixed-width stored copy that Follow trimmed.
  reportName_ = name;
}

void HeldSettings::ChangeCase(bool sensitive) {
  Change([sensitive](CatalogSettings& s) { s.CaseFlag = sensitive ? 0 : 1; });
}

}  // namespace qiv
