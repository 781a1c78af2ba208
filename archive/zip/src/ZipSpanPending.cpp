// Writing and joining spanned sets are not built yet. Until they are, both
// refuse with a clear message, so a spanned add or extract is never
// reported as done.
#include "zip/ZipArchiver.h"

namespace zip {

int TZipArchiver::WriteSpan(const std::string&, const std::string&) {
  ReportMessage(msg::SpanningUnavailable);
  return -1;
}

int TZipArchiver::ReadSpan(const std::string&, std::string&) {
  ReportMessage(msg::SpanningUnavailable);
  return -1;
}

}  // namespace zip
