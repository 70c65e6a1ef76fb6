// The set-up of the line analyses in their result boxes, as a user meets
// it: Líneas and Calibrar say which crystal and anode they took and from
// what, the nearest crystal of a fitted 2d, what a single order holds at 0,
// and find no lines on a scan of the continuum. The figures come from
// tools/line_setup_expect.py and tools/calibration_expect.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

const fs::path kCorpus = fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry";

class LineSetupBox : public kvtest::TempDirTest {
  protected:
    LineSetupBox() : kvtest::TempDirTest("line-setup-box") {}
    void copy(const char* from, const char* to) { fs::copy_file(kCorpus / from, dir / to); }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    bool screenHas(const std::string& name, const std::string& text) const {
        for (int r = 1; r <= 30; ++r)
            if (contains(kvtest::fileRow(dir / name, r), text)) return true;
        return false;
    }
    std::string screen(const std::string& name) const {
        std::string all;
        for (int r = 1; r <= 30; ++r) all += kvtest::fileRow(dir / name, r) + "\n";
        return all;
    }
};

TEST_F(LineSetupBox, LineasFitsTheSiliconTwoDAndNamesTheCrystal) {
    copy("real-mo-si111-35kv-oldformat.xry", "SI.XRY");
    kvtest::runScript(dir, "F{enter}nSI.XRY{enter}{esc}CnN" + shot("box") + " ");
    // 628.66 +- 0.54 pm, 0.25 % above Si(111)'s 627.08 pm.
    EXPECT_TRUE(screenHas("box", " Anodo Mo, 2d ajustado = 628.66 ± 0.54 pm")) << screen("box");
    EXPECT_TRUE(screenHas("box", " Cristal: sin nombre (ajustado a las líneas)")) << screen("box");
    EXPECT_TRUE(screenHas("box", " Más cercano: Si(111), +0.25 %")) << screen("box");
    EXPECT_TRUE(screenHas("box", " σ x 2.2 por la dispersión")) << screen("box");
    EXPECT_TRUE(screenHas("box", " Ponderado por el tiempo de medida")) << screen("box");
    const std::string journal = kvtest::readFile(dir / "KELVANO.CSV");
    EXPECT_TRUE(contains(journal, "crystal unnamed, 2d 628.66")) << journal;
    EXPECT_TRUE(contains(journal, "nearest Si(111) +0.25 %")) << journal;
}

TEST_F(LineSetupBox, OneOrderSaysWhatTheOffsetHeldAtZeroHides) {
    copy("real-mo-nacl-30kv-1series-2d0.xry", "MO30.XRY");
    kvtest::runScript(
        dir, "F{enter}nMO30.XRY{enter}{esc}CnN" + shot("lines") + " Cr" + shot("calibrar") + " N");
    // Líneas: K alpha 8.39 pm above the table with the offset at 0; the
    // tables give +0.8598 +- 0.0022 deg (tools/calibration_expect.py).
    EXPECT_TRUE(screenHas("lines", " Un solo orden: desplazamiento fijo en 0")) << screen("lines");
    EXPECT_TRUE(screenHas("lines", " Medido - tablas: K alfa +8.39, K beta +8.34 pm"))
        << screen("lines");
    EXPECT_TRUE(screenHas("lines", " Desplazamiento de las tablas: 0.8594 ± 0.0021 º"))
        << screen("lines");
    EXPECT_TRUE(screenHas("lines", " Aviso: K alfa +11.81 %, 1113.6 σ de las tablas"))
        << screen("lines");
    EXPECT_TRUE(screenHas("lines", " Cristal: NaCl (por defecto)")) << screen("lines");
    EXPECT_TRUE(screenHas("lines", " Anodo: Mo (hallado por las líneas)")) << screen("lines");
    // Calibrar: the offset, and nothing off the tables after it.
    EXPECT_TRUE(screenHas("calibrar", " Desplazamiento: +0.859 ± 0.002 º")) << screen("calibrar");
    EXPECT_FALSE(screenHas("calibrar", " Aviso:")) << screen("calibrar");
}

TEST_F(LineSetupBox, CalibrarFindsNoLinesOnAScanOfTheContinuum) {
    copy("real-mo-nacl-26kv-2to6deg.xry", "DH26.XRY");
    kvtest::runScript(dir, "F{enter}nDH26.XRY{enter}{esc}Cr" + shot("none") + " ");
    EXPECT_TRUE(screenHas("none", "No se han encontrado las líneas K del ánodo (Mo)"))
        << screen("none");
    EXPECT_FALSE(fs::exists(dir / "KELVANO.CSV"));
}

// --lang en: the set-up rows in English.
TEST_F(LineSetupBox, TheRowsInEnglish) {
    copy("real-mo-si111-35kv-oldformat.xry", "SI.XRY");
    const fs::path keys = dir / "keys.txt";
    kvtest::writeFile(keys, "F{enter}uSI.XRY{enter}{esc}CnN{text " + (dir / "box").string() + "} ");
    const std::string cmd = "KELVANO_ICA='" + (dir / "ica.bin").string() + "' '" +
                            std::string(KV_BINARY_DIR) + "/kelvano' --lang en --keys '" +
                            keys.string() + "' --drive-c '" + dir.string() +
                            "' >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(screenHas("box", " Crystal: unnamed (fitted to the lines)")) << screen("box");
    EXPECT_TRUE(screenHas("box", " Nearest: Si(111), +0.25 %")) << screen("box");
    EXPECT_TRUE(screenHas("box", " σ x 2.2 from the scatter")) << screen("box");
    EXPECT_TRUE(screenHas("box", " Weighted by the counting time")) << screen("box");
}

}  // namespace
