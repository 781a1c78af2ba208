/*
 * Picks the process-wide VolumeSystem: the one set by SetVolumes or a VolumesGuard, or else a
 * LinuxVolumes built on first use. A guard restores the previous choice when it ends.
 */
#include "platform/Volumes.h"

namespace plat {

namespace {
LinuxVolumes& DefaultVolumes() {
  static LinuxVolumes v;
  return v;
}
VolumeSystem* g_volumes = nullptr;
}  // namespace

VolumeSystem& Volumes() { return g_volumes ? *g_volumes : DefaultVolumes(); }
void SetVolumes(VolumeSystem* v) { g_volumes = v; }

VolumesGuard::VolumesGuard(VolumeSystem& v) : previous_(g_volumes) { g_volumes = &v; }
VolumesGuard::~VolumesGuard() { g_volumes = previous_; }

std::string WithTrailingSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

}  // namespace plat
