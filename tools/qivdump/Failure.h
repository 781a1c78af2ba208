#pragma once
// How every qivdump verb says it failed: one line on standard error, and
// the exit status 1.
#include <iostream>
#include <string>

namespace qivdump {

inline int Fail(const std::string& message) {
  std::cerr << "qivdump: " << message << "\n";
  return 1;
}

}  // namespace qivdump
