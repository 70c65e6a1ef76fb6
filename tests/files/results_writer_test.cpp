// The results file: its bytes for each graph kind, the name dialog with its
// refusals and second questions, and a write that fails part way.
#include "files/results_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/platform.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

TEST(ResultsLine, BlanksSignsAndLineEnd) {
    // Blank (sign), number, blank after it; one more blank between values.
    EXPECT_EQ(files::resultsLine({71.1f, 0.85f}), " 71.1   .85 \r\n");
    EXPECT_EQ(files::resultsLine({4.1f, -0.5f}), " 4.1  -.5 \r\n");
    EXPECT_EQ(files::resultsLine({70.5f, 12.25f, -250}), " 70.5   12.25  -250 \r\n");
    EXPECT_EQ(files::resultsLine({12345678, 0.00012345f}), " 1.234568E+07   1.2345E-04 \r\n");
}

class ResultsWriter : public kvtest::TempDirTest {
  protected:
    ResultsWriter() : kvtest::TempDirTest("results") {}

    // A Direct run with drive C: at `dir`, a results directory, and the
    // graph of `state` holding three points (the second without a value).
    std::unique_ptr<kvtest::Direct> prepared(const std::string& keys, std::int16_t state,
                                             const std::string& resultsDir = "c:") {
        auto d = std::make_unique<kvtest::Direct>(keys);
        core::ProgramState& st = *d->st;
        st.drive = platform::DriveC(dir);
        st.config.resultsDir = resultsDir;
        st.graphState = state;
        core::Curves& c = st.curves;
        c.transmission.count = c.attenCoef.count = c.lambdaLaw.count = 3;
        const float lambda[] = {71.1f, 72, 73.5f};
        for (int i = 1; i <= 3; ++i) {
            c.transmission.x[i] = c.attenCoef.x[i] = lambda[i - 1];
            c.lambdaLaw.x[i] = 0.5f * static_cast<float>(i);
        }
        c.transmission.y[1] = 0.85f;
        c.transmission.y[2] = core::noValue;
        c.transmission.y[3] = 0.5f;
        c.attenCoef.y[1] = 32.5f;
        c.attenCoef.y[2] = core::noValue;
        c.attenCoef.y[3] = 138.6294f;
        c.lambdaLaw.y[1] = -0.25f;
        c.lambdaLaw.y[2] = core::noValue;
        c.lambdaLaw.y[3] = 4.5f;
        c.derivative.count = 3;
        for (int i = 1; i <= 3; ++i) {
            c.derivativeOf.lambda[i] = lambda[i - 1];
            c.derivativeOf.angle[i] = 7.25f + static_cast<float>(i);
        }
        c.derivative.y[1] = -250;
        c.derivative.y[2] = core::noValue;
        c.derivative.y[3] = 0.125f;
        return d;
    }
    static bool save(kvtest::Direct& d) {
        try {
            files::saveActiveWindow(*d.st, *d.ui);
            return true;
        } catch (const platform::ProgramEnd&) {
            return false;
        }
    }
};

TEST_F(ResultsWriter, EachGraphKindWritesItsColumns) {
    struct Case {
        std::int16_t state;
        const char* bytes;
    };
    const Case cases[] = {
        {core::GRAPH_TRANSMISSION, " 71.1   .85 \r\n 73.5   .5 \r\n"},
        {core::GRAPH_ATTEN_COEF, " 71.1   32.5 \r\n 73.5   138.6294 \r\n"},
        // The logarithms, not the values; a negative one has "-" for its blank.
        {core::GRAPH_LAMBDA_LAW, " .5  -.25 \r\n 1.5   4.5 \r\n"},
        {core::GRAPH_DERIVATIVE, " 71.1   8.25  -250 \r\n 73.5   10.25   .125 \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto d = prepared("R.DAT{enter}", c.state);
        ASSERT_TRUE(save(*d));
        EXPECT_EQ(kvtest::readFile(dir / "R.DAT"), c.bytes);
        EXPECT_EQ(d->st->lastOutputName, "R.DAT");
        EXPECT_EQ(d->st->workCount, 3);
        EXPECT_EQ(d->ui->bells, 0);
        EXPECT_TRUE(d->st->saveBuffer2.empty());
    }
}

// The header line of Exportar CSV for each kind, in both abscissa modes: the
// abscissa, the values and, where a point has one, their sigmas, with
// units; the spectra name each series by its file.
TEST_F(ResultsWriter, EachGraphKindNamesItsCsvColumns) {
    struct Case {
        std::int16_t state;
        std::int16_t abscissa;
        bool sigmas;  // some point of the series has a sigma
        const char* header;
    };
    const std::int16_t L = core::ABSCISSA_LAMBDA, A = core::ABSCISSA_ANGLE;
    const Case cases[] = {
        {core::GRAPH_SPECTRA, L, false,
         "lambda (pm) ATT.DAT,rate ATT.DAT (1/s),lambda (pm) UN.DAT,rate UN.DAT (1/s)"},
        {core::GRAPH_SPECTRA, A, false,
         "angle (deg) ATT.DAT,rate ATT.DAT (1/s),angle (deg) UN.DAT,rate UN.DAT (1/s)"},
        {core::GRAPH_TRANSMISSION, A, false, "lambda (pm),T"},
        {core::GRAPH_TRANSMISSION, L, true, "lambda (pm),T,sigma T"},
        {core::GRAPH_ATTEN_COEF, A, true, "lambda (pm),mu (1/cm),sigma mu (1/cm)"},
        {core::GRAPH_LAMBDA_LAW, L, true, "ln(lambda/pm),ln(mu*cm),sigma ln(mu*cm)"},
        {core::GRAPH_DERIVATIVE, L, true, "lambda (pm),dR/dx (1/(s*pm)),sigma dR/dx (1/(s*pm))"},
        {core::GRAPH_DERIVATIVE, A, false, "angle (deg),dR/dx (1/(s*deg))"},
        {core::GRAPH_DUANE_HUNT, L, true, "1/U(1/kV),lmin(pm),sigma lmin(pm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.abscissa);
        auto d = prepared("", c.state);
        core::ProgramState& st = *d->st;
        st.abscissaMode = c.abscissa;
        for (core::Spectrum* s : {&st.attenuated, &st.unattenuated}) {
            s->loaded = 1;
            s->count = 2;
            s->fileName = s == &st.attenuated ? "ATT.DAT" : "UN.DAT";
        }
        core::Curves& curves = st.curves;
        curves.duaneHunt.count = 2;
        for (core::Curve* k : {&curves.transmission, &curves.attenCoef, &curves.lambdaLaw,
                               &curves.derivative, &curves.duaneHunt})
            k->dy[1] = c.sigmas ? 0.5f : core::noValue;
        const std::string csv = files::graphCsv(st);
        EXPECT_EQ(csv.substr(0, csv.find("\r\n")), c.header);
    }
}

// The header line of every CSV that Exportar writes is told from those of
// other CSV files, which may be spectra.
TEST_F(ResultsWriter, ExportHeadersAreToldFromOtherCsvHeaders) {
    struct Case {
        std::int16_t state;
        bool sigmas;
        std::int16_t abscissa;
    };
    const Case cases[] = {
        {core::GRAPH_SPECTRA, false, core::ABSCISSA_LAMBDA},
        {core::GRAPH_SPECTRA, false, core::ABSCISSA_ANGLE},
        {core::GRAPH_TRANSMISSION, false, core::ABSCISSA_LAMBDA},
        {core::GRAPH_TRANSMISSION, true, core::ABSCISSA_LAMBDA},
        {core::GRAPH_ATTEN_COEF, true, core::ABSCISSA_LAMBDA},
        {core::GRAPH_LAMBDA_LAW, true, core::ABSCISSA_LAMBDA},
        {core::GRAPH_DERIVATIVE, true, core::ABSCISSA_ANGLE},
        {core::GRAPH_DUANE_HUNT, true, core::ABSCISSA_LAMBDA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.sigmas ? " with sigmas" : ""));
        auto d = prepared("", c.state);
        core::ProgramState& st = *d->st;
        st.abscissaMode = c.abscissa;
        for (core::Spectrum* s : {&st.attenuated, &st.unattenuated}) {
            s->loaded = 1;
            s->count = 2;
            s->fileName = s == &st.attenuated ? "MO_ZR.DAT" : "a name, \"quoted\".xry:2";
        }
        core::Curves& cv = st.curves;
        cv.duaneHunt.count = 2;
        for (core::Curve* k :
             {&cv.transmission, &cv.attenCoef, &cv.lambdaLaw, &cv.derivative, &cv.duaneHunt})
            k->dy[1] = c.sigmas ? 0.01f : core::noValue;
        const std::string csv = files::graphCsv(st);
        const std::string header = csv.substr(0, csv.find("\r\n"));
        EXPECT_TRUE(files::isExportHeader(header)) << header;
    }
    for (const char* other : {"angle,rate,lambda", "lambda (pm),rate (1/s),angle (deg)",
                              "lambda (pm),T,sigma T,extra", "lambda (pm)", "lambda (pm),",
                              "T,lambda (pm)", "10.5,123,71.1", "Mo anode, NaCl, 35 kV", ""}) {
        EXPECT_FALSE(files::isExportHeader(other)) << other;
    }
}

TEST_F(ResultsWriter, DirectoryPrefixAndTheNameOfferedAgain) {
    fs::create_directories(dir / "resultados");
    auto d = prepared("T1.DAT{enter}", core::GRAPH_TRANSMISSION, "c:\\resultados");
    ASSERT_TRUE(save(*d));
    EXPECT_TRUE(fs::exists(dir / "resultados" / "T1.DAT"));

    // c:\ is the current directory of the drive; the second Grabar offers
    // T1.DAT and Return takes it; an existing file is replaced.
    kvtest::writeFile(dir / "T1.DAT", "old contents that are longer than the new ones\r\n");
    auto again = prepared("{text offered}{enter}", core::GRAPH_TRANSMISSION, "c:\\");
    again->st->lastOutputName = "T1.DAT";
    ASSERT_TRUE(save(*again));
    EXPECT_TRUE(contains(again->row(0, 8), "T1.DAT")) << again->row(0, 8);
    EXPECT_TRUE(contains(again->row(0, 30), " Introducir el nombre del fichero de salida."));
    EXPECT_EQ(kvtest::readFile(dir / "T1.DAT"), " 71.1   .85 \r\n 73.5   .5 \r\n");
}

TEST_F(ResultsWriter, RefusalsAskAgainAndEscWritesNothing) {
    struct Case {
        const char* name;
        std::string keys;
        const char* message;
    };
    const Case cases[] = {
        {"a drive in the name", "A:R.DAT{enter}{text msg}x{text again}{esc}",
         "  La unidad de disco no debe incluirse. "},
        {"a folder that does not exist", "NADA\\R.DAT{enter}{text msg}x{text again}{esc}",
         " Directorio no encontrado."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = prepared(c.keys, core::GRAPH_TRANSMISSION);
        ASSERT_TRUE(save(*d));
        ASSERT_EQ(d->snapshots.size(), 2u);
        EXPECT_TRUE(contains(d->row(0, 15), c.message)) << d->row(0, 15);
        EXPECT_TRUE(contains(d->row(1, 30), " Introducir el nombre del fichero de salida."));
        EXPECT_TRUE(fs::is_empty(dir)) << "nothing written";
        EXPECT_EQ(d->st->lastOutputName, "") << "only an opened file's name is kept";
        EXPECT_TRUE(d->platform->finished());
    }
}

TEST_F(ResultsWriter, FailedWriteStopsAndSaysSoOnce) {
    // A device of drive C: that is always full, as /dev/full is (a link to
    // that one would lead out of the drive, which a save refuses).
    if (::mknod((dir / "FULL.DAT").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device here: " << std::strerror(errno);
    // One message for the first failing line; a second one would ask for a
    // key the script does not have.
    auto d = prepared("FULL.DAT{enter}{text msg}x", core::GRAPH_DERIVATIVE);
    ASSERT_TRUE(save(*d));
    EXPECT_EQ(d->ui->bells, 1);
    EXPECT_TRUE(contains(d->row(0, 15), " Disco lleno. ")) << d->row(0, 15);
    EXPECT_EQ(d->st->ioError, 61);
    EXPECT_EQ(d->st->lastError, 61);
    EXPECT_EQ(d->st->lastOutputName, "FULL.DAT");
}

TEST_F(ResultsWriter, WriteFailingPartWayLeavesWhatWasThere) {
    // A file-size limit of 30 bytes, in a child process: the two derivative
    // lines (44 bytes) do not fit. The error is shown, and the name keeps
    // the earlier file, or no file, with no temporary file beside it.
    for (const char* earlier : {"", " 1   2   3 \r\n"}) {
        SCOPED_TRACE(earlier);
        if (*earlier) kvtest::writeFile(dir / "LIM.DAT", earlier);
        auto d = prepared("LIM.DAT{enter}{text msg}x", core::GRAPH_DERIVATIVE);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{30, 30};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
            if (!save(*d)) _exit(3);
            if (d->snapshots.size() != 1 || !contains(d->row(0, 15), " Disco lleno. ")) _exit(4);
            if (d->st->lastError != 61) _exit(5);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(kvtest::folderNames(dir),
                  *earlier ? std::vector<std::string>{"LIM.DAT"} : std::vector<std::string>{});
        if (*earlier) {
            EXPECT_EQ(kvtest::readFile(dir / "LIM.DAT"), earlier);
        }
    }
}

TEST_F(ResultsWriter, EveryFailureOfTheSaveKeepsTheEarlierFile) {
    // The file is one write, then the fsync and the rename: each step fails
    // in turn and shows its code once; the earlier file stays byte for byte
    // and no temporary file is left. A fault at a second write is none.
    const std::string earlier = " 70   .9 \r\n 71   .8 \r\n 72   .7 \r\n";
    struct Case {
        int failWrite, err;
        bool failFsync, failRename;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {1, ENOSPC, false, false, 61, " Disco lleno. "},
        {1, EIO, false, false, 25, " Error en dispositivo de salida. "},
        {0, EIO, true, false, 25, " Error en dispositivo de salida. "},
        {0, ENOSPC, true, false, 61, " Disco lleno. "},
        {0, EROFS, false, true, 70, " Disco protegido contra escritura."},
        {2, ENOSPC, false, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "write " << c.failWrite << " fsync " << c.failFsync
                                        << " rename " << c.failRename << " code " << c.code);
        kvtest::writeFile(dir / "T.DAT", earlier);
        kvtest::FaultyCalls calls;
        calls.failWrite = c.failWrite;
        calls.failFsync = c.failFsync;
        calls.failRename = c.failRename;
        calls.err = c.err;
        auto d = prepared(c.message ? "T.DAT{enter}{text msg}x" : "T.DAT{enter}",
                          core::GRAPH_TRANSMISSION);
        d->st->drive = platform::DriveC(dir, &calls);
        ASSERT_TRUE(save(*d));
        EXPECT_EQ(kvtest::folderNames(dir), std::vector<std::string>{"T.DAT"});
        EXPECT_EQ(d->st->lastError, c.code);
        if (c.message) {
            EXPECT_EQ(d->ui->bells, 1);
            ASSERT_EQ(d->snapshots.size(), 1u);
            EXPECT_TRUE(contains(d->row(0, 15), c.message)) << d->row(0, 15);
            EXPECT_EQ(kvtest::readFile(dir / "T.DAT"), earlier);
        } else {
            EXPECT_EQ(calls.writes, 1) << "the file in one write";
            EXPECT_EQ(d->ui->bells, 0);
            EXPECT_EQ(kvtest::readFile(dir / "T.DAT"), " 71.1   .85 \r\n 73.5   .5 \r\n");
        }
        EXPECT_TRUE(d->platform->finished());
    }
}

TEST_F(ResultsWriter, ASmallDiskThatFillsUpOrTurnsReadOnlyKeepsTheEarlierFile) {
    fs::create_directory(dir / "disk");
    kvtest::SmallDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // An earlier file of 1,000 bytes takes one of the two pages; the new
    // curve, 400 lines of 13 or 14 bytes, needs two.
    const std::string earlier = std::string(998, '7') + "\r\n";
    kvtest::writeFile(dir / "disk" / "T.DAT", earlier);
    auto d = prepared("T.DAT{enter}{text msg}x", core::GRAPH_TRANSMISSION, "c:\\disk");
    d->st->curves.transmission.count = 400;
    for (int i = 1; i <= 400; ++i) {
        d->st->curves.transmission.x[i] = 40 + static_cast<float>(i);
        d->st->curves.transmission.y[i] = 0.5f;
    }
    ASSERT_TRUE(save(*d));
    ASSERT_EQ(d->snapshots.size(), 1u);
    EXPECT_TRUE(contains(d->row(0, 15), " Disco lleno. ")) << d->row(0, 15);
    EXPECT_EQ(d->st->lastError, 61);
    EXPECT_EQ(kvtest::readFile(dir / "disk" / "T.DAT"), earlier);
    EXPECT_EQ(kvtest::folderNames(dir / "disk"), std::vector<std::string>{"T.DAT"});

    // Read-only: the name is refused at once and asked for again.
    ASSERT_TRUE(disk.makeReadOnly());
    auto ro = prepared("T.DAT{enter}{text msg}x{esc}", core::GRAPH_TRANSMISSION, "c:\\disk");
    ASSERT_TRUE(save(*ro));
    ASSERT_EQ(ro->snapshots.size(), 1u);
    EXPECT_TRUE(contains(ro->row(0, 15), " Disco protegido contra escritura.")) << ro->row(0, 15);
    EXPECT_EQ(kvtest::readFile(dir / "disk" / "T.DAT"), earlier);
    EXPECT_TRUE(ro->platform->finished());
}

}  // namespace
