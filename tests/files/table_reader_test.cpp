// The table reader: what it takes (headings, comments, line ends) and each
// line it refuses, with its number.
#include "files/table_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds whole texts held in memory to files::parseTable and checks both outcomes. Accepted text
// must fill a Table with headings, columns and the source line of each row; refused text must
// leave a line number and a reason in the TableProblem. Each pass starts with a fresh pair, so no
// result carries over.
TEST(TableReader, ReadsHeadingCommentsAndEveryLineEnd) {
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        const std::string text = "Counting rate against current" + eol +
                                 "I(mA)  rate(1/s)  # units" + eol + "# a comment line" + eol +
                                 eol + "0.5\t1749" + eol + "  -1.25e-1 +3  # trailing" + eol +
                                 "2 .5";
        files::Table t;
        files::TableProblem p;
        ASSERT_TRUE(files::parseTable(text, t, p)) << p.line << ": " << p.reason;
        ASSERT_EQ(t.heading.size(), 2u);
        EXPECT_EQ(t.heading[0], "Counting rate against current");
        EXPECT_EQ(t.heading[1], "I(mA)  rate(1/s)");
        EXPECT_EQ(t.columns, 2u);
        ASSERT_EQ(t.rows.size(), 3u);
        EXPECT_EQ(t.lines, (std::vector<int>{5, 6, 7}));
        EXPECT_EQ(t.column(0), (std::vector<double>{0.5, -0.125, 2}));
        EXPECT_EQ(t.column(1), (std::vector<double>{1749, 3, 0.5}));
    }
}

TEST(TableReader, RefusesABadLineWithItsNumber) {
    struct Case {
        std::string text;
        // 0 when the text as a whole is at fault, as when it has no rows.
        int line;
        const char* reason;  // a part of the message
    };
    // The last case passes its length, 4 + 6 = 10 bytes, because a plain literal would end at the
    // NUL.
    const Case cases[] = {
        {"U rate\n20 1,6\n", 2, "decimal comma"},
        {"20 1.6\n21 2,05\n", 2, "decimal comma"},
        {"20 1.6\n21 2.05 3\n", 2, "3 numbers where the first row has 2"},
        {"20 1.6 7\n21 2.05\n", 2, "2 numbers where the first row has 3"},
        {"20 1.6\n21 abc\n", 2, "'abc' is not a number"},
        {"20 1.6\n21 1.2.3\n", 2, "'1.2.3' is not a number"},
        {"20 1.6\n21 1e\n", 2, "'1e' is not a number"},
        {"20 1.6\n21 1e999\n", 2, "'1e999' is not a number"},
        {"20 1.6\nend of the rows\n", 2, "words among the rows"},
        {"one\ntwo\nthree\n1 2\n", 3, "a third heading line"},
        {"heading\n# only a comment\n\n", 0, "no row of numbers"},
        {"", 0, "no row of numbers"},
        {"1 2\n3 4\n5\t\xff\n", 3, "is not a number"},
        {std::string("1 2\n3 \0 4\n", 10), 2, "NUL"},
    };
    for (const Case& c : cases) {
        files::Table t;
        files::TableProblem p;
        const std::string& text = c.text;
        EXPECT_FALSE(files::parseTable(text, t, p)) << text;
        EXPECT_EQ(p.line, c.line) << text;
        EXPECT_NE(p.reason.find(c.reason), std::string::npos) << text << " -> " << p.reason;
    }
}

}  // namespace
