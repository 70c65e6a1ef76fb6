// Calcular, Beer-Lambert as a user meets it: the absorber wheel's file of a
// teaching lab (Al 0 to 3 mm, 0.5 mm per 10 degrees), with the absorber set
// in Parámetros, and the same series without its open position, where the
// rate at zero thickness is asked for. The expected numbers come from
// tools/tables_expect.py, which works them out with numpy:
//   beer-lambert-xry 741.25,312.75,139.7,72.35,31.05,18.15,6.25 0 10 0.05 20
//     mu 15.7631 +- 0.3810 /cm, chi2/ndf 13.391, N0 724.440 +- 19.718 1/s
//   mu-over-rho 15.76309 0.38097 Al
//     mu/rho 5.84056 +- 0.14116 cm2/g, at 74.386 +- 0.615 pm
//   beer-lambert-xry 312.75,139.7,72.35,31.05,18.15,6.25 10 10 0.05 20
//     mu 14.9399 +- 0.3950 /cm (no point at d = 0)
// and kelvano --beer-lambert gives the same on the same file
// (tests/app/table_modes_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

const fs::path kWheel =
    fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-al-thickness-21kv-zr-filter-7pt.xry";

struct JournalLine {
    double value = NAN, sigma = NAN;
    std::string unit, line;
};
// The journal's lines of one quantity (no quote before the unit's field).
std::vector<JournalLine> journal(const fs::path& dir, const std::string& quantity) {
    std::vector<JournalLine> found;
    if (!fs::exists(dir / "KELVANO.CSV")) return found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (int k = 0; k < 5; ++k) {
            const std::size_t comma = line.find(',', start);
            f.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        if (f[1] == quantity)
            found.push_back({std::stod(f[2]), f[3].empty() ? NAN : std::stod(f[3]), f[4], line});
    }
    return found;
}

// The wheel's file with its open position (0 degrees, 741.25 1/s) taken
// out: the axis starts at 10 degrees and the series holds six rates.
std::string withoutOpenPosition(std::string x) {
    const auto swap = [&x](const std::string& from, const std::string& to) {
        const std::size_t at = x.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) x.replace(at, from.size(), to);
    };
    swap("\r\n0 60 10 10 ", "\r\n10 60 10 10 ");
    swap("\r\n1 7\r\n741.25\t\r\n", "\r\n1 6\r\n");
    return x;
}

class BeerLambert : public kvtest::TempDirTest {
  protected:
    BeerLambert() : kvtest::TempDirTest("beerlambert") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        if (!fs::exists(kWheel)) GTEST_SKIP() << "no " << kWheel;
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
        fs::copy_file(kWheel, dir / "WHEEL.XRY");
        kvtest::writeFile(dir / "OPEN.XRY", withoutOpenPosition(kvtest::readFile(kWheel)));
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    bool screenHas(const std::string& name, const std::string& text) const {
        return contains(kvtest::readFile(dir / name), text);
    }
};

// Calcular, Beer-Lambert (its hot key the hyphen), a file named in the name box.
std::string beerLambert(const std::string& name) {
    return "C-" + name + "{enter}";
}

TEST_F(BeerLambert, WheelFileGivesMuAndTheWavelengthOfItsMassAttenuation) {
    // Parámetros, Absorbente Al (its density from the tables); the 0.05 mm
    // per degree offered taken with Return.
    auto run = kvtest::runScript(dir, "PrAl{enter}S" + beerLambert("WHEEL.XRY") + shot("ask") +
                                          "{enter}" + shot("box") + " ");
    EXPECT_TRUE(screenHas("ask", "Espesor del absorbente por grado"));
    EXPECT_TRUE(screenHas("ask", "0.05"));
    const auto mu = journal(dir, "mu");
    ASSERT_EQ(mu.size(), 1u);
    EXPECT_NEAR(mu[0].value, 15.7631, 1e-4);
    EXPECT_NEAR(mu[0].sigma, 0.3810, 1e-4);
    EXPECT_EQ(mu[0].unit, "1/cm");
    EXPECT_TRUE(contains(mu[0].line, "7 points of series 1 of WHEEL.XRY, 0.05 mm per degree"));
    EXPECT_TRUE(contains(mu[0].line, "the series' point at position 0")) << mu[0].line;
    EXPECT_NEAR(journal(dir, "chi2_ndf").at(0).value, 13.391, 1e-3);
    const auto n0 = journal(dir, "rate_zero_thickness");
    ASSERT_EQ(n0.size(), 1u);
    EXPECT_NEAR(n0[0].value, 724.440, 1e-3);
    EXPECT_NEAR(n0[0].sigma, 19.718, 1e-3);
    const auto rho = journal(dir, "mu_over_rho");
    ASSERT_EQ(rho.size(), 1u);
    EXPECT_NEAR(rho[0].value, 5.84056, 1e-5);
    EXPECT_NEAR(rho[0].sigma, 0.14116, 1e-5);
    // The program reads the tables every 0.05 pm, the script solves exactly.
    const auto lambda = journal(dir, "lambda_of_mu_over_rho");
    ASSERT_EQ(lambda.size(), 1u);
    EXPECT_NEAR(lambda[0].value, 74.386, 0.01);
    EXPECT_NEAR(lambda[0].sigma, 0.615, 0.01);
    for (const char* row : {"Beer-Lambert: WHEEL.XRY, serie 1, 7 puntos", "µ = (15.76 ± 0.38) 1/cm",
                            "chi²/ndf = 13.39", "el punto de la posición 0",
                            "Ponderado por las cuentas: tasa x tiempo",
                            "µ/rho = (5.84 ± 0.14) cm²/g  (Al, 2.699 g/cm3)",
                            "lambda de las tablas: 74.39 ± 0.62 pm"})
        EXPECT_TRUE(screenHas("box", row)) << row << "\n" << kvtest::readFile(dir / "box");
    // The spectra and the graph stay as they were; the thickness per degree
    // given is offered next time.
    EXPECT_EQ(run->st->attenuated.loaded, 0);
    EXPECT_EQ(run->st->unattenuated.loaded, 0);
    EXPECT_EQ(run->st->beerLambertPerDegree, 0.05);
}

TEST_F(BeerLambert, RateAtZeroThicknessAskedForWhenTheSeriesHasNone) {
    // Given, the open position's rate makes it the wheel's fit again; left
    // empty, the six absorbers alone are fitted.
    kvtest::runScript(dir, beerLambert("OPEN.XRY") + "{enter}" + shot("ask") +
                               kvtest::typed("741.25") + " " + beerLambert("") + "{enter}{enter} ");
    EXPECT_TRUE(screenHas("ask", "Tasa sin absorbente (1/s)"));
    const auto mu = journal(dir, "mu");
    ASSERT_EQ(mu.size(), 2u);
    EXPECT_NEAR(mu[0].value, 15.7631, 1e-4);
    EXPECT_NEAR(mu[0].sigma, 0.3810, 1e-4);
    EXPECT_TRUE(contains(mu[0].line, "7 points of series 1 of OPEN.XRY")) << mu[0].line;
    EXPECT_TRUE(contains(mu[0].line, "741.25 1/s measured apart")) << mu[0].line;
    EXPECT_NEAR(mu[1].value, 14.9399, 1e-4);
    EXPECT_NEAR(mu[1].sigma, 0.3950, 1e-4);
    EXPECT_TRUE(contains(mu[1].line, "none, the fit's intercept")) << mu[1].line;
    // Without an absorber, no mu/rho.
    EXPECT_TRUE(journal(dir, "mu_over_rho").empty());
}

TEST_F(BeerLambert, EscapeOrANonsenseThicknessLeavesNoResult) {
    // Esc in the thickness box goes back to the menu, still open; "x" rings
    // and asks again, and Esc then leaves too.
    auto run = kvtest::runScript(dir, beerLambert("WHEEL.XRY") + "{esc}" + shot("menu") +
                                          "-{enter}" + kvtest::typed("x") + "{esc}");
    EXPECT_TRUE(screenHas("menu", "Beer-Lambert"));
    EXPECT_EQ(run->bells(), 1);
    EXPECT_FALSE(fs::exists(dir / "KELVANO.CSV"));
}

}  // namespace
