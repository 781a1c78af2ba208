// Linked into every widget test: the tests run on Qt's offscreen platform
// (also when ctest lists them, which happens without the test environment).
#include <cstdlib>

namespace {
const int offscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), 0);
}
