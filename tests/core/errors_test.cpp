/*
 * Checks the path of an error from a calculation to the user. An operation yields a Checked, which
 * holds a value and an error code, and assign either stores the value as a single or raises the
 * code and leaves the target alone. The policy installed in the program state then decides which
 * field records the code and whether a message is shown. The policy tests share a fixture whose
 * fake platform needs a queued key for each message they expect. The message texts are checked on
 * their own, first through the UTF-8 conversion and then as raw bytes.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/state.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "toolkit/ui.h"
#include "vga/cp437.h"
#include "vga/screen.h"

namespace {

TEST(ErrorText, WholeTable) {
    struct Case {
        int code;
        const char* utf8;
    };
    // Spaces before and after a text are part of it and are compared exactly. In the fallback, a
    // number that is not negative has a space where the minus would be: 52 follows "nº" after two
    // spaces, -3 after one.
    const Case cases[] = {
        {5, "Llamada a una función con un parámetro erróneo"},
        {6, "Número demasiado grande"},
        {11, "División por cero"},
        {13, " Type mismatch."},
        {24, " Se ha excedido el tiempo de espera para establecer una comunicación. "},
        {25, " Error en dispositivo de salida. "},
        {27, " Impresora parada. "},
        {53, " Fichero no encontrado. "},
        {61, " Disco lleno. "},
        {62, " Se ha intentado leer más alla del final de un fichero."},
        {67, " Demasiados ficheros abiertos."},
        {70, " Disco protegido contra escritura."},
        {71, " Unidad no preparada. "},
        {75, " Directorio no encontrado."},
        {76, " Directorio no encontrado."},
        // Codes without an entry: the number comes with its sign position.
        {52, " Error nº  52 no identificado."},
        {0, " Error nº  0 no identificado."},
        {7, " Error nº  7 no identificado."},
        {1000, " Error nº  1000 no identificado."},
        {-3, " Error nº -3 no identificado."},
    };
    for (const Case& c : cases) EXPECT_EQ(core::errorText(c.code), vga::cp(c.utf8)) << c.code;
}

// The bytes are written out here without vga::cp, so a mistake in that conversion cannot cancel
// itself by being on both sides of the comparison.
TEST(ErrorText, IsCodePage437) {
    EXPECT_EQ(core::errorText(11), "Divisi\xA2n por cero");
    EXPECT_EQ(core::errorText(52), " Error n\xA7  52 no identificado.");
}

// --- checked arithmetic -----------------------------------------------------

TEST(CheckedArithmetic, ErrorsOfOperations) {
    using science::Checked;
    const double big = 1e300;
    struct Case {
        const char* what;
        Checked result;
        int error;
    };
    // 0/0 counts as a division by zero, 11, not as a bad argument, 5. Where two errors meet, the
    // earlier one wins: log 0 gives 5 and the division by zero after it does not turn that into
    // 11. In the mirrored case 1/0 gives 11, which outlives the 5 of log -1 in the product and
    // then the sum.
    const Case cases[] = {
        {"1/0", Checked(1) / Checked(0), 11},
        {"0/0", Checked(0) / Checked(0), 11},
        {"log 0", science::checkedLog(0), 5},
        {"log -1", science::checkedLog(-1), 5},
        {"sqrt -1", science::checkedSqrt(-1), 5},
        {"0^-1", science::checkedPow(0, -1), 11},
        {"-8^0.5", science::checkedPow(-8, 0.5), 5},
        {"10^400", science::checkedPow(10, 400), 6},
        {"exp 1000", science::checkedExp(1000), 6},
        {"big*big", Checked(big) * Checked(big), 6},
        {"big+big", Checked(DBL_MAX) + Checked(DBL_MAX), 6},
        {"-big-big", Checked(-DBL_MAX) - Checked(DBL_MAX), 6},
        {"big/small", Checked(big) / Checked(1e-300), 6},
        {"first error kept", science::checkedLog(0) / Checked(0), 5},
        {"first error kept, right",
         Checked(1) + (Checked(1) / Checked(0)) * science::checkedLog(-1), 11},
        {"through functions", science::checkedExp(science::checkedSqrt(-1)), 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result.error, c.error) << c.what;
}

// The limits that must still pass: a negative base with a whole exponent, 0^0 as 1, the root of 0,
// and a result too small for a double.
TEST(CheckedArithmetic, ValuesWhenFine) {
    using science::Checked;
    EXPECT_TRUE((Checked(6) / Checked(4)).ok());
    EXPECT_DOUBLE_EQ((Checked(6) / Checked(4)).value, 1.5);
    EXPECT_DOUBLE_EQ(science::checkedPow(-2, 3).value, -8);
    EXPECT_DOUBLE_EQ(science::checkedPow(0, 0).value, 1);
    EXPECT_DOUBLE_EQ(science::checkedLog(std::exp(2.0)).value, 2);
    EXPECT_DOUBLE_EQ(science::checkedSqrt(0).value, 0);
    EXPECT_TRUE(science::checkedExp(-1000).ok());  // underflow is no error
    // The corrected rate R * F^R of a dead-time correction.
    Checked r = 1000, F = 1.00068;
    // r is both factor and exponent, and plain numbers convert to Checked by themselves. The
    // result is about 1973.4.
    EXPECT_NEAR((r * science::checkedPow(F, r)).value, 1000 * std::pow(1.00068, 1000), 1e-6);
}

// --- policies and assign ----------------------------------------------------

class ErrorPolicyTest : public ::testing::Test {
  protected:
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = kvtest::freshScreen();
    kvtest::QueuePlatform platform;  // an unexpected message box ends the test
    // Holds on to the screen and the platform, so it must be declared after them: members are
    // built in order of declaration. gtest builds a new fixture for each test, so codes and bells
    // start from zero.
    toolkit::Ui ui{*screen, platform};
};

// No policy is installed here, as Startup is what a new state has. The code goes to lastError, not
// ioError.
TEST_F(ErrorPolicyTest, StartupRecordsSilently) {
    EXPECT_EQ(st->errorPolicy, core::ErrorPolicy::Startup);
    core::raiseError(*st, ui, 53);
    EXPECT_EQ(st->lastError, 53);
    EXPECT_EQ(st->ioError, 0);
    EXPECT_EQ(ui.bells, 0);
}

// This policy uses the other field: the code goes to ioError and lastError stays 0.
TEST_F(ErrorPolicyTest, ReportingRecordsAndShows) {
    core::installErrorPolicy(*st, core::ErrorPolicy::Reporting);
    platform.keys.push_back("x");
    core::raiseError(*st, ui, 53);
    EXPECT_EQ(st->ioError, 53);
    EXPECT_EQ(st->lastError, 0);
    EXPECT_EQ(ui.bells, 1);
    EXPECT_TRUE(platform.keys.empty());  // the key dismissed the message
}

TEST_F(ErrorPolicyTest, CalculationShowsOnlyWhenConfigured) {
    core::installErrorPolicy(*st, core::ErrorPolicy::Calculation);
    core::raiseError(*st, ui, 11);
    EXPECT_EQ(st->lastError, 11);
    EXPECT_EQ(ui.bells, 0);

    st->config.reportCalcErrors = 1;
    // One key for each of the two messages to come. Showing a message does not change where the
    // code is kept: lastError still takes it, and the newer 6 replaces 11.
    platform.keys = {"a", "b"};
    core::raiseError(*st, ui, 11);
    core::raiseError(*st, ui, 6);
    EXPECT_EQ(st->lastError, 6);
    EXPECT_EQ(st->ioError, 0);
    EXPECT_EQ(ui.bells, 2);  // shown each time
}

TEST_F(ErrorPolicyTest, AssignStoresSingle) {
    float target = 7;
    EXPECT_TRUE(core::assign(*st, ui, target, science::Checked(1) / science::Checked(3)));
    // The quotient is worked out as a double and rounded to a single, which gives the same bits as
    // the division in singles, so exact equality holds.
    EXPECT_EQ(target, 1.0f / 3.0f);
    // Just above FLT_MAX, but rounding to a single still gives FLT_MAX.
    EXPECT_TRUE(core::assign(*st, ui, target, static_cast<double>(FLT_MAX) * (1 + 1e-9)));
    EXPECT_EQ(target, FLT_MAX);
    EXPECT_TRUE(core::assign(*st, ui, target, -1e-50));  // underflow to zero is fine
    // The policy is still Startup, which would have recorded a code here, so the zero shows that
    // none of the three calls raised one.
    EXPECT_EQ(st->lastError, 0);
}

TEST_F(ErrorPolicyTest, AssignLeavesTargetOnError) {
    core::installErrorPolicy(*st, core::ErrorPolicy::Calculation);
    struct Case {
        science::Checked v;
        int error;
    };
    // Singles near FLT_MAX are about 6e-8 of its size apart, so a double up to about 3e-8 above it
    // rounds back to FLT_MAX. The factor 1 + 1e-9 in the test above is inside that margin, and 1 +
    // 1e-7 here is outside, an overflow. Infinity counts as overflow too, but NaN as a bad
    // argument.
    const Case cases[] = {
        {science::Checked(1) / science::Checked(0), 11},
        {science::checkedLog(-1), 5},
        {1e39, 6},
        {-1e39, 6},
        {static_cast<double>(FLT_MAX) * (1 + 1e-7), 6},
        {std::numeric_limits<double>::infinity(), 6},
        {std::numeric_limits<double>::quiet_NaN(), 5},
    };
    for (const Case& c : cases) {
        // Target and lastError are set afresh for each case, so a value or code left by the one
        // before cannot make this one pass.
        float target = 7;
        st->lastError = 0;
        EXPECT_FALSE(core::assign(*st, ui, target, c.v));
        EXPECT_EQ(target, 7.0f);
        EXPECT_EQ(st->lastError, c.error);
    }
    // The calculation policy was installed but reportCalcErrors was not set, so all seven failures
    // stay silent.
    EXPECT_EQ(ui.bells, 0);
}

TEST_F(ErrorPolicyTest, AssignReportsUnderReportingPolicy) {
    core::installErrorPolicy(*st, core::ErrorPolicy::Reporting);
    platform.keys.push_back(" ");
    float target = 2;
    // A negative power of zero is a division by zero, hence 11. The failed assign goes through the
    // installed policy like a direct raiseError: ioError takes the code and the queued key answers
    // the message.
    EXPECT_FALSE(core::assign(*st, ui, target, science::checkedPow(0, -2)));
    EXPECT_EQ(target, 2.0f);
    EXPECT_EQ(st->ioError, 11);
    EXPECT_EQ(ui.bells, 1);
}

}  // namespace
