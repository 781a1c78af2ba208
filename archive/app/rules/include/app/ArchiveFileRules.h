#pragma once
// The commands on the archive file itself: Open, the recent archives, Move,
// Copy, Rename and Delete, Create Shortcut, Mail and the two Properties
// boxes, over the main window's seam.
#include "app/MainView.h"

#include <string>

namespace arvok {

class ArchiveFileRules {
public:
  ArchiveFileRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  void OpenArchive();
  // An archive named from outside (the command line, a peer): its long
  // form opens, or the reason is shown.
  void OpenNamed(const std::string& path);
  // The recent list gains the path (newest first) and is stored.
  void AddToRecent(const std::string& path);
  // Opens the recent archive at index; one that is gone is said so and
  // leaves the list. False when nothing was opened.
  bool OpenRecent(int index);

  void Move();
  void Copy();
  void Rename();
  void Delete();
  void CreateShortcut();
  void Mail();
  void ShowInformation();
  void ShowEntryProperties(int actingRow);

private:
  // The target of Move or Copy: the folder the user picks, the archive's
  // name in it, an existing file replaced only when the user says so; ""
  // when there is nothing to do.
  std::string AskTarget(const std::string& zip, const std::string& verb);
  void ForgetRecent(const std::string& path);
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
