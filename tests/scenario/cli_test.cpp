// The kelvano program run as a separate process: its options, the headless
// run with its end snapshots, and the failures it reports with a status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "vga/cp437.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// Runs kelvano with args through the shell under `env` with the given words
// (assignments or -u NAME, may be empty)
// through the shell, with its own inter-application area file.
Result runKelvano(const std::string& args, const std::string& env = "",
                  const std::string& stdinFile = "", int timeoutSeconds = 60) {
    const auto dir = kvtest::tempDir("cli-run");
    const std::string bin = std::string(KV_BINARY_DIR) + "/kelvano";
    std::string cmd = "KELVANO_ICA=" + quote((dir / "ica.bin").string()) + " timeout " +
                      std::to_string(timeoutSeconds) + " env " + env + " " + quote(bin) + " " +
                      args + " >" + quote((dir / "out").string()) + " 2>" +
                      quote((dir / "err").string());
    cmd += " <" + quote(stdinFile.empty() ? "/dev/null" : stdinFile);
    const int rc = std::system(cmd.c_str());
    Result r;
    r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.out = kvtest::readFile(dir / "out");
    r.err = kvtest::readFile(dir / "err");
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

void expectMenuTitles(const std::string& utf8Row) {
    const std::string row = vga::cp(utf8Row);
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(row.substr(7, 8), vga::cp(" Fichero"));
    EXPECT_EQ(row.substr(20, 11), vga::cp(" Parámetros"));
    EXPECT_EQ(row.substr(66, 6), vga::cp(" Salir"));
}

TEST(Cli, HeadlessRunWritesTheEndSnapshots) {
    const auto dir = kvtest::tempDir("cli");
    const auto drive = kvtest::tempDir("cli-drive");  // no configuration: defaults
    kvtest::writeFile(dir / "keys.txt",
                      "# the title screen, as a snapshot taken inside the script\n{text " +
                          (dir / "mid.txt").string() + "}\n");
    const Result r = runKelvano(
        "--keys " + quote((dir / "keys.txt").string()) + " --drive-c " + quote(drive.string()) +
        " --screenshot " + quote((dir / "t.png").string()) + " --text " +
        quote((dir / "t.txt").string()) + " --state " + quote((dir / "t.json").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::string png = kvtest::readFile(dir / "t.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    auto be32 = [&png](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);

    const std::string text = kvtest::readFile(dir / "t.txt");
    const auto rows = lines(text);
    ASSERT_EQ(rows.size(), 30u);
    expectMenuTitles(rows[1]);
    EXPECT_EQ(kvtest::readFile(dir / "mid.txt"), text);

    const auto state = nlohmann::json::parse(kvtest::readFile(dir / "t.json"));
    EXPECT_EQ(state.at("graphState"), 0);
    EXPECT_EQ(state.at("spectraDir"), "c:");
}

TEST(Cli, DemoDriveAndScriptFromStandardInput) {
    const auto dir = kvtest::tempDir("cli-stdin");
    kvtest::writeFile(dir / "keys.txt", "");
    const Result r = runKelvano("--keys - --drive-c " + quote(kvtest::demoDir().string()) +
                                    " --text " + quote((dir / "t.txt").string()),
                                "", (dir / "keys.txt").string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines(kvtest::readFile(dir / "t.txt"));
    ASSERT_EQ(rows.size(), 30u);
    expectMenuTitles(rows[1]);
}

TEST(Cli, HelpListsTheOptions) {
    const Result r = runKelvano("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--keys", "--screenshot", "--text", "--state", "--drive-c",
                               "--scale", "--convert", "--version", "{f12}"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(runKelvano("-h").status, 0);
}

TEST(Cli, VersionAndConvert) {
    const Result v = runKelvano("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "kelvano 0.1.0\n");

    const fs::path real = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    if (!fs::exists(real)) GTEST_SKIP() << "no file " << real;
    const auto dir = kvtest::tempDir("cli-convert");
    const Result c = runKelvano("--convert " + quote(real.string()) + " " + quote(dir.string()));
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(lines(c.out).size(), 2u) << c.out;
    EXPECT_TRUE(fs::exists(dir / "mo-nacl-30kv-cu-filter-2series-1.dat"));
    EXPECT_TRUE(fs::exists(dir / "mo-nacl-30kv-cu-filter-2series-2.dat"));
}

TEST(Cli, RefusesBadInvocationsWithOneMessage) {
    const auto dir = kvtest::tempDir("cli-bad");
    kvtest::writeFile(dir / "bad.txt", "# comment\n{enter}\nF{nosuchkey}\n");
    kvtest::writeFile(dir / "good.txt", "");
    kvtest::writeFile(dir / "plain-file", "x");
    const std::string good = " --keys " + quote((dir / "good.txt").string());
    const std::string demo = " --drive-c " + quote(kvtest::demoDir().string());
    struct Case {
        const char* what;
        std::string args, env;
        int status;
        std::string inMessage;
    };
    const std::vector<Case> cases = {
        {"malformed script", "--keys " + quote((dir / "bad.txt").string()) + demo, "", 2, "line 3"},
        {"missing script", "--keys " + quote((dir / "none.txt").string()) + demo, "", 2,
         "none.txt"},
        {"missing drive", good + " --drive-c " + quote((dir / "nope").string()), "", 2, "nope"},
        {"drive is a file", good + " --drive-c " + quote((dir / "plain-file").string()), "", 2,
         "plain-file"},
        {"missing drive from the environment", good,
         "KELVANO_DRIVE_C=" + quote((dir / "gone").string()), 2, "gone"},
        {"unknown option", "--frobnicate", "", 2, "--frobnicate"},
        {"option without its value", demo + " --keys", "", 2, "--keys"},
        {"bad scale", good + demo + " --scale 0", "", 2, "--scale"},
        {"--convert without a file", "--convert", "", 2, "--convert FILE.xry"},
        {"--convert among options", good + " --convert x.xry", "", 2, "--convert"},
        {"--convert of a text file", "--convert " + quote((dir / "good.txt").string()), "", 1,
         "the file is empty"},
        {"--version with more", "--version --help", "", 2, "--version"},
        {"--duane-hunt without a file", "--duane-hunt", "", 2, "--duane-hunt FILE.xry"},
        {"--lines with a bad series", "--lines x.dat 0", "", 2, "--lines FILE [SERIES]"},
        {"--lines among options", good + " --lines x.dat", "", 2, "--lines"},
        {"--duane-hunt of a missing file", "--duane-hunt " + quote((dir / "no.xry").string()), "",
         1, "no.xry"},
        {"unwritable snapshot",
         good + demo + " --screenshot " + quote((dir / "no/dir/x.png").string()), "", 1, "x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = runKelvano(c.args, c.env);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(Cli, WindowModeWithoutADisplaySaysSoInOneLine) {
    const Result r = runKelvano("--drive-c " + quote(kvtest::demoDir().string()),
                                "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "", 20);
    EXPECT_EQ(r.status, 1) << "124 means it waited in an invisible window\n" << r.err;
    // Libraries probed on the way may add their own noise; ours is one line.
    std::vector<std::string> ours;
    for (const std::string& l : lines(r.err)) {
        if (l.rfind("kelvano:", 0) == 0) ours.push_back(l);
    }
    ASSERT_EQ(ours.size(), 1u) << r.err;
    EXPECT_NE(ours[0].find("no display"), std::string::npos);
    EXPECT_NE(ours[0].find("--keys"), std::string::npos);
}

}  // namespace
