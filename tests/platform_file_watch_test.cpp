#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "platform/file_watch.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct FileWatchTest : ::testing::TestWithParam<WatchMode> {
    ScratchFolder scratch{"mos_watch"};
    const fs::path& dir = scratch.path;
    std::string file;
    FileWatch watch;

    void SetUp() override {
        file = scratch / "scene.txt";
        write(file, "one");
        file_watch_start(&watch, file.c_str(), GetParam());
        file_watch_mark(&watch);
    }
    void TearDown() override { file_watch_stop(&watch); }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    // Whether the watch says the file changed, and marks it as seen again.
    bool changed() {
        bool result = file_watch_changed(&watch);
        file_watch_mark(&watch);
        return result;
    }
};

// The ways a file changes on disk, each seen once and nothing else seen.
TEST_P(FileWatchTest, SeesEveryWayAFileChanges) {
    EXPECT_FALSE(changed()) << "nothing yet";
    write((dir / "other.txt").string(), "unrelated");
    EXPECT_FALSE(changed()) << "another file in the folder";

    write(file, "two, longer");
    EXPECT_TRUE(changed()) << "written in place";
    EXPECT_FALSE(changed());

    // As editors save: a new file beside it, renamed over it.
    write(file + ".tmp", "three");
    fs::rename(file + ".tmp", file);
    EXPECT_TRUE(changed()) << "replaced by a rename";
    EXPECT_FALSE(changed());

    fs::remove(file);
    EXPECT_TRUE(changed()) << "removed";
    write(file, "four");
    EXPECT_TRUE(changed()) << "made again";
    EXPECT_FALSE(changed());
}

TEST_P(FileWatchTest, SeesThroughALink) {
    file_watch_stop(&watch);
    std::string target = (dir / "real.txt").string();
    write(target, "one");
    std::string link = (dir / "link.txt").string();
    fs::create_symlink(target, link);
    file_watch_start(&watch, link.c_str(), GetParam());
    file_watch_mark(&watch);
    write(target, "two, longer");
    EXPECT_TRUE(changed());
    EXPECT_FALSE(changed());
}

INSTANTIATE_TEST_SUITE_P(Modes, FileWatchTest, ::testing::Values(WatchMode::NOTIFY, WatchMode::POLL),
                         [](const auto& mode) { return mode.param == WatchMode::NOTIFY ? "Notify" : "Poll"; });

#if defined(__linux__)
// inotify wakes a wait at once: the descriptor turns readable on a change.
TEST(FileWatch, NotifyDescriptorWakesAWait) {
    ScratchFolder scratch("mos_watch");
    std::string file = scratch / "scene.txt";
    std::ofstream(file) << "one";
    FileWatch watch;
    file_watch_start(&watch, file.c_str(), WatchMode::NOTIFY);
    ASSERT_GE(file_watch_fd(&watch), 0);
    EXPECT_EQ(file_watch_interval_ms(&watch), FILE_WATCH_CHECK_MS);
    pollfd ready{file_watch_fd(&watch), POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 0), 0);
    std::ofstream(file) << "two";
    EXPECT_EQ(poll(&ready, 1, 5000), 1);
    EXPECT_TRUE(file_watch_changed(&watch));
    EXPECT_EQ(poll(&ready, 1, 0), 0) << "the notifications are taken";
    file_watch_stop(&watch);

    FileWatch polled;
    file_watch_start(&polled, file.c_str(), WatchMode::POLL);
    EXPECT_EQ(file_watch_fd(&polled), -1);
    EXPECT_EQ(file_watch_interval_ms(&polled), FILE_WATCH_POLL_MS);
}

// A storm of saves (an editor or a script renaming over the file without a
// pause) is taken as one change each time the settle's half second is up,
// by the clock: not one change for every few events.
TEST(FileWatch, AStormOfSavesIsSeenTwiceASecondAtMost) {
    ScratchFolder scratch("mos_watch");
    std::string file = scratch / "scene.txt";
    std::ofstream(file) << "one";
    FileWatch watch;
    file_watch_start(&watch, file.c_str(), WatchMode::NOTIFY);
    ASSERT_GE(file_watch_fd(&watch), 0);
    file_watch_mark(&watch);
    std::atomic<bool> storming{true};
    std::thread storm([&] {
        std::string beside = file + ".new";
        for (int i = 0; storming; ++i) {
            std::ofstream(beside) << i;
            std::rename(beside.c_str(), file.c_str());
        }
    });
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int changes = 0;
    while (Clock::now() - start < std::chrono::milliseconds(1200)) {
        pollfd ready{file_watch_fd(&watch), POLLIN, 0};
        if (poll(&ready, 1, 100) > 0 && file_watch_changed(&watch)) ++changes;
        file_watch_mark(&watch);
    }
    storming = false;
    storm.join();
    file_watch_stop(&watch);
    // Three or four settles fill the time; a settle counted by its waits
    // would end after a few milliseconds, dozens of times.
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 8);
}
#endif

} // namespace
