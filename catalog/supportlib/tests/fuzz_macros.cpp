// Stored macros come from catalog files: the macro notation's readers must
// take any bytes, and a stored form must survive a trip through the
// editable form unchanged.
#include "qivlib/Macros.h"
#include "qivlib/TextOps.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  (void)qivlib::ParseMacroKeys(input);
  std::string buf(64, ' ');
  qivlib::UnFilterMacro(input, buf);

  // Room enough that nothing is cut: Filter(UnFilter(s)) == s for every s
  // that Filter made.
  std::string stored(4096, ' ');
  stored.resize(size_t(qivlib::FilterMacro(input, stored)));
  std::string editable(4096 * 4, ' ');
  editable.resize(size_t(qivlib::UnFilterMacro(stored, editable)));
  std::string again(4096, ' ');
  again.resize(size_t(qivlib::FilterMacro(editable, again)));
  if (again != stored) std::abort();
  // A fit holds what the cut stored form holds, and says whole only when
  // nothing was cut.
  const qivlib::MacroFit fit = qivlib::FitMacro(input, 64);
  qivlib::FilterMacro(input, buf);
  if (buf.substr(0, fit.stored.size()) != fit.stored ||
      fit.whole != (fit.needed == stored.size() && stored.size() <= 64))
    std::abort();

  std::string name(65, ' ');
  qivlib::GetWAVName(input, name);
  qivlib::GetBMPName(input, name);
  std::string text = input + std::string(255, '\0');
  qivlib::ReplaceSubstr(input.substr(0, size % 5), "xy", text, int16_t(size % 2 ? -1 : 0));
  return 0;
}
