// The command line: the forms it is read into, the lines it refuses, the
// usage made once from the table of options; and the program itself on a
// few of them (statuses and the lines it prints).
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "science/reference_data.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Parses args and hands back a copy of the expected form. A refusal is recorded as a failure with
// its message, and a default Form is returned so the test runs on without a null dereference.
// Another accepted form, such as a help request, adds no failure here and shows up as default
// field values.
template <class Form>
Form as(const Args& args) {
    const app::CommandLine line = app::parseCommandLine(args);
    if (const auto* e = std::get_if<app::UsageError>(&line))
        ADD_FAILURE() << "refused: " << e->message;
    const Form* f = std::get_if<Form>(&line);
    return f ? *f : Form{};
}

// Expected 2d values are looked up by name instead of written as numbers, so a change in the table
// needs no change here. The result is dereferenced unchecked: the name must be one findCrystal
// knows.
double twoDOf(const char* crystal) {
    return science::findCrystal(crystal)->twoD;
}

TEST(CommandLine, RunOfTheProgram) {
    // Mixes both spellings of an option's value, the next argument and "=value". The two words
    // left over become the spectra in their order, the ":2" suffix still attached.
    const auto r = as<app::RunOptions>({"--keys", "k.txt", "--screenshot=s.png", "--scale", "3",
                                        "--lang", "en", "a.dat", "b.xry:2"});
    EXPECT_EQ(r.keys, "k.txt");
    EXPECT_EQ(r.screenshot, "s.png");
    EXPECT_EQ(r.scale, 3);
    EXPECT_EQ(r.lang, "en");
    EXPECT_EQ(r.spectra, (Args{"a.dat", "b.xry:2"}));
    EXPECT_FALSE(r.driveC);
    // After "--" a name that starts with a dash is a file; "-" is one anyway.
    EXPECT_EQ(as<app::RunOptions>({"--home", "--", "-x.dat"}).spectra, (Args{"-x.dat"}));
    EXPECT_TRUE(as<app::RunOptions>({"--home", "-"}).home);
    // An empty command line is a plain run, not an error; a refusal would be reported by as().
    EXPECT_TRUE(as<app::RunOptions>({}).spectra.empty());
}

TEST(CommandLine, TableModesTakeTheirOptionsAnywhereAfterTheirWord) {
    // c is replaced whole by each later parse, so an option from one command line can't leak into
    // the checks of the next.
    auto c = as<app::ConvertOptions>({"--convert", "f.xry"});
    EXPECT_EQ(c.file, "f.xry");
    EXPECT_EQ(c.dir, ".");
    EXPECT_EQ(c.reference.crystal, "NaCl");
    EXPECT_EQ(c.reference.anode, "Mo");
    c = as<app::ConvertOptions>({"--convert", "f.xry", "out", "--crystal", "LiF"});
    EXPECT_EQ(c.dir, "out");
    // The short name is resolved to the crystal's full name, and its 2d is filled in along with
    // it.
    EXPECT_EQ(c.reference.crystal, "LiF(200)");
    EXPECT_EQ(c.reference.crystalTwoD, twoDOf("LiF"));
    // The option comes before the file here, and its name in lower case still finds Si(111).
    c = as<app::ConvertOptions>({"--convert", "--crystal=si(111)", "f.xry"});
    EXPECT_EQ(c.file, "f.xry");
    EXPECT_EQ(c.reference.crystalTwoD, twoDOf("Si(111)"));
    EXPECT_EQ(c.lang, "");
    // "en" belongs to --lang, so "out" after it is still the second plain argument, the folder.
    c = as<app::ConvertOptions>({"--convert", "f.xry", "--lang", "en", "out"});
    EXPECT_EQ(c.lang, "en");
    EXPECT_EQ(c.dir, "out");

    // Options between the files must neither end the list nor change its order. The anode is
    // stored in the table's spelling: "cu" becomes "Cu".
    const auto d = as<app::DuaneHuntOptions>(
        {"--duane-hunt", "a.xry", "--anode", "cu", "b.xry", "--crystal", "KBr", "c.xry"});
    EXPECT_EQ(d.files, (Args{"a.xry", "b.xry", "c.xry"}));
    EXPECT_EQ(d.reference.anode, "Cu");
    EXPECT_EQ(d.reference.crystalTwoD, twoDOf("KBr"));

    auto l = as<app::LinesOptions>({"--lines", "f.dat"});
    // Series 0 means that no series was given. For that reason a typed 0 is refused, as a case in
    // RefusesWithOneMessage checks.
    EXPECT_EQ(l.series, 0);
    EXPECT_FALSE(l.fitTwoD);
    l = as<app::LinesOptions>({"--lines", "--fit-2d", "f.xry", "--anode=Cu", "12"});
    EXPECT_EQ(l.file, "f.xry");
    EXPECT_EQ(l.series, 12);
    EXPECT_TRUE(l.fitTwoD);
    EXPECT_EQ(l.reference.anode, "Cu");

    EXPECT_TRUE(std::holds_alternative<app::VersionRequest>(app::parseCommandLine({"--version"})));
    // Help wins over the rest of a line: it is accepted after another option, and after --lines
    // even though the file that mode requires is absent.
    for (const Args& help : {Args{"-h"}, Args{"--keys", "k", "--help"}, Args{"--lines", "--help"}})
        EXPECT_TRUE(std::holds_alternative<app::HelpRequest>(app::parseCommandLine(help)));
}

TEST(CommandLine, TablesOfRates) {
    EXPECT_EQ(as<app::DeadTimeOptions>({"--dead-time", "rate.txt"}).file, "rate.txt");
    const auto v =
        as<app::VoltageScanOptions>({"--voltage-scan", "--crystal", "LiF", "u.txt", "--angle=7.5"});
    EXPECT_EQ(v.file, "u.txt");
    EXPECT_EQ(v.angle, 7.5);
    EXPECT_EQ(v.reference.crystalTwoD, twoDOf("LiF"));
    // Without --crystal the 2d is that of NaCl, the same default as in the other table modes.
    EXPECT_EQ(
        as<app::VoltageScanOptions>({"--voltage-scan", "u", "--angle", "7"}).reference.crystalTwoD,
        twoDOf("NaCl"));
    const auto b = as<app::BeerLambertOptions>({"--beer-lambert", "al.xry:2"});
    EXPECT_EQ(b.file, "al.xry:2");
    // Exact comparison works for the default and for the parsed "0.1" below as long as both are
    // the double nearest to the decimal text, which is what the literals here are.
    EXPECT_EQ(b.perDegree, 0.05);
    EXPECT_EQ(b.absorber, "");
    EXPECT_EQ(as<app::BeerLambertOptions>({"--beer-lambert", "a", "--absorber", " Al "}).absorber,
              "Al");
    EXPECT_EQ(as<app::BeerLambertOptions>({"--beer-lambert", "a", "--per-degree", "0.1"}).perDegree,
              0.1);
}

TEST(CommandLine, RefusesWithOneMessage) {
    // inMessage is a fragment looked for anywhere in the message, so a case pins the telling words
    // and not the whole sentence.
    struct Case {
        Args args;
        std::string inMessage;
    };
    // Neighbouring cases separate refusals that look alike: Xx is no element, while H is one but
    // has no K lines. An empty value counts as a missing one. For --angle, 90 is already out of
    // range, "7,5" has a decimal comma, and "nan" must not slip through a range comparison.
    const std::vector<Case> cases{
        {{"--duane-hunt", "f.xry", "--anode", "Xx"}, "--anode takes an element symbol"},
        {{"--lines", "f.xry", "--anode", "H"}, "--anode: the tables give no K lines of H"},
        {{"--convert", "f.xry", "--anode", ""}, "option --anode needs a value"},
        {{"--convert", "f.xry", "--crystal", "Quartz"}, "--crystal: no crystal 'Quartz'"},
        {{"--duane-hunt", "f.xry", "--crystal"}, "option --crystal needs a value"},
        {{"--duane-hunt"}, "usage: kelvano --duane-hunt FILE.xry..."},
        {{"--convert", "a", "b", "c"}, "usage: kelvano --convert FILE.xry [DIR]"},
        {{"--lines", "f", "0"}, "usage: kelvano --lines FILE [SERIES]"},
        {{"--lines", "f", "1", "2"}, "usage: kelvano --lines FILE [SERIES]"},
        {{"--lines", "f", "1234567"}, "usage: kelvano --lines FILE [SERIES]"},
        {{"--duane-hunt", "f", "--fit-2d"}, "option --fit-2d goes with --lines, not with"},
        {{"--anode", "Cu"}, "option --anode goes with --convert, --duane-hunt, --lines"},
        {{"--lines", "f", "--keys", "k"}, "option --keys goes with a run of the program"},
        {{"--duane-hunt", "f", "--convert"}, "--convert stands alone: kelvano --convert"},
        {{"--keys", "k", "--lines", "f"}, "--lines stands alone"},
        {{"--version", "--help"}, "--version takes nothing else"},
        {{"--help", "--version"}, "--version stands alone"},
        {{"a", "b", "c"}, "at most two spectrum files"},
        {{"--home", "--drive-c", "x"}, "--home and --drive-c exclude each other"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate=1'"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"--scale", "17"}, "--scale takes a whole number from 1 to 16"},
        {{"--lang", "e n"}, "--lang takes a language"},
        // The tables of rates.
        {{"--voltage-scan", "f"}, "--voltage-scan needs --angle DEG"},
        {{"--voltage-scan", "f", "--angle", "90"}, "--angle takes an angle in degrees above 0"},
        {{"--voltage-scan", "f", "--angle", "7,5"}, "--angle takes an angle in degrees above 0"},
        {{"--voltage-scan", "f", "--angle", "nan"}, "--angle takes an angle in degrees above 0"},
        {{"--beer-lambert", "f", "--per-degree", "-1"}, "--per-degree takes a thickness in mm"},
        {{"--beer-lambert", "f", "--angle", "3"}, "option --angle goes with --voltage-scan, not"},
        {{"--dead-time", "f", "--crystal", "LiF"}, "option --crystal goes with"},
        {{"--dead-time", "f", "g"}, "usage: kelvano --dead-time FILE"},
        {{"--dead-time"}, "usage: kelvano --dead-time FILE"},
        {{"--beer-lambert", "f", "--absorber", "NaCl"}, "--absorber takes an element of known"},
        {{"--beer-lambert", "f", "--absorber", "Xx"}, "--absorber takes an element of known"},
    };
    for (const Case& c : cases) {
        const app::CommandLine line = app::parseCommandLine(c.args);
        const auto* e = std::get_if<app::UsageError>(&line);
        // An accepted line ends the whole test here, since e is dereferenced below. The failure
        // text uses front() and back(), so a case needs at least one argument.
        ASSERT_NE(e, nullptr) << c.args.front() << " ... " << c.args.back();
        EXPECT_NE(e->message.find(c.inMessage), std::string::npos) << e->message;
        // The message carries no line end of its own; the program's output adds them, which the
        // count of two line ends in the last test relies on.
        EXPECT_EQ(e->message.find('\n'), std::string::npos) << e->message;
    }
}

// Blanks and line ends as single blanks.
std::string words(const std::string& text) {
    // Extraction with >> skips runs of white space, line ends included, so text wrapped over
    // several lines compares equal to the same text on one line.
    std::istringstream in(text);
    std::string out, w;
    while (in >> w) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa". The needle should not be empty, as that would match at each
// position.
std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

// The usage of each mode is the one line of the help: what a mode refuses
// with, and what "stands alone" names, are the help's lines word for word.
TEST(CommandLine, UsageIsWrittenOnce) {
    const std::string help = app::usageText();
    EXPECT_EQ(count(help, "usage: "), 1u);
    for (const char* mode : {"--convert", "--duane-hunt", "--lines"}) {
        SCOPED_TRACE(mode);
        // The mode word without a file is refused with its usage, which yields the synopsis to
        // compare.
        const app::CommandLine refused = app::parseCommandLine({mode});
        const auto* e = std::get_if<app::UsageError>(&refused);
        ASSERT_NE(e, nullptr);
        // rfind with position 0 can match at the start alone, so this is a prefix test.
        ASSERT_EQ(e->message.rfind("usage: ", 0), 0u);
        // 7 is the length of "usage: "; the check above guarantees that the prefix is there.
        const std::string synopsis = e->message.substr(7);
        // The help may break or indent a synopsis, so both sides are reduced to single blanks
        // first. Two matches would mean the synopsis is written twice, none that the wordings have
        // drifted apart.
        EXPECT_EQ(count(words(help), words(synopsis)), 1u) << synopsis << "\n" << help;
        // The same mode word after another option takes the other refusal, which must quote the
        // identical synopsis.
        const app::CommandLine amongOptions = app::parseCommandLine({"--home", mode});
        const auto* alone = std::get_if<app::UsageError>(&amongOptions);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(alone->message, std::string(mode) + " stands alone: " + synopsis);
    }
    for (const char* option : {"--keys FILE", "--anode SYMBOL", "--crystal NAME", "--fit-2d",
                               "--duane-hunt FILE.xry...", "-h, --help", "{f12}"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    std::istringstream in(help);
    // size() counts bytes, so a character outside ASCII would use up more than one of the 80.
    for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 80u) << line;
}

// A status of -1 stands for a run without a normal exit, a value no exit code can take.
struct Result {
    int status = -1;
    std::string out, err;
};

// args goes into the shell command as it stands, so it may hold several arguments, and callers
// must quote paths themselves. Output and errors go to separate files that are read back after the
// run; input comes from /dev/null, so the program can't wait for the terminal.
Result runKelvano(const std::string& args) {
    const fs::path dir = kvtest::tempDir("command-line-run");
    const std::string cmd = "'" + std::string(KV_BINARY_DIR) + "/kelvano' " + args + " >'" +
                            (dir / "out").string() + "' 2>'" + (dir / "err").string() +
                            "' </dev/null";
    const int rc = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, not the exit code, so it has to be unpacked: on Linux an
    // exit with 2 arrives as 512. The test for -1 comes first because that value means no status
    // was obtained.
    r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.out = kvtest::readFile(dir / "out");
    r.err = kvtest::readFile(dir / "err");
    return r;
}

// The program on its command line: the help once, a bad --anode or
// --crystal in any table mode a usage error, several files and the anode
// taken.
TEST(CommandLine, TheProgramOnItsCommandLine) {
    const std::string corpus = std::string(KV_SOURCE_DIR) + "/tests/fuzz/corpus/xry/";
    // The single quotes are part of the string and are meant for the shell in runKelvano.
    const std::string scan = "'" + corpus + "real-mo-nacl-35kv-2to10deg.xry'";
    const std::string other = "'" + corpus + "real-mo-nacl-26kv-2to6deg.xry'";

    const Result help = runKelvano("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, app::usageText());

    for (const std::string& mode :
         {"--convert " + scan + " /nonexistent", "--duane-hunt " + scan, "--lines " + scan}) {
        // The last entry has no value and ends the command, so --anode is refused for lacking one.
        for (const std::string bad : {"--anode Qq", "--crystal Quartz", "--anode"}) {
            SCOPED_TRACE(mode + " " + bad);
            const Result r = runKelvano(mode + " " + bad);
            // Status 2 marks a refused command line, apart from the 1 that a conversion returns
            // when its file or folder fails.
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind("kelvano: ", 0), 0u) << r.err;
            // Looks for the option's name alone: "--crystal Quartz" is cut at the blank to
            // "--crystal". "--anode" has no blank, find gives npos, and substr keeps the whole
            // word.
            EXPECT_NE(r.err.find(bad.substr(0, bad.find(' '))), std::string::npos) << r.err;
            EXPECT_EQ(count(r.err, "\n"), 2u) << r.err;  // and the hint at --help
        }
    }

    // Two files share one table, whose heading line must come first.
    const Result two = runKelvano("--duane-hunt " + scan + " " + other);
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out.rfind("file\tseries\t", 0), 0u) << two.out;

    // tools/experiments_expect.py duane-hunt FILE [--anode Cu]: 33.817 pm
    // below Mo's K beta, 33.202 pm below Cu's.
    const Result mo = runKelvano("--duane-hunt " + scan);
    // The same scan with another anode must give another figure, which shows that the option
    // reaches the calculation.
    const Result cu = runKelvano("--duane-hunt --anode Cu " + scan);
    // The tabs on both sides make 33.817 a complete field, so 133.817 or 33.8171 would not match.
    EXPECT_NE(mo.out.find("\t33.817\t"), std::string::npos) << mo.out;
    EXPECT_NE(cu.out.find("\t33.202\t"), std::string::npos) << cu.out;

    // --lines with the Cu anode: Cu's tabulated K beta1 (xraylib, 139.225 pm).
    const Result lines =
        runKelvano("--lines '" + corpus + "real-mo-nacl-35kv-1series-from0deg.xry' --anode Cu");
    EXPECT_EQ(lines.status, 0) << lines.err;
    // There is no closing tab here, so the figure may end the line or carry further digits.
    EXPECT_NE(lines.out.find("\t139.225"), std::string::npos) << lines.out;
}

}  // namespace
