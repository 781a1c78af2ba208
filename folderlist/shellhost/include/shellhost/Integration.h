#pragma once
// The file managers' menu entries that start the host over the selection.
// Each passes the selection as separate arguments (%F), never through a
// command line a shell would read.
#include <string>
#include <vector>

namespace shellhost {

struct IntegrationFiles {
  std::string dolphin;   // $XDG_DATA_HOME/kio/servicemenus/vantro.desktop
  std::string nautilus;  // $XDG_DATA_HOME/nautilus/scripts/Vantro
  std::string nemo;      // $XDG_DATA_HOME/nemo/actions/vantro.nemo_action
  std::string thunar;    // $XDG_CONFIG_HOME/Thunar/uca.xml (merged)
};
IntegrationFiles IntegrationPaths();

// The unique id of our action in Thunar's uca.xml.
inline constexpr const char* kThunarActionId = "vantro-shellhost-folder-list";

// An Exec value that runs program with the selection: the program quoted by
// the Desktop Entry rules, then " -- %F" (no selected name is read as an
// option).
std::string ExecLine(const std::string& program);

// Writes all four; hostProgram is the host's absolute path. false with the
// reasons in *error when any could not be written (Thunar's file is left
// as it was when it cannot be read as XML).
bool InstallIntegration(const std::string& hostProgram, std::string* error);
// Removes our files and our action from uca.xml, keeping the user's others.
bool RemoveIntegration(std::string* error);

}  // namespace shellhost
