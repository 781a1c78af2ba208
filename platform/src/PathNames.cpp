/*
 * Returns the extension, dot included, of the last path component; "a.d/f" has none, so the result
 * is empty.
 */
#include "platform/PathNames.h"

namespace plat {

std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
}

}  // namespace plat
