// Labels and formats of removable disks through udisks2 over D-Bus. Only a
// block device whose sysfs removable flag is set (on it or on the disk it
// is a partition of) is ever touched; the device is found from the mount
// table, never guessed from a path.
#include "platform/Volumes.h"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace plat {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";

// The D-Bus library is loaded when a disk is first labelled or formatted,
// not when a program starts: it brings eight libraries of its own, and
// most runs of the programs that link this one never speak to udisks2.
// These names hide the library's own functions within this file.
// One name list, laid out by hand.
// clang-format off
#define SUITE_DBUS_FUNCTIONS(X)                                                                                  \
  X(dbus_bus_get_private) X(dbus_bus_register) X(dbus_connection_close) X(dbus_connection_open_private)      \
  X(dbus_connection_send_with_reply_and_block) X(dbus_connection_set_exit_on_disconnect)                       \
  X(dbus_connection_unref) X(dbus_error_free) X(dbus_error_init) X(dbus_message_get_args)                     \
  X(dbus_message_iter_append_basic) X(dbus_message_iter_close_container) X(dbus_message_iter_init_append)     \
  X(dbus_message_iter_open_container) X(dbus_message_new_method_call) X(dbus_message_unref)
// clang-format on
#define SUITE_DBUS_POINTER(name) decltype(&::name) name = nullptr;
SUITE_DBUS_FUNCTIONS(SUITE_DBUS_POINTER)
#undef SUITE_DBUS_POINTER

// True when every function above is there; tried once.
bool LoadDbus() {
  static const bool loaded = [] {
    void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    bool all = true;
#define SUITE_DBUS_LOOKUP(name) all = (name = reinterpret_cast<decltype(name)>(dlsym(lib, #name))) && all;
    SUITE_DBUS_FUNCTIONS(SUITE_DBUS_LOOKUP)
#undef SUITE_DBUS_LOOKUP
    return all;  // the library stays loaded for the rest of the run
  }();
  return loaded;
}

struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

Connection Connect(const std::string& address) {
  if (!LoadDbus()) return nullptr;
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = address.empty() ? dbus_bus_get_private(DBUS_BUS_SYSTEM, &err)
                                      : dbus_connection_open_private(address.c_str(), &err);
  if (!c) {
    dbus_error_free(&err);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(c, false);
  if (!address.empty() && !dbus_bus_register(c, &err)) {
    dbus_error_free(&err);
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return nullptr;
  }
  return Connection(c);
}

// Appends an a{sv} of string values.
void AppendOptions(DBusMessageIter* it, const std::vector<std::pair<std::string, std::string>>& options) {
  DBusMessageIter dict, entry, variant;
  dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dict);
  for (const auto& [key, value] : options) {
    const char* k = key.c_str();
    const char* v = value.c_str();
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &k);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &v);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
  }
  dbus_message_iter_close_container(it, &dict);
}

// Calls method on object with an optional leading string and options; the
// reply, or nullptr when the call failed. Formats may take minutes.
Message Call(DBusConnection* c, const std::string& object, const char* interface, const char* method,
             const std::string* text, const std::vector<std::pair<std::string, std::string>>& options) {
  Message m(dbus_message_new_method_call(kService, object.c_str(), interface, method));
  if (!m) return nullptr;
  DBusMessageIter it;
  dbus_message_iter_init_append(m.get(), &it);
  if (text) {
    const char* t = text->c_str();
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &t);
  }
  AppendOptions(&it, options);
  DBusError err;
  dbus_error_init(&err);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m.get(), 30 * 60 * 1000, &err);
  if (!reply) {
    dbus_error_free(&err);
    return nullptr;
  }
  return Message(reply);
}

}  // namespace

std::string LinuxVolumes::Translate(const std::string& root) const {
  // Where the drive's disk is mounted now; after a format, where udisks2
  // mounted it again until the mount table shows it.
  MountEntry m;
  if (FindMount(root, m)) return WithTrailingSlash(m.mountPoint);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = remounted_.find(WithTrailingSlash(root));
  return it == remounted_.end() ? root : it->second;
}

std::string LinuxVolumes::RemovableObject(const std::string& root) const {
  MountEntry m;
  if (!FindMount(root, m) || m.major == 0 || IsNetworkFs(m.fsType) || !RemovableDevice(m.major, m.minor)) return {};
  std::error_code ec;
  const fs::path dir = fs::canonical(sysBlockPath + "/" + std::to_string(m.major) + ":" + std::to_string(m.minor), ec);
  if (ec) return {};
  const std::string name = dir.filename().string();
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return {};
  return "/org/freedesktop/UDisks2/block_devices/" + name;
}

bool LinuxVolumes::SetVolumeLabel(const std::string& root, const std::string& label) {
  const std::string object = RemovableObject(root);
  if (object.empty()) return false;
  Connection c = Connect(busAddress);
  if (!c) return false;
  return Call(c.get(), object, kFilesystem, "SetLabel", &label, {}) != nullptr;
}

int LinuxVolumes::FormatDisk(const std::string& root, const std::string& label) {
  const std::string object = RemovableObject(root);
  if (object.empty()) return fmtres::NotPossible;
  Connection c = Connect(busAddress);
  if (!c) return fmtres::NotPossible;
  // A mounted file system cannot be formatted; a disk that is not mounted
  // answers the unmount with an error, which is no reason to stop.
  Call(c.get(), object, kFilesystem, "Unmount", nullptr, {});
  const std::string type = "vfat";
  if (!Call(c.get(), object, kBlock, "Format", &type, {{"label", label}})) return fmtres::Error;
  // Mount it again; the desktop may choose a new path, under which the
  // drive is known from now on.
  Message reply = Call(c.get(), object, kFilesystem, "Mount", nullptr, {});
  const char* path = nullptr;
  if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &path, DBUS_TYPE_INVALID) || !path)
    return fmtres::Error;
  std::lock_guard<std::mutex> lock(mutex_);
  remounted_[WithTrailingSlash(root)] = WithTrailingSlash(path);
  return fmtres::Done;
}

}  // namespace plat
