// Two windows on one store: each loads the same list, edits it and saves;
// the store must then hold both edit sets, the later save winning where both
// changed the same group or folder.
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"

#include "testsupport/Env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using namespace folderlist;
using Names = std::vector<std::string>;
using Renames = std::vector<std::pair<std::string, std::string>>;

namespace {

// A window's tree as the configuration program keeps it: each group knows
// the name it had at the load.
struct Window {
  struct Group {
    std::string origin;  // empty: made in this window
    std::string name;
    Names folders;
  };
  std::vector<Group> groups;
  Names root;

  static Window From(const FolderList& list) {
    Window w;
    for (const auto& g : list.groups) w.groups.push_back({g.name, g.name, g.folders});
    w.root = list.rootFolders;
    return w;
  }
  FolderList List() const {
    FolderList l;
    for (const auto& g : groups) l.groups.push_back({g.name, g.folders});
    l.rootFolders = root;
    return l;
  }
  Renames Renamed() const {
    Renames r;
    for (const auto& g : groups)
      if (!g.origin.empty() && g.origin != g.name) r.emplace_back(g.origin, g.name);
    return r;
  }
  // The folder lists: one per group, then the root.
  std::vector<Names*> Containers() {
    std::vector<Names*> c;
    for (auto& g : groups) c.push_back(&g.folders);
    c.push_back(&root);
    return c;
  }
};

// Random edits of one writer. Names and added paths carry the writer's
// letter, so that two writers never make the same name by chance.
struct Editor {
  std::mt19937& rng;
  Window& w;
  char tag;
  int made = 0;
  std::ostringstream log;

  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
  std::string Fresh() { return std::string(1, tag) + std::to_string(++made); }

  void Add() {
    auto c = w.Containers();
    const std::string p = "/" + std::string(1, char(tag + 32)) + "/" + std::to_string(++made);
    const size_t i = Pick(c.size());
    c[i]->push_back(p);
    log << " add " << p << "@" << i;
  }
  // A folder: its list and place, if there is one.
  std::optional<std::pair<Names*, size_t>> AnyFolder() {
    std::vector<std::pair<Names*, size_t>> all;
    for (Names* c : w.Containers())
      for (size_t i = 0; i < c->size(); ++i) all.emplace_back(c, i);
    if (all.empty()) return std::nullopt;
    return all[Pick(all.size())];
  }
  void DeleteFolder() {
    if (auto f = AnyFolder()) {
      log << " del " << (*f->first)[f->second];
      f->first->erase(f->first->begin() + long(f->second));
    }
  }
  void DeleteGroup() {
    if (w.groups.empty()) return;
    const size_t i = Pick(w.groups.size());
    log << " delgroup " << w.groups[i].name;
    w.groups.erase(w.groups.begin() + long(i));
  }
  void Rename() {
    if (w.groups.empty()) return;
    auto& g = w.groups[Pick(w.groups.size())];
    g.name = Fresh();
    log << " rename " << g.origin << "->" << g.name;
  }
  void NewGroup() {
    w.groups.push_back({"", Fresh(), {}});
    log << " newgroup " << w.groups.back().name;
  }
  void Move() {
    auto f = AnyFolder();
    if (!f) return;
    auto c = w.Containers();
    Names* to = c[Pick(c.size())];
    const std::string p = (*f->first)[f->second];
    if (to == f->first) return;
    f->first->erase(f->first->begin() + long(f->second));
    to->insert(to->begin() + long(Pick(to->size() + 1)), p);
    log << " move " << p;
  }
  void Reorder() {
    auto f = AnyFolder();
    if (!f || f->first->size() < 2) return;
    Names& c = *f->first;
    const std::string p = c[f->second];
    c.erase(c.begin() + long(f->second));
    c.insert(c.begin() + long(Pick(c.size() + 1)), p);
    log << " reorder " << p;
  }
  void Run(int count) {
    for (int i = 0; i < count; ++i) {
      switch (Pick(7)) {
        case 0: Add(); break;
        case 1: DeleteFolder(); break;
        case 2: DeleteGroup(); break;
        case 3: Rename(); break;
        case 4: NewGroup(); break;
        case 5: Move(); break;
        default: Reorder(); break;
      }
    }
  }
};

// What both edit sets give, item by item: a group (by the name it had at
// the start, or its own name when new) takes its name, or its deletion,
// from the later writer when that one changed it, else from the earlier;
// a folder (paths are unique) takes its place the same way. A group that
// is gone but still holds a folder comes back under the name the writer
// who put the folder there gave it. Order in a group: the later writer's
// when it reordered the folders it kept from the start or the earlier did
// not, else the earlier's; then the folders missing from that order, the
// later writer's first, each in its writer's order.
struct Expected {
  const Window &start, &early, &late;
  static constexpr const char* kRoot = "\x01root";

  static std::string Id(const Window::Group& g) { return g.origin.empty() ? "new:" + g.name : g.origin; }
  static std::optional<std::string> NameIn(const Window& w, const std::string& id) {
    if (id == kRoot) return "";
    for (const auto& g : w.groups)
      if (Id(g) == id) return g.name;
    return std::nullopt;
  }
  static const Names* SeqIn(const Window& w, const std::string& id) {
    if (id == kRoot) return &w.root;
    for (const auto& g : w.groups)
      if (Id(g) == id) return &g.folders;
    return nullptr;
  }
  static std::optional<std::string> PlaceIn(const Window& w, const std::string& p) {
    if (std::count(w.root.begin(), w.root.end(), p)) return std::string(kRoot);
    for (const auto& g : w.groups)
      if (std::count(g.folders.begin(), g.folders.end(), p)) return Id(g);
    return std::nullopt;
  }
  template <class F>
  static auto Pick3(const F& of, const Window& s, const Window& e, const Window& l) {
    return of(l) != of(s) ? of(l) : of(e);
  }
  bool Reordered(const Window& side, const std::string& id) const {
    const Names* s = SeqIn(side, id);
    const Names* b = SeqIn(start, id);
    if (!s || !b) return false;
    Names kept, was;
    for (const auto& p : *s)
      if (std::count(b->begin(), b->end(), p)) kept.push_back(p);
    for (const auto& p : *b)
      if (std::count(s->begin(), s->end(), p)) was.push_back(p);
    return kept != was;
  }

  FolderList Result() const {
    std::vector<std::string> ids{kRoot}, paths;
    for (const Window* w : {&start, &early, &late}) {
      for (const auto& g : w->groups)
        if (!std::count(ids.begin(), ids.end(), Id(g))) ids.push_back(Id(g));
      for (const Names* c : {&w->root})
        for (const auto& p : *c)
          if (!std::count(paths.begin(), paths.end(), p)) paths.push_back(p);
      for (const auto& g : w->groups)
        for (const auto& p : g.folders)
          if (!std::count(paths.begin(), paths.end(), p)) paths.push_back(p);
    }
    std::map<std::string, std::optional<std::string>> place;
    for (const auto& p : paths) place[p] = Pick3([&](const Window& w) { return PlaceIn(w, p); }, start, early, late);
    FolderList out;
    std::vector<std::pair<std::string, FolderGroup>> groups;
    for (const auto& id : ids) {
      Names seq = Order(id, place);
      auto name = Pick3([&](const Window& w) { return NameIn(w, id); }, start, early, late);
      if (!name && !seq.empty()) name = NameIn(early, id) ? NameIn(early, id) : NameIn(late, id);
      if (id == kRoot) out.rootFolders = seq;
      else if (name) groups.emplace_back(plat::reg::FoldKeyName(*name), FolderGroup{*name, seq});
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, g] : groups) out.groups.push_back(g);
    return out;
  }

  Names Order(const std::string& id, const std::map<std::string, std::optional<std::string>>& place) const {
    const Window& skeleton = Reordered(late, id) || !Reordered(early, id) ? late : early;
    Names seq;
    for (const Window* w : {&skeleton, &late, &early})
      if (const Names* s = SeqIn(*w, id))
        for (const auto& p : *s)
          if (place.at(p) == id && !std::count(seq.begin(), seq.end(), p)) seq.push_back(p);
    return seq;
  }
};

FolderList StartList(std::mt19937& rng) {
  FolderList l;
  int n = 0;
  const int groups = std::uniform_int_distribution<int>(0, 4)(rng);
  for (int g = 0; g < groups; ++g) {
    l.groups.push_back({"G" + std::to_string(g), {}});
    for (int f = std::uniform_int_distribution<int>(0, 3)(rng); f > 0; --f)
      l.groups.back().folders.push_back("/s/" + std::to_string(++n));
  }
  for (int f = std::uniform_int_distribution<int>(0, 3)(rng); f > 0; --f)
    l.rootFolders.push_back("/s/" + std::to_string(++n));
  return l;
}

// One seed: a start list, two windows' random edits, saved A then B or B
// then A. Returns what went wrong, or nothing.
std::string RunSeed(unsigned seed, bool aFirst) {
  std::mt19937 rng(seed);
  const FolderList startList = StartList(rng);
  if (!plat::reg::DeleteKeyTree(plat::reg::Hive::CurrentUser, kFoldersKey)) return "cannot reset";
  FolderListTree setup;
  setup.LoadSettings();
  if (setup.SaveSettings({}, startList) != FolderListTree::SaveResult::Saved) return "cannot save the start";

  FolderListTree storeA, storeB;
  Window a = Window::From(storeA.LoadSettings().folders);
  Window b = Window::From(storeB.LoadSettings().folders);
  const Window start = a;
  Editor ea{rng, a, 'A', 0, {}}, eb{rng, b, 'B', 0, {}};
  ea.Run(std::uniform_int_distribution<int>(0, 6)(rng));
  eb.Run(std::uniform_int_distribution<int>(0, 6)(rng));

  auto save = [](FolderListTree& s, const Window& w) { return s.SaveSettings({}, w.List(), w.Renamed()); };
  const bool ok = aFirst ? save(storeA, a) == FolderListTree::SaveResult::Saved &&
                               save(storeB, b) == FolderListTree::SaveResult::Saved
                         : save(storeB, b) == FolderListTree::SaveResult::Saved &&
                               save(storeA, a) == FolderListTree::SaveResult::Saved;
  const FolderList want = aFirst ? Expected{start, a, b}.Result() : Expected{start, b, a}.Result();
  const FolderList got = ReadFolderList();
  if (ok && got == want) return {};
  auto show = [](const FolderList& l) {
    std::string s;
    for (const auto& g : l.groups) {
      s += g.name + "[";
      for (const auto& f : g.folders) s += f + " ";
      s += "] ";
    }
    s += "root[";
    for (const auto& f : l.rootFolders) s += f + " ";
    return s + "]";
  };
  return "seed " + std::to_string(seed) + (aFirst ? " A first" : " B first") + "\n start " + show(startList) +
         "\n A:" + ea.log.str() + "\n B:" + eb.log.str() + "\n want " + show(want) + "\n got  " + show(got);
}

// Thousands of small saves: the store lives in memory-backed /dev/shm when
// there is one (a disk busy with other work makes each commit slow), else
// in the temporary folder.
const char* FastTemp() {
  static const std::string dir =
      access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  return dir.c_str();
}

class Merge : public ::testing::Test {
protected:
  testsupport::ScopedEnv tmp{"TMPDIR", FastTemp()};
  plat::reg::ScopedStore store;
};

// FOLDERLIST_MERGE_SEED=N replays one seed.
TEST_F(Merge, TwoWritersRandomEditsBothKeptLaterWinsOnTheSameItem) {
  unsigned first = 1, last = 1000;
  if (const char* one = std::getenv("FOLDERLIST_MERGE_SEED")) first = last = unsigned(std::strtoul(one, nullptr, 10));
  int failures = 0;
  for (unsigned seed = first; seed <= last && failures < 3; ++seed)
    for (bool aFirst : {true, false}) {
      const std::string why = RunSeed(seed, aFirst);
      if (!why.empty()) {
        ADD_FAILURE() << why;
        ++failures;
      }
    }
}

FolderList Stored() { return ReadFolderList(); }

// The two windows of a home shared by two machines: a rename and a deletion,
// two deletions, each kept whatever the order and through a later save.
TEST_F(Merge, RenameAndDeleteByTwoWindowsBothStay) {
  FolderListTree setup;
  setup.LoadSettings();
  ASSERT_EQ(setup.SaveSettings({}, {{{"Pictures", {"/p1", "/p2"}}}, {"/r1", "/r2"}}),
            FolderListTree::SaveResult::Saved);

  FolderListTree a, b;
  FolderList la = a.LoadSettings().folders, lb = b.LoadSettings().folders;
  la.groups[0].name = "Family Pics";
  ASSERT_EQ(a.SaveSettings({}, la, {{"Pictures", "Family Pics"}}), FolderListTree::SaveResult::Saved);
  lb.rootFolders = {"/r2"};
  lb.groups[0].folders.push_back("/p3");  // into the group the other window renamed
  ASSERT_EQ(b.SaveSettings({}, lb), FolderListTree::SaveResult::Saved);
  const FolderList both{{{"Family Pics", {"/p1", "/p2", "/p3"}}}, {"/r2"}};
  EXPECT_EQ(Stored(), both);
  EXPECT_TRUE(b.Conflicts().empty());
  EXPECT_EQ(b.Baseline(), both);  // what the window shows next

  // The first window applies again what it shows since its save: the
  // other's deletion does not come back.
  ASSERT_EQ(a.SaveSettings({}, a.Baseline()), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(Stored(), both);

  FolderListTree c, d;
  FolderList lc = c.LoadSettings().folders, ld = d.LoadSettings().folders;
  lc.groups[0].folders = {"/p2"};
  ld.rootFolders = {};
  ASSERT_EQ(c.SaveSettings({}, lc), FolderListTree::SaveResult::Saved);
  ASSERT_EQ(d.SaveSettings({}, ld), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(Stored(), (FolderList{{{"Family Pics", {"/p2"}}}, {}}));
}

// The options merge as the folders do: an option a window did not change
// keeps what another window saved meanwhile, in either order of the saves;
// where both changed one, the later save wins and names it. The second
// window always deletes a root folder too, as in a session where only the
// list was touched.
TEST_F(Merge, OptionsEachWindowLeftAloneKeepTheOthersChange) {
  using Edit = void (*)(Options&);
  struct Case {
    const char* what;
    Edit a, b;
    Names conflicts;  // named by the later save
  };
  const Edit none = [](Options&) {};
  const Edit mine = [](Options& o) {
    o.moveByDefault = false;
    o.menuCaption = "&Mine";
  };
  const Case cases[] = {
      {"one changes two options, the other none", mine, none, {}},
      {"each changes another option",
       [](Options& o) { o.confirmDelete = false; },
       [](Options& o) { o.validateFolders = false; },
       {}},
      {"both change the caption",
       [](Options& o) { o.menuCaption = "&Ours"; },
       [](Options& o) { o.menuCaption = "&Theirs"; },
       {"Menu caption"}},
      {"both make the same change",
       [](Options& o) { o.confirmGroupDelete = false; },
       [](Options& o) { o.confirmGroupDelete = false; },
       {}},
  };
  for (const Case& c : cases)
    for (bool aFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (aFirst ? ", A saves first" : ", B saves first"));
      plat::reg::ScopedStore fresh;
      // Every option stored, as an earlier save of all of them left them.
      plat::reg::Key settings = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey, true);
      for (const auto& f : kStoredOptions)
        ASSERT_TRUE(f.flag ? settings.WriteBool(f.valueName, true) : settings.WriteString(f.valueName, "&Vantro"));
      FolderListTree setup;
      const Options start = setup.LoadSettings().options;
      ASSERT_EQ(setup.SaveSettings(start, {{}, {"/r1", "/r2"}}), FolderListTree::SaveResult::Saved);

      FolderListTree a, b;
      Options oa = a.LoadSettings().options, ob = b.LoadSettings().options;
      c.a(oa);
      c.b(ob);
      FolderList lb = b.Baseline();
      lb.rootFolders = {"/r2"};
      FolderListTree& first = aFirst ? a : b;
      FolderListTree& later = aFirst ? b : a;
      ASSERT_EQ(first.SaveSettings(aFirst ? oa : ob, aFirst ? a.Baseline() : lb), FolderListTree::SaveResult::Saved);
      ASSERT_EQ(later.SaveSettings(aFirst ? ob : oa, aFirst ? lb : a.Baseline()), FolderListTree::SaveResult::Saved);

      Options expected = start;
      (aFirst ? c.a : c.b)(expected);
      (aFirst ? c.b : c.a)(expected);
      EXPECT_EQ(FolderListTree().LoadSettings().options, expected);
      EXPECT_EQ(Stored().rootFolders, Names{"/r2"});
      EXPECT_EQ(later.BaselineOptions(), expected);  // what that window's options show next
      EXPECT_EQ(later.Conflicts(), c.conflicts);
      EXPECT_TRUE(first.Conflicts().empty());
    }
}

// Where both changed the same item the later save wins, and says where.
TEST_F(Merge, BothChangedTheSameItemLaterWinsAndIsNamed) {
  struct Case {
    const char* what;
    FolderList earlier;
    Renames earlierRenames;
    FolderList later;
    Renames laterRenames;
    FolderList stored;
    Names conflicts;
  } cases[] = {
      {"both rename",
       {{{"One", {"/a"}}, {"Two", {}}}, {"/r"}},
       {{"Work", "One"}},
       {{{"Job", {"/a"}}, {"Two", {}}}, {"/r"}},
       {{"Work", "Job"}},
       {{{"Job", {"/a"}}, {"Two", {}}}, {"/r"}},
       {"Job"}},
      {"rename, delete",
       {{{"One", {"/a"}}, {"Two", {}}}, {"/r"}},
       {{"Work", "One"}},
       {{{"Two", {}}}, {"/r"}},
       {},
       {{{"Two", {}}}, {"/r"}},
       {"Work"}},
      {"both move a folder",
       {{{"Two", {"/a"}}, {"Work", {}}}, {"/r"}},
       {},
       {{{"Two", {}}, {"Work", {}}}, {"/r", "/a"}},
       {},
       {{{"Two", {}}, {"Work", {}}}, {"/r", "/a"}},
       {"/a"}},
      {"delete a group the other added to",
       {{{"Two", {}}, {"Work", {"/a", "/new"}}}, {"/r"}},
       {},
       {{{"Two", {}}}, {"/r"}},
       {},
       {{{"Two", {}}, {"Work", {"/new"}}}, {"/r"}},
       {"Work"}},
      {"both reorder alike",
       {{{"Two", {}}, {"Work", {"/a"}}}, {"/r2", "/r"}},
       {},
       {{{"Two", {}}, {"Work", {"/a"}}}, {"/r2", "/r"}},
       {},
       {{{"Two", {}}, {"Work", {"/a"}}}, {"/r2", "/r"}},
       {}},
      {"a rename, then a new group with the old name",
       {{{"Two", {}}, {"Work", {"/a"}}}, {"/r", "/r2"}},
       {},
       {{{"Job", {"/a"}}, {"Two", {}}, {"Work", {"/b"}}}, {"/r", "/r2"}},
       {{"Work", "Job"}},
       {{{"Job", {"/a"}}, {"Two", {}}, {"Work", {"/b"}}}, {"/r", "/r2"}},
       {}},
      {"two groups renamed to one name",
       {{{"Job", {}}, {"Work", {"/a"}}}, {"/r", "/r2"}},
       {{"Two", "Job"}},
       {{{"Two", {}}, {"job", {"/a"}}}, {"/r", "/r2"}},
       {{"Work", "job"}},
       {{{"Job", {"/a"}}}, {"/r", "/r2"}},
       {"job"}},
      {"case-only renames",
       {{{"WORK", {"/a"}}, {"Two", {}}}, {"/r"}},
       {{"Work", "WORK"}},
       {{{"work", {"/a"}}, {"Two", {}}}, {"/r"}},
       {{"Work", "work"}},
       {{{"Two", {}}, {"work", {"/a"}}}, {"/r"}},
       {"work"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(plat::reg::DeleteKeyTree(plat::reg::Hive::CurrentUser, kFoldersKey));
    FolderListTree setup, early, late;
    setup.LoadSettings();
    ASSERT_EQ(setup.SaveSettings({}, {{{"Two", {}}, {"Work", {"/a"}}}, {"/r", "/r2"}}),
              FolderListTree::SaveResult::Saved);
    early.LoadSettings();
    late.LoadSettings();
    ASSERT_EQ(early.SaveSettings({}, c.earlier, c.earlierRenames), FolderListTree::SaveResult::Saved) << c.what;
    EXPECT_TRUE(early.Conflicts().empty()) << c.what;
    ASSERT_EQ(late.SaveSettings({}, c.later, c.laterRenames), FolderListTree::SaveResult::Saved) << c.what;
    EXPECT_EQ(Stored(), c.stored) << c.what;
    EXPECT_EQ(late.Conflicts(), c.conflicts) << c.what;
  }
}

// A window that loads after a save knows its renames already: they are not
// applied again, even where the old name is in use again.
TEST_F(Merge, AWindowLoadedAfterARenameDoesNotReplayIt) {
  FolderListTree first, second;
  first.LoadSettings();
  ASSERT_EQ(first.SaveSettings({}, {{{"Work", {"/a"}}}, {}}), FolderListTree::SaveResult::Saved);
  ASSERT_EQ(first.SaveSettings({}, {{{"Job", {"/a"}}, {"Work", {}}}, {}}, {{"Work", "Job"}}),
            FolderListTree::SaveResult::Saved);
  FolderList l = second.LoadSettings().folders;
  ASSERT_EQ(l, (FolderList{{{"Job", {"/a"}}, {"Work", {}}}, {}}));
  l.groups[1].folders.push_back("/new");
  ASSERT_EQ(second.SaveSettings({}, l), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(Stored(), (FolderList{{{"Job", {"/a"}}, {"Work", {"/new"}}}, {}}));
  EXPECT_TRUE(second.Conflicts().empty());
  // Nor by the window that renamed, saving again.
  l = first.Baseline();
  l.groups[0].folders.push_back("/b");
  ASSERT_EQ(first.SaveSettings({}, l), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(Stored(), (FolderList{{{"Job", {"/a", "/b"}}, {"Work", {"/new"}}}, {}}));
}

// The record of renames stays small, and a window that slept through more
// saves than it keeps still loses nothing: the rename then looks like a new
// group with the folders.
TEST_F(Merge, RenameRecordIsBoundedAndOldRenamesDegradeSafely) {
  FolderListTree sleeper, busy;
  busy.LoadSettings();
  ASSERT_EQ(busy.SaveSettings({}, {{{"G", {"/g"}}}, {}}), FolderListTree::SaveResult::Saved);
  FolderList slept = sleeper.LoadSettings().folders;
  std::string name = "G";
  for (int i = 0; i < 100; ++i) {
    const std::string next = "G" + std::to_string(i);
    FolderList l = busy.Baseline();
    l.groups[0].name = next;
    ASSERT_EQ(busy.SaveSettings({}, l, {{name, next}}), FolderListTree::SaveResult::Saved);
    name = next;
  }
  EXPECT_LE(plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kRenamesKey).ValueNames().size(), 70u);
  slept.groups[0].folders.push_back("/mine");
  ASSERT_EQ(sleeper.SaveSettings({}, slept), FolderListTree::SaveResult::Saved);
  EXPECT_EQ(Stored(), (FolderList{{{"G", {"/mine"}}, {"G99", {"/g"}}}, {}}));
}

}  // namespace
