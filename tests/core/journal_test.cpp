// The results journal: its CSV fields, numbers that read back as the same
// double, the local time with its offset, and KELVANO.CSV appended, read
// back and kept whole when an append fails.
#include "core/journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// A comma, a double quote or a line break brings on the quotes, and a quote inside the text is
// doubled. A colon, a blank or bytes beyond ASCII such as those of µ do not, so a spectrum name
// like CU.XRY:2 stays bare.
TEST(Journal, FieldsAreQuotedOnlyWhenRfc4180AsksForIt) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"CU.XRY:2", "CU.XRY:2"},
        {"µ = Ck * lambda^S", "µ = Ck * lambda^S"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::csvField(c.in), c.out) << c.in;
}

TEST(Journal, NumbersReadBackAsTheSameValue) {
    // These values stress the shortest text that still gives the same double: 1.0 / 3 has no
    // finite decimal form, 5e-324 is the smallest subnormal, and 1e-300, 1e16 and 1e21 lie in
    // ranges where an exponent may be used.
    for (double v : {0.1, 1.0 / 3, -2.5, 1e-300, 5e-324, 1e21, 123456789.123, 3.2238275523415916,
                     0.0, -0.0, 10.0, 100.0, 1e16, 99999999999999999.0, 6.663350273679887e-05}) {
        const std::string text = core::roundTripText(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        // The text goes into a CSV line, where a decimal comma would split one number over two
        // columns.
        EXPECT_EQ(text.find(','), std::string::npos) << "a '.' as the decimal point: " << text;
    }
    // Whole numbers as they are written.
    EXPECT_EQ(core::roundTripText(10.0), "10");
    EXPECT_EQ(core::roundTripText(-250.0), "-250");
    EXPECT_EQ(core::roundTripText(0.5), "0.5");
    // Singles as they are typed or shown.
    const struct {
        float v;
        const char* text;
    } singles[] = {{1.00068f, "1.00068"}, {0.005f, "0.005"}, {-1.04f, "-1.04"}, {10, "10"}};
    for (const auto& c : singles) {
        // The argument stays a float here. Widened to double first, 1.00068f would need many more
        // digits to read back, so the short text shows that singles are converted at their own
        // precision.
        EXPECT_EQ(core::roundTripText(c.v), c.text);
        EXPECT_EQ(std::strtof(c.text, nullptr), c.v);
    }
    // Values that are not finite give an empty field. The entries below rely on this when they
    // pass NAN for a sigma that is not known.
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(core::roundTripText(v), "");
}

// The zone is set for this test process alone (each test runs in one).
TEST(Journal, LocalTimeCarriesItsOffset) {
    // The text is copied at once because setenv may invalidate the pointer getenv returned.
    // Afterwards the pointer serves only to tell whether TZ was set at all.
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    // A POSIX TZ counts its offset westwards, so the sign is the reverse of the one in the ISO
    // text: -5:30 is east of Greenwich and gives +05:30, while 3 is west and moves midnight UTC
    // back to 21:00 of the day before.
    const struct {
        const char* tz;
        const char* text;
    } cases[] = {
        {"UTC0", "1970-01-02T00:00:00+00:00"},
        {"<+0530>-5:30", "1970-01-02T05:30:00+05:30"},
        {"<-03>3", "1970-01-01T21:00:00-03:00"},
    };
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        // Makes the C library take up the changed TZ before the next conversion.
        tzset();
        EXPECT_EQ(core::isoLocalTime(86400), c.text) << c.tz;
    }
    // An unset TZ means the system's zone and an empty one means UTC, so the two cases are
    // restored differently.
    if (before) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// Lets a temporary folder stand for drive C, with RES as its results folder and two loaded spectra
// in the state. The two names differ, so a test can see which column each one lands in.
class JournalFile : public kvtest::TempDirTest {
  protected:
    JournalFile() : kvtest::TempDirTest("journal") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        fs::create_directory(dir / "RES");
        st.drive = platform::DriveC(dir);
        // The path is in DOS form; the drive maps it to the RES folder made above, which is where
        // lines() reads the journal.
        st.config.resultsDir = "c:\\RES\\";
        st.attenuated.fileName = "CU.XRY:2";
        st.attenuated.loaded = 1;
        st.unattenuated.fileName = "CU,1.DAT";  // a name that needs quotes
        st.unattenuated.loaded = 1;
        // Both values show up in the expected lines: -1.04 is the first number after the stretch,
        // and 10 stands just before the note.
        st.params.zeroError = -1.04f;
        st.params.countingTime = 10;
    }
    // Gives the journal's lines without their ends and checks on the way that each one closes with
    // CR LF. It uses EXPECT because ASSERT can't be used in a function that returns a value.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(kvtest::readFile(dir / "RES" / core::kJournalName));
        for (std::string line; std::getline(in, line);) {
            EXPECT_FALSE(line.empty() || line.back() != '\r') << "CRLF: " << line;
            // The guard is needed because pop_back on an empty string is undefined.
            if (!line.empty()) line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    core::ProgramState st;
};

TEST_F(JournalFile, HeaderOnceThenOneLinePerResult) {
    const core::JournalStretch stretch{core::FROM_BOTH, "lambda", 45.25, 79.5};
    // The second entry puts a comma, quotes and a line break in its note. The break must come out
    // as a blank, so that one result stays on one line of the file.
    const core::JournalEntry first[] = {
        {"S", 3.2238275523415916, 0.03133504302131492, "", "weighted"},
        {"chi2_ndf", 7.168018022283451, NAN, "", "a note, with \"quotes\"\nand a break"},
    };
    ASSERT_EQ(core::appendToJournal(st, stretch, first, 0), 0);
    // 69.21f held as a double is about 69.209999, yet the line must read 69.21. The entry
    // therefore sets its last member, which the double results above leave out.
    const core::JournalEntry second[] = {{"lambda_K", 69.21f, NAN, "pm", "midpoint", true}};
    const core::JournalStretch peak{core::FROM_UNATTENUATED, "angle", 7.5, 8.25};
    ASSERT_EQ(core::appendToJournal(st, peak, second, 0), 0);

    const std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], core::kJournalHeader);
    // The expected stamp comes from the same function and the same instant, so the test holds in
    // whatever zone it runs.
    const std::string time = core::isoLocalTime(0);
    EXPECT_EQ(l[1], time +
                        ",S,3.2238275523415916,0.03133504302131492,,CU.XRY:2,\"CU,1.DAT\",lambda,"
                        "45.25,79.5,-1.04,0,0,0,1.00068,0.005,10,weighted");
    EXPECT_EQ(l[2], time +
                        ",chi2_ndf,7.168018022283451,,,CU.XRY:2,\"CU,1.DAT\",lambda,45.25,79.5,"
                        "-1.04,0,0,0,1.00068,0.005,10,\"a note, with \"\"quotes\"\" and a break\"");
    // One spectrum: the other column stays empty.
    EXPECT_EQ(l[3], time +
                        ",lambda_K,69.21,,pm,,\"CU,1.DAT\",angle,7.5,8.25,-1.04,0,0,0,1.00068,"
                        "0.005,10,midpoint");
}

TEST_F(JournalFile, CountingTimeOnlyWhenTheSpectraAgree) {
    // This spectrum now has 2 s of its own, while the other has none and falls back on the 10 s of
    // the parameters. For both together the times differ and the field must stay empty.
    st.attenuated.countingTime = 2;  // its own, from a measurement file
    const core::JournalEntry e[] = {{"S", 1, NAN, "", ""}};
    ASSERT_EQ(core::appendToJournal(st, {core::FROM_BOTH, "lambda", 1, 2}, e, 0), 0);
    ASSERT_EQ(core::appendToJournal(st, {core::FROM_ATTENUATED, "lambda", 1, 2}, e, 0), 0);
    st.params.countingTime = 0;  // unknown for the text file
    ASSERT_EQ(core::appendToJournal(st, {core::FROM_UNATTENUATED, "lambda", 1, 2}, e, 0), 0);
    const std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 4u);
    // With an empty note the line ends in a comma. Dropping that comma leaves the counting time as
    // the last field: "...,0.005,2," gives "2".
    auto countingTime = [](const std::string& line) {
        // The field before the (empty) note.
        const std::string body = line.substr(0, line.size() - 1);
        return body.substr(body.rfind(',') + 1);
    };
    EXPECT_EQ(countingTime(l[1]), "");
    EXPECT_EQ(countingTime(l[2]), "2");
    EXPECT_EQ(countingTime(l[3]), "");
}

TEST_F(JournalFile, AFailedAppendKeepsEveryEarlierLineAndSaysSoOnce) {
    const core::JournalEntry e[] = {{"S", 1, NAN, "", "first"}};
    ASSERT_EQ(core::appendToJournal(st, {}, e, 0), 0);
    const std::vector<std::string> before = lines();

    kvtest::FaultyCalls calls;
    calls.failWrite = 2;  // the first line goes, the second fails
    st.drive = platform::DriveC(dir, &calls);
    kvtest::Direct d("{text a}x{text b}y");
    // journalResults works on the state inside d, so that state needs the failing drive and the
    // results folder of the fixture.
    d.st->drive = st.drive;
    d.st->config = st.config;
    const core::JournalEntry two[] = {{"S", 2, NAN, "", "second"},
                                      {"Ck", 3, NAN, "", "third"},
                                      {"mu_mean", 4, NAN, "", "fourth"}};
    core::journalResults(*d.st, *d.ui, {}, two);
    EXPECT_EQ(d.st->ioError, platform::dos_error::kDiskFull);
    ASSERT_EQ(d.snapshots.size(), 1u) << "one message for the failed lines";
    EXPECT_TRUE(kvtest::contains(d.row(0, 15), "Disco lleno")) << d.row(0, 15);

    std::vector<std::string> after = lines();
    // Just one line more: "second" was written, "third" failed and "fourth" did not follow. As
    // lines() also checks the line ends, half a line left behind would be noticed.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_NE(after.back().find(",second"), std::string::npos);
}

TEST_F(JournalFile, ALastLineWithoutItsEndIsKept) {
    // A note typed at the end in an editor, without a line end.
    const std::string before = std::string(core::kJournalHeader) + "\r\nearlier,1\r\nmy note";
    kvtest::writeFile(dir / "RES" / core::kJournalName, before);
    const core::JournalEntry e[] = {{"S", 1, NAN, "", "next"}};
    // The append has to close the open last line first. Otherwise the new result would run on from
    // "my note" and there would be three lines, not four.
    ASSERT_EQ(core::appendToJournal(st, {}, e, 0), 0);
    const std::string after = kvtest::readFile(dir / "RES" / core::kJournalName);
    ASSERT_EQ(after.substr(0, before.size()), before);
    const std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], core::kJournalHeader);
    EXPECT_EQ(l[2], "my note");
    EXPECT_NE(l[3].find(",S,1,"), std::string::npos) << l[3];
}

// Host calls whose writes take a while, as on a slow disk: a second run
// that looks at the journal meanwhile still finds it empty.
class SlowWrites : public platform::HostFileCalls {
  public:
    // The pause comes before the bytes reach the file, which widens the gap between finding the
    // journal empty and filling it.
    ssize_t write(int fd, const void* data, std::size_t size) const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return HostFileCalls::write(fd, data, size);
    }
};

TEST_F(JournalFile, TwoRunsStartingTheJournalAtOnceWriteOneHeader) {
    // Two instances of the program, each with a drive of its own, give
    // their first result at the same moment, 40 times over.
    const SlowWrites slow;
    const fs::path journal = dir / "RES" / core::kJournalName;
    int doubled = 0;
    for (int trial = 0; trial < 40; ++trial) {
        fs::remove(journal);
        // Both threads build their state first and then wait here for each other, so the two
        // appends start as nearly together as possible.
        std::barrier start(2);
        int rc[2] = {-1, -1};
        auto run = [&](int k) {
            auto own = std::make_unique<core::ProgramState>();
            own->drive = platform::DriveC(dir, &slow);
            own->config.resultsDir = st.config.resultsDir;
            const core::JournalEntry e[] = {{"S", 1.0 + k, NAN, "", "run " + std::to_string(k)}};
            start.arrive_and_wait();
            // Each thread stores its result in an element of its own, and the checks wait until
            // both have been joined.
            rc[k] = core::appendToJournal(*own, {}, e, 0);
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
        ASSERT_EQ(rc[0], 0);
        ASSERT_EQ(rc[1], 0);
        const std::vector<std::string> l = lines();
        const auto headers = std::count(l.begin(), l.end(), core::kJournalHeader);
        // Whatever the number of headers, both results must be there. A lost line thus stops the
        // test at once, while a doubled header is only counted and reported after the 40 trials.
        ASSERT_EQ(l.size(), 2 + static_cast<std::size_t>(headers)) << "trial " << trial;
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l[0], core::kJournalHeader);
        if (headers != 1) ++doubled;
    }
    EXPECT_EQ(doubled, 0) << "trials with the header twice";
}

TEST_F(JournalFile, ALinkIsFollowedOnlyInsideTheDriveAndWhenItIsTheUsers) {
    // The drive is a folder of its own, with a file beside it that a link
    // planted in the results folder might name.
    const fs::path root = dir / "C", res = root / "RES";
    fs::create_directories(res);
    kvtest::writeFile(dir / "outside.csv", "theirs\r\n");
    kvtest::writeFile(res / "OTHER.CSV", "");
    st.drive = platform::DriveC(root);
    const fs::path journal = res / core::kJournalName;
    const core::JournalEntry e[] = {{"S", 1, NAN, "", "x"}};
    struct Case {
        const char* what;
        std::string to;
        uid_t owner;  // 0: the user's own
        int rc;
        const char* written;  // the file under RES that gets the line
    };
    // A relative target is resolved from the folder of the link: from C/RES, "../../outside.csv"
    // climbs to the temporary folder. Each refused link gives 75 and leaves both files as they
    // were.
    const std::vector<Case> cases = {
        {"to a file in the drive", "OTHER.CSV", 0, 0, "OTHER.CSV"},
        {"out of the drive", "../../outside.csv", 0, 75, nullptr},
        {"out, absolute", (dir / "outside.csv").string(), 0, 75, nullptr},
        {"of another user", "OTHER.CSV", 4242, 75, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root the ownership case is skipped with a printed note, and the other cases
        // still count.
        if (c.owner != 0 && ::geteuid() != 0) {
            std::printf("skipped '%s': only root can give a link to another user\n", c.what);
            continue;
        }
        kvtest::writeFile(res / "OTHER.CSV", "");
        // Removes the link of the case before, not the file it points to.
        fs::remove(journal);
        fs::create_symlink(c.to, journal);
        if (c.owner != 0) {
            // lchown changes the owner of the link itself; chown would follow it and change
            // OTHER.CSV.
            ASSERT_EQ(::lchown(journal.c_str(), c.owner, c.owner), 0);
        }
        EXPECT_EQ(core::appendToJournal(st, {}, e, 0), c.rc);
        // The link must survive in each case: an append may not put a plain file in its place.
        EXPECT_TRUE(fs::is_symlink(journal));
        EXPECT_EQ(kvtest::readFile(dir / "outside.csv"), "theirs\r\n");
        const std::string other = kvtest::readFile(res / "OTHER.CSV");
        if (c.written) {
            EXPECT_EQ(other.substr(0, other.find("\r\n")), core::kJournalHeader);
        } else {
            EXPECT_EQ(other, "");
        }
    }
}

}  // namespace
