// The stretch selection draws only what a key changes; the screen after
// every key must be the one a whole new drawing gives. The reference here is
// that whole drawing, key by key: the screen as the selection found it put
// back, every point left out drawn again in grey with its segment towards
// the stretch, the two ends in the curve colour, the read-out over it; and
// at the end the same without the read-out. Both run on the same long key
// scripts over curves that cross themselves, markers of several sizes, a
// graph with no colour to spare and a read-out that reaches past the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/region.h"
#include "core/menus.h"
#include "core/state.h"
#include "graphs/graph_window.h"
#include "graphs/plot.h"
#include "platform/platform.h"
#include "tests/support/frames.h"
#include "toolkit/text.h"
#include "toolkit/ui.h"
#include "vga/screen.h"

namespace {

using Frame = std::vector<std::uint8_t>;

Frame frameOf(const vga::Screen& s) {
    return kvtest::frameBytes(s);
}

// The frame's pixels hashed (FNV-1a over 64-bit words): a long script's
// frames are compared by these, the frame itself only where they differ.
std::uint64_t hashOf(const vga::Screen& s) {
    std::uint64_t h = 14695981039346656037u;
    for (int i = 0; i < vga::kRowBytes * vga::kHeight; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, s.packed() + i, sizeof word);
        h = (h ^ word) * 1099511628211u;
    }
    return h;
}

// Keys from a list, then the end of the run; the screen as it stands each
// time a key is asked for (after the one before has been drawn).
class Recorder : public platform::Platform {
  public:
    explicit Recorder(std::vector<std::string> keys) : keys_(std::move(keys)) {}
    std::vector<std::uint64_t> frames;
    std::string pollKey() override {
        if (next_ == keys_.size()) throw platform::ProgramEnd{0};
        return keys_[next_++];
    }
    void bell() override {}
    double clockSeconds() override { return 0; }
    void present(const vga::Screen& screen) override { frames.push_back(hashOf(screen)); }
    void idle() override {}

  private:
    std::vector<std::string> keys_;
    std::size_t next_ = 0;
};

// --- the reference: the whole picture drawn afresh on every change -----------

void plot(core::ProgramState& st, toolkit::Ui& ui, std::vector<std::pair<float, float>> points,
          int colour, int code) {
    analysis::PointList p;
    for (const auto& [x, y] : points) {
        ++p.count;
        p.x[p.count] = x;
        p.y[p.count] = y;
    }
    analysis::plotPoints(st, ui, p, colour, code);
}

void referenceSelect(toolkit::Ui& ui, core::ProgramState& st, const analysis::PointList& work,
                     int colour, std::string& key, int& a, int& b) {
    const int count = work.count;
    a = 1;
    b = count;
    if (count < 2) return;
    key.clear();
    vga::Screen& s = ui.screen;
    const core::PlotFrame& f = st.plotFrame;
    const int margin = std::max<int>(st.config.markerSize, 0) + 2;
    const vga::SavedRect start =
        s.saveRect(f.left - margin, f.top - margin, f.right + margin, f.bottom + margin);
    std::array<bool, 16> used{};
    for (std::uint8_t p : start.pixels) used[p & 15] = true;
    used[8] = used[colour & 15] = true;
    int spare = -1;  // the lowest colour not taken
    for (int c = 0; c < 16 && spare < 0; ++c)
        if (!used[static_cast<std::size_t>(c)]) spare = c;
    auto point = [&](int i, int c) {
        if (spare >= 0) plot(st, ui, {{work.x[i], work.y[i]}}, spare, 10);
        plot(st, ui, {{work.x[i], work.y[i]}}, c, 10);
    };
    auto segment = [&](int i, int j) {
        plot(st, ui, {{work.x[i], work.y[i]}, {work.x[j], work.y[j]}}, 8, 0);
    };
    auto whole = [&] {
        s.putRect(start);
        for (int i = 1; i < a; ++i) point(i, 8), segment(i, i + 1);
        for (int i = count; i > b; --i) point(i, 8), segment(i - 1, i);
        point(a, colour);
        point(b, colour);
    };
    bool moved = false;
    int step = 1;
    bool last = false;
    while (key != "\r" && key != "\x1b") {
        key = ui.pollKey();
        const int oldA = a, oldB = b;
        const int code = toolkit::extendedCode(key);
        if (code == platform::key::kRight) a = std::min(a + step, b - 1), last = false;
        if (code == platform::key::kLeft) a = std::max(a - step, 1), last = false;
        if (code == platform::key::kCtrlRight) b = std::min(b + step, count), last = true;
        if (code == platform::key::kCtrlLeft) b = std::max(b - step, a + 1), last = true;
        if (code == platform::key::kHome) (last ? b : a) = last ? a + 1 : 1;
        if (code == platform::key::kEnd) (last ? b : a) = last ? count : b - 1;
        if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') step = key[0] - '0';
        if (a != oldA || b != oldB) {
            whole();
            s.setPlaneWriteMask(0x08);
            toolkit::drawText(s, f.left + 8, 18 * (f.top / 16),
                              analysis::endsReadout(work.x[a], work.x[b]), 14, 0);
            s.setPlaneWriteMask(0x0F);
            moved = true;
        }
    }
    if (moved) whole();
}

// --- the cases ---------------------------------------------------------------------

// A program state with a graph on the screen and a work list on it.
struct Graph {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    analysis::PointList work;
};

using Prepare = void (*)(Graph&, toolkit::Ui&);

// The spectra graph of one spectrum of 609 points, with its lines: the
// program's own graph window, the work list built from it.
void spectrumGraph(Graph& g, toolkit::Ui& ui) {
    core::ProgramState& s = *g.st;
    core::buildMenus(s.menus);
    s.config.markerSize = 1;
    s.unattenuated.loaded = 1;
    s.unattenuated.fileName = "MO_SIN.DAT";
    s.unattenuated.count = core::maxSpectrumPoints;
    for (int i = 1; i <= core::maxSpectrumPoints; ++i) {
        const double l = 30 + 0.5 * (i - 1);
        const double r = 80 * std::exp(-(l - 60) * (l - 60) / 2000) +
                         900 * std::exp(-std::pow((l - 71) / 1.5, 2)) +
                         250 * std::exp(-std::pow((l - 63) / 1.5, 2));
        s.unattenuated.lambda[i] = static_cast<float>(l);
        s.unattenuated.angle[i] = static_cast<float>(3 + 0.1 * i);
        s.unattenuated.rate[i] = static_cast<float>(r);
    }
    s.graphState = core::GRAPH_SPECTRA;
    graphs::initLimits(s);
    graphs::drawGraphWindow(s, ui);
    analysis::buildWorkList(s, s.unattenuated.lambda, s.unattenuated.rate, s.unattenuated.count,
                            g.work);
}

// A curve that winds round three times (points far apart in the list lie
// side by side), markers of half-size `size`, over a background of stripes
// and over the curve itself drawn in its own colour 4.
template <int size>
void windingCurve(Graph& g, toolkit::Ui& ui) {
    core::ProgramState& s = *g.st;
    s.config.markerSize = size;
    s.limits = core::WindowLimits{-1.2f, 1.2f, -1.2f, 1.2f};
    vga::Screen& sc = *g.screen;
    for (int y = 60; y < 420; y += 12) sc.fillRect(100, y, 600, y + 5, 1 + (y / 12) % 3);
    const int n = 150;
    for (int i = 1; i <= n; ++i) {
        const double t = 6 * std::numbers::pi * (i - 1) / (n - 1);
        const double r = 1.1 - 0.1 * t / std::numbers::pi;
        g.work.x[i] = static_cast<float>(r * std::cos(t));
        g.work.y[i] = static_cast<float>(r * std::sin(t));
    }
    g.work.count = n;
    for (int code : {10, 0}) analysis::plotPoints(s, ui, g.work, 4, code);
}

// All sixteen colours under the graph: no spare colour, so every change is
// drawn whole.
void noSpareColour(Graph& g, toolkit::Ui& ui) {
    windingCurve<2>(g, ui);
    for (int c = 0; c < 16; ++c) g.screen->fillRect(130 + 20 * c, 380, 140 + 20 * c, 390, c);
}

// Two points of the list outside the limits, which are never drawn.
void pointsOutsideTheLimits(Graph& g, toolkit::Ui& ui) {
    windingCurve<2>(g, ui);
    g.work.x[40] = 5;
    g.work.y[77] = -3;
}

// The plot frame near the top of the screen: the read-out's row starts above
// the part of the screen the selection keeps, and partly stays there.
void readoutAboveTheGraph(Graph& g, toolkit::Ui& ui) {
    windingCurve<1>(g, ui);
    g.st->plotFrame = core::PlotFrame{120, 40, 580, 395};
    g.screen->fillRect(0, 30, 639, 45, 9);
}

// A long selection script of `length` keys from a fixed seed: single and
// repeated moves of both ends, steps set by digits, Home, End and keys that
// do nothing; then Return.
std::vector<std::string> script(unsigned seed, int length) {
    const std::string ext[] = {platform::extendedKey(platform::key::kRight),
                               platform::extendedKey(platform::key::kLeft),
                               platform::extendedKey(platform::key::kCtrlRight),
                               platform::extendedKey(platform::key::kCtrlLeft),
                               platform::extendedKey(platform::key::kHome),
                               platform::extendedKey(platform::key::kEnd),
                               platform::extendedKey(platform::key::kUp)};
    std::mt19937 rng(seed);
    std::vector<std::string> keys;
    while (static_cast<int>(keys.size()) < length) {
        const auto r = rng() % 20;
        if (r < 12) {  // a run of one move: the ends walk far
            const std::string& k = ext[r % 4];
            keys.insert(keys.end(), 1 + rng() % 25, k);
        } else if (r < 15) {
            keys.push_back(std::string(1, static_cast<char>('1' + rng() % 9)));
        } else if (r < 19) {
            keys.push_back(ext[4 + rng() % 3]);
        } else {
            keys.push_back("x");
        }
    }
    keys.push_back("\r");
    return keys;
}

struct Outcome {
    std::vector<std::uint64_t> frames;  // after each key, the last after the selection
    Frame last;
    std::string key;
    int a = 0, b = 0;
    bool ended = false;  // the script ran out during the selection
};

template <class Select>
Outcome run(Prepare prepare, const std::vector<std::string>& keys, int colour, Select&& select) {
    Graph g;
    Recorder rec(keys);
    toolkit::Ui ui{*g.screen, rec};
    g.screen->enterGraphicsMode();
    prepare(g, ui);
    Outcome o;
    try {
        select(ui, *g.st, g.work, colour, o.key, o.a, o.b);
    } catch (const platform::ProgramEnd&) {
        o.ended = true;
    }
    o.frames = std::move(rec.frames);
    o.frames.push_back(hashOf(*g.screen));
    o.last = frameOf(*g.screen);
    return o;
}

TEST(SelectRegionFrames, EveryKeyLeavesTheScreenAWholeDrawingGives) {
    struct Case {
        const char* name;
        Prepare prepare;
        int colour;
        unsigned seed;
        int keys;
    };
    const Case cases[] = {
        {"609-point spectrum", spectrumGraph, 0, 1, 700},
        {"winding curve, size 0", windingCurve<0>, 4, 2, 500},
        {"winding curve, size 3", windingCurve<3>, 4, 3, 500},
        {"winding curve, size 6", windingCurve<6>, 12, 4, 400},
        {"no spare colour", noSpareColour, 4, 5, 300},
        {"points outside the limits", pointsOutsideTheLimits, 4, 7, 300},
        {"read-out above the graph", readoutAboveTheGraph, 4, 6, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> keys = script(c.seed, c.keys);
        for (bool finished : {true, false}) {
            if (!finished) keys.resize(keys.size() / 2);  // the run ends during the selection
            const Outcome got = run(c.prepare, keys, c.colour, analysis::selectRegion);
            const Outcome want = run(c.prepare, keys, c.colour, referenceSelect);
            EXPECT_EQ(got.ended, !finished);
            EXPECT_EQ(got.ended, want.ended);
            EXPECT_EQ(got.key, want.key);
            EXPECT_EQ(got.a, want.a);
            EXPECT_EQ(got.b, want.b);
            ASSERT_EQ(got.frames.size(), want.frames.size());
            // The first frame that differs (the first one shows no key),
            // looked at as the last of a script cut after its key.
            std::size_t k = 0;
            while (k < got.frames.size() && got.frames[k] == want.frames[k]) ++k;
            if (k < got.frames.size()) {
                const std::vector<std::string> cut(
                    keys.begin(),
                    keys.begin() + static_cast<std::ptrdiff_t>(std::min(k, keys.size())));
                const Frame g = run(c.prepare, cut, c.colour, analysis::selectRegion).last;
                const Frame w = run(c.prepare, cut, c.colour, referenceSelect).last;
                std::size_t p = 0;
                while (p + 1 < g.size() && g[p] == w[p]) ++p;
                ADD_FAILURE() << "after key " << k << " of " << keys.size() << ": pixel ("
                              << p % vga::kWidth << ", " << p / vga::kWidth << ") is " << int{g[p]}
                              << ", a whole drawing gives " << int{w[p]};
            }
            // The keys did move the ends about, and the frames differ.
            EXPECT_NE(want.frames.front(), want.frames[want.frames.size() / 2]);
        }
    }
}

}  // namespace
