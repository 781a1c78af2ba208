#pragma once
// A scratch folder for a fuzz target's files: made once per process under
// $TMPDIR (/tmp when unset), removed with everything in it when the process
// ends, whether it exits, crashes or is killed. A small guard process waits
// on a pipe for the target to go and removes the folder then, so findings
// and timeouts (which end the target without running its exit handlers)
// leave nothing behind either.
#include <string>

namespace testsupport {

// The folder ($TMPDIR/<prefix>.XXXXXX); aborts when it cannot be made.
const std::string& FuzzScratchDir(const char* prefix = "fuzz");

}  // namespace testsupport
