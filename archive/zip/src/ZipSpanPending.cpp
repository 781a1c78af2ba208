// Writing and joining spanned sets are not built yet. Until they are, both
// refuse with a clear message, so a spanned add or extract is never
// reported as done.
#include "ZipArchiverImpl.h"

namespace zip {

int TZipArchiver::Impl::WriteSpan(const std::string&, const std::string&) {
  ReportMessage(msg::SpanningUnavailable);
  return -1;
}

int TZipArchiver::Impl::ReadSpan(const std::string&, std::string&) {
  ReportMessage(msg::SpanningUnavailable);
  return -1;
}

}  // namespace zip
