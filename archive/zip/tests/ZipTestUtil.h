#pragma once
// Archives built byte by byte from the format's documented offsets, and
// temporary folders, for the component's tests.
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/ZipBytes.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ztest {

using namespace testsupport::zipbytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

}  // namespace ztest
