/*
 * Tests the library's exported server functions. Registration writes the keys of the table below
 * and unregistration removes all but the user's own, and both report a store that cannot be
 * written. The factory and handler objects keep DllCanUnloadNow at S_FALSE while any of them or a
 * server lock lives. The last tests load a copy of the built library with dlopen, register it and
 * pick Configure. That starts vantroc beside the copy, or shows one critical error box when it is
 * missing.
 */
#include "Fixture.h"

#include "vantro/MyUtils.h"

#include <dlfcn.h>

namespace vantro::test {
namespace {

using plat::reg::Hive;
using plat::reg::Key;

// The handler's class key under ClassesRoot; kApproved lists classes under LocalMachine.
constexpr const char* kClsidKey = "CLSID\\{26E892A0-76A2-11D0-AF20-444553540000}";
constexpr const char* kApproved = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

TEST_F(ExtensionTest, RegistrationWritesTheKeyTable) {
  EXPECT_EQ(DllUnregisterServer(), S_OK);                             // nothing registered yet
  EXPECT_FALSE(plat::reg::KeyExists(Hive::LocalMachine, kApproved));  // and nothing made by it
  ASSERT_EQ(DllRegisterServer(), S_OK);
  const std::string id = "{26E892A0-76A2-11D0-AF20-444553540000}";
  const std::string self = ModulePath();
  struct Row {
    Hive hive;
    std::string key, value, data;
  } rows[] = {
      {Hive::ClassesRoot, "*\\ShellEx\\ContextMenuHandlers\\Vantro", "", id},
      {Hive::ClassesRoot, "Folder\\ShellEx\\ContextMenuHandlers\\Vantro", "", id},
      {Hive::ClassesRoot, kClsidKey, "", "Vantro shell extension"},
      {Hive::ClassesRoot, std::string(kClsidKey) + "\\InprocServer32", "", self},
      {Hive::ClassesRoot, std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {Hive::LocalMachine, kApproved, id, "Vantro Shell Extension"},
      {Hive::CurrentUser, "SOFTWARE\\Drevik\\Vantro\\1.0", "Location", self},
  };
  // Every row is read back, with the empty value name meaning the key's default value.
  for (auto& r : rows) EXPECT_EQ(Key::Open(r.hive, r.key).ReadString(r.value), r.data) << r.key << " " << r.value;

  // A folder stored before unregistering shows that the user's list survives it.
  ASSERT_TRUE(folderlist::AddFolderToGroup("G", "/kept"));
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  for (auto& r : rows) {
    // Only the CurrentUser row stays; each ClassesRoot and LocalMachine value is gone.
    const bool kept = r.hive == Hive::CurrentUser;
    EXPECT_EQ(Key::Open(r.hive, r.key).ValueExists(r.value), kept) << r.key << " " << r.value;
  }
  EXPECT_FALSE(plat::reg::KeyExists(Hive::ClassesRoot, kClsidKey));
  EXPECT_EQ(folderlist::ReadFolderList().groups.at(0).folders.at(0), "/kept");
  EXPECT_EQ(DllUnregisterServer(), S_OK);  // twice is fine
}

TEST_F(ExtensionTest, RegistrationReportsAStoreThatRefuses) {
  // A store file that cannot be written: a folder in its place.
  plat::reg::CloseStore();
  // CloseStore before and after switching the variable makes the store reopen at root_, a
  // directory. The last CloseStore drops that failed store before ScopedEnv restores the path at
  // scope end.
  ScopedEnv bad(plat::reg::kStoreEnv, root_.string());
  plat::reg::CloseStore();
  // A failed registration reports SELFREG_E_CLASS, a failed unregistration E_FAIL.
  EXPECT_EQ(DllRegisterServer(), SELFREG_E_CLASS);
  EXPECT_EQ(DllUnregisterServer(), E_FAIL);
  plat::reg::CloseStore();
}

TEST_F(ExtensionTest, FactoryAndUnloading) {
  void* p = nullptr;
  const CLSID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // An unknown class is refused and the out pointer is left null.
  EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  ASSERT_EQ(DllGetClassObject(CLSID_Vantro, IID_IClassFactory, &p), S_OK);
  auto* factory = static_cast<IClassFactory*>(p);
  // A live factory alone keeps the library loaded.
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  void* obj = nullptr;
  // A non-null outer object asks for aggregation, which the factory refuses.
  EXPECT_EQ(factory->CreateInstance(factory, IID_IContextMenu, &obj), CLASS_E_NOAGGREGATION);
  // The factory creates handlers only; IClassFactory is not one of their interfaces.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &obj), E_NOINTERFACE);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, &obj), S_OK);
  factory->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // a handler lives
  auto* menu = static_cast<IContextMenu*>(obj);
  void* init = nullptr;
  // Both interfaces belong to one object, and unloading is allowed only after both references are
  // released.
  ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, &init), S_OK);
  menu->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  static_cast<IShellExtInit*>(init)->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // A server lock counts like a live object until it is taken off again.
  EXPECT_EQ(factory->LockServer(true), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(false);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The real library, copied into dir: its location is that copy, and the
// configuration program is started from there. Loads the copy, registers
// it, builds a menu over one name and picks Configure.
void ConfigureFromACopy(const fs::path& dir, const fs::path& selected) {
  fs::create_directories(dir);
  // Copying the library makes its own module path dir, so registration and Configure use the
  // copy's folder.
  fs::copy_file(VANTRO_LIBRARY, dir / "libvantro.so");
  void* lib = dlopen((dir / "libvantro.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto get = reinterpret_cast<DllGetClassObjectFn>(dlsym(lib, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(lib, "DllCanUnloadNow"));
  auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"));
  ASSERT_TRUE(get && canUnload && reg);
  EXPECT_EQ(dlsym(lib, "ModulePath"), nullptr);  // nothing else is exported
  ASSERT_EQ(reg(), S_OK);
  // The InprocServer32 default value holds the copy's path, not the build's.
  EXPECT_EQ(Key::Open(Hive::ClassesRoot, std::string(kClsidKey) + "\\InprocServer32").ReadString(""),
            (dir / "libvantro.so").string());

  void* p = nullptr;
  ASSERT_EQ(get(CLSID_Vantro, IID_IClassFactory, &p), S_OK);
  auto* factory = static_cast<IClassFactory*>(p);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, &p), S_OK);
  factory->Release();
  auto* init = static_cast<IShellExtInit*>(p);
  FilesData data({selected.string()});
  ASSERT_EQ(init->Initialize(nullptr, &data, 0), S_OK);
  ASSERT_EQ(init->QueryInterface(IID_IContextMenu, &p), S_OK);
  auto* menu = static_cast<IContextMenu*>(p);
  plat::menu::HMENU m = plat::menu::CreatePopupMenu();
  // Five fixed commands over one selected name.
  ASSERT_EQ(menu->QueryContextMenu(m, 0, 1, 100, CMF_NORMAL), 5);
  EXPECT_EQ(canUnload(), S_FALSE);
  CMINVOKECOMMANDINFO info;
  info.verbOffset = 4;  // Configure
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  menu->Release();
  init->Release();
  plat::menu::DestroyMenu(m);
  // Once every object is released, the copy agrees to unload and is closed.
  EXPECT_EQ(canUnload(), S_OK);
  dlclose(lib);
}

TEST_F(ExtensionTest, LoadedLibraryStartsTheConfigurationProgramBesideIt) {
  const fs::path dir = root_ / "install";
  const fs::path marker = root_ / "started";
  // The marker appears whole (renamed into place), never half written.
  WriteFile(dir / "vantroc", "#!/bin/sh\necho \"$#\" > '" + marker.string() + ".tmp' && mv '" + marker.string() +
                                 ".tmp' '" + marker.string() + "'\n");
  fs::permissions(dir / "vantroc", fs::perms::owner_all);
  ConfigureFromACopy(dir, root_ / "x");
  // Waits up to 3000 × 10 ms = 30 s for the started program to write the marker.
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i) usleep(10000);  // the bound only stops a hang
  EXPECT_EQ(ReadFile(marker), "0\n");                                   // started without arguments
  // A successful start shows no message box.
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(ExtensionTest, ConfigureWithoutTheProgramBesideTheLibrarySaysWhy) {
  const fs::path dir = root_ / "install";
  // The queued OK answers the error box the handler shows when it cannot start the program.
  ui_.PushAnswer(plat::MsgResult::OK);
  ConfigureFromACopy(dir, root_ / "x");
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0], "Running configuration program failed with the following error message:\n" +
                                   (dir / "vantroc").string() + ": No such file or directory");
  EXPECT_EQ(ui_.Transcript().back().title, "Error");
  EXPECT_EQ(ui_.Transcript().back().icon, plat::MsgIcon::Critical);
  // The error box is titled "Error", uses the critical icon and comes with exactly one beep.
  EXPECT_EQ(ui_.BeepCount(), 1);
}

}  // namespace
}  // namespace vantro::test
