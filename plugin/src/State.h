#pragma once
// The plug-in's process-wide values, alive from load to unload.
#include "platform/WinApi.h"

#include <cstdint>
#include <string>

namespace glimra {

struct State {
  std::string FileValue;
  std::string PathValue;
  int32_t DataValue = 0;
  plat::win::HMODULE PluginModule = nullptr;

  // The tray (see Tray.cpp).
  plat::win::HWND HiddenWindow = 0;
  plat::win::HWND TrayWindow = 0;
  plat::win::HICON TrayIconHandle = 0;
  bool MinimizedFlag = false;
};

State& S();

int32_t MinimizeToTrayIconImpl();
void RestoreFromTray();
int32_t TrayIconIsMinimizedImpl();
int32_t UpdateTrayIconImpl();
int32_t UpdateTrayIconTooltipImpl();
int32_t SetRegionImpl();

}  // namespace glimra
