// For tests: an index file read as the items it holds, and a folder read
// with its index files so, to compare catalogs whatever bytes a commit or
// its undo rewrote.
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qivlib::indextest {

std::vector<std::pair<std::string, int32_t>> IndexItems(const std::string& path) {
  std::vector<std::pair<std::string, int32_t>> items;
  int16_t h = -1;
  if (OpenNDX(h, path, kOpenExisting) != IDX_OK) return {{"<no index>", -1}};
  std::string key;
  int32_t entry = 0;
  for (int16_t rc = GetFirst(h, entry); rc == IDX_OK; rc = GetNext(h, entry)) {
    GetCurrentKey(h, key, entry);
    items.emplace_back(key, entry);
  }
  CloseNDX(h);
  return items;
}

std::vector<std::pair<std::string, int32_t>> SortedIndexItems(const std::string& path) {
  auto items = IndexItems(path);
  std::sort(items.begin(), items.end());
  return items;
}

std::string IndexItemsText(const std::string& path) {
  std::string text;
  for (const auto& [key, entry] : SortedIndexItems(path)) text += key + "\t" + std::to_string(entry) + "\n";
  return text;
}

std::map<std::string, std::string> FolderByItems(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    if (name.ends_with(".WDX")) {
      files[name] = IndexItemsText(e.path().string());
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace qivlib::indextest
