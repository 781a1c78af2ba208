#pragma once
// A key tree of the registry written as a registry script: "REGEDIT4", then
// per key, depth first, its bracket line, one line per value and an empty
// line. Lines end in CR LF; text is written as the store holds it (UTF-8).
#include "platform/Registry.h"

#include <string>

namespace vantroc {

std::string RegExportHeader();  // "REGEDIT4" CR LF CR LF

struct ExportResult {
  bool ok = false;
  // A key or value name the script cannot carry (a line break or other
  // control character, or "[" / "]" in a key name), shown with its control
  // characters escaped; empty when the failure was the registry's.
  std::string refusedName;
};

// Appends the script body of hive\keyPath and everything beneath it to
// text. The tree is read as one snapshot; on any failure text is left as
// it was.
ExportResult ExportRegistryKey(plat::reg::Hive hive, const std::string& keyPath, std::string& text);

// The value line for one value (without the line end); empty when the type
// is not written (types above 10).
std::string ExportValueLine(const std::string& name, const plat::reg::RawValue& value);

}  // namespace vantroc
