// The head row: which names call which field, and what a head that names a field twice or lacks one
// is told.
#include "app/import_head.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "told.h"

namespace {

TEST(ImportHead, NamesAreKnownWithoutBlanksOrCase) {
  struct Case {
    const char* cell;
    int field;
  } cases[] = {
      {"学号", 0},       {" Student No ", -1}, {"NO", 0},       {"姓 名", 1},  {"　性别　", 2},
      {"Birth Date", 4}, {"E-Mail", 7},        {"电话号码", 6}, {"地址1", -1}, {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(field_named(c.cell), c.field);
  }
  for (const auto& names : kHeadNames) {
    for (std::string_view name : names) {
      if (name.empty()) continue;
      EXPECT_EQ(field_named(name), &names - kHeadNames) << name;
    }
  }
}

// --help lists every name, as the head row's table has it (blanks aside: "birth date" is "birthdate").
TEST(ImportHead, TheHelpListsEveryName) {
  char program[] = "--help";
  char* arguments[] = {program, nullptr};
  std::string help = written_on(STDOUT_FILENO, [&] { EXPECT_EQ(run_command_line(1, arguments), 0); });
  std::erase(help, ' ');
  for (const auto& names : kHeadNames) {
    for (std::string_view name : names) {
      if (name.empty()) continue;
      bool listed = false;  // after the field's label, another name, or at the start of a line
      for (const char* before : {"：", "、", "\n"})
        listed |= help.find(before + std::string(name)) != std::string::npos;
      EXPECT_TRUE(listed) << name;
    }
  }
}

CsvRow row(std::vector<std::string> cells) { return CsvRow{3, std::move(cells)}; }

TEST(ImportHead, MapsColumnsByNameAndNamesTheOthers) {
  Columns columns;
  std::string said = told([&] {
    EXPECT_TRUE(read_head(row({"备注", "邮箱", "电话", "地址", "生日", "AGE", "性别", "", "姓名", "学号"}),
                          "a.csv", columns));
  });
  EXPECT_EQ(said, "");
  EXPECT_EQ(columns.count, 10u);
  const size_t expected[] = {9, 8, 6, 5, 4, 3, 2, 1};
  for (size_t field = 0; field < std::size(expected); ++field)
    EXPECT_EQ(columns.of_field[field], expected[field]) << field;
  EXPECT_EQ(columns.left_out, "；未导入的列：备注") << "an empty head cell is no column to tell";
}

TEST(ImportHead, AFieldNamedTwiceAndFieldsNotNamedAreEachTold) {
  Columns columns;
  std::string said = told([&] {
    EXPECT_FALSE(read_head(row({"学号", "姓名", "编号", "年龄", "phone"}), "a.csv", columns));
  });
  EXPECT_EQ(said,
            "qingtong：a.csv 第 3 行：表头中“学号”和“编号”两列都是学号，只能有一列。\n"
            "qingtong：a.csv 第 3 行：表头中没有 性别、出生年月、地址、电子邮箱 的列。\n");
}

}  // namespace
