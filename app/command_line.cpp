/*
 * Turns the program's arguments into one typed request: options for a run or for one of the table
 * modes, a request for help or the version, or a usage error with its message. Two tables drive
 * it, one of modes and one of options, and both the parser and the help text read them. The first
 * argument settles the mode; each option is then checked against it and its value gathered in one
 * Settings object, from which the chosen mode's options are built at the end. Nothing here opens a
 * file or prints, so errors come back as values.
 */
#include "app/command_line.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "app/open_files.h"
#include "science/reference_data.h"

namespace app {

namespace {

// The value of each mode is also its bit position in the option masks, so there can be no more
// modes than an unsigned has bits.
enum class Mode {
    Run,
    Convert,
    DuaneHunt,
    Lines,
    Moseley,
    DeadTime,
    VoltageScan,
    BeerLambert,
    Summary,
    Report,
    Version
};

// Makes a set of modes fit one number: Lines has the value 3, so its bit is 8, and a mask holds a
// mode when the AND with its bit is not 0.
constexpr unsigned bit(Mode m) {
    return 1u << static_cast<unsigned>(m);
}
// The modes that read spectra, and so the ones in which --anode is accepted; --crystal adds the
// voltage scan to them.
constexpr unsigned kSpectrumModes = bit(Mode::Convert) | bit(Mode::DuaneHunt) | bit(Mode::Lines) |
                                    bit(Mode::Moseley) | bit(Mode::Summary) | bit(Mode::Report);
// The tables of rates.
constexpr unsigned kRateModes =
    bit(Mode::DeadTime) | bit(Mode::VoltageScan) | bit(Mode::BeerLambert);
// All modes but the run and --version. Membership decides which modes get an entry of their own in
// the help text and, with the run, where --help is accepted.
constexpr unsigned kTableModes = kSpectrumModes | kRateModes;

// The operands text is only shown; what the parser enforces is fewest and most, so the two must be
// changed together. --voltage-scan names --angle in its text but counts one operand, since the
// angle arrives as an option.
struct ModeRow {
    Mode mode;
    const char* word;      // "" for the run of the program
    const char* operands;  // as the usage shows them
    std::size_t fewest, most;
    const char* help;  // lines of the help text
};

// The largest size_t, so the test for too many operands cannot succeed.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// The order of the rows is the order of the usage lines and of the modes listed in messages. The
// run has to stay first, because modeRow falls back on row 0.
constexpr ModeRow kModes[] = {
    {Mode::Run, "", "[options] [ATTENUATED[:N] [UNATTENUATED[:N]]]", 0, 2, ""},
    {Mode::Convert, "--convert", "FILE.xry [DIR]", 1, 2,
     "write each series of the measurement file FILE (.xry) as\n"
     "a spectrum file DIR/NAME-N.dat (DIR: the current folder);\n"
     "FILE:N writes series N alone"},
    {Mode::DuaneHunt, "--duane-hunt", "FILE.xry...", 1, kAny,
     "the short-wavelength limit of each series of the\n"
     "measurement files and Planck's constant from all of them,\n"
     "as a table (with several files a first column names the\n"
     "file of each row); FILE:N takes series N alone"},
    {Mode::Lines, "--lines", "FILE [SERIES]", 1, 2,
     "the peaks of a spectrum (series SERIES of a .xry file,\n"
     "or FILE:SERIES), their orders and the anode's lines, the\n"
     "fitted wavelengths and angle offset, the crystal and the\n"
     "anode as the data give them unless --crystal or --anode\n"
     "set them"},
    // The tables of rates.
    {Mode::DeadTime, "--dead-time", "FILE", 1, 1,
     "the counter's dead time from a table of the tube current\n"
     "(mA) and the rate (1/s): the non-paralysable and the\n"
     "paralysable model, the better one and F = e^tau"},
    {Mode::VoltageScan, "--voltage-scan", "FILE --angle DEG", 1, 1,
     "Planck's constant from a table of the tube voltage (kV)\n"
     "and the rate (1/s) at the angle --angle: the onset\n"
     "voltage and h = e U0 lambda / c"},
    {Mode::BeerLambert, "--beer-lambert", "FILE", 1, 1,
     "the attenuation coefficient from a series of a .xry file\n"
     "(FILE:N: series N) at absorber positions, or a table of\n"
     "the thickness (mm), the rate, optionally a second rate\n"
     "and the tube current (mA) the rates are divided by"},
    {Mode::Version, "--version", "", 0, 0, "show the version"},
    // Moseley's law over absorber scans.
    {Mode::Moseley, "--moseley", "FILE[:ELEMENT]...", 1, kAny,
     "the K edge (or L edges) of each absorber scan, its\n"
     "energy and screening constant, and the Rydberg energy\n"
     "and screening of Moseley's law over them, beside the\n"
     "same fit on the tabulated edges; the element from the\n"
     "file's name or heading, or as FILE:ELEMENT"},
    // The class summary over folders of files.
    {Mode::Summary, "--summary", "OUT.html|OUT.csv DIR...", 2, kAny,
     "the class summary: every file the program reads under the\n"
     "folders DIR (one folder per group), a row each with the\n"
     "set-up, lines and offset, Duane-Hunt, edges, R_inf and S,\n"
     "and the warnings, as an HTML page or CSV in OUT and as a\n"
     "table"},
    // The lab report of the automatic analyses.
    {Mode::Report, "--report", "OUT.html FILE...", 2, kAny,
     "the lab report of the analyses that fit the files (the\n"
     "lines and zero offset, Duane-Hunt, the edges and Moseley)\n"
     "written to OUT.html, and a table of its sections"},
};

// A new option needs a row in kOptions to be recognised and a case in `take` to have an effect.
enum class Opt {
    Keys,
    Screenshot,
    Text,
    State,
    DriveC,
    Home,
    Lang,
    Scale,
    FitTwoD,
    Doublet,
    Crystal,
    Anode,
    Angle,
    PerDegree,
    ZeroRate,
    Absorber,
    Help,
    Emission,
};

// An empty value name does more than change the usage text: it tells the parser that the option is
// a flag and must not consume the next argument.
struct OptionRow {
    Opt id;
    const char* name;
    const char* alias;  // "" for none
    const char* value;  // the value's name in the usage; "" for a flag
    unsigned modes;
    const char* help;  // lines of the help text
};

// The order here is the order in the synopses and within each part of the help. An option whose
// mask is exactly the run's is listed before the table modes; --lang, which other modes share,
// therefore comes after them.
constexpr OptionRow kOptions[] = {
    {Opt::Keys, "--keys", "", "FILE", bit(Mode::Run),
     "run headless: no window, no sound, keys taken from the\n"
     "key script FILE (\"-\" reads it from standard input);\n"
     "the run ends when the script is used up"},
    {Opt::Screenshot, "--screenshot", "", "FILE", bit(Mode::Run),
     "write the screen as a 640 x 480 PNG when the run ends"},
    {Opt::Text, "--text", "", "FILE", bit(Mode::Run),
     "write the screen text (30 lines of 80) when the run ends"},
    {Opt::State, "--state", "", "FILE", bit(Mode::Run),
     "write the program state as JSON when the run ends"},
    {Opt::DriveC, "--drive-c", "", "DIR", bit(Mode::Run),
     "folder that stands for drive C: (default:\n"
     "$KELVANO_DRIVE_C, else the current directory)"},
    {Opt::Home, "--home", "", "", bit(Mode::Run),
     "drive C: is the working folder kelvano in the documents\n"
     "folder ($XDG_DOCUMENTS_DIR, else ~/kelvano), made on first\n"
     "use with the demo spectra in it (the desktop entry's way)"},
    {Opt::Lang, "--lang", "", "LANG",
     bit(Mode::Run) | bit(Mode::Convert) | bit(Mode::Summary) | bit(Mode::Report),
     "the language of the screen: es (Spanish, the default) or\n"
     "en (English); a window run takes en from LANG,\n"
     "LC_MESSAGES or LC_ALL too; with --convert, that of the\n"
     "files' headings, with --summary of its page (default es)"},
    {Opt::Scale, "--scale", "", "N", bit(Mode::Run),
     "window scale 1..16 (default: the largest that fits)"},
    {Opt::FitTwoD, "--fit-2d", "", "", bit(Mode::Lines),
     "with --lines: the crystal's 2d fitted from the tabulated\n"
     "lines instead of the lines' wavelengths"},
    {Opt::Doublet, "--doublet", "", "", bit(Mode::Lines),
     "with --lines: K alpha1 and K alpha2 fitted as two\n"
     "Gaussians of one width, their ratio and separation (free\n"
     "when the two are seen apart, else the tables')"},
    {Opt::Crystal, "--crystal", "", "NAME", kSpectrumModes | bit(Mode::VoltageScan),
     "the crystal whose 2d a measurement file that stores none\n"
     "is read with, and a spectrum text file (NaCl, LiF,\n"
     "Si(111), KBr, ...; default NaCl)"},
    {Opt::Anode, "--anode", "", "SYMBOL", kSpectrumModes,
     "the tube's anode, an element symbol (Mo, Cu, ...; default\n"
     "Mo): its K lines end the part of a series --duane-hunt\n"
     "looks at and are the lines --lines assigns; --moseley\n"
     "(default Cu) never takes their rise for an edge"},
    {Opt::Angle, "--angle", "", "DEG", bit(Mode::VoltageScan),
     "with --voltage-scan: the glancing angle of the scan, in\n"
     "degrees (lambda = 2d sin(DEG), 2d of --crystal)"},
    {Opt::PerDegree, "--per-degree", "", "MM", bit(Mode::BeerLambert),
     "with --beer-lambert on a .xry file: the absorber's\n"
     "thickness per degree of the angle, in mm (default 0.05)"},
    {Opt::ZeroRate, "--zero-rate", "", "RATE", bit(Mode::BeerLambert),
     "with --beer-lambert on a .xry series without a point at\n"
     "zero thickness: the rate there (1/s), measured apart, as\n"
     "one more point at d = 0"},
    {Opt::Absorber, "--absorber", "", "ELEMENT", bit(Mode::BeerLambert),
     "with --beer-lambert: the absorber's element (Al, Cu, ...):\n"
     "mu/rho and the wavelengths the tables give it at"},
    {Opt::Help, "--help", "-h", "", bit(Mode::Run) | kTableModes, "show this text"},
    {Opt::Emission, "--emission", "", "FILE", bit(Mode::Moseley),
     "with --moseley: an emission spectrum of the same set-up,\n"
     "whose lines give the goniometer's zero offset"},
};

constexpr const char* kIntro =
    "The spectrum files named are read at start (the first as the attenuated\n"
    "spectrum, the second as the unattenuated one; :N takes series N of a\n"
    "measurement file) and the spectra graph is shown.\n"
    "\n"
    "Without --keys the program opens a window and is driven from the keyboard;\n"
    "F12 saves the screen as KELV0001.PNG, KELV0002.PNG, ... in the results folder.\n"
    "\n"
    "The table modes (--convert, --duane-hunt, --lines, --moseley, --dead-time,\n"
    "--voltage-scan, --beer-lambert, --summary) print a tab-separated table; their\n"
    "options may stand anywhere after the mode's word.\n";

constexpr const char* kKeyScripts =
    "key scripts: text is typed as it stands (line ends are ignored, a line that\n"
    "starts with # is a comment); named keys in braces: {enter} {esc} {bksp} {tab}\n"
    "{up} {down} {left} {right} {pgup} {pgdn} {home} {end} {ins} {del}\n"
    "{ctrl-left} {ctrl-right} {f1}..{f12}, {key N} / {ext N} for an ordinary or\n"
    "extended code, {{ and }} for braces, {wait N} moves the clock on N seconds,\n"
    "{shot FILE} {text FILE} {state FILE} write a snapshot at that point.\n";

// Each mode has a row, so the fallback serves only to return a valid reference on every path.
const ModeRow& modeRow(Mode m) {
    for (const ModeRow& r : kModes)
        if (r.mode == m) return r;
    return kModes[0];
}

// The run's empty word is skipped, so an empty argument is not taken for a mode. A null result
// means that the argument is something else.
const ModeRow* modeWord(std::string_view word) {
    for (const ModeRow& r : kModes)
        if (*r.word != '\0' && word == r.word) return &r;
    return nullptr;
}

// The name must match in full; abbreviations are unknown options. The empty alias of most rows is
// ruled out before it is compared.
const OptionRow* option(std::string_view name) {
    for (const OptionRow& o : kOptions)
        if (name == o.name || (*o.alias != '\0' && name == o.alias)) return &o;
    return nullptr;
}

// Gives "--scale N" for an option with a value and "--fit-2d" for a flag.
std::string withValue(const OptionRow& o) {
    return *o.value != '\0' ? std::string(o.name) + " " + o.value : std::string(o.name);
}

// "kelvano --lines FILE [SERIES] [--fit-2d] [--crystal NAME] [--anode SYMBOL]"
std::string synopsis(const ModeRow& m) {
    std::string s = "kelvano";
    if (*m.word != '\0') s += std::string(" ") + m.word;
    if (*m.operands != '\0') s += std::string(" ") + m.operands;
    // The run's operands already say [options], so its many options are not spelled out in the
    // usage line.
    if (m.mode == Mode::Run) return s;
    for (const OptionRow& o : kOptions)
        // --angle, which --voltage-scan needs, stands among its operands.
        if ((o.modes & bit(m.mode)) != 0 && o.id != Opt::Help && o.id != Opt::Angle)
            s += " [" + withValue(o) + "]";
    return s;
}

// The run has no word of its own to name in a message, so a phrase takes its place.
std::string modeName(Mode m) {
    return m == Mode::Run ? "a run of the program" : modeRow(m).word;
}

// "option --fit-2d goes with --lines, not with --duane-hunt"
std::string notInMode(const OptionRow& o, Mode m) {
    std::vector<std::string> with;
    for (const ModeRow& r : kModes)
        if ((o.modes & bit(r.mode)) != 0) with.push_back(modeName(r.mode));
    std::string s = "option " + std::string(o.name) + " goes with ";
    // The first name is tested before the last, so a single mode gets no "or". For --lang the list
    // reads: a run of the program, --convert, --summary or --report.
    for (std::size_t i = 0; i < with.size(); ++i)
        s += (i == 0 ? "" : i + 1 == with.size() ? " or " : ", ") + with[i];
    return s + ", not with " + modeName(m);
}

// Lines of help text under a label: the label in 20 columns, the text from
// column 23 (on the next line when the label fills them).
void helpEntry(std::string& out, const std::string& label, const char* help) {
    std::string line = "  " + label;
    if (label.size() < 20) {
        line.resize(22, ' ');
    } else {
        out += line + "\n";
        line.assign(22, ' ');
    }
    // The closing zero byte is treated as a line end too, so the last line is written without a
    // newline in the text, and an empty help text still prints its label.
    for (const char* p = help;; ++p) {
        if (*p == '\n' || *p == '\0') {
            out += line + "\n";
            if (*p == '\0') break;
            line.assign(22, ' ');
        } else {
            line += *p;
        }
    }
}

// Two characters at most keep the number at 99 or less, so the sum cannot overflow. "07" is read
// as 7, while "0" and "17" are refused; scale is written only on success.
bool parseScale(const std::string& text, int& scale) {
    if (text.empty() || text.size() > 2) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 16) return false;
    scale = v;
    return true;
}

// A series number of --lines: a whole number from 1, of six digits at most.
bool parseSeries(const std::string& text, int& series) {
    // With digits alone and six at most, stoi can neither throw nor overflow. For "0" the result
    // is false although series has been set, so the caller must look at the return value.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    series = std::stoi(text);
    return series > 0;
}

// The element of --anode: its symbol as the tables write it ("mo" is Mo).
std::string anodeSymbol(const std::string& text, std::string& why) {
    // The text is tried as typed first, then with one capital followed by small letters, so "CU"
    // and "cu" both find Cu. The letters are shifted by hand within ASCII, independent of the
    // locale.
    int Z = science::elementNumber(text);
    if (Z == 0 && !text.empty()) {
        std::string cased = text;
        for (char& c : cased)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (cased[0] >= 'a' && cased[0] <= 'z') cased[0] = static_cast<char>(cased[0] - 'a' + 'A');
        Z = science::elementNumber(cased);
    }
    if (Z == 0) {
        why = "--anode takes an element symbol such as Mo or Cu, not '" + text + "'";
        return "";
    }
    const std::string symbol = science::elementSymbol(Z);
    // A known element is still refused when the tables have no K lines for it, since those lines
    // are what the option is for.
    if (!science::anodeLines(Z)) {
        why = "--anode: the tables give no K lines of " + symbol;
        return "";
    }
    return symbol;
}

// Everything any mode may set.
struct Settings {
    // The language is kept in the run's options even for --convert, --summary and --report, which
    // copy it from there.
    RunOptions run;
    core::ReferenceParams reference;
    bool help = false, fitTwoD = false, doublet = false;
    // Empty until the option is given, which lets a mode tell a missing value from a number: the
    // voltage scan demands its angle, the others fall back on a default.
    std::optional<double> angle, perDegree, zeroRate;
    std::string absorber, emission;
};

// A number of --angle, --per-degree or --zero-rate: a decimal number, finite.
std::optional<double> decimal(const std::string& text) {
    // strtod alone would also accept leading blanks, hexadecimal, "inf" and "nan"; the character
    // list shuts these out beforehand.
    if (text.empty() || text.find_first_not_of("+-0123456789.eE") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must have been used, which refuses "1.5-2", and the value must be finite,
    // which refuses "1e999".
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Takes an option's value; false with `why` on a bad one.
bool take(Opt id, const std::string& value, Settings& s, std::string& why) {
    // Each case stores straight into the settings, so an option given twice keeps its last value.
    // For a flag the value is empty and is not looked at.
    switch (id) {
        case Opt::Keys:
            s.run.keys = value;
            return true;
        case Opt::Screenshot:
            s.run.screenshot = value;
            return true;
        case Opt::Text:
            s.run.text = value;
            return true;
        case Opt::State:
            s.run.state = value;
            return true;
        case Opt::DriveC:
            s.run.driveC = value;
            return true;
        case Opt::Lang:
            // Only the form is tested: "en_GB" passes, as does a language without a translation,
            // while "en_GB.UTF-8" fails on its dot and digit.
            if (value.find_first_not_of("abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ") !=
                std::string::npos) {
                why = "--lang takes a language such as en or es, not '" + value + "'";
                return false;
            }
            s.run.lang = value;
            return true;
        case Opt::Scale:
            if (!parseScale(value, s.run.scale)) {
                why = "--scale takes a whole number from 1 to 16, not '" + value + "'";
                return false;
            }
            return true;
        case Opt::Crystal: {
            const std::optional<science::Crystal> c = science::findCrystal(value);
            if (!c) {
                why = "--crystal: no crystal '" + value + "'";
                return false;
            }
            s.reference.crystal = c->name == "NaCl" ? c->name : c->label();
            s.reference.crystalTwoD = c->twoD;
            // Records that the user chose the crystal, which the value alone could not show when
            // it equals the default.
            s.reference.crystalSet = true;
            return true;
        }
        case Opt::Anode: {
            const std::string symbol = anodeSymbol(value, why);
            // anodeSymbol has already written the reason into `why`, so an empty symbol needs no
            // message here.
            if (symbol.empty()) return false;
            s.reference.anode = symbol;
            s.reference.anodeSet = true;
            return true;
        }
        case Opt::Home:
            s.run.home = true;
            return true;
        case Opt::Help:
            s.help = true;
            return true;
        case Opt::FitTwoD:
            s.fitTwoD = true;
            return true;
        case Opt::Angle:
            s.angle = decimal(value);
            // The empty case is tested first because the comparisons read the value. Both bounds
            // are excluded; at 0 degrees 2d sin(DEG) would give a wavelength of 0.
            if (!s.angle || !(*s.angle > 0 && *s.angle < 90)) {
                why = "--angle takes an angle in degrees above 0 and below 90, not '" + value + "'";
                return false;
            }
            return true;
        case Opt::Absorber: {
            const science::AbsorberParse a = science::parseAbsorber(value);
            // A compound parses but is refused, as is an element without a density above 0. What
            // is kept is the formula from the parser, not the text as typed.
            if (!a.absorber || !a.absorber->singleElement() || !(a.absorber->density > 0)) {
                why =
                    "--absorber takes an element of known density such as Al, not '" + value + "'";
                return false;
            }
            s.absorber = a.absorber->formula;
            return true;
        }
        case Opt::PerDegree:
            s.perDegree = decimal(value);
            if (!s.perDegree || !(*s.perDegree > 0)) {
                why = "--per-degree takes a thickness in mm above 0, not '" + value + "'";
                return false;
            }
            return true;
        case Opt::ZeroRate:
            s.zeroRate = decimal(value);
            if (!s.zeroRate || !(*s.zeroRate > 0)) {
                why = "--zero-rate takes a rate in 1/s above 0, not '" + value + "'";
                return false;
            }
            return true;
        case Opt::Doublet:
            s.doublet = true;
            return true;
        case Opt::Emission:
            s.emission = value;
            return true;
    }
    return false;
}

UsageError usage(const ModeRow& m) {
    return {"usage: " + synopsis(m)};
}

}  // namespace

// Works in three stages: the mode from the first argument, then the options and operands in
// whatever order they come, then the checks that need all of them. The first error found is
// returned at once.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    const ModeRow* mode = &modeRow(Mode::Run);
    std::size_t first = 0;
    if (!args.empty()) {
        if (const ModeRow* m = modeWord(args[0])) {
            mode = m;
            first = 1;
        }
    }
    // Decided before the loop, so even --help after --version is refused.
    if (mode->mode == Mode::Version) {
        if (args.size() > 1) return UsageError{"--version takes nothing else"};
        return VersionRequest{};
    }

    Settings s;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is an operand, and so is an empty argument. After "--" this holds for any
        // text, which is how a file whose name starts with a dash can be named.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            // The run stops at its third operand with a message of its own; the other modes have
            // their operands counted after the loop and answer with their usage line.
            if (mode->mode == Mode::Run && operands.size() == mode->most)
                return UsageError{"at most two spectrum files"};
            operands.push_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // The first equals sign splits the argument, so --text=a=b names the file "a=b". The
            // value is copied before the name is cut. Short options are not split, which makes
            // "-h=1" an unknown option.
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // A mode's word is recognised only as the first argument; anywhere later it gets its own
        // message rather than being called unknown.
        if (const ModeRow* m = modeWord(arg))
            return UsageError{arg + " stands alone: " + synopsis(*m)};
        const OptionRow* o = option(arg);
        // Quotes the argument as typed, because `arg` may have lost its value by now.
        if (o == nullptr) return UsageError{"unknown option '" + args[i] + "'"};
        if ((o->modes & bit(mode->mode)) == 0) return UsageError{notInMode(*o, mode->mode)};
        std::string value, why;
        // A value is taken from after the equals sign or else from the next argument, whatever it
        // looks like: "--keys -" therefore works, and "--zero-rate -5" reaches the range check in
        // `take`. Advancing i keeps that argument from being read again as an operand.
        if (*o->value == '\0') {
            if (inlineValue) return UsageError{"option " + arg + " takes no value"};
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        // Catches both an option at the end of the line and an empty value such as "--text=".
        if (*o->value != '\0' && value.empty())
            return UsageError{"option " + arg + " needs a value"};
        if (!take(o->id, value, s, why)) return UsageError{why};
    }
    // Help waits until the loop is done, so a wrong option beside it is still reported, but it
    // comes before the operand count, so "--lines --help" needs no file.
    if (s.help) return HelpRequest{};

    if (operands.size() < mode->fewest || operands.size() > mode->most) return usage(*mode);
    switch (mode->mode) {
        case Mode::Run:
            // The two options set the same drive in different ways, and neither order of the
            // arguments could decide between them.
            if (s.run.driveC && s.run.home)
                return UsageError{"--home and --drive-c exclude each other"};
            s.run.spectra = operands;
            return s.run;
        case Mode::Convert: {
            const NamedFile f = splitSeries(operands[0]);
            // Without a second operand the files go to the current folder. Adding 1 to the series
            // turns the index from splitSeries into a number counted from 1; an index of -1
            // becomes 0.
            return ConvertOptions{f.path, operands.size() == 2 ? operands[1] : ".", s.reference,
                                  s.run.lang, f.series + 1};
        }
        case Mode::DuaneHunt:
            return DuaneHuntOptions{operands, s.reference};
        case Mode::Lines: {
            const NamedFile f = splitSeries(operands[0]);
            LinesOptions l{f.path, f.series + 1, s.fitTwoD, s.reference, s.doublet};
            if (operands.size() == 2) {
                // An index of 0 or more means that the operand already named a series as FILE:N. A
                // second one is refused even if the two agree.
                if (f.series >= 0) return UsageError{"--lines: the series named twice"};
                if (!parseSeries(operands[1], l.series)) return usage(*mode);
            }
            return l;
        }
        case Mode::DeadTime:
            return DeadTimeOptions{operands[0]};
        case Mode::VoltageScan:
            // The angle is shown among the operands but comes as an option, so the operand count
            // cannot detect that it is missing.
            if (!s.angle) return UsageError{"--voltage-scan needs --angle DEG: " + synopsis(*mode)};
            return VoltageScanOptions{operands[0], *s.angle, s.reference};
        case Mode::BeerLambert:
            // NaN passes on that no rate was given, which no accepted --zero-rate can be mistaken
            // for, as those are finite and above 0.
            return BeerLambertOptions{operands[0], s.perDegree.value_or(0.05), s.absorber,
                                      s.zeroRate.value_or(std::nan(""))};
        case Mode::Version:
            break;
        case Mode::Moseley:
            return MoseleyOptions{operands, s.emission, s.reference};
        case Mode::Summary: {
            // The lower-case copy serves the test of the ending alone, so "OUT.HTML" is accepted
            // and the file keeps its name as typed.
            std::string lower = operands[0];
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            const auto endsIn = [&lower](std::string_view end) {
                // Strictly longer, so a name that is nothing but ".html" is refused.
                return lower.size() > end.size() &&
                       lower.compare(lower.size() - end.size(), end.size(), end) == 0;
            };
            if (!endsIn(".html") && !endsIn(".htm") && !endsIn(".csv"))
                return UsageError{"--summary writes OUT.html or OUT.csv, not '" + operands[0] +
                                  "'"};
            return SummaryOptions{operands[0],
                                  std::vector<std::string>(operands.begin() + 1, operands.end()),
                                  s.reference, s.run.lang};
        }
        case Mode::Report:
            return ReportOptions{operands[0],
                                 std::vector<std::string>(operands.begin() + 1, operands.end()),
                                 s.reference, s.run.lang};
    }
    // Reached only from the Version case, which has already returned before the loop; it gives the
    // function a value on every path.
    return VersionRequest{};
}

// Builds the whole help text from the tables: a usage line per mode, the introduction, the run's
// own options, the table modes, the remaining options, then --version, --help and the key scripts.
std::string usageText() {
    std::string out;
    for (const ModeRow& m : kModes) {
        // Within 80 columns: an option that does not fit goes on a line of
        // its own under the mode's word.
        std::string line = out.empty() ? "usage: " : "       ";
        const std::string text = synopsis(m);
        for (std::size_t at = 0; at < text.size();) {
            // Searching from at + 1 steps over the bracket that starts the current piece, so each
            // piece is one option with its value and is not split. The run's "[options]" has no
            // dashes and stays whole.
            std::size_t next = text.find(" [--", at + 1);
            if (next == std::string::npos) next = text.size();
            if (line.size() + next - at > 80) {
                out += line + "\n";
                // Fourteen blanks and the piece's own leading space put the bracket in column 16,
                // where the mode's word starts after "usage: kelvano ".
                line.assign(14, ' ');
            }
            line += text.substr(at, next - at);
            at = next;
        }
        out += line + "\n";
    }
    out += std::string("\n") + kIntro + "\noptions:\n";
    for (const OptionRow& o : kOptions)
        if (o.modes == bit(Mode::Run)) helpEntry(out, withValue(o), o.help);
    for (const ModeRow& m : kModes)
        if ((bit(m.mode) & kTableModes) != 0)
            helpEntry(out, std::string(m.word) + " " + m.operands, m.help);
    // --help is held back here because it is printed last, with its short form in front.
    for (const OptionRow& o : kOptions)
        if (o.modes != bit(Mode::Run) && o.id != Opt::Help) helpEntry(out, withValue(o), o.help);
    helpEntry(out, modeRow(Mode::Version).word, modeRow(Mode::Version).help);
    for (const OptionRow& o : kOptions)
        if (o.id == Opt::Help) helpEntry(out, std::string(o.alias) + ", " + o.name, o.help);
    return out + "\n" + kKeyScripts;
}

}  // namespace app
