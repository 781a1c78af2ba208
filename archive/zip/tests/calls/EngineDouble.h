#pragma once
// Control block of the test-double engines: what the double answers and
// replays, and what it recorded of the request it was handed. The tests
// reach it through the double's EngineDoubleControl export.
#include <cstdint>
#include <string>
#include <vector>

struct DoubleStep {
  int action = 0;
  int error = 0;
  int64_t size = 0;
  std::string text;
};

struct DoubleControl {
  // Set by the test.
  int version = 155;
  int result = 0;
  std::vector<DoubleStep> script;  // callbacks replayed in order
  bool stopOnCancel = true;        // stop replaying after an answer of -1

  // Recorded by the double.
  int calls = 0;
  int layout = 0;                // 1 old, 2 new, 0 marker missing
  std::vector<uint8_t> request;  // the raw bytes of the request
  std::string archive;
  std::string password;
  bool passwordGiven = false;
  std::string tempDir;
  bool tempDirGiven = false;
  std::string folder;  // the folder the request's descriptor names, "" when none is given
  std::vector<std::string> specs;
  std::vector<int> answers;  // the callback's answer to each step

  void Reset() { *this = DoubleControl(); }
};

using EngineDoubleControlFn = DoubleControl* (*)();
