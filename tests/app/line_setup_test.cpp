// The set-up of a line spectrum from its data, on the real files: the
// crystal from the file, the anode from the lines, 2d fitted where the lines
// do not fit the crystal, the user's settings first; and the command line's
// rows of it. The expected figures come from tools/line_setup_expect.py
// and tools/calibration_expect.py, which work them out from the formulas.
#include "science/line_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/commands.h"
#include "analysis/line_rows.h"
#include "app/command_line.h"
#include "app/experiments.h"
#include "files/spectrum_dialog.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using science::LineFitMode;
using science::SetupSource;

const fs::path kCorpus = fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry";
const fs::path kReal = fs::path(KV_REAL_DATA_DIR);

// The unattenuated spectrum read as Leer reads it, the reference given.
struct Loaded {
    kvtest::Direct d{"    "};
    bool ok = false;
};

std::unique_ptr<Loaded> load(const fs::path& file, int series,
                             const core::ReferenceParams& reference = {}) {
    auto l = std::make_unique<Loaded>();
    l->d.st->reference = reference;
    l->ok = files::readHostFile(*l->d.st, *l->d.ui, l->d.st->unattenuated, file, series);
    return l;
}

core::ReferenceParams crystalSet(const char* label) {
    core::ReferenceParams r;
    const std::optional<science::Crystal> c = science::findCrystal(label);
    if (c) {
        r.crystal = science::crystalShownAs(*c);
        r.crystalTwoD = c->twoD;
    }
    r.crystalSet = true;
    return r;
}

const science::AssignedLine* lineOf(const science::LineAnalysis& a, int order,
                                    science::LineName name) {
    for (const science::AssignedLine& l : a.lines)
        if (l.order == order && l.line == name) return &l;
    return nullptr;
}

// One real file, nothing set: what is found.
struct Case {
    fs::path file;
    int series;  // 0-based; -1 for a text file
    const char* anode;
    SetupSource anodeFrom;
    const char* crystal;  // "" for none named
    SetupSource twoDFrom;
    std::size_t lines;  // assigned in Líneas
};

// The files of the labs that have lines, and those of the same labs that
// have none (a peak of the continuum is no line).
TEST(LineSetup, WhatTheRealFilesGive) {
    const std::vector<Case> cases = {
        // Committed: 2d stored, or none stored (NaCl in force).
        {kCorpus / "real-mo-nacl-30kv-cu-filter-2series.xry", 0, "Mo", SetupSource::Lines, "NaCl",
         SetupSource::File, 2},
        {kCorpus / "real-mo-nacl-35kv-1series-from0deg.xry", 0, "Mo", SetupSource::Lines, "NaCl",
         SetupSource::Default, 6},
        {kCorpus / "real-mo-si111-35kv-oldformat.xry", 0, "Mo", SetupSource::Default, "",
         SetupSource::Fitted, 3},
        {kCorpus / "real-mo-nacl-26kv-2to6deg.xry", 0, "Mo", SetupSource::Default, "NaCl",
         SetupSource::Default, 0},
        {kCorpus / "real-mo-nacl-22to35kv-9series-duanehunt.xry", 0, "Mo", SetupSource::Default,
         "NaCl", SetupSource::File, 0},
        {kCorpus / "real-mo-nacl-22to35kv-8series-duanehunt.xry", 0, "Mo", SetupSource::Default,
         "NaCl", SetupSource::File, 0},
        // The shared folder: text files with their wavelength column.
        {kReal / "labs/cu-lif-35kv-emission-8to25deg.dat", -1, "Cu", SetupSource::Lines, "LiF(200)",
         SetupSource::Columns, 2},
        {kReal / "cu-lif-35kv-nofilter.dat", -1, "Cu", SetupSource::Lines, "LiF(200)",
         SetupSource::Columns, 2},
        {kReal / "labs/cu-lif-35kv-emission-4to26deg-2theta.dat", -1, "Cu", SetupSource::Lines,
         "LiF(200)", SetupSource::Columns, 2},
        {kReal / "labs/mo-lif-lines-2nd-order.dat", -1, "Mo", SetupSource::Lines, "LiF(200)",
         SetupSource::Columns, 2},
        {kReal / "mo-kalpha-4th-order.dat", -1, "Mo", SetupSource::Lines, "NaCl",
         SetupSource::Columns, 2},
        {kReal / "labs/mo-nacl-35kv-0624-1series.xry", 0, "Mo", SetupSource::Default, "NaCl",
         SetupSource::Default, 0},
        {kReal / "labs/cu-lif-35kv-bi-absorber-l-edges.dat", -1, "Cu", SetupSource::Default,
         "LiF(200)", SetupSource::Columns, 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        if (!fs::exists(c.file)) {
            std::printf("no file %s: left out\n", c.file.string().c_str());
            continue;
        }
        ++run;
        auto l = load(c.file, c.series);
        ASSERT_TRUE(l->ok);
        const science::LineSetup s = analysis::lineSetupOf(*l->d.st, LineFitMode::Wavelengths);
        EXPECT_EQ(s.lines.lines.size(), c.lines);
        if (c.lines == 0) {
            EXPECT_FALSE(s.lines.ok);
            // Calibrar finds no offset on a scan without lines either.
            EXPECT_FALSE(analysis::calibrate(*l->d.st).lines.ok);
            continue;
        }
        EXPECT_EQ(s.anode, c.anode);
        EXPECT_EQ(s.anodeFrom, c.anodeFrom);
        EXPECT_EQ(s.twoDFrom, c.twoDFrom);
        if (*c.crystal != '\0') {
            ASSERT_NE(s.crystal.crystal, nullptr);
            EXPECT_EQ(s.crystal.crystal->label, c.crystal);
        }
    }
    EXPECT_GE(run, 6);
}

TEST(LineSetup, CopperOnLiFWithNothingSet) {
    const fs::path f = kReal / "labs/cu-lif-35kv-emission-8to25deg.dat";
    if (!fs::exists(f)) GTEST_SKIP() << "no file " << f;
    auto l = load(f, -1);
    ASSERT_TRUE(l->ok);
    const science::LineSetup s = analysis::lineSetupOf(*l->d.st, LineFitMode::Wavelengths);
    ASSERT_TRUE(s.lines.ok);
    // tools/line_setup_expect.py: column 2d 402.799 pm; one order, the
    // offset from the tables +0.0837 +- 0.0145 deg; after it K alpha 154.236
    // and K beta 139.183 pm.
    EXPECT_NEAR(s.twoD, 402.799, 0.002);
    EXPECT_FALSE(s.lines.offsetFitted);
    ASSERT_TRUE(s.implied.ok);
    EXPECT_NEAR(s.implied.offset, 0.090, 0.02);
    const auto* ka = lineOf(s.implied, 1, science::LineName::KAlpha);
    const auto* kb = lineOf(s.implied, 1, science::LineName::KBeta);
    ASSERT_TRUE(ka && kb);
    EXPECT_NEAR(ka->lambda, 154.19, 0.2);  // K alpha1 and alpha2 weighted 2 : 1
    EXPECT_NEAR(kb->lambda, 139.22, 0.2);
    // Calibrar: the same offset.
    const analysis::CalibrationResult c = analysis::calibrate(*l->d.st);
    ASSERT_TRUE(c.lines.ok);
    EXPECT_NEAR(c.offset.delta, 0.0837, 0.002);
    EXPECT_EQ(c.setup.anode, "Cu");

    // The user's Mo and NaCl stay, and the data's disagreement is told.
    core::ReferenceParams moNaCl = crystalSet("NaCl");
    moNaCl.anodeSet = true;
    auto set = load(f, -1, moNaCl);
    const science::LineSetup u = analysis::lineSetupOf(*set->d.st, LineFitMode::Wavelengths);
    EXPECT_EQ(u.anode, "Mo");
    EXPECT_EQ(u.twoD, 564.02);
    EXPECT_EQ(u.twoDFrom, SetupSource::User);
    EXPECT_NEAR(u.columnsTwoD, 402.799, 0.002);
}

TEST(LineSetup, SiliconWithoutTwoDIsFittedAndNamed) {
    const fs::path f = kCorpus / "real-mo-si111-35kv-oldformat.xry";
    auto l = load(f, 0);
    ASSERT_TRUE(l->ok);
    const science::LineSetup s = analysis::lineSetupOf(*l->d.st, LineFitMode::Wavelengths);
    ASSERT_TRUE(s.lines.ok);
    // tools/line_setup_expect.py FILE 4 628.9: 628.606 +- 0.544 pm with
    // Bearden's K alpha (71.073 pm); the tables' 71.079 pm put it 0.05 pm
    // higher.
    EXPECT_EQ(s.twoDFrom, SetupSource::Fitted);
    EXPECT_NEAR(s.twoD, 628.7, 0.6);
    EXPECT_NEAR(s.lines.sigmaTwoD, 0.544, 0.02);
    ASSERT_NE(s.crystal.crystal, nullptr);
    EXPECT_EQ(s.crystal.crystal->label, "Si(111)");
    EXPECT_NEAR(100 * s.crystal.relative, 0.25, 0.02);  // 628.66 / 627.08

    // With the crystal set: K alpha in orders 1, 3 and 4, near the tables.
    auto si = load(f, 0, crystalSet("Si(111)"));
    const science::LineSetup u = analysis::lineSetupOf(*si->d.st, LineFitMode::Wavelengths);
    ASSERT_TRUE(u.lines.ok);
    EXPECT_EQ(u.twoDFrom, SetupSource::User);
    for (int order : {1, 3, 4}) {
        const auto* ka = lineOf(u.lines, order, science::LineName::KAlpha);
        ASSERT_NE(ka, nullptr) << order;
        EXPECT_NEAR(ka->lambda, 71.08, 0.3) << order;
    }
}

// A Gaussian line of `height` over a continuum of 20/s, on 0.02-degree
// steps from `from` to `to`, its points given as a text file's columns of
// 2d `columns` (0: a measurement file's, no column).
struct Synthetic {
    std::vector<double> angle, rate, lambda;
};
Synthetic spectrum(double from, double to, const std::vector<std::pair<double, double>>& lines,
                   double columns) {
    Synthetic s;
    for (double a = from; a <= to + 1e-9; a += 0.02) {
        double r = 20;
        for (const auto& [centre, height] : lines)
            r += height * std::exp(-0.5 * std::pow((a - centre) / 0.06, 2));
        s.angle.push_back(a);
        s.rate.push_back(r);
        if (columns > 0) s.lambda.push_back(columns * std::sin(a * std::numbers::pi / 180));
    }
    return s;
}

TEST(LineSetup, AnUnknownCrystalIsFittedAndItsNearestReflectionNamed) {
    // Mo K alpha in first order, K beta and K alpha in second on 2d = 271.9
    // pm with an offset of -0.09 degrees: 15.06, 27.63, 31.43 degrees. Read
    // as NaCl they would be K beta and K alpha of the fourth order.
    const Synthetic s = spectrum(12, 34, {{15.06, 900}, {27.63, 120}, {31.43, 400}}, 0);
    science::LineSetupInput in;
    in.angle = s.angle;
    in.rate = s.rate;
    in.countingTime = 10;
    const science::LineSetup r = science::analyseLineSetup(in);
    ASSERT_TRUE(r.lines.ok) << r.lines.problem;
    EXPECT_EQ(r.twoDFrom, SetupSource::Fitted);
    EXPECT_EQ(r.lines.lines.size(), 3u);
    EXPECT_NEAR(r.twoD, 271.9, 0.5);
    ASSERT_NE(r.crystal.crystal, nullptr);
    EXPECT_EQ(r.crystal.crystal->label, "Si(400)");  // 543.1 pm / 2
    // The same set as NaCl by the user: kept, and the lines' 2d told.
    in.crystalSet = true;
    const science::LineSetup u = science::analyseLineSetup(in);
    EXPECT_EQ(u.twoD, 564.02);
    EXPECT_TRUE(u.misfit);
    EXPECT_NEAR(u.linesTwoD, 271.9, 0.5);
}

TEST(LineSetup, KnownCrystalsAndTheirHigherReflections) {
    struct Want {
        double twoD;
        const char* label;
    };
    // 2a / sqrt(h^2 + k^2 + l^2): LiF a = 402.63, Si a = 543.07 pm (the
    // list's LiF(200) and 2d(111) sqrt(3) / 2 of Si(111)), NaCl 564.02.
    for (const Want& w :
         {Want{402.63, "LiF(200)"}, Want{284.70, "LiF(220)"}, Want{271.54, "Si(400)"},
          Want{384.01, "Si(220)"}, Want{564.02, "NaCl"}, Want{398.82, "NaCl(220)"}}) {
        const science::CrystalMatch m = science::crystalOf(w.twoD);
        ASSERT_NE(m.crystal, nullptr) << w.label;
        EXPECT_EQ(m.crystal->label, w.label);
    }
    // Orders of a reflection are no reflection of their own: NaCl(400) is
    // NaCl in second order.
    for (const science::KnownCrystal& k : science::knownCrystals()) {
        EXPECT_NE(k.label, "NaCl(400)");
        EXPECT_NE(k.label, "Si(222)");  // forbidden
    }
    EXPECT_EQ(science::crystalOf(500).crystal, nullptr);
}

TEST(LineSetup, TextColumnsGiveTheirTwoDOrNoneWhenTheyDisagree) {
    const Synthetic lif = spectrum(8, 25, {{22.5, 500}, {20.2, 100}}, 402.8);
    const science::ColumnTwoD c = science::columnTwoD(lif.angle, lif.lambda);
    EXPECT_TRUE(c.agrees);
    EXPECT_NEAR(c.twoD, 402.8, 1e-9);
    // A column worked out with an offset is no 2d sin(angle).
    std::vector<double> shifted;
    for (double a : lif.angle)
        shifted.push_back(402.8 * std::sin((a - 0.86) * std::numbers::pi / 180));
    EXPECT_FALSE(science::columnTwoD(lif.angle, shifted).agrees);
}

// The command line: the rows after the table, FILE:N, and the peaks that
// are no lines.
struct Printed {
    int status;
    std::string out, err;
};
Printed lines(const std::string& file, int series, const core::ReferenceParams& r = {}) {
    std::ostringstream out, err;
    const int status = app::printLines(file, series, false, r, out, err);
    return {status, out.str(), err.str()};
}

TEST(LinesTable, TheSetUpRowsFollowTheTable) {
    const Printed thirty = lines((kCorpus / "real-mo-nacl-30kv-1series-2d0.xry").string(), 1);
    ASSERT_EQ(thirty.status, 0) << thirty.err;
    const std::string& o = thirty.out;
    // The rows of before, then the new ones after peaks_found.
    const std::size_t peaks = o.find("peaks_found\t2\n");
    ASSERT_NE(peaks, std::string::npos) << o;
    EXPECT_NE(o.find("crystal\tNaCl\t564.020\tthe default\n", peaks), std::string::npos) << o;
    EXPECT_NE(o.find("anode\tMo\tfrom the lines\n", peaks), std::string::npos) << o;
    // tools/calibration_expect.py FILE 564.02 Mo 10: +0.8598 +- 0.0022 deg.
    const std::size_t implied = o.find("offset_implied_deg\t0.859");
    ASSERT_NE(implied, std::string::npos) << o;
    EXPECT_NE(o.find("note\tKa lies +11.8"), std::string::npos) << o;
    EXPECT_NE(o.find("note\tone order: the offset is held at 0; Ka lies 8.39"), std::string::npos)
        << o;
    EXPECT_NE(o.find("note\tweighted by the counting time\n"), std::string::npos) << o;

    // Four peaks, three lines: the fourth is named with its reason.
    const Printed annotated =
        lines((kCorpus / "real-mo-nacl-35kv-1series-annotated.xry").string(), 1);
    ASSERT_EQ(annotated.status, 0) << annotated.err;
    EXPECT_NE(annotated.out.find("peaks_found\t4\n"), std::string::npos);
    EXPECT_NE(annotated.out.find("unassigned\t3.80"), std::string::npos) << annotated.out;
    EXPECT_NE(annotated.out.find("\tno line of the anode there\n"), std::string::npos);

    // A scan of the continuum alone: no line, exit 1.
    const Printed dh = lines((kCorpus / "real-mo-nacl-22to35kv-9series-duanehunt.xry").string(), 1);
    EXPECT_EQ(dh.status, 1);
    EXPECT_EQ(dh.out, "");
}

TEST(LinesTable, FileColonSeriesAndTheCutFile) {
    const std::string file = (kCorpus / "real-mo-nacl-30kv-cu-filter-2series.xry").string();
    const app::CommandLine c = app::parseCommandLine({"--lines", file + ":2"});
    ASSERT_TRUE(std::holds_alternative<app::LinesOptions>(c));
    EXPECT_EQ(std::get<app::LinesOptions>(c).file, file);
    EXPECT_EQ(std::get<app::LinesOptions>(c).series, 2);
    EXPECT_TRUE(std::holds_alternative<app::UsageError>(
        app::parseCommandLine({"--lines", file + ":2", "1"})));
    const app::CommandLine dh = app::parseCommandLine({"--duane-hunt", file + ":1"});
    ASSERT_TRUE(std::holds_alternative<app::DuaneHuntOptions>(dh));
    const app::CommandLine cv = app::parseCommandLine({"--convert", file + ":2", "out"});
    ASSERT_TRUE(std::holds_alternative<app::ConvertOptions>(cv));
    EXPECT_EQ(std::get<app::ConvertOptions>(cv).series, 2);

    // --duane-hunt of one series: its row alone.
    std::ostringstream out, err;
    EXPECT_EQ(app::printDuaneHunt({file + ":2"}, {}, out, err), 1);  // one limit: no h
    const std::string table = out.str();
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4) << table;
    EXPECT_NE(table.find("\n2\t30\t"), std::string::npos) << table;

    // A text file of more than 609 points: read to 609, and said so.
    const fs::path dir = kvtest::tempDir("lines-cut");
    std::string text = "heading\r\n";
    for (int i = 0; i < 700; ++i) {
        const double a = 2 + 0.02 * i;
        const double r = 20 + 900 * std::exp(-0.5 * std::pow((a - 7.24) / 0.06, 2)) +
                         150 * std::exp(-0.5 * std::pow((a - 6.44) / 0.06, 2));
        char row[96];
        std::snprintf(row, sizeof row, "%.2f %.3f %.3f\r\n", a, r,
                      564.02 * std::sin(a * std::numbers::pi / 180));
        text += row;
    }
    kvtest::writeFile(dir / "long.dat", text);
    const Printed cut = lines((dir / "long.dat").string(), 0);
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.out.find("note\tthe file holds more than 609 points: the first 609 were read\n"),
              std::string::npos)
        << cut.out;
}

}  // namespace
