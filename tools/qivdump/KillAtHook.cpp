// The kill tests' hook: a qivdump whose environment holds
// QIV_TEST_KILL_AT=point dies at once (SIGKILL) when a change reaches that
// point (KillPoint), so a test can cut a change short at an exact place.
// Only this developer tool sets it; the catalog manager reads no such
// variable.
#include "storage/SaveMarkTesting.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char* const gKillAt = std::getenv("QIV_TEST_KILL_AT");

void KillAt(const char* point) {
  if (std::strcmp(gKillAt, point) == 0) ::kill(::getpid(), SIGKILL);
}

// Set before main() runs, when the variable is there.
[[maybe_unused]] const bool gHookSet = gKillAt && *gKillAt && (qiv::SetKillPointHook(&KillAt), true);

}  // namespace
