// The text spectrum parser on its own: how a file ends up (read, truncated,
// refused) and the line a refusal names; and the two kinds of byte source,
// for both parsers.
#include "files/spectrum_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/xry_reader.h"
#include "tests/support/harness.h"

namespace {

using files::TextEnd;

// Both ends are included, so points(1, 610) gives 610 lines of three numbers, each ended by CR LF;
// from greater than to gives an empty string.
std::string points(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) s += std::to_string(k) + " 1 2\r\n";
    return s;
}

// One input and the whole outcome expected of it; what only labels a failure.
struct ParseCase {
    const char* what;
    std::string bytes;
    TextEnd end;
    // 0 for every ending but BadValue, where the table expects 6 for a number beyond single
    // precision (1e39, -4e38), 13 for a word and 62 when the bytes run out inside a point.
    int code;
    long line;  // counted by hand; 0 where nothing was refused
    // Points complete before a refusal still count: "7 abc 9" after two good lines leaves 2.
    int count;
};

TEST(SpectrumParser, EndsCodesAndLines) {
    // 609 points is the most the parser keeps. One more gives Truncated with code 0 and the first
    // 609, while blank lines after the 609th still give Complete.
    const ParseCase cases[] = {
        {"heading and two points", "title\r\n1 10 0.5\r\n2 20 1\r\n", TextEnd::Complete, 0, 0, 2},
        {"a single point", "1 10 0.5", TextEnd::Complete, 0, 0, 1},
        {"609 points, blank lines after", points(1, 609) + " \r\n\r\n", TextEnd::Complete, 0, 0,
         609},
        {"610 points", points(1, 610), TextEnd::Truncated, 0, 0, 609},
        {"empty", "", TextEnd::FewColumns, 0, 1, 0},
        {"headings only", "a\r\nb\r\n", TextEnd::FewColumns, 0, 2, 0},
        {"two columns", "angle rate\r\n1 10\r\n2 20\r\n", TextEnd::FewColumns, 0, 2, 0},
        {"decimal comma", "x\n1,5 2 3\n", TextEnd::ManyColumns, 0, 2, 0},
        {"first value too large", "h\r\n1 1e39 0.5\r\n2 2 2\r\n", TextEnd::BadValue, 6, 2, 0},
        {"a word among values", "1 2 3\r\n4 5 6\r\n7 abc 9\r\n", TextEnd::BadValue, 13, 3, 2},
        {"a later value too large", "1 2 3\r\n4 -4e38 6\r\n", TextEnd::BadValue, 6, 2, 1},
        {"ends inside a point", "1 2 3\r\n4 5\r\n", TextEnd::BadValue, 62, 3, 1},
        {"ends inside a point, no line end", "1 2 3\r\n4 5", TextEnd::BadValue, 62, 2, 1},
        {"CR line ends", "h\r1 2 3\r4\r\r5 x", TextEnd::BadValue, 13, 5, 1},
        {"CR LF counts once", "1 2 3\n\r\n4 5 6\r\n\n7 q", TextEnd::BadValue, 13, 5, 2},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const files::TextSpectrum r = files::parseSpectrumText(c.bytes);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.line, c.line);
        // A failed ASSERT leaves the whole test, so the cases after it do not run; the EXPECT
        // lines above let the loop go on.
        ASSERT_EQ(r.points.size(), c.count);
        // The three arrays run in parallel: one index is one point in all of them.
        ASSERT_EQ(r.points.rate.size(), r.points.angle.size());
        ASSERT_EQ(r.points.lambda.size(), r.points.angle.size());
    }
}

TEST(SpectrumParser, KeepsThePointsInFileOrder) {
    // The columns are angle, rate and wavelength, in that order. A negative rate is kept, and D
    // serves as an exponent mark, so 2.5D1 reads as 25.
    const files::TextSpectrum r = files::parseSpectrumText("a b\r\n1.5 10 28.1\r\n2 -3 2.5D1\r\n");
    ASSERT_EQ(r.end, TextEnd::Complete);
    EXPECT_EQ(r.points.angle, (std::vector<float>{1.5f, 2}));
    EXPECT_EQ(r.points.rate, (std::vector<float>{10, -3}));
    EXPECT_EQ(r.points.lambda, (std::vector<float>{28.1f, 25}));
}

// The dialog hands the bytes out one at a time; the fuzz target reads them
// at hand. Both must read every file of the seed corpus alike.
TEST(SpectrumParser, ByteAtATimeReadsLikeBytesAtHand) {
    const std::filesystem::path seeds =
        std::filesystem::path(KV_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "spectrum";
    // Counts the files compared, since a loop over an empty folder would otherwise pass without
    // checking anything.
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = kvtest::readFile(entry.path());
        std::size_t pos = 0;
        files::ByteReader oneByOne([&]() -> int {
            // Without the cast a byte 0xFF could, where char is signed, turn into -1 and read as
            // the end of the bytes.
            return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
        });
        const files::TextSpectrum a = files::parseSpectrumText(bytes);
        const files::TextSpectrum b = files::parseSpectrumText(oneByOne);
        EXPECT_EQ(a.end, b.end);
        EXPECT_EQ(a.code, b.code);
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(a.points.angle, b.points.angle);
        EXPECT_EQ(a.points.rate, b.points.rate);
        EXPECT_EQ(a.points.lambda, b.points.lambda);
        ++seen;
    }
    EXPECT_GE(seen, 10);
}

// A source over bytes at hand takes a line in one piece; it must take what
// a source of one byte at a time takes, with or without a byte looked at
// first.
TEST(ByteReader, TakeLineAlikeFromBothSources) {
    struct Case {
        std::string bytes;
        // The most characters kept. The rest of the line is still consumed: "abcdef\n" with limit
        // 3 gives "abc", sets dropped and leaves the LF next. A line of exactly limit characters,
        // as "ab\rc" with 2, drops nothing.
        std::size_t limit;
        std::string line;
        bool dropped;
        int after;  // the byte then next
    } cases[] = {
        {"abc\r\ndef", 10, "abc", false, '\r'},
        {"\nx", 10, "", false, '\n'},
        {"abcdef\n", 3, "abc", true, '\n'},
        {"", 5, "", false, -1},
        {"ab", 5, "ab", false, -1},
        {"ab\rc", 2, "ab", false, '\r'},
    };
    for (const Case& c : cases) {
        for (bool peekFirst : {false, true}) {
            SCOPED_TRACE(c.bytes + (peekFirst ? " (peeked)" : ""));
            // Position and readers are made anew for each pass, because takeLine uses up their
            // bytes.
            std::size_t pos = 0;
            files::ByteReader atHand(c.bytes);
            files::ByteReader oneByOne([&]() -> int {
                return pos < c.bytes.size() ? static_cast<unsigned char>(c.bytes[pos++]) : -1;
            });
            for (files::ByteReader* in : {&atHand, &oneByOne}) {
                // The byte looked at must still open the line, and looking at the end of an empty
                // source must leave -1 to be read.
                if (peekFirst) in->peek();
                std::string line;
                EXPECT_EQ(in->takeLine(line, c.limit), c.dropped);
                EXPECT_EQ(line, c.line);
                // Shows that takeLine stops before the line end and leaves it to the caller.
                EXPECT_EQ(in->get(), c.after);
            }
        }
    }
}

// No expected values here: the two sources are only held against each other, so a new seed file
// needs no entry in a table.
TEST(XryParser, ByteAtATimeReadsLikeBytesAtHand) {
    const std::filesystem::path seeds =
        std::filesystem::path(KV_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "xry";
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        // Cut short as well, so that refusals are compared too.
        const std::string whole = kvtest::readFile(entry.path());
        for (const std::string& bytes : {whole, whole.substr(0, whole.size() / 2)}) {
            std::size_t pos = 0;
            files::ByteReader atHand(bytes);
            files::ByteReader oneByOne([&]() -> int {
                return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
            });
            files::XryFile a, b;
            files::XryProblem pa, pb;
            // The results may both be false. What was stored before a refusal is compared as well,
            // so both sources must stop with the same rows and series.
            EXPECT_EQ(files::parseXry(atHand, a, pa), files::parseXry(oneByOne, b, pb));
            EXPECT_EQ(pa.code, pb.code);
            EXPECT_EQ(pa.line, pb.line);
            EXPECT_EQ(pa.reason, pb.reason);
            EXPECT_EQ(a.rows, b.rows);
            // Has to stop the test on a mismatch, as the loop below indexes b.series by the size
            // of a.series.
            ASSERT_EQ(a.series.size(), b.series.size());
            for (std::size_t k = 0; k < a.series.size(); ++k)
                EXPECT_EQ(a.series[k].valueCount, b.series[k].valueCount);
        }
    }
}

}  // namespace
