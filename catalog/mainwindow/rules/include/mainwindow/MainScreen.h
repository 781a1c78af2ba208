#pragma once
// The main window as its command families see it: the entry boxes, the
// thumbnail and sound icon, the saving box and the prompts (MainScreen),
// and a screen without widgets for tools, benchmarks and tests
// (HeadlessScreen).
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <array>
#include <map>
#include <optional>
#include <string>

namespace qiv {

// What the commands need of the window beyond the neighbours' services.
class MainScreen : public MainWindowServices {
public:
  // The entry boxes 0 to 20 (1252 text).
  virtual std::string BoxText(int i) const = 0;
  virtual void SetBoxText(int i, const std::string& text) = 0;
  virtual void FocusFirstLine() = 0;
  // The thumbnail (Image1) and the sound icon (Image2).
  virtual bool ThumbnailOn() const = 0;
  // Loads a picture file into the thumbnail; false when it cannot be read.
  virtual bool LoadThumbnail(const std::string& path) = 0;
  enum class Thumb { Blank, Unreadable };
  virtual void SetThumbnail(Thumb picture) = 0;
  virtual void SetSoundIcon(bool sound) = 0;
  // View > Picture and View > Sound as the entry allows them.
  virtual void SetPictureMenu(bool enabled) = 0;
  virtual void SetSoundMenu(bool enabled) = 0;
  // The saving box, shown without waiting.
  virtual void ShowSavingBox(float entryNo) = 0;
  virtual void CloseSavingBox() = 0;
  // The number prompt: the digits typed, nullopt when cancelled.
  virtual std::optional<std::string> AskNumber(const std::string& caption, const std::string& prompt) = 0;
  // The text prompt (frmEnterName with Tag "1"): the text typed, nullopt
  // when cancelled.
  virtual std::optional<std::string> AskText(const std::string& /*caption*/, const std::string& /*prompt*/,
                                             int /*maxLength*/) {
    return std::nullopt;
  }
  // The name prompt in the mode tag ("0" letters and digits): the text
  // typed, nullopt when cancelled.
  virtual std::optional<std::string> AskName(const std::string& /*caption*/, const std::string& /*prompt*/,
                                             int /*maxLength*/, const std::string& /*tag*/) {
    return std::nullopt;
  }
  // Lays the lines out afresh and applies the enabled states (after the
  // catalog may have changed).
  virtual void CatalogChanged() = 0;
};

// A screen without widgets: panels and entry boxes are kept in memory and
// everything else does nothing. Tools, benchmarks and tests derive from it
// and override what they watch.
class HeadlessScreen : public MainScreen {
public:
  std::map<std::string, std::string> panels;
  std::array<std::string, kLineCount> boxes;  // box 20 holds the attachments
  bool enabled = true;
  void SetPanel(const std::string& k, const std::string& t) override { panels[k] = t; }
  std::string Panel(const std::string& k) const override {
    const auto it = panels.find(k);
    return it == panels.end() ? std::string() : it->second;
  }
  std::string AttachmentText() const override { return boxes[20]; }
  void SetAttachmentText(const std::string& t) override { boxes[20] = t; }
  void EnableCatalogCommands() override {}
  void DisableBrowse() override {}
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return ""; }
  void SetMainWindowEnabled(bool e) override { enabled = e; }
  std::string BoxText(int i) const override { return boxes[size_t(i)]; }
  void SetBoxText(int i, const std::string& t) override { boxes[size_t(i)] = t; }
  void FocusFirstLine() override {}
  bool ThumbnailOn() const override { return false; }
  bool LoadThumbnail(const std::string&) override { return false; }
  void SetThumbnail(Thumb) override {}
  void SetSoundIcon(bool) override {}
  void SetPictureMenu(bool) override {}
  void SetSoundMenu(bool) override {}
  void ShowSavingBox(float) override {}
  void CloseSavingBox() override {}
  std::optional<std::string> AskNumber(const std::string&, const std::string&) override { return std::nullopt; }
  void CatalogChanged() override {}
};

}  // namespace qiv
