// The snapshots of a run (--screenshot, --text, --state and the script's
// {shot} {text} {state}): saved whole like every file the program writes,
// so that a failure leaves the earlier file and never part of a new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using Kind = platform::ScriptEvent::Kind;
using Names = std::vector<std::string>;

struct KindCase {
    Kind kind;
    const char* name;
    std::string start;  // how the new bytes begin
};

const KindCase kKinds[] = {
    {Kind::Shot, "shot", "\x89PNG\r\n"},
    {Kind::Text, "text", ""},
    {Kind::State, "state", "{"},
};

TEST(Snapshot, ReplacesTheFileWholeInsteadOfWritingIntoIt) {
    kvtest::Direct d("");
    const fs::path dir = kvtest::tempDir("snapshot");
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.name);
        // A second name of the earlier file keeps its bytes: the new ones
        // went to a new file that took the name.
        const fs::path target = dir / "SNAP", other = dir / "OTHER";
        fs::remove(target);
        fs::remove(other);
        kvtest::writeFile(target, std::string(100000, 'e'));
        fs::create_hard_link(target, other);
        std::string error;
        ASSERT_TRUE(app::writeSnapshot(c.kind, target.string(), *d.st, *d.ui, error)) << error;
        EXPECT_EQ(kvtest::readFile(other), std::string(100000, 'e'));
        const std::string now = kvtest::readFile(target);
        EXPECT_EQ(now.rfind(c.start, 0), 0u);
        EXPECT_EQ(now.find(std::string(100, 'e')), std::string::npos);
        EXPECT_EQ(kvtest::folderNames(dir), (Names{"OTHER", "SNAP"}));
    }
}

TEST(Snapshot, ThatDoesNotFitLeavesTheEarlierFile) {
    kvtest::Direct d("");
    const fs::path dir = kvtest::tempDir("snapshot-full");
    kvtest::SmallDisk disk(dir);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The earlier file and the filling take both pages of the disk.
    kvtest::writeFile(dir / "STATE.JSON", "earlier");
    kvtest::writeFile(dir / "FILL", std::string(4096, 'f'));
    std::string error;
    EXPECT_FALSE(
        app::writeSnapshot(Kind::State, (dir / "STATE.JSON").string(), *d.st, *d.ui, error));
    EXPECT_NE(error.find("STATE.JSON"), std::string::npos) << error;
    EXPECT_EQ(kvtest::readFile(dir / "STATE.JSON"), "earlier");
    EXPECT_EQ(kvtest::folderNames(dir), (Names{"FILL", "STATE.JSON"}));
}

TEST(Snapshot, APipeTakesTheBytesAndOneWithoutReaderIsRefusedAtOnce) {
    kvtest::Direct d("");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // /dev/stdout of a run whose output goes into a pipe.
    const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
    std::string error;
    EXPECT_TRUE(app::writeSnapshot(Kind::Text, path, *d.st, *d.ui, error)) << error;
    ::close(ends[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 30) << got;

    const fs::path fifo = kvtest::tempDir("snapshot-fifo") / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);  // a save that waits for a reader ends the test
    EXPECT_FALSE(app::writeSnapshot(Kind::Text, fifo.string(), *d.st, *d.ui, error));
    ::alarm(0);
    EXPECT_EQ(kvtest::folderNames(fifo.parent_path()), Names{"fifo"});
}

}  // namespace
