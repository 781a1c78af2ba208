#pragma once
// A scratch world for the configuration program's tests: a registry store,
// HOME and a folder of its own, the scripted UI services, fresh options.
#include "folderlist/Globals.h"
#include "platform/RegistryTesting.h"
#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class VantrocWorld : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantroc.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    if (const char* h = std::getenv("HOME")) oldHome_ = h;
    setenv("HOME", dir.c_str(), 1);
    Globals::Reset();
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected " << what; };
  }
  void TearDown() override {
    Globals::Reset();
    if (oldHome_.empty()) unsetenv("HOME");
    else setenv("HOME", oldHome_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A real folder below the scratch folder.
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(dir + "/" + name);
    return dir + "/" + name;
  }

  plat::reg::ScopedStore store;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  std::string dir;

private:
  std::string oldHome_;
};
