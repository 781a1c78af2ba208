#pragma once
// Every test process runs with its home, XDG folders, temporary folder,
// registry store and program folder inside a scratch folder of its own
// (see README.md). These are the variables that are moved.
#include <string>
#include <vector>

namespace testsupport {

// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_STATE_HOME,
// XDG_RUNTIME_DIR, TMPDIR, SUITE_REGISTRY, QIV_PROGRAM_DIR.
const std::vector<std::string>& IsolatedVariables();

// Makes the folders under root and sets the variables to them. false (and
// why) when a folder cannot be made.
bool IsolateInto(const std::string& root, std::string* why = nullptr);

// The scratch folder this process runs in ($SUITE_TEST_SCRATCH).
std::string ScratchRoot();

}  // namespace testsupport
