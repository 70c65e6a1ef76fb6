// The layout rules of spectrum files, on their own: which line is a data
// line, how its columns are counted, how lines end, and how the stream of
// numbers after the first data line is taken apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/spectrum_reader.h"

namespace {

using files::ByteReader;
using files::LineLayout;
using files::NumberStream;

ByteReader fromString(const std::string& bytes) {
    auto pos = std::make_shared<std::size_t>(0);
    // The position sits behind a shared pointer and the text is captured by value, so copies of
    // the reader advance together and the string passed in may be a temporary.
    return ByteReader([bytes, pos]() -> int {
        if (*pos >= bytes.size()) return -1;
        // The cast keeps a byte such as 0xA0 at 160. As a signed char it would be negative, and
        // 0xFF would equal the -1 that stands for the end.
        return static_cast<unsigned char>(bytes[(*pos)++]);
    });
}

// One character outside the allowed set turns a whole line into heading, as the x in "1 2 3 x"
// does. The shape of the words plays no part.
TEST(DataLine, CharacterRule) {
    struct Case {
        const char* line;
        bool data;
    } cases[] = {
        {"10.5 123 71.1", true},
        {"  3.0\t12.3\t29.51\r", true},
        {"10,5 123 71.1", true},
        {"-1.5E+03 +2d-1 .5e2", true},
        {"Mo anode, NaCl, 35 kV, 1 mA", false},
        {"angle(deg) rate(1/s) lambda(pm)", false},
        {"1;2;3", false},
        {"1 2 3 x", false},
        {"1 2 3\x1a", false},
        // No digit: blank lines and rules under a heading are skipped.
        {"", false},
        {"   \t ", false},
        {"------  ----  ------", false},
        {"Ee", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::isDataLine(c.line), c.data) << '"' << c.line << '"';
}

TEST(DataLine, NonAsciiBytesAreNotData) {
    EXPECT_FALSE(files::isDataLine(std::string("1 2 3\xA0")));
    // The length is given because the text holds a zero byte: built from the pointer alone it
    // would stop at "1 2" and lose the byte under test.
    EXPECT_FALSE(files::isDataLine(std::string("1 2\0 3", 6)));
}

// Code 43 is '+' and 101 is 'e'; the comma, 44, is taken out. In "Mo anode" the o (111) and n
// (110) lie above the range, which leaves M, a and de. In "a*b~c" the star is 42, just below it.
TEST(Columns, RunsOfCodes43To101WithoutComma) {
    struct Case {
        const char* line;
        std::vector<std::string> runs;
    } cases[] = {
        {"10.5 123 71.1", {"10.5", "123", "71.1"}},
        {"10,5 123 71.1", {"10", "5", "123", "71.1"}},
        {"  1,2,,3  ", {"1", "2", "3"}},
        {"1\t2\t3", {"1", "2", "3"}},
        {"", {}},
        {"   ", {}},
        {"1 2", {"1", "2"}},
        // Letters up to 'e' belong to runs, later ones and '*' separate.
        {"Mo anode", {"M", "a", "de"}},
        {"a*b~c", {"a", "b", "c"}},
        {"1/2:3@4", {"1/2:3@4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::columnRuns(c.line), c.runs) << '"' << c.line << '"';
}

TEST(Columns, CountStopsAtTwenty) {
    std::string line;
    // Numbering the runs shows which twenty are kept: with 25 offered, the last must be "20", not
    // "25".
    for (int i = 1; i <= 25; ++i) line += std::to_string(i) + " ";
    const auto runs = files::columnRuns(line);
    ASSERT_EQ(runs.size(), 20u);
    EXPECT_EQ(runs.front(), "1");
    EXPECT_EQ(runs.back(), "20");

    // A run past the twentieth does not grow the last kept one.
    line = "";
    for (int i = 0; i < 20; ++i) line += "7 ";
    line += "123456";
    EXPECT_EQ(files::columnRuns(line).back(), "7");
}

TEST(Columns, LongRunIsKeptShort) {
    const std::string line = std::string(5000, '1') + " 2 3";
    const auto runs = files::columnRuns(line);
    ASSERT_EQ(runs.size(), 3u);
    // The 5000 digits still count as one column: the surplus is dropped up to the blank, and "2"
    // opens the next run.
    EXPECT_EQ(runs[0].size(), files::kMaxWordLength);
    EXPECT_EQ(runs[1], "2");
}

TEST(Lines, AnyOfCrLfLfCrEndsALine) {
    ByteReader in = fromString("a\r\n1 2 3\nb c\r\rlast");
    LineLayout l;
    std::vector<std::pair<bool, int>> got;
    while (files::readLayoutLine(in, l)) got.emplace_back(l.isData(), l.columns());
    // CR LF counts as one end, while the two CRs after "b c" are two, which gives the empty line
    // with 0 columns. "last" ends with the data and has one run, its a.
    const std::vector<std::pair<bool, int>> want = {
        {false, 1}, {true, 3}, {false, 2}, {false, 0}, {false, 1}};
    EXPECT_EQ(got, want);
    // At the end the last line stays in the layout.
    EXPECT_EQ(l.runs(), std::vector<std::string>{"a"});
}

TEST(Lines, EmptyDataHasNoLine) {
    ByteReader in = fromString("");
    LineLayout l;
    EXPECT_FALSE(files::readLayoutLine(in, l));
    EXPECT_EQ(l.columns(), 0);
}

// Digits on one side of the point are enough, and the exponent letter may be e or d in either
// case, but it needs digits before and after it.
TEST(NumberWord, Grammar) {
    for (const char* w : {"1", "-1", "+1.5", "1.", ".5", "1e5", "1E-5", "2d3", "2D+03", "007"})
        EXPECT_TRUE(files::isNumberWord(w)) << w;
    for (const char* w :
         {"", "+", ".", "-.", "e5", "1e", "1e+", "1.2.3", "abc", "1x", "--1", "1e5e"})
        EXPECT_FALSE(files::isNumberWord(w)) << w;
}

TEST(Stream, ValuesAcrossLinesCommasAndBlanks) {
    ByteReader in = fromString("  4\r\n5,6\t7\r\r\n,, 8 -9.5D1\r\n\r\n  \r\n");
    NumberStream ns(in);
    std::vector<float> got;
    float v = 0;
    // The blank lines behind -9.5D1 hold no value, so the loop must end after six reads; a word
    // there would be read and fail the assertion.
    while (ns.moreData()) {
        ASSERT_EQ(ns.read(v), 0);
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<float>{4, 5, 6, 7, 8, -95}));
    EXPECT_EQ(ns.read(v), 62);
}

TEST(Stream, Errors) {
    struct Case {
        const char* data;
        int code;
    } cases[] = {
        {"abc 1", 13}, {"1x 2", 13}, {"1e 2", 13},   {"1e39", 6},
        {"-1e300", 6}, {"", 62},     {" \r\n ", 62},
    };
    for (const auto& c : cases) {
        ByteReader in = fromString(c.data);
        NumberStream ns(in);
        // The 42 is a marker: a failed read has to leave the caller's variable alone. The value
        // 1e39 fails because a float ends near 3.4e38.
        float v = 42;
        EXPECT_EQ(ns.read(v), c.code) << c.data;
        EXPECT_EQ(v, 42) << c.data;
    }
    // A refused word is taken, so reading goes on after it.
    ByteReader in = fromString("abc 1");
    NumberStream ns(in);
    float v = 0;
    EXPECT_EQ(ns.read(v), 13);
    EXPECT_EQ(ns.read(v), 0);
    EXPECT_EQ(v, 1);
}

TEST(Stream, OverlongWordIsAMismatch) {
    ByteReader in = fromString(std::string(3 * files::kMaxWordLength, '1') + " 5");
    NumberStream ns(in);
    float v = 0;
    // The word is three times the limit and must be used up in one refusal. Were it cut into
    // pieces, the next read would give more digits instead of 5.
    EXPECT_EQ(ns.read(v), 13);
    EXPECT_EQ(ns.read(v), 0);
    EXPECT_EQ(v, 5);
}

}  // namespace
