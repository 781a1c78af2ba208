#pragma once
// Small helpers built into both folder-list deliverables.
#include <cstdint>
#include <string>

// The path with a trailing "/" (unchanged when it has one; empty stays
// empty).
std::string AddBackslash(const std::string& path);

int32_t IfThenInt(bool condition, int32_t a, int32_t b);

// The key (a virtual key code such as plat::VK_SHIFT) is down now.
bool IsKeyDown(uint16_t virtualKey);

// The folder of the system's shared libraries, without a trailing "/";
// empty when it cannot be found.
std::string GetSystemDir();

// The platform takes the modern branch of every platform test (true).
bool IsWinNT();
