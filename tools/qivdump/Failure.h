#pragma once
// How every qivdump verb says it failed: one line on standard error, and
// the exit status 1.
#include "storage/SaveMark.h"

#include <iostream>
#include <string>

namespace qivdump {

inline int Fail(const std::string& message) {
  std::cerr << "qivdump: " << message << "\n";
  return 1;
}

// What a change that ended not whole leaves of DIR/NAME's keys, and, when
// the next open will not rebuild them (markProblem says why), what to run.
inline std::string KeysLeft(const std::string& markProblem, const std::string& dir, const std::string& name) {
  std::string text = qiv::KeysLeftText(markProblem);
  if (!markProblem.empty())
    text +=
        "; run qivdump reindex " + dir + " " + name + " (or the catalog manager's Utilities > ReIndex) to rebuild them";
  return text;
}

}  // namespace qivdump
