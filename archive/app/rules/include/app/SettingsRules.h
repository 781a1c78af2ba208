#pragma once
// The settings and desktop commands: Customize, the question about the ZIP
// association, the self-extractor of the wizard and Make .ZIP, over the
// main window's seam.
#include "app/Association.h"
#include "app/CustomizeRules.h"
#include "app/MainView.h"
#include "app/SfxWizardRules.h"

#include <memory>
#include <string>

namespace arvok {

class SettingsRules {
public:
  SettingsRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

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
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
