// The engines through their C entry points, loaded with dlopen.
#include "Harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using namespace th;

namespace {

const int kUtc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}();


std::vector<std::string> Names(const std::string& archive) {
    std::vector<std::string> out;
    for (auto& l : List(archive)) out.push_back(l.name);
    return out;
}

Outcome Add(const std::string& archive, std::vector<std::string> specs, ZipArgs a = {}) {
    a.archive = archive;
    a.specs = std::move(specs);
    return Engines::Get().Zip(a);
}

Outcome Extract(const std::string& archive, UnzipArgs a = {}) {
    a.archive = archive;
    return Engines::Get().Unzip(a);
}

TEST(EngineAbi, VersionsAndLayouts) {
    EXPECT_GE(Engines::Get().ZipVersion(), ZIPENG_NEW_LAYOUT_VERSION);
    EXPECT_GE(Engines::Get().UnzVersion(), UNZENG_NEW_LAYOUT_VERSION);
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "old layout" : "new layout");
        TempDir t;
        Cwd cwd(t.path());
        WriteFile("src/a.txt", TextBytes(5000, 1));
        WriteFile("src/b.bin", RandomBytes(3000, 2));
        ZipArgs za;
        za.oldLayout = old;
        Outcome r = Add("x.zip", {"src/*.*"}, za);
        EXPECT_EQ(r.result, 2) << ::testing::PrintToString(r.Messages());
        EXPECT_EQ(Names("x.zip"), (std::vector<std::string>{"src/a.txt", "src/b.bin"}));
        mkdir("out", 0777);
        Cwd in("out");
        UnzipArgs ua;
        ua.oldLayout = old;
        ua.archive = "../x.zip";
        ua.specs = {"SRC\\A.TXT"};
        Outcome u = Engines::Get().Unzip(ua);
        EXPECT_EQ(u.result, 1);
        EXPECT_EQ(ReadFile("src/a.txt"), TextBytes(5000, 1));
        EXPECT_FALSE(Exists("src/b.bin"));
    }
}

TEST(EngineAbi, MalformedRequestsAreRefused) {
    TempDir t;
    Cwd cwd(t.path());
    WriteFile("a.txt", "hello");
    Outcome run;
    Recorder rec{&run, {}};
    ZipRequest r;
    std::memset(&r, 0, sizeof r);
    r.h.Caller = &rec;
    r.h.Callback = &RecordingCallback;
    r.h.AddModeFlag = -1;
    r.h.ArchiveName = "x.zip";
    ZipFileSpec spec{};
    spec.FileSpec = "a.txt";
    r.h.SpecCount = 1;
    r.FileSpecs = &spec;
    // No marker.
    EXPECT_EQ(Engines::Get().RawZip(&r), 0);
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.front().error, ENG_E_REQUEST);
    EXPECT_EQ(run.events.back().action, ENG_ACT_END_OF_BATCH);
    // A password of 81 characters.
    r.Marker = ENGINE_REQUEST_MARKER;
    std::string pw(81, 'p');
    r.h.PasswordText = pw.c_str();
    run.events.clear();
    EXPECT_EQ(Engines::Get().RawZip(&r), 0);
    EXPECT_TRUE(run.HasError(ENG_E_REQUEST));
    EXPECT_FALSE(Exists("x.zip"));
    // No callback at all still works.
    r.h.PasswordText = nullptr;
    r.h.Callback = nullptr;
    EXPECT_EQ(Engines::Get().RawZip(&r), 1);
    EXPECT_EQ(Engines::Get().RawZip(nullptr), 0);
    EXPECT_EQ(Engines::Get().RawUnzip(nullptr), 0);
}

TEST(EngineAbi, CallbacksComeInOrder) {
    TempDir t;
    Cwd cwd(t.path());
    WriteFile("d/big.txt", TextBytes(3 << 20, 3));
    WriteFile("d/small.txt", "tiny");
    Outcome r = Add("x.zip", {"d/*.*"});
    ASSERT_EQ(r.result, 2);
    ASSERT_GE(r.events.size(), 5u);
    EXPECT_EQ(r.events[0].action, ENG_ACT_TOTAL_FILES);
    EXPECT_EQ(r.events[0].size, 2);
    EXPECT_EQ(r.events[1].action, ENG_ACT_TOTAL_SIZE);
    EXPECT_EQ(r.events[1].size, (3 << 20) + 4);
    EXPECT_EQ(r.events.back().action, ENG_ACT_END_OF_BATCH);
    int64_t progress = 0;
    for (auto& e : r.events)
        if (e.action == ENG_ACT_PROGRESS) progress += e.size;
    EXPECT_EQ(progress, (3 << 20) + 4);
    EXPECT_EQ(r.NewFiles(), (std::vector<std::string>{"d/big.txt", "d/small.txt"}));

    mkdir("out", 0777);
    Cwd in("out");
    Outcome u = Extract("../x.zip");
    EXPECT_EQ(u.result, 2);
    progress = 0;
    for (auto& e : u.events)
        if (e.action == ENG_ACT_PROGRESS) progress += e.size;
    EXPECT_EQ(progress, (3 << 20) + 4);
    EXPECT_EQ(u.NewFiles(), (std::vector<std::string>{"d/big.txt", "d/small.txt"}));
    EXPECT_EQ(ReadFile("d/big.txt"), TextBytes(3 << 20, 3));
}

}  // namespace
