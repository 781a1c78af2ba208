#pragma once
// A scratch world for the configuration program's tests: a registry store,
// HOME and a folder of its own, the scripted UI services.
#include "platform/RegistryTesting.h"
#include "testsupport/Env.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <filesystem>
#include <string>

class VantrocWorld : public testsupport::UiTest {
protected:
  // A real folder below the scratch folder.
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(dir + "/" + name);
    return dir + "/" + name;
  }

  testsupport::TempDir tmp{"vantroc"};
  std::string dir = tmp.path();
  testsupport::ScopedEnv home{"HOME", dir};  // the folder dialog's desktop
  plat::reg::ScopedStore store;
};
