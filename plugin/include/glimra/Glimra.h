#pragma once
// The exports of the window plug-in, in their fixed order (1 to 19, the
// alphabetical order of the names). Hosts look them up by name at run time;
// the types below are for that. Texts are 8-bit and NUL-terminated; a text
// result stays valid until the call that changes that value.
#include <cstdint>

#if defined(GLIMRA_BUILDING)
#define GLIMRA_API extern "C" __attribute__((visibility("default")))
#else
#define GLIMRA_API extern "C"
#endif

GLIMRA_API const char* Copyright();                                               // 1
GLIMRA_API void DateFormat();                                                     // 2
GLIMRA_API int32_t Draw(int32_t dc, int32_t x, int32_t y, int32_t w, int32_t h);  // 3
GLIMRA_API int32_t GetData();                                                     // 4
GLIMRA_API const char* GetFile();                                                 // 5
GLIMRA_API const char* GetInfo();                                                 // 6
GLIMRA_API void GetNumInstances();                                                // 7
GLIMRA_API const char* GetShortInfo();                                            // 8
GLIMRA_API int32_t GetType();                                                     // 9
GLIMRA_API int32_t HasIntDlg();                                                   // 10
GLIMRA_API int32_t Interface();                                                   // 11
GLIMRA_API int32_t MinimizeToTrayIcon();                                          // 12
GLIMRA_API int32_t SetData(int32_t value);                                        // 13
GLIMRA_API void SetFile(const char* text);                                        // 14
GLIMRA_API void SetPath(const char* text);                                        // 15
GLIMRA_API int32_t SetRegion();                                                   // 16
GLIMRA_API int32_t TrayIconIsMinimized();                                         // 17
GLIMRA_API int32_t UpdateTrayIcon();                                              // 18
GLIMRA_API int32_t UpdateTrayIconTooltip();                                       // 19

namespace glimra {
// How each export is called, for hosts that call them by name.
enum class ExportKind { Text, Int, Void, IntArg, TextArg, Draw };
struct ExportInfo {
  const char* name;
  ExportKind kind;
};
inline constexpr ExportInfo kExports[19] = {
    {"Copyright", ExportKind::Text},
    {"DateFormat", ExportKind::Void},
    {"Draw", ExportKind::Draw},
    {"GetData", ExportKind::Int},
    {"GetFile", ExportKind::Text},
    {"GetInfo", ExportKind::Text},
    {"GetNumInstances", ExportKind::Void},
    {"GetShortInfo", ExportKind::Text},
    {"GetType", ExportKind::Int},
    {"HasIntDlg", ExportKind::Int},
    {"Interface", ExportKind::Int},
    {"MinimizeToTrayIcon", ExportKind::Int},
    {"SetData", ExportKind::IntArg},
    {"SetFile", ExportKind::TextArg},
    {"SetPath", ExportKind::TextArg},
    {"SetRegion", ExportKind::Int},
    {"TrayIconIsMinimized", ExportKind::Int},
    {"UpdateTrayIcon", ExportKind::Int},
    {"UpdateTrayIconTooltip", ExportKind::Int},
};
}  // namespace glimra
