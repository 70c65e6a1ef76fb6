// kelvano's main(): the options, the platform (a window, or a key script
// for a headless run), the run itself and the snapshots written at its end.
// Kept apart from the rest of the program so that only the program itself
// links the window platform.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "app/convert.h"
#include "app/experiments.h"
#include "app/home_folder.h"
#include "app/language.h"
#include "platform/headless.h"
#include "platform/window_module.h"
#include "science/reference_data.h"

namespace app {

using core::ProgramState;

namespace {

constexpr const char* kUsage =
    "usage: kelvano [options] [ATTENUATED[:N] [UNATTENUATED[:N]]]\n"
    "       kelvano --convert FILE.xry [DIR] [--crystal NAME]\n"
    "       kelvano --duane-hunt FILE.xry\n"
    "       kelvano --lines FILE [SERIES] [--fit-2d]\n"
    "\n"
    "The spectrum files named are read at start (the first as the attenuated\n"
    "spectrum, the second as the unattenuated one; :N takes series N of a\n"
    "measurement file) and the spectra graph is shown.\n"
    "\n"
    "Without --keys the program opens a window and is driven from the keyboard;\n"
    "F12 saves the screen as KELV0001.PNG, KELV0002.PNG, ... in the results folder.\n"
    "\n"
    "options:\n"
    "  --keys FILE         run headless: no window, no sound, keys taken from the\n"
    "                      key script FILE (\"-\" reads it from standard input);\n"
    "                      the run ends when the script is used up\n"
    "  --screenshot FILE   write the screen as a 640 x 480 PNG when the run ends\n"
    "  --text FILE         write the screen text (30 lines of 80) when the run ends\n"
    "  --state FILE        write the program state as JSON when the run ends\n"
    "  --drive-c DIR       folder that stands for drive C: (default: $KELVANO_DRIVE_C,\n"
    "                      else the current directory)\n"
    "  --home              drive C: is the working folder kelvano in the documents\n"
    "                      folder ($XDG_DOCUMENTS_DIR, else ~/kelvano), made on first\n"
    "                      use with the demo spectra in it (the desktop entry's way)\n"
    "  --lang LANG         the language of the screen: es (Spanish, the default) or\n"
    "                      en (English); a window run takes en from LANG,\n"
    "                      LC_MESSAGES or LC_ALL too\n"
    "  --scale N           window scale 1..16 (default: the largest that fits)\n"
    "  --convert FILE [DIR] write each series of the measurement file FILE (.xry) as\n"
    "                      a spectrum file DIR/NAME-N.dat (DIR: the current folder);\n"
    "                      --crystal gives the 2d of a file that stores none\n"
    "                      (NaCl, LiF, Si(111), KBr, ...; default NaCl)\n"
    "  --duane-hunt FILE   the short-wavelength limit of each series of FILE (.xry)\n"
    "                      and Planck's constant from them, as a table\n"
    "  --lines FILE [SERIES] [--fit-2d]\n"
    "                      the peaks of a spectrum (series SERIES of a .xry file),\n"
    "                      their orders and Mo lines, the fitted wavelengths and\n"
    "                      angle offset (--fit-2d: the crystal's 2d instead)\n"
    "  --version           show the version\n"
    "  -h, --help          show this text\n"
    "\n"
    "key scripts: text is typed as it stands (line ends are ignored, a line that\n"
    "starts with # is a comment); named keys in braces: {enter} {esc} {bksp} {tab}\n"
    "{up} {down} {left} {right} {pgup} {pgdn} {home} {end} {ins} {del}\n"
    "{ctrl-left} {ctrl-right} {f1}..{f12}, {key N} / {ext N} for an ordinary or\n"
    "extended code, {{ and }} for braces, {wait N} moves the clock on N seconds,\n"
    "{shot FILE} {text FILE} {state FILE} write a snapshot at that point.\n";

constexpr const char* kHeadlessHint =
    "run headless with --keys FILE [--screenshot F.png] [--text F] [--state F]";

struct Options {
    std::optional<std::string> keys;
    std::string screenshot, text, state;
    std::optional<std::string> driveC;
    int scale = 0;
    bool help = false;
    bool home = false;                 // drive C: is the working folder of app/home_folder.h
    std::string lang;                  // --lang
    std::vector<std::string> spectra;  // the files named
};

// One line of text: line ends inside a message become blanks.
std::string oneLine(std::string s) {
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int usageError(const std::string& message) {
    std::cerr << "kelvano: " << message << "\n"
              << "Try 'kelvano --help' for the options.\n";
    return 2;
}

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

// Returns -1 when the options are good, else the exit status (a usage
// error has been printed).
int parseOptions(int argc, char** argv, Options& o) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (o.spectra.size() == 2) return usageError("at most two spectrum files");
            o.spectra.push_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        if (arg == "-h" || arg == "--help" || arg == "--home") {
            if (inlineValue) return usageError("option " + arg + " takes no value");
            (arg == "--home" ? o.home : o.help) = true;
            continue;
        }
        const bool takesValue = arg == "--keys" || arg == "--screenshot" || arg == "--text" ||
                                arg == "--state" || arg == "--drive-c" || arg == "--scale" ||
                                arg == "--lang";
        if (arg == "--version" || arg == "--convert" || arg == "--duane-hunt" || arg == "--lines")
            return usageError(arg + " stands alone: kelvano " + arg +
                              (arg == "--convert"      ? " FILE.xry [DIR]"
                               : arg == "--duane-hunt" ? " FILE.xry"
                               : arg == "--lines"      ? " FILE [SERIES] [--fit-2d]"
                                                       : ""));
        if (!takesValue) return usageError("unknown option '" + std::string(argv[i]) + "'");
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= argc) return usageError("option " + arg + " needs a value");
            value = argv[++i];
        }
        if (value.empty()) return usageError("option " + arg + " needs a value");
        if (arg == "--keys") {
            o.keys = value;
        } else if (arg == "--screenshot") {
            o.screenshot = value;
        } else if (arg == "--text") {
            o.text = value;
        } else if (arg == "--state") {
            o.state = value;
        } else if (arg == "--drive-c") {
            o.driveC = value;
        } else if (arg == "--lang") {
            if (value.find_first_not_of("abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ") !=
                std::string::npos)
                return usageError("--lang takes a language such as en or es, not '" + value + "'");
            o.lang = value;
        } else if (!parseScale(value, o.scale)) {
            return usageError("--scale takes a whole number from 1 to 16, not '" + value + "'");
        }
    }
    return -1;
}
bool readAll(const std::string& path, std::string& out, std::string& error) {
    if (path == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
        out = ss.str();
        return true;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}
// Everything one run needs; large parts live on the heap.
struct Session {
    std::unique_ptr<ProgramState> st = std::make_unique<ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<toolkit::Ui> ui;
    bool snapshotFailed = false;

    void snapshot(platform::ScriptEvent::Kind kind, const std::string& path) {
        std::string error;
        if (!writeSnapshot(kind, path, *st, *ui, error)) {
            std::cerr << "kelvano: " << oneLine(error) << "\n";
            snapshotFailed = true;
        }
    }
};
}  // namespace

int kelvanoMain(int argc, char** argv) {
    try {
        // Two forms that stand alone.
        if (argc >= 2 && std::string(argv[1]) == "--version") {
            if (argc > 2) return usageError("--version takes nothing else");
            std::cout << "kelvano " << programVersion() << "\n";
            return 0;
        }
        if (argc >= 2 && std::string(argv[1]) == "--convert") {
            std::vector<std::string> rest(argv + 2, argv + argc);
            core::ReferenceParams reference;
            if (rest.size() >= 2 && rest[rest.size() - 2] == "--crystal") {
                const std::optional<science::Crystal> c = science::findCrystal(rest.back());
                if (!c) return usageError("--crystal: no crystal '" + rest.back() + "'");
                reference.crystal = c->name == "NaCl" ? c->name : c->label();
                reference.crystalTwoD = c->twoD;
                rest.resize(rest.size() - 2);
            }
            if (rest.empty() || rest.size() > 2)
                return usageError("usage: kelvano --convert FILE.xry [DIR] [--crystal NAME]");
            return convertMeasurementFile(rest[0], rest.size() == 2 ? rest[1] : ".", std::cout,
                                          std::cerr, reference);
        }
        if (argc >= 2 && std::string(argv[1]) == "--duane-hunt") {
            if (argc != 3) return usageError("usage: kelvano --duane-hunt FILE.xry");
            return printDuaneHunt({argv[2]}, core::ReferenceParams{}, std::cout, std::cerr);
        }
        if (argc >= 2 && std::string(argv[1]) == "--lines") {
            constexpr const char* kLinesUsage = "usage: kelvano --lines FILE [SERIES] [--fit-2d]";
            if (argc < 3 || argc > 5) return usageError(kLinesUsage);
            int series = 0;
            bool fitTwoD = false;
            for (int i = 3; i < argc; ++i) {
                const std::string a = argv[i];
                if (a == "--fit-2d" && !fitTwoD) {
                    fitTwoD = true;
                } else if (series == 0 && !a.empty() && a.size() <= 6 &&
                           a.find_first_not_of("0123456789") == std::string::npos &&
                           std::stoi(a) > 0) {
                    series = std::stoi(a);
                } else {
                    return usageError(kLinesUsage);
                }
            }
            return printLines(argv[2], series, fitTwoD, core::ReferenceParams{}, std::cout,
                              std::cerr);
        }
        Options o;
        if (int status = parseOptions(argc, argv, o); status >= 0) return status;
        if (o.help) {
            std::cout << kUsage;
            return 0;
        }

        // Drive C: must be an existing folder.
        std::string drive = ".";
        if (o.driveC && o.home) return usageError("--home and --drive-c exclude each other");
        if (o.driveC) {
            drive = *o.driveC;
        } else if (o.home) {
            drive = homeDriveFolder(std::getenv).string();
            std::string error;
            if (drive.empty()) return usageError("--home needs HOME to be set");
            if (!prepareHomeFolder(drive, programDataDir() / "demo", error)) {
                std::cerr << "kelvano: working folder: " << oneLine(error) << "\n";
                return 2;
            }
        } else if (const char* env = std::getenv("KELVANO_DRIVE_C"); env && *env) {
            drive = env;
        }
        std::error_code ec;
        if (!std::filesystem::is_directory(drive, ec)) {
            std::cerr << "kelvano: drive C: folder '" << drive << "' "
                      << (std::filesystem::exists(drive, ec) ? "is not a folder" : "does not exist")
                      << "\n";
            return 2;
        }

        // A key script is checked completely before anything starts.
        std::vector<platform::ScriptEvent> events;
        if (o.keys) {
            std::string text, error;
            if (!readAll(*o.keys, text, error)) {
                std::cerr << "kelvano: key script: " << oneLine(error) << "\n";
                return 2;
            }
            platform::ScriptError err;
            if (!platform::parseKeyScript(text, events, err)) {
                const std::string name = *o.keys == "-" ? "(standard input)" : *o.keys;
                std::cerr << "kelvano: key script " << name << ", line " << err.line << ": "
                          << oneLine(err.message) << "\n";
                return 2;
            }
        }

        Session session;
        session.st->drive = platform::DriveC(drive);
        if (o.keys) {
            session.platform = std::make_unique<platform::HeadlessPlatform>(
                std::move(events),
                [&session](platform::ScriptEvent::Kind kind, const std::string& path) {
                    session.snapshot(kind, path);
                });
        } else {
            platform::WindowOptions wo;
            wo.scale = o.scale;
            std::string error;
            std::unique_ptr<platform::Platform> window =
                platform::openWindow(wo, KELVANO_WINDOW_MODULE_DIR, error);
            if (!window) {
                std::cerr << "kelvano: no display available (" << oneLine(error) << "); "
                          << kHeadlessHint << "\n";
                return 1;
            }
            session.platform = std::move(window);
        }
        session.ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*session.screen, *session.platform});
        // The language: a catalogue asked for by --lang must be there; one
        // the environment asks for is only wished for.
        if (const std::string lang = chooseLanguage(o.lang, o.keys.has_value(), std::getenv);
            lang != "es") {
            std::string error;
            if (loadLanguage(lang, programDataDir(), session.st->texts, error)) {
                session.ui->texts = &session.st->texts;
            } else if (!o.lang.empty()) {
                std::cerr << "kelvano: --lang " << lang << ": " << oneLine(error) << "\n";
                return 2;
            }
        }

        StartupOptions options;
        options.findDataDir = programDataDir;
        options.spectra = o.spectra;

        int status = 0;
        try {
            runProgram(*session.st, *session.ui, options);
        } catch (const platform::ProgramEnd& end) {
            status = end.status;
        }

        using Kind = platform::ScriptEvent::Kind;
        if (!o.screenshot.empty()) session.snapshot(Kind::Shot, o.screenshot);
        if (!o.text.empty()) session.snapshot(Kind::Text, o.text);
        if (!o.state.empty()) session.snapshot(Kind::State, o.state);
        if (session.snapshotFailed && status == 0) status = 1;
        return status;
    } catch (const std::exception& e) {
        std::cerr << "kelvano: " << oneLine(e.what()) << "\n";
        return 1;
    } catch (...) {
        std::cerr << "kelvano: unexpected failure\n";
        return 1;
    }
}
}  // namespace app

int main(int argc, char** argv) {
    return app::kelvanoMain(argc, argv);
}
