// kelvano --summary: the rows against the command-line modes on the same
// files, the grouping by folder, bad inputs, and the CSV and HTML written.
#include "app/summary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/automatic.h"
#include "app/command_line.h"
#include "app/experiments.h"
#include "app/moseley_table.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const std::string kReal = KV_REAL_DATA_DIR;

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(s);
    while (std::getline(in, cell, by)) out.push_back(cell);
    if (!s.empty() && s.back() == by) out.push_back("");
    return out;
}

// A mode's table: its rows by their first field (a later row of the same
// name is kept under name#2, ...), each as its fields.
std::multimap<std::string, std::vector<std::string>> modeRows(const std::string& table) {
    std::multimap<std::string, std::vector<std::string>> out;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = split(line, '\t');
        if (!f.empty()) out.emplace(f[0], f);
    }
    return out;
}

std::vector<std::string> field(const std::multimap<std::string, std::vector<std::string>>& rows,
                               const std::string& name) {
    const auto it = rows.find(name);
    return it == rows.end() ? std::vector<std::string>{} : it->second;
}

// The summary's rows as name -> cell.
struct Summary {
    std::vector<std::map<std::string, std::string>> rows;
};
Summary summaryOf(const std::vector<std::string>& dirs, app::SummaryTable* keep = nullptr) {
    app::SummaryTable t;
    std::string why;
    EXPECT_TRUE(app::summarise(dirs, {}, nullptr, t, why)) << why;
    Summary s;
    for (const std::vector<std::string>& r : t.tsv) {
        std::map<std::string, std::string> m;
        for (std::size_t k = 0; k < r.size(); ++k) m[t.header[k]] = r[k];
        s.rows.push_back(m);
    }
    if (keep != nullptr) *keep = t;
    return s;
}

core::ReferenceParams withAnode(const std::string& anode) {
    core::ReferenceParams r;
    if (!anode.empty()) {
        r.anode = anode;
        r.anodeSet = true;
    }
    return r;
}

// The file list of a folder result's warning: "...set of N files: a, b".
std::vector<std::string> setMembers(const std::string& warnings, const std::string& folder) {
    const std::size_t at = warnings.find("files: ");
    std::string list = warnings.substr(at + 7, warnings.find(';', at) - at - 7);
    std::vector<std::string> out;
    for (std::string& name : split(list, ','))
        out.push_back(folder + "/" + name.substr(name.find_first_not_of(' ')));
    return out;
}

TEST(Summary, RowsEqualTheCommandLineModesOnTheSameFiles) {
    const Summary s = summaryOf({kReal});
    int lines = 0, limits = 0, edges = 0, sets = 0;
    for (const auto& row : s.rows) {
        const std::string path = row.at("folder") + "/" + row.at("file");
        SCOPED_TRACE(path);
        std::ostringstream out, err;
        if (row.at("kind") == "folder") {
            if (!row.at("h_1e-34Js").empty()) {
                ++sets;
                app::printDuaneHunt(setMembers(row.at("warnings"), row.at("folder")), {}, out, err);
                const auto m = modeRows(out.str());
                EXPECT_EQ(field(m, "h_1e-34Js").at(1), row.at("h_1e-34Js"));
                EXPECT_EQ(field(m, "h_1e-34Js").at(2), row.at("sigma_h_1e-34Js"));
            }
            continue;
        }
        // The set-up and the lines, as --lines gives them for that series.
        if (!row.at("Ka_pm").empty()) {
            ++lines;
            ASSERT_EQ(app::printLines(path, std::stoi("0" + row.at("series")), false, {}, out, err),
                      0)
                << err.str();
            const auto m = modeRows(out.str());
            EXPECT_EQ(field(m, "line_Ka_pm").at(1), row.at("Ka_pm"));
            EXPECT_EQ(field(m, "line_Ka_pm").at(2), row.at("sigma_Ka_pm"));
            const std::vector<std::string> offset = field(m, "offset_deg").at(2).empty()
                                                        ? field(m, "offset_implied_deg")
                                                        : field(m, "offset_deg");
            EXPECT_EQ(offset.at(1), row.at("offset_deg"));
            EXPECT_EQ(offset.at(2), row.at("sigma_offset_deg"));
            EXPECT_EQ(field(m, "anode").at(1), row.at("anode"));
            EXPECT_EQ(field(m, "anode").at(2), row.at("anode_from"));
            EXPECT_EQ(field(m, "crystal").at(2), row.at("two_d_pm"));
        }
        // The limits of a measurement file, as --duane-hunt FILE with the
        // anode its lines are of.
        if (!row.at("lambda_min_pm").empty()) {
            ++limits;
            std::ostringstream o, e;
            app::printDuaneHunt(
                {path}, withAnode(row.at("anode_from") == "from the lines" ? row.at("anode") : ""),
                o, e);
            std::vector<std::string> l, sl;
            std::istringstream in(o.str());
            std::string line;
            std::getline(in, line);  // the header
            while (std::getline(in, line)) {
                const std::vector<std::string> f = split(line, '\t');
                if (f.size() < 9 || !std::isdigit(static_cast<unsigned char>(f[0][0]))) break;
                if (!f[3].empty()) {
                    l.push_back(f[3]);
                    sl.push_back(f[4]);
                }
            }
            const auto join = [](const std::vector<std::string>& v) {
                std::string j;
                for (const std::string& x : v) j += (j.empty() ? "" : ";") + x;
                return j;
            };
            EXPECT_EQ(join(l), row.at("lambda_min_pm"));
            EXPECT_EQ(join(sl), row.at("sigma_lambda_min_pm"));
            const std::vector<std::string> h = field(modeRows(o.str()), "h_1e-34Js");
            EXPECT_EQ(h.size() > 2 ? h[1] : "", row.at("h_1e-34Js"));
        }
        // An absorber scan's edge, as --moseley FILE with the anode used.
        if (row.at("edge") == "K" || row.at("edge").rfind("L", 0) == 0) {
            ++edges;
            std::ostringstream o, e;
            app::printMoseley({path}, "", withAnode(row.at("anode")), o, e);
            std::istringstream in(o.str());
            std::string line;
            std::getline(in, line);
            std::getline(in, line);
            const std::vector<std::string> f = split(line, '\t');
            ASSERT_GE(f.size(), 9u) << o.str() << e.str();
            EXPECT_EQ(f[5], row.at("lambda_edge_pm"));
            EXPECT_EQ(f[6], row.at("sigma_lambda_edge_pm"));
            EXPECT_EQ(f[7], row.at("E_edge_keV"));
            EXPECT_EQ(f.back().substr(0, f.back().find(' ')), row.at("edge"));
        }
    }
    // Every kind of result was met: the shared files hold all of them.
    EXPECT_GE(lines, 20);
    EXPECT_GE(limits, 10);
    EXPECT_GE(edges, 8);
    EXPECT_EQ(sets, 1);
}

TEST(Summary, MoseleysRInfOfAFolderIsTheModesOverItsScans) {
    const Summary s = summaryOf({kReal + "/labs"});
    // The absorber scans by anode: the folder's R_inf is that of the anode
    // with the most of them (the Cu/LiF set; the folder also holds a Mo pair).
    std::map<std::string, std::vector<std::string>> scans;
    std::string rInf;
    for (const auto& row : s.rows) {
        if (row.at("kind") == "folder") rInf = row.at("R_inf_eV");
        if (!row.at("element").empty() && row.at("kind") != "folder")
            scans[row.at("anode")].push_back(row.at("folder") + "/" + row.at("file"));
    }
    ASSERT_FALSE(rInf.empty());
    ASSERT_FALSE(scans.empty());
    const auto most = std::max_element(
        scans.begin(), scans.end(),
        [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    std::ostringstream o, e;
    app::printMoseley(most->second, "", withAnode(most->first), o, e);
    EXPECT_EQ(field(modeRows(o.str()), "R_inf_eV").at(1), rInf);
}

// A fresh folder tree of copies of real files.
struct Tree {
    Tree() : root(fs::temp_directory_path() / ("kv-summary-" + std::to_string(::getpid()))) {
        fs::remove_all(root);
    }
    ~Tree() { fs::remove_all(root); }
    void copy(const std::string& from, const std::string& to) {
        fs::create_directories((root / to).parent_path());
        fs::copy_file(kReal + "/" + from, root / to);
    }
    void write(const std::string& to, const std::string& bytes) {
        fs::create_directories((root / to).parent_path());
        std::ofstream(root / to, std::ios::binary) << bytes;
    }
    fs::path root;
};

TEST(Summary, GroupsByFolderAndFitsASetOnlyWithinOne) {
    Tree t;
    // Group A holds four voltages of one set, group B two more and, in a
    // folder below it, two absorber scans.
    for (const char* kV : {"27", "28", "29", "31"})
        t.copy(std::string("labs/mo-nacl-") + kV + "kv-0624-1series.xry",
               std::string("a/") + kV + ".xry");
    for (const char* kV : {"32", "33"})
        t.copy(std::string("labs/mo-nacl-") + kV + "kv-0624-1series.xry",
               std::string("b/") + kV + ".xry");
    t.copy("labs/cu-lif-35kv-zn-absorber.dat", "b/edges/zn.dat");
    t.copy("labs/cu-lif-35kv-ga-absorber.dat", "b/edges/ga.dat");
    t.write("b/notes.md", "What we did.\n\nNothing.\n");

    const Summary s = summaryOf({(t.root / "a").string(), (t.root / "b").string()});
    std::vector<std::string> seen;
    for (const auto& row : s.rows)
        seen.push_back(fs::path(row.at("folder")).filename().string() + ":" + row.at("file") + ":" +
                       row.at("kind"));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "a:27.xry:measurement", "a:28.xry:measurement", "a:29.xry:measurement",
                        "a:31.xry:measurement", "a::folder", "b:32.xry:measurement",
                        "b:33.xry:measurement", "b::folder", "edges:ga.dat:spectrum",
                        "edges:zn.dat:spectrum", "edges::folder"}));
    // h of each group over its own files, as --duane-hunt gives it on them.
    for (const auto& [group, files] : std::map<std::string, std::vector<std::string>>{
             {"a", {"27", "28", "29", "31"}}, {"b", {"32", "33"}}}) {
        std::vector<std::string> paths;
        for (const std::string& f : files)
            paths.push_back((t.root / group / (f + ".xry")).string());
        std::ostringstream o, e;
        ASSERT_EQ(app::printDuaneHunt(paths, {}, o, e), 0) << e.str();
        const std::string h = field(modeRows(o.str()), "h_1e-34Js").at(1);
        bool found = false;
        for (const auto& row : s.rows)
            if (row.at("kind") == "folder" && fs::path(row.at("folder")).filename() == group) {
                EXPECT_EQ(row.at("h_1e-34Js"), h) << group;
                found = true;
            }
        EXPECT_TRUE(found) << group;
    }
    // The two scans below b give R_inf there, and none to b itself.
    for (const auto& row : s.rows) {
        if (row.at("kind") == "folder") {
            EXPECT_EQ(row.at("R_inf_eV").empty(), fs::path(row.at("folder")).filename() != "edges");
        }
    }
}

TEST(Summary, BadInputsEndInOneLineOrAWarningRow) {
    Tree t;
    std::ostringstream out, err;
    // A folder that is not there.
    EXPECT_EQ(app::writeSummary((t.root / "s.csv").string(), {(t.root / "none").string()}, {},
                                nullptr, out, err),
              1);
    EXPECT_EQ(err.str(), "kelvano: " + (t.root / "none").string() + ": no such folder\n");
    EXPECT_EQ(out.str(), "");
    // A folder with nothing the program reads.
    t.write("empty/readme.txt", "nothing here, not a number in it\n");
    err.str("");
    EXPECT_EQ(app::writeSummary((t.root / "s.csv").string(), {(t.root / "empty").string()}, {},
                                nullptr, out, err),
              1);
    EXPECT_EQ(err.str(), "kelvano: no file under the folders given is one the program reads\n");
    EXPECT_FALSE(fs::exists(t.root / "s.csv"));
    // A damaged measurement file beside a good one: a row with why.
    t.write("group/broken.xry", "XR01\r\n\r\nnot an axis\r\n");
    t.copy("labs/mo-nacl-35kv-0624-1series.xry", "group/good.xry");
    err.str("");
    ASSERT_EQ(app::writeSummary((t.root / "s.csv").string(), {(t.root / "group").string()}, {},
                                nullptr, out, err),
              0)
        << err.str();
    const Summary s = summaryOf({(t.root / "group").string()});
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].at("file"), "broken.xry");
    EXPECT_NE(s.rows[0].at("warnings").find("line "), std::string::npos);
    EXPECT_FALSE(s.rows[1].at("lambda_min_pm").empty());
    // A file that could not be read.
    const analysis::AutoSetResult r = analysis::analyseAutomatically(
        std::vector<analysis::AutoFile>{{"x.xry", "", "cannot open"}}, {});
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].kind, analysis::AutoKind::Unreadable);
    EXPECT_EQ(r.files[0].warnings, std::vector<std::string>{"cannot open"});
}

// RFC 4180 records.
std::vector<std::vector<std::string>> csvRecords(const std::string& text) {
    std::vector<std::vector<std::string>> out(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.back().push_back(cell);
            cell.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.back().push_back(cell);
            cell.clear();
            out.emplace_back();
            ++i;
        } else {
            cell += c;
        }
    }
    EXPECT_TRUE(out.back().empty() && cell.empty()) << "the last line ends in CR LF";
    out.pop_back();
    return out;
}

TEST(Summary, CsvAndHtmlAreWellFormed) {
    Tree t;
    fs::create_directories(t.root);
    std::ostringstream out, err;
    ASSERT_EQ(app::writeSummary((t.root / "s.csv").string(), {kReal}, {}, nullptr, out, err), 0);
    const std::vector<std::vector<std::string>> csv =
        csvRecords(kvtest::readFile(t.root / "s.csv"));
    app::SummaryTable table;
    summaryOf({kReal}, &table);
    ASSERT_EQ(csv.size(), table.csv.size() + 1);
    EXPECT_EQ(csv[0], table.header);
    for (std::size_t r = 1; r < csv.size(); ++r) {
        ASSERT_EQ(csv[r].size(), table.header.size());
        // Full precision: each number of the file rounds to the one printed.
        for (std::size_t c = 0; c < csv[r].size(); ++c) {
            const std::string& printed = table.tsv[r - 1][c];
            if (printed.empty() || printed.find_first_not_of("-0123456789.") != std::string::npos)
                continue;
            const std::size_t point = printed.find('.');
            const int decimals =
                point == std::string::npos ? 0 : static_cast<int>(printed.size() - point - 1);
            EXPECT_NEAR(std::stod(csv[r][c]), std::stod(printed),
                        0.5 * std::pow(10, -decimals) + 1e-12)
                << table.header[c];
        }
    }
    // The printed table: the same header and rows, tab-separated.
    const std::vector<std::string> printed = split(out.str(), '\n');
    EXPECT_EQ(printed.size(), table.tsv.size() + 2);

    // The page: one table per folder, no outside resource, in both languages.
    toolkit::Texts english;
    ASSERT_TRUE(english.loadMo(
        kvtest::readFile(fs::path(KV_BINARY_DIR) / "locale/en/LC_MESSAGES/kelvano.mo")));
    for (const toolkit::Texts* texts : {static_cast<const toolkit::Texts*>(nullptr),
                                        static_cast<const toolkit::Texts*>(&english)}) {
        app::SummaryTable page;
        std::string why;
        ASSERT_TRUE(app::summarise({kReal}, {}, texts, page, why));
        const std::string& html = page.html;
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_NE(html.find(texts ? "<h1>Class summary</h1>" : "<h1>Resumen de la clase</h1>"),
                  std::string::npos);
        for (const char* outside : {"src=", "href=", "<link", "<script", "url(", "@import"})
            EXPECT_EQ(html.find(outside), std::string::npos) << outside;
        const auto count = [&html](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = html.find(what); at != std::string::npos;
                 at = html.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("<table>"), 3u);  // real/, labs/, xry/
        EXPECT_EQ(count("<h2>"), 3u);
        EXPECT_EQ(count("<tr"), count("</tr>"));
        EXPECT_EQ(count("<td"), count("</td>"));
        EXPECT_EQ(count("<tr") - 3, table.tsv.size());  // a header row per table
        // value(sigma): h of the 9-series file with the two digits of its sigma.
        EXPECT_NE(html.find("<td>6.637(27)</td>"), std::string::npos);
    }
}

TEST(Summary, CommandLine) {
    const app::CommandLine c = app::parseCommandLine(
        {"--summary", "class.HTML", "a", "b", "--lang", "en", "--anode", "Cu"});
    const auto* s = std::get_if<app::SummaryOptions>(&c);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->out, "class.HTML");
    EXPECT_EQ(s->folders, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->lang, "en");
    EXPECT_TRUE(s->reference.anodeSet);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--summary", "out.html"},
          std::vector<std::string>{"--summary", "out.txt", "dir"}})
        EXPECT_TRUE(std::holds_alternative<app::UsageError>(app::parseCommandLine(bad)));
}

}  // namespace

namespace {

// A spectrum text file of LiF at 30 kV: angle, rate and lambda = 2d sin.
std::string lifScan(const char* heading, double (*rate)(double lambda)) {
    std::string out = std::string(heading) + "\n";
    for (int i = 0; i <= 120; ++i) {
        const double angle = 4 + 0.05 * i;
        const double lambda = 402.8 * std::sin(angle * M_PI / 180);
        char line[96];
        std::snprintf(line, sizeof line, "%.2f %.6f %.4f\n", angle, rate(lambda), lambda);
        out += line;
    }
    return out;
}

TEST(Summary, TheLambdaCubeLawOfAPairGivesTheExponentOfItsTransmission) {
    // T = exp(-c lambda^3) through the filter: ln(-ln T) = 3 ln lambda + ln c,
    // so S = 3. The rates are low so that the default dead-time factor F
    // changes T by less than 0.1 %.
    const std::vector<analysis::AutoFile> files = {
        {"g-nofilter.dat", lifScan("Mo anode, LiF, 30 kV, no filter", [](double) { return 1.0; }),
         ""},
        {"g-al-filter.dat",
         lifScan("Mo anode, LiF, 30 kV, Al filter",
                 [](double l) { return std::exp(-1.6 * std::pow(l / 80, 3)); }),
         ""}};
    const analysis::AutoSetResult r = analysis::analyseAutomatically(files, {});
    ASSERT_EQ(r.pairs.size(), 1u);
    const analysis::AutoPair& p = r.pairs[0];
    EXPECT_EQ(p.unattenuated, 0u);
    EXPECT_EQ(p.attenuated, 1u);
    ASSERT_EQ(p.law.line.status, science::FitStatus::Ok);
    EXPECT_NEAR(p.law.S, 3, 0.01);
    // The stretch keeps clear of lambda_min (41.3 pm at 30 kV) and 2 lambda_min.
    EXPECT_GE(p.from, 1.15 * 1239.84 / 30);
    EXPECT_LE(p.to, 0.95 * 2 * 1239.84 / 30);
    EXPECT_GT(p.to - p.from, 20);
}

}  // namespace
