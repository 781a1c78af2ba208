#include "storage/HeldSettings.h"

#include "Bytes.h"


namespace qiv {

using bytes::Fixed;
using bytes::TrimRight;

HeldSettings::HeldSettings(const HeldSettings& other)
    : v_(other.v_), reportName_(other.reportName_), caseSensitive_(other.caseSensitive_),
      unstored_(other.unstored_) {}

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
  unstored_ = 0;
}

void HeldSettings::Adopt(SettingsParts parts, const CatalogSettings& stored) {
  CatalogSettings next = v_;
  const auto take = [&](SettingsPart part, auto CatalogSettings::*field) {
    if (parts & part) next.*field = stored.*field;
  };
  take(kReportPart, &CatalogSettings::ReportName);
  take(kReportPart, &CatalogSettings::ReportSelected);
  take(kColHeadingsPart, &CatalogSettings::ColHeadings);
  take(kDashedPart, &CatalogSettings::Dashed);
  take(kPageValuePart, &CatalogSettings::PageValue);
  take(kSortFlagPart, &CatalogSettings::SortFlag);
  take(kSortOrderPart, &CatalogSettings::FirstSorted);
  take(kSortOrderPart, &CatalogSettings::LastSorted);
  take(kSortOrderPart, &CatalogSettings::SortLevelCount);
  take(kSortOrderPart, &CatalogSettings::SortNames);
  take(kTopMarginPart, &CatalogSettings::TopMargin);
  take(kQVColWidthPart, &CatalogSettings::QVColWidth);
  take(kLockTopPart, &CatalogSettings::LockTop);
  take(kCasePart, &CatalogSettings::CaseFlag);
  take(kSparePart, &CatalogSettings::SpareFlag);
  take(kPrintMemosPart, &CatalogSettings::PrintMemos);
  take(kPageNumPart, &CatalogSettings::PageNum);
  take(kEncryptionPart, &CatalogSettings::EncryptedFlag);
  v_ = next;
  Follow(parts);
  unstored_ &= ~parts;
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
  if (parts & kReportPart) reportName_ = v_.ReportSelected == 2 ? TrimRight(v_.ReportName) : std::string();
  if (parts & kCasePart) caseSensitive_ = v_.CaseFlag == 0 ? -1 : 0;
}

void HeldSettings::ChangeReport(const std::string& name) {
  Change([&name](CatalogSettings& s) {
    s.ReportName = Fixed(name, kLineNameSize);
    s.ReportSelected = name.empty() ? 0 : 2;
  });
  reportName_ = name;
}

void HeldSettings::ChangeCase(bool sensitive) {
  Change([sensitive](CatalogSettings& s) { s.CaseFlag = sensitive ? 0 : 1; });
}

}  // namespace qiv
