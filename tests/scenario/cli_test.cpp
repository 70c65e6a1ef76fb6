// The kelvano program run as a separate process: its options, the headless
// run with its end snapshots, and the failures it reports with a status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "vga/cp437.h"

namespace {

namespace fs = std::filesystem;

// What one run of the program leaves behind; runKelvano fills it once the process has ended.
struct Result {
    // -1 marks a run with no exit status of its own. It cannot be mistaken for a real one, since
    // those lie between 0 and 255.
    int status = -1;
    std::string out, err;
};

// Makes one shell word of any text. Between single quotes the shell expands nothing, so spaces and
// dollar signs pass as they are and only the quote itself needs care.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            // Closes the quoted stretch, adds an escaped quote and opens a new stretch: it's
            // becomes 'it'\''s'.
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
    // The area file and both captured streams go here, apart from the files a test makes for
    // itself.
    const auto dir = kvtest::tempDir("cli-run");
    const std::string bin = std::string(KV_BINARY_DIR) + "/kelvano";
    // The area variable stands before timeout, which hands it down through env to the program. env
    // and args are pasted in unquoted so that the shell splits them into words; a caller must
    // therefore quote each path it puts in them. "-u DISPLAY" with 20 seconds gives: timeout 20
    // env -u DISPLAY '.../kelvano' and the arguments.
    std::string cmd = "KELVANO_ICA=" + quote((dir / "ica.bin").string()) + " timeout " +
                      std::to_string(timeoutSeconds) + " env " + env + " " + quote(bin) + " " +
                      args + " >" + quote((dir / "out").string()) + " 2>" +
                      quote((dir / "err").string());
    // With no file given, a program that reads its input meets the end at once instead of waiting
    // on the terminal of the test run.
    cmd += " <" + quote(stdinFile.empty() ? "/dev/null" : stdinFile);
    const int rc = std::system(cmd.c_str());
    Result r;
    // system() returns a wait status, not the exit code: the code is taken out only after an
    // ordinary exit, and anything else stays -1.
    r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.out = kvtest::readFile(dir / "out");
    r.err = kvtest::readFile(dir / "err");
    return r;
}

// A final newline adds no empty line: "a\nb\n" gives two entries and an empty text none. Blank
// lines in between are counted.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Checks the Spanish titles at fixed columns. The row is turned from UTF-8 into the code page
// first, where á is one byte, so that a byte offset is a screen column.
void expectMenuTitles(const std::string& utf8Row) {
    const std::string row = vga::cp(utf8Row);
    // Also keeps the substr calls below in range. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(row.size(), 80u);
    // The leading blank is part of the match: one blank and seven letters make the eight columns
    // from 7 on.
    EXPECT_EQ(row.substr(7, 8), vga::cp(" Fichero"));
    EXPECT_EQ(row.substr(20, 11), vga::cp(" Parámetros"));
    EXPECT_EQ(row.substr(66, 6), vga::cp(" Salir"));
}

// Runs a script that presses no key, then checks the picture, the text and the state written at
// the end.
TEST(Cli, HeadlessRunWritesTheEndSnapshots) {
    const auto dir = kvtest::tempDir("cli");
    const auto drive = kvtest::tempDir("cli-drive");  // no configuration: defaults
    // The line with # is skipped by the script reader, and {text PATH} writes the screen as it is
    // at that point.
    kvtest::writeFile(dir / "keys.txt",
                      "# the title screen, as a snapshot taken inside the script\n{text " +
                          (dir / "mid.txt").string() + "}\n");
    const Result r = runKelvano(
        "--keys " + quote((dir / "keys.txt").string()) + " --drive-c " + quote(drive.string()) +
        " --screenshot " + quote((dir / "t.png").string()) + " --text " +
        quote((dir / "t.txt").string()) + " --state " + quote((dir / "t.json").string()));
    // An ASSERT, because after a failed run the snapshots read below may not be there.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::string png = kvtest::readFile(dir / "t.png");
    // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // 4 of width and 4 of height. Shorter data would put the reads below out of range.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Reads four bytes, the highest first. The cast matters where char is signed: 640 is stored as
    // 00 00 02 80, and 0x80 would otherwise be widened to a negative number and spoil the upper
    // bits. With it, 2 * 256 + 128 = 640.
    auto be32 = [&png](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);

    const std::string text = kvtest::readFile(dir / "t.txt");
    const auto rows = lines(text);
    // Guards rows[1] as well as checking the height of the screen.
    ASSERT_EQ(rows.size(), 30u);
    expectMenuTitles(rows[1]);
    // No key comes between the snapshot in the script and the one at the end, so both must be the
    // same to the byte.
    EXPECT_EQ(kvtest::readFile(dir / "mid.txt"), text);

    const auto state = nlohmann::json::parse(kvtest::readFile(dir / "t.json"));
    // The drive is empty, so these are the values the program starts with: nothing graphed and the
    // spectra looked for on c: itself.
    EXPECT_EQ(state.at("graphState"), 0);
    EXPECT_EQ(state.at("spectraDir"), "c:");
}

// "--keys -" takes the script from standard input, which runKelvano redirects from the file in its
// third argument. The script is empty, so the program must start, write its snapshot and end
// without a key.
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
    // {f12} is no option but a key name for scripts: the help has to cover those too.
    for (const char* option : {"--keys", "--screenshot", "--text", "--state", "--drive-c",
                               "--scale", "--convert", "--version", "{f12}"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(runKelvano("-h").status, 0);
}

// The version text is compared whole, newline included; the conversion then needs a measurement
// file that may be absent.
TEST(Cli, VersionAndConvert) {
    const Result v = runKelvano("--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "kelvano 0.1.0\n");

    const fs::path real = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    // Leaves the test here, after the version checks have run.
    if (!fs::exists(real)) GTEST_SKIP() << "no file " << real;
    const auto dir = kvtest::tempDir("cli-convert");
    const Result c = runKelvano("--convert " + quote(real.string()) + " " + quote(dir.string()));
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    // The file holds two series, hence two lines of output and, below, two files numbered from 1.
    EXPECT_EQ(lines(c.out).size(), 2u) << c.out;
    EXPECT_TRUE(fs::exists(dir / "mo-nacl-30kv-cu-filter-2series-1.dat"));
    EXPECT_TRUE(fs::exists(dir / "mo-nacl-30kv-cu-filter-2series-2.dat"));
}

// Runs a table of command lines that must fail, checking the exit status and a telling piece of
// the error text. The parts they share, good and demo, are valid, so the fault named in a case is
// what stops the run.
TEST(Cli, RefusesBadInvocationsWithOneMessage) {
    const auto dir = kvtest::tempDir("cli-bad");
    kvtest::writeFile(dir / "bad.txt", "# comment\n{enter}\nF{nosuchkey}\n");
    // Serves twice: as a script an empty file is valid, while as input to --convert it is an
    // error.
    kvtest::writeFile(dir / "good.txt", "");
    kvtest::writeFile(dir / "plain-file", "x");
    const std::string good = " --keys " + quote((dir / "good.txt").string());
    const std::string demo = " --drive-c " + quote(kvtest::demoDir().string());
    struct Case {
        const char* what;
        std::string args, env;
        // 2 is for a command line that is refused, with a script or drive that cannot be used
        // counted in; 1 is for work that was accepted and then failed, such as converting an empty
        // file or writing a snapshot into a missing folder.
        int status;
        std::string inMessage;
    };
    // The drive named in the environment is tried without demo, since that would add --drive-c. In
    // the case of the option without its value, --keys comes last so that no other word can be
    // taken for the value.
    const std::vector<Case> cases = {
        {"malformed script", "--keys " + quote((dir / "bad.txt").string()) + demo, "", 2, "line 3"},
        {"missing script", "--keys " + quote((dir / "none.txt").string()) + demo, "", 2,
         "none.txt"},
        {"script is a folder", "--keys " + quote(dir.string()) + demo, "", 2, "is a folder"},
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
        // EXPECT rather than ASSERT, so that one wrong case does not hide those after it; the
        // trace names the case.
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

// Without --keys the program goes for a window. The three variables are removed with env -u, so a
// display on the machine running the tests is not found through them.
TEST(Cli, WindowModeWithoutADisplaySaysSoInOneLine) {
    // 20 seconds instead of the usual 60: a program that hangs here is ended by timeout, whose
    // status 124 differs from the expected 1.
    const Result r = runKelvano("--drive-c " + quote(kvtest::demoDir().string()),
                                "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "", 20);
    EXPECT_EQ(r.status, 1) << "124 means it waited in an invisible window\n" << r.err;
    // Libraries probed on the way may add their own noise; ours is one line.
    std::vector<std::string> ours;
    for (const std::string& l : lines(r.err)) {
        // rfind with position 0 can match only at the start of the line, so a library line that
        // has the word further on is left out.
        if (l.rfind("kelvano:", 0) == 0) ours.push_back(l);
    }
    ASSERT_EQ(ours.size(), 1u) << r.err;
    EXPECT_NE(ours[0].find("no display"), std::string::npos);
    // The message must also name the way to run without a display.
    EXPECT_NE(ours[0].find("--keys"), std::string::npos);
}

// A program copied out of its folder without the window module has a
// display all the same: it names what it lacks, not the display.
TEST(Cli, WindowModeWithoutItsModuleSaysWhatIsMissing) {
    const auto dir = kvtest::tempDir("cli-lone");
    std::filesystem::create_directories(dir / "bin");
    // Only the program itself is copied, so its window module is not beside it.
    std::filesystem::copy_file(std::string(KV_BINARY_DIR) + "/kelvano", dir / "bin" / "kelvano");
    // Built by hand because runKelvano starts the program from its build folder. The display
    // variables are left as they are, and only the error stream is kept.
    const std::string cmd = "KELVANO_ICA=" + quote((dir / "ica.bin").string()) + " timeout 20 " +
                            quote((dir / "bin" / "kelvano").string()) + " --drive-c " +
                            quote(kvtest::demoDir().string()) + " </dev/null >/dev/null 2>" +
                            quote((dir / "err").string());
    const int rc = std::system(cmd.c_str());
    // The exit status has a meaning only after an ordinary exit, so this comes first.
    ASSERT_TRUE(rc != -1 && WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    const std::vector<std::string> err = lines(kvtest::readFile(dir / "err"));
    // No filter by prefix here: the whole error stream must be this one line.
    ASSERT_EQ(err.size(), 1u);
    EXPECT_NE(err[0].find("window module"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("kelvano-window.so"), std::string::npos) << err[0];
    EXPECT_EQ(err[0].find("no display"), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("--keys"), std::string::npos) << err[0];
}

}  // namespace

// Spectra named on the command line: read before the first key, a series by
// :N or in the series box, then the spectra graph; a file that cannot be read
// is reported as Leer reports it.
TEST(Cli, SpectraNamedOnTheCommandLine) {
    const auto dir = kvtest::tempDir("cli-files");
    // Taken from the source tree, so this test does not depend on the folder of real data.
    const fs::path xry =
        fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry/real-mo-nacl-30kv-cu-filter-2series.xry";
    const std::string text = quote((kvtest::demoDir() / "MO_SIN.DAT").string());
    const std::string drive = " --drive-c " + quote(kvtest::demoDir().string());
    struct Case {
        const char* what;
        std::string files, keys;
        // Points expected in each of the two spectra, 0 for one that is not loaded. The loaded
        // flags, the graph state and the notice checked below are worked out from these two.
        int attCount, unattCount;
        const char *attName, *screen;
    };
    // The first file named goes to att and the second to unatt. Where the first is missing, the
    // second keeps its place: 0 and 271 points. In the series box {down} moves from the first
    // series to the second, so the name ends in :2 just as when the series is given on the command
    // line.
    const std::vector<Case> cases = {
        {"a series named", quote(xry.string() + ":2") + " " + text, "%", 101, 271,
         "real-mo-nacl-30kv-cu-filter-2series.xry:2", "MO_SIN.DAT - real-mo-nacl"},
        {"the series box", quote(xry.string()), "{down}{enter}%", 101, 0,
         "real-mo-nacl-30kv-cu-filter-2series.xry:2", "real-mo-nacl-30kv-cu-filter-2series"},
        {"a series the file lacks", quote(xry.string() + ":3"), "%", 0, 0, "",
         "El fichero no tiene esa serie."},
        {"a missing file", quote((dir / "nada.dat").string()) + " " + text, "%{enter}", 0, 271, "",
         "Fichero no encontrado."},
        {"a name after --", "-- " + text, "%", 271, 0, "MO_SIN.DAT", "MO_SIN.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen is taken at "%", while a message, if any, waits for its key.
        std::string keys = c.keys;
        // Each keys text must hold one "%", as replace throws if find comes back empty-handed.
        // "%{enter}" takes the screen first and only then answers the message.
        keys.replace(keys.find('%'), 1, "{text " + (dir / "t.txt").string() + "}");
        kvtest::writeFile(dir / "keys.txt", keys);
        // The files come last because after "--" nothing is read as an option any more; --state
        // has to stand before them.
        const Result r = runKelvano("--keys " + quote((dir / "keys.txt").string()) + drive +
                                    " --state " + quote((dir / "s.json").string()) + " " + c.files);
        // A spectrum that cannot be read is told on the screen and does not fail the run, so 0 is
        // right for the error cases too.
        ASSERT_EQ(r.status, 0) << r.err;
        const auto state = nlohmann::json::parse(kvtest::readFile(dir / "s.json"));
        EXPECT_EQ(state.at("attCount"), c.attCount);
        EXPECT_EQ(state.at("attLoaded"), c.attCount > 0 ? 1 : 0);
        EXPECT_EQ(state.at("unattCount"), c.unattCount);
        EXPECT_EQ(state.at("attFileName"), c.attName);
        // One spectrum is enough for the graph.
        EXPECT_EQ(state.at("graphState"), c.attCount + c.unattCount > 0 ? 1 : 0);
        EXPECT_EQ(state.at("unattLoaded"), c.unattCount > 0 ? 1 : 0);
        // The notice of the last read (the count has the blank of a number).
        const std::string last =
            c.unattCount > 0 ? " 271 puntos leídos de MO_SIN.DAT"
            : c.attCount > 0 ? " " + std::to_string(c.attCount) + " puntos leídos de " + c.attName
                             : "";
        // The second file is read last, so its notice replaces the first one's: with 101 and 271
        // points the 271 remain. With nothing read the notice is empty.
        EXPECT_EQ(state.at("notice"), last);
        EXPECT_TRUE(kvtest::contains(kvtest::readFile(dir / "t.txt"), c.screen));
    }
    // The file exists and is readable, so only the count can be the reason for the refusal.
    const Result three = runKelvano(text + " " + text + " " + text);
    EXPECT_EQ(three.status, 2);
    EXPECT_NE(three.err.find("at most two"), std::string::npos) << three.err;
}

// --home: drive C: in the documents folder, made once with the demo in it.
TEST(Cli, HomeMakesTheWorkingFolderOnFirstUse) {
    const auto home = kvtest::tempDir("cli-home");
    fs::create_directories(home / "Documentos");
    // The value keeps $HOME as text: the program has to put the home folder in its place to arrive
    // at Documentos.
    kvtest::writeFile(
        home / ".config" / "user-dirs.dirs",
        "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
    // The variables removed could point the program elsewhere if the tester's own environment has
    // them, and HOME leads to the temporary folder, away from the real one.
    const std::string env =
        "-u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME -u KELVANO_DRIVE_C HOME=" + quote(home.string());
    const fs::path work = home / "Documentos" / "kelvano";
    const auto dir = kvtest::tempDir("cli-home-run");
    // Reads a spectrum by its bare name, so attLoaded further down shows that drive C: is the new
    // folder with the demo in it.
    kvtest::writeFile(dir / "keys.txt", "F{enter}{enter}MO_ZR.DAT{enter}{esc}");
    const std::string args = "--home --keys " + quote((dir / "keys.txt").string()) + " --state " +
                             quote((dir / "s.json").string());
    Result r = runKelvano(args, env);
    ASSERT_EQ(r.status, 0) << r.err;
    // The full list is compared, so a file too many fails as well as one missing.
    EXPECT_EQ(kvtest::folderNames(work),
              (std::vector<std::string>{"MO_SIN.DAT", "MO_ZR.DAT", "README.txt", "kelvano.cnf"}));
    EXPECT_EQ(kvtest::folderNames(home / "Documentos"), (std::vector<std::string>{"kelvano"}));
    EXPECT_EQ(nlohmann::json::parse(kvtest::readFile(dir / "s.json")).at("attLoaded"), 1);

    // Once made, the folder is the user's: nothing is copied in again.
    fs::remove(work / "MO_ZR.DAT");
    r = runKelvano(args, env);
    // The script still asks for the file just removed; that read cannot succeed, yet the run must
    // end well.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(work / "MO_ZR.DAT"));

    // Without a documents folder: ~/kelvano.
    fs::remove(home / ".config" / "user-dirs.dirs");
    // Documentos itself is still there: without the entry that names it, a folder so called is not
    // used.
    r = runKelvano(args, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(home / "kelvano" / "MO_SIN.DAT"));

    // Both options say where drive C: is, so together they are refused.
    EXPECT_EQ(runKelvano("--home --drive-c " + quote(home.string()), env).status, 2);
    // A plain file stands where the working folder would be made.
    kvtest::writeFile(home / "file" / "kelvano", "not a folder");
    // The assignment is added after the -u words, where env expects it, and so sets the variable
    // again after its removal.
    r = runKelvano(args, env + " XDG_DOCUMENTS_DIR=" + quote((home / "file").string()));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a folder"), std::string::npos) << r.err;
}

namespace {

// The words of the catalogue's Spanish texts that no English text has
// (lower case, four letters or more): none may be on an English screen.
std::set<std::string> spanishOnlyWords(const std::string& po) {
    std::set<std::string> spanish, english;
    std::istringstream in(po);
    // The set that the words of the current line go to; null until the first msgid, so anything
    // before it is skipped.
    std::set<std::string>* into = nullptr;
    for (std::string line; std::getline(in, line);) {
        // The msgid texts are the Spanish ones and the msgstr texts the English. A continuation
        // line has neither keyword and goes on filling the set chosen last.
        if (line.rfind("msgid ", 0) == 0) into = &spanish;
        if (line.rfind("msgstr ", 0) == 0) into = &english;
        if (line.rfind("#", 0) == 0 || into == nullptr) continue;
        std::string word;
        // Starts after the opening quote, which leaves the keyword out. On a line without a quote
        // npos + 1 wraps to 0 and the whole line is taken, which for a blank line is nothing.
        const std::string utf8 = line.substr(line.find('"') + 1);
        // Goes one step past the end, with a blank as the last character, so that a word reaching
        // the end of the line is stored too.
        for (std::size_t i = 0; i <= utf8.size(); ++i) {
            const unsigned char c = i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : ' ';
            // Bytes from 0x80 up belong to accented letters in UTF-8 and must not split a word.
            if (std::isalpha(c) || c >= 0x80) {
                word += static_cast<char>(std::tolower(c));
            } else {
                // The length is in bytes: "por" is dropped, while "más" has four and stays.
                if (word.size() >= 4) into->insert(word);
                word.clear();
            }
        }
    }
    // A word found in both languages proves nothing about a screen, so it is left out.
    std::set<std::string> only;
    for (const std::string& w : spanish)
        if (!english.count(w)) only.insert(w);
    return only;
}

}  // namespace

// --lang en: the whole walkthrough in English, with the English hot keys.
TEST(Cli, EnglishRunHasNoSpanishOnScreen) {
    const std::set<std::string> spanish =
        spanishOnlyWords(kvtest::readFile(fs::path(KV_SOURCE_DIR) / "po/en.po"));
    // Shows that the catalogue was read and its sides not swapped. With an empty set the search
    // below would pass whatever the screens say.
    ASSERT_TRUE(spanish.count("fichero"));
    ASSERT_FALSE(spanish.count("spectrum"));
    const auto dir = kvtest::tempDir("cli-en");
    const auto drive = kvtest::tempDir("cli-en-drive");
    for (const char* f : {"MO_SIN.DAT", "MO_ZR.DAT", "kelvano.cnf"})
        fs::copy_file(kvtest::demoDir() / f, drive / f);
    // Brings a file with two series, so that the walkthrough meets the series box.
    fs::copy_file(
        fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry/real-mo-nacl-30kv-cu-filter-2series.xry",
        drive / "two.xry");
    // The keys, and a screen text after each step ("%" in the steps).
    const std::vector<std::string> steps = {
        "",  // the title screen
        "F",
        "{enter}",  // File, Read
        "a",
        "{tab}",                                     // the name box, the list
        "{esc}NADA.DAT{enter}",                      // a message
        "{enter}two.xry{enter}",                     // the series box
        "{esc}aMO_ZR.DAT{enter}uMO_SIN.DAT{enter}",  // both read: the graph
        "P",
        "{enter}",      // Parameters, a box
        "{esc}{esc}G",  // Graphs
        "{esc}C",
        "t",  // Calculate, transmission
        "Q",  // the exit question
        "nCe",
        "{enter}",
        "{ctrl-left}{ctrl-left}{enter}",  // the edge: its result box
        "{enter}{esc}{esc}Cb",
        "{enter}",  // Calibrate: its box, its question
        "{enter}Cp",
        "{enter}{enter}",
        "{enter}",  // the peak's intensity
        "{enter}",  // and the command ends
    };
    std::string keys;
    // Numbers the screens from 0, the title; the file "1" is the screen after "F". After the loop
    // n is the number of screens.
    int n = 0;
    for (const std::string& step : steps)
        keys += step + "{text " + (dir / std::to_string(n++)).string() + "}";
    kvtest::writeFile(dir / "keys.txt", keys);
    const Result r =
        runKelvano("--lang en --keys " + quote((dir / "keys.txt").string()) + " --drive-c " +
                   quote(drive.string()) + " --state " + quote((dir / "s.json").string()));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto state = nlohmann::json::parse(kvtest::readFile(dir / "s.json"));
    EXPECT_EQ(state.at("attLoaded"), 1);
    EXPECT_EQ(state.at("unattLoaded"), 1);
    // These state checks show that the keys did their work; a script gone astray could also give
    // screens without Spanish.
    EXPECT_EQ(state.at("transmissionDone"), 1);
    EXPECT_EQ(state.at("notice"), " 271 points read from MO_SIN.DAT");

    // A language without a catalogue is refused before anything starts.
    const Result fr = runKelvano("--lang fr --keys " + quote((dir / "keys.txt").string()));
    EXPECT_EQ(fr.status, 2);
    EXPECT_NE(fr.err.find("no catalogue"), std::string::npos) << fr.err;

    // The File menu, its entries and their help.
    const std::string file = kvtest::readFile(dir / "1");
    for (const char* text : {" File ", " Read ", " Save ", " Quit ", "Reading the spectra."})
        EXPECT_TRUE(kvtest::contains(file, text)) << text << "\n" << file;
    for (int i = 0; i < n; ++i) {
        const std::string screen = kvtest::readFile(dir / std::to_string(i));
        // The word set is in lower case, so the screen is lowered too before the search.
        std::string lower;
        for (char c : screen)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& w : spanish) {
            // Whole words only: "serie" is in "series".
            for (std::size_t at = lower.find(w); at != std::string::npos;
                 at = lower.find(w, at + 1)) {
                // The start of the text counts as a word boundary, and testing at == 0 first keeps
                // the index from going below zero.
                const bool startsWord =
                    at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
                const std::size_t end = at + w.size();
                const bool endsWord =
                    end >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[end]));
                // EXPECT lets the search go on, so one run lists all the words left over.
                EXPECT_FALSE(startsWord && endsWord)
                    << "Spanish '" << w << "' on screen " << i << ":\n"
                    << screen;
            }
        }
    }
}
