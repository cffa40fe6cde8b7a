// Cells to records: a class list's rows with and without a head, each cell's rule, --fill, and what each
// fault is told.
#include "app/import_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "told.h"

namespace {

ImportRows rows_of(std::vector<std::vector<std::string>> cells) {
  ImportRows rows;
  for (auto& row : cells) rows.rows.push_back(CsvRow{int(rows.rows.size()) + 1, std::move(row)});
  return rows;
}

// `N` is the program-wide count of records already in the register, which `to_records` adds to the
// rows it is given. It is zeroed before and after each test, so a test that sets it leaves nothing
// to the next.
class ImportRecords : public testing::Test {
 protected:
  void SetUp() override { N = 0; }
  void TearDown() override { N = 0; }

  // The records of `rows`, and what was told.
  bool read(const ImportRows& rows, const char* fill = nullptr) {
    // A null `fill` stays a null pointer, which is not the same as an empty fill text; `filled`
    // has to outlive the call that points to it.
    std::string filled = fill ? fill : "";
    // `told` returns only the text from standard error, so the result comes out through `whole`.
    said = told([&] { whole = to_records(rows, fill ? &filled : nullptr, "a.csv", list); });
    return whole;
  }

  ClassList list;
  std::string said;
  bool whole = false;
};

TEST_F(ImportRecords, RowsWithoutAHeadHoldTheFieldsInTheStoresOrder) {
  // The blank second row yields no record, so `records[1]` is the third row.
  ASSERT_TRUE(read(rows_of({{"1001", "张三", "男", "18", "2001.1.1", "北京", "138", "zs@a.cn"},
                            {"", "", "", "", "", "", "", ""},  // below a table: skipped
                            {"+7", "'=1", "女", "-3", "x", "y", "z", "w"}})));
  EXPECT_EQ(said, "");
  ASSERT_EQ(list.records.size(), 2u);
  const Student& first = list.records[0];
  EXPECT_EQ(first.num, 1001);
  EXPECT_STREQ(first.name, "张三");
  EXPECT_EQ(first.age, 18);
  EXPECT_STREQ(first.mail, "zs@a.cn");
  EXPECT_EQ(list.records[1].num, 7);
  EXPECT_STREQ(list.records[1].name, "=1") << "the export's guard comes off";
  EXPECT_EQ(list.records[1].age, -3);
  EXPECT_EQ(list.columns.left_out, "");
}

TEST_F(ImportRecords, AHeadRowMapsTheColumnsAndFillTakesTheBlankTextCells) {
  // The number is in the second column here, and both the empty birthday and the address of one
  // space count as blank.
  ASSERT_TRUE(read(rows_of({{"姓名", "学号", "备注", "性别", "年龄", "生日", "地址", "电话", "邮箱"},
                            {"李四", "2", "班长", "男", "9", "", " ", "139", "ls@a.cn"}}),
                   "无"));
  ASSERT_EQ(list.records.size(), 1u);
  EXPECT_EQ(list.records[0].num, 2);
  EXPECT_STREQ(list.records[0].name, "李四");
  EXPECT_STREQ(list.records[0].birth, "无");
  EXPECT_STREQ(list.records[0].addr, "无");
  EXPECT_EQ(list.columns.left_out, "；未导入的列：备注");
}

TEST_F(ImportRecords, EveryFaultIsToldWithItsLineAndField) {
  // The zero byte needs the explicit length 3, or the string would end at "a". Each bad cell of
  // the first row is told in field order, while the short second row gets one message for the
  // whole row.
  EXPECT_FALSE(read(
      rows_of({{"x", "", "男 女", "", "2001.1.1.1", std::string("a\0b", 3), "\x01", "\xFF"}, {"1", "2"}})));
  EXPECT_EQ(
      said,
      "qingtong：a.csv 第 1 行，学号：不是 32 位有符号整数。\n"
      "qingtong：a.csv 第 1 行，姓名：为空；请填上，或用 --fill 指定空着的格里填的文字（例如 --fill 无）。\n"
      "qingtong：a.csv 第 1 行，性别：含有空白，只能是一个词。\n"
      "qingtong：a.csv 第 1 行，年龄：为空；请填上数字（--fill 只填文字的项）。\n"
      "qingtong：a.csv 第 1 行，出生年月：有 10 字节（GBK），最多 9 字节。\n"
      "qingtong：a.csv 第 1 行，地址：含有零字节。\n"
      "qingtong：a.csv 第 1 行，电话号码：含有控制字符。\n"
      "qingtong：a.csv 第 1 行，电子邮箱：不是有效的 GBK 或 UTF-8 文字。\n"
      "qingtong：a.csv 第 2 行：有 2 项，应为 8 项。\n");
}

TEST_F(ImportRecords, APhoneInScientificNotationIsRefusedAndOnlyThat) {
  struct Case {
    const char* phone;
    bool refused;
  } cases[] = {{"1.36E+10", true},     {"-2e-3", true},    {".5E1", true},
               {"13800000000", false}, {"E10", false},     {"1.2E", false},
               {"1e+", false},         {"1.2.3E4", false}, {"+86-138", false}};
  // Refusal takes digits with at most one point, an E, an optional sign and at least one digit
  // after it: "E10" lacks the first part, "1.2E" and "1e+" the last, and "1.2.3E4" has two points.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    list = {};
    EXPECT_EQ(read(rows_of({{"1", "a", "b", "1", "c", "d", c.phone, "f"}})), !c.refused);
    // Looking for the message's own words shows that the phone rule refused the row, not another
    // rule.
    EXPECT_EQ(said.find("科学记数法") != std::string::npos, c.refused) << said;
  }
}

TEST_F(ImportRecords, TheFirstNumberThatLostLeadingZerosIsKeptForEachField) {
  ASSERT_TRUE(read(rows_of({{"0", "a", "b", "-0", "c", "d", "e", "f"},
                            {"12", "a", "b", "+007", "c", "d", "e", "f"},
                            {"0012", "a", "b", "08", "c", "d", "e", "f"},
                            {"-01", "a", "b", "1", "c", "d", "e", "f"}})));
  ASSERT_EQ(list.zeros.size(), 2u);
  EXPECT_EQ(list.zeros[0].line, 2);
  EXPECT_STREQ(list.zeros[0].field, "年龄");
  EXPECT_EQ(list.zeros[0].cell, "+007");
  EXPECT_EQ(list.zeros[0].stored, 7);
  EXPECT_EQ(list.zeros[1].line, 3);
  EXPECT_STREQ(list.zeros[1].field, "学号");
  EXPECT_EQ(list.zeros[1].cell, "0012");
  EXPECT_EQ(list.zeros[1].stored, 12);
}

TEST_F(ImportRecords, AFillThatDoesNotFitIsToldOnceForEachFieldItMisses) {
  // Six bytes pass the five that 性别 takes but fit the blank birthday and address; both rows miss
  // 性别, yet one message is told.
  EXPECT_FALSE(read(rows_of({{"1", "a", "", "1", "'", "", "e", "f"}, {"2", "a", "", "1", "", "d", "e", "f"}}),
                    "123456"));
  EXPECT_EQ(said, "qingtong：“--fill”的文字“123456”有 6 字节（GBK），填不进性别（最多 5 字节）。\n");
  // A lone apostrophe is nothing but the guard, so its cell is blank and takes the fill.
  EXPECT_TRUE(read(rows_of({{"1", "a", "b", "1", "'", " ", "e", "f"}}), "'x"));
  EXPECT_STREQ(list.records.back().birth, "'x") << "the fill is stored as typed";
  EXPECT_STREQ(list.records.back().addr, "'x");
}

TEST_F(ImportRecords, MoreThanTheRegisterHoldsIsRefused) {
  // 39 and 2 make 41, one over the limit of 40, with every cell valid in itself.
  N = 39;
  EXPECT_FALSE(
      read(rows_of({{"1", "a", "b", "1", "c", "d", "e", "f"}, {"2", "a", "b", "1", "c", "d", "e", "f"}})));
  EXPECT_EQ(said, "qingtong：登记表已有 39 条记录，加上 a.csv 中的 2 条共 41 条，超过 40 条。\n");
}

}  // namespace
