// CSV by RFC 4180: what the reader makes of a text, where it stops, and that what the writer quotes reads
// back as it was.
#include "text/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Leaves out the line numbers, so that a result can be compared with rows written as plain lists
// of strings.
Rows fields_of(const std::vector<CsvRow>& rows) {
  Rows fields;
  for (const CsvRow& row : rows) fields.push_back(row.fields);
  return fields;
}

TEST(Csv, ReadsFieldsQuotesAndLineEnds) {
  struct Case {
    const char* text;
    // An empty text has no rows at all, while an empty line is a row of one empty field.
    Rows rows;
    std::vector<int> lines;
  } cases[] = {
      {"", {}, {}},
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"\"a,b\",\"say \"\"hi\"\"\",\"\"\n", {{"a,b", "say \"hi\"", ""}}, {1}},
      {"\"two\r\nlines\",x\n2,y\n", {{"two\r\nlines", "x"}, {"2", "y"}}, {1, 3}},
      {",\n\n,,\n", {{"", ""}, {""}, {"", "", ""}}, {1, 2, 3}},
      {"a\"b,c\rd\n", {{"a\"b", "c"}, {"d"}}, {1, 2}},
      {"a\r\nb\rc\nd\r\r\ne", {{"a"}, {"b"}, {"c"}, {"d"}, {""}, {"e"}}, {1, 2, 3, 4, 5, 6}},
      {"\"1\r2\n3\r\n4\",x\ry", {{"1\r2\n3\r\n4", "x"}, {"y"}}, {1, 5}},
      {"a,b\r\"c\rd\"\re\r", {{"a", "b"}, {"c\rd"}, {"e"}}, {1, 2, 4}},
      {"a,", {{"a", ""}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvRow> rows;
    EXPECT_EQ(read_csv(c.text, rows).what, CsvError::none);
    EXPECT_EQ(fields_of(rows), c.rows);
    std::vector<int> lines;
    for (const CsvRow& row : rows) lines.push_back(row.line);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(Csv, ReadsFieldsApartByTabsWhenTheHeadLineIsSo) {
  struct Case {
    const char* text;
    // A tab only where the first line that is not empty holds a tab and no comma; tabs in later
    // lines do not count.
    char separator;
  } cases[] = {
      {"a\tb\nc,d\n", '\t'}, {"\r\n\na\tb\n", '\t'}, {"a\tb,c\n", ','},
      {"a,b\tc\n", ','},     {"ab\nc\td\n", ','},    {"", ','},
      {"\n\n", ','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(head_separator(c.text), c.separator);
  }
  std::vector<CsvRow> rows;
  // With the tab as separator a comma is plain text, a quoted tab stays in its field, and two tabs
  // in a row enclose an empty field.
  ASSERT_EQ(read_csv("a\t\"b\tc\"\t,\r\n\"x\"\t\ty\n", rows, '\t').what, CsvError::none);
  EXPECT_EQ(fields_of(rows), (Rows{{"a", "b\tc", ","}, {"x", "", "y"}}));
  rows.clear();
  // The comma is no separator here, so it may not follow a closing quote.
  EXPECT_EQ(read_csv("\"x\",y\n", rows, '\t').what, CsvError::after_quote);
}

TEST(Csv, StopsAtAMalformedQuoteNamingItsLine) {
  struct Case {
    const char* text;
    CsvError::What what;
    // For a quote left open this is the line where it opens, 2 in the first case, not the one
    // where the text runs out.
    int line;
  } cases[] = {
      {"a\n\"open,\nb\n", CsvError::open_quote, 2},
      {"a\nb\n\"x\"y,z\n", CsvError::after_quote, 3},
      {"\"x\" ,y\n", CsvError::after_quote, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvRow> rows;
    CsvError error = read_csv(c.text, rows);
    EXPECT_EQ(error.what, c.what);
    EXPECT_EQ(error.line, c.line);
  }
}

TEST(Csv, QuotesOnlyWhatMustBeAndReadsItBack) {
  struct Case {
    const char* field;
    // Only a comma, a quote, CR or LF brings quotes, and each quote inside is doubled: a lone
    // quote becomes four, two around it and two for itself.
    const char* written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"\"", "\"\"\"\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      {"王\"五\"", "\"王\"\"五\"\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string written;
    append_csv_field(c.field, written);
    EXPECT_EQ(written, c.written);
    std::vector<CsvRow> rows;
    // The second field and the line end show that the written field ends where it should: a
    // separator or line end left unquoted would give more fields or rows.
    ASSERT_EQ(read_csv(written + ",x\r\n", rows).what, CsvError::none);
    EXPECT_EQ(fields_of(rows), (Rows{{c.field, "x"}}));
  }
}

}  // namespace
