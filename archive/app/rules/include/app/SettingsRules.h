#pragma once
// The settings and desktop commands: Customize, the question about the ZIP
// association, the self-extractor of the wizard and Make .ZIP, over the
// main window's seam.
#include "app/Association.h"
#include "app/Customize.h"
#include "app/MainView.h"
#include "app/SfxWizard.h"

#include <memory>
#include <string>

namespace arvok {

// What the settings commands keep in the window.
struct SettingsParts {
  int32_t& extendedStyles;                     // the archive list's, as stored
  bool& offerAssociation;                      // the question is still to be asked this run
  std::unique_ptr<AssociationOps>& association;
};

class SettingsRules {
public:
  SettingsRules(MainParts parts, SettingsParts settings, MainView& view) : p_(parts), s_(settings), view_(view) {}

  // The settings as Customize shows them.
  CustomizeState CurrentCustomizeState() const;
  void Customize(CustomizePage firstPage);
  // Once a run, when the ZIP association is not ours: asks to take it.
  void OfferZipAssociation();
  // The wizard's self-extractor from the open archive: the component's result.
  int MakeSfx(const SfxFields& fields);
  // Make .ZIP: the archive inside the open self-extractor.
  void MakeZip();

private:
  MainParts p_;
  SettingsParts s_;
  MainView& view_;
};

}  // namespace arvok
