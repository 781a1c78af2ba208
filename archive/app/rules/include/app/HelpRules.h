#pragma once
// The Help menu's links and the idle image's offer of the home page, over
// the main window's seam; the About and License boxes are the window's own.
#include "app/MainView.h"

namespace arvok {

inline constexpr const char* kHomePage = "https://arvok.example.org/";
inline constexpr const char* kAuthorMail = "mailto:arvok@example.org";

class HelpRules {
public:
  HelpRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  // The help page beside the program, in the desktop's browser.
  void HelpTopics();
  void HomePage();
  void Mail();
  // The idle image: the home page once the user says so.
  void OfferHomePage();

private:
  void Say(const std::string& text);
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
