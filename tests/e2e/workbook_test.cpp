// A class list's Excel workbook imported directly: workbooks made by openpyxl (some of their parts written
// by hand, as Excel and LibreOffice write what openpyxl does not) and by LibreOffice, every cell of its
// type, and every file that is no workbook refused before anything is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Writes the workbook that the Python `code` makes (see make_xlsx.py) as `name` in `dir`.
void make_workbook(const TempDir& dir, const std::string& name, const std::string& code) {
  dir.write(name + ".py", code);
  std::string made = output_of("/usr/bin/python3 " MAKE_XLSX " '" + dir.file(name) + "' < '" +
                               dir.file(name + ".py") + "' 2>&1");
  ASSERT_EQ(made, "") << code;
  std::remove(dir.file(name + ".py").c_str());
}

const std::string kZhang = record({1, "张三", "男", 18, "2001.1.1", "北京", "138", "zs@a.cn"});

// A workbook as openpyxl writes it: the class list on the first sheet of xl/workbook.xml, which is not the
// part sheet1.xml; its head row below empty rows, its columns in an order of their own and one more;
// numbers (a phone's 11 digits, a whole number saved as 11.0, a fraction that the file writes with an
// exponent), dates of a built-in and a custom Chinese format, a truth value.
TEST(Workbook, ImportsTheFirstSheetOfTheWorkbookByItsHeadRow) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  make_workbook(dir, "in.xlsx", R"(
ws.title = "草稿"
ws["A1"] = "学号"
names = wb.create_sheet("名单")
rows = [
    ["姓名", "学号", "性别", "年龄", "出生日期", "家庭住址", "手机", "邮箱", "备注"],
    ["张三", 1001, "男", 12, datetime.date(2010, 12, 25), "北京", 13800000000, "zs@a.cn", "x"],
    ["李四", 1002, "女", 11.0, "2010.1.5", 1.5, "013900000000", True],
    ["王五", -3, "男", 10, datetime.date(2009, 10, 25), 123.25, 2.5e-07, "w@x"],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        names.cell(row=r + 3, column=c + 1, value=value)
names["E4"].number_format = "mm-dd-yy"
names["E6"].number_format = 'yyyy"年"m"月"d"日"'
patch("xl/workbook.xml", lambda x: re.sub(r'(<sheet [^>]*/>)(<sheet [^>]*/>)', r'\2\1', x))
)");
  Result r = run_with_options(dir, {"--import", "in.xlsx"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(
      r.err,
      "qingtong：已从 in.xlsx 导入 3 条记录（第一条：1001 张三），登记表现有 4 条记录；未导入的列：备注；"
      "出生年月的日期格存为年月日 8 位数字（第一处：第 4 行，20101225）。\n");
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")),
            utf8(kZhang + record({1001, "张三", "男", 12, "20101225", "北京", "13800000000", "zs@a.cn"}) +
                 record({1002, "李四", "女", 11, "2010.1.5", "1.5", "013900000000", "TRUE"}) +
                 record({-3, "王五", "男", 10, "20091025", "123.25", "0.00000025", "w@x"})));
}

// What openpyxl does not write (Debian's writes each text inline), as Excel and LibreOffice do: shared
// strings (found without a relationship, where Excel puts them), rich text runs beside a name's phonetic
// guide (<rPh>), a formula's saved result (a number and a text), cells out of order and left out (found
// by their references), an escaped underscore, the East-Asian built-in date format 31 that no <numFmts>
// names, and dates of the 1904 date system.
TEST(Workbook, ReadsEachKindOfCellAsExcelAndLibreOfficeWriteThem) {
  const std::string parts = R"(
styles = ('<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<numFmts count="1"><numFmt numFmtId="164" formatCode="[$-804]yyyy/m/d;@"/></numFmts>'
          '<cellStyleXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellStyleXfs>'
          '<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="31"/><xf numFmtId="164"/>'
          '<xf numFmtId="165"/></cellXfs></styleSheet>')
strings = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4">'
           '<si><t>学号</t></si>'
           '<si><r><t>张</t></r><r><rPr><b/></rPr><t>三</t></r>'
           '<rPh sb="0" eb="1"><t>zhang</t></rPh><rPh sb="1" eb="2"><t>san</t></rPh><phoneticPr fontId="1"/></si>'
           '<si><t xml:space="preserve">a_x005F_x0041_b</t></si>'
           '<si><t>姓名</t></si></sst>')
head = ''.join('<c r="%s1" t="inlineStr"><is><t>%s</t></is></c>' % (c, n) for c, n in
               zip("CDEFGH", ["性别", "年龄", "出生日期", "地址", "电话", "邮箱"]))
rows = ('<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>3</v></c>' + head + '</row>'
        '<row r="2"><c r="H2" t="inlineStr"><is><t>a@b</t><rPh><t>x</t></rPh></is></c>'
        '<c r="A2"><f>1000+1</f><v>1001</v></c><c r="B2" t="s"><v>1</v></c>'
        '<c r="C2" t="str"><f>"男"</f><v>男</v></c><c r="D2"><v>12</v></c>'
        '<c r="E2" s="1"><v>DATE</v></c><c r="F2" t="s"><v>2</v></c><c r="G2"><v>138</v></c></row>'
        '<row r="3"><c r="A3"><v>1002</v></c><c r="B3" t="inlineStr"><is><t>李四</t></is></c>'
        '<c r="C3" t="inlineStr"><is><t>女</t></is></c><c r="D3"><v>11</v></c><c r="E3" s="2"><v>DATE2</v></c>'
        '<c r="F3" t="inlineStr"><is><t>-</t></is></c><c r="G3" t="inlineStr"><is><t>-</t></is></c>'
        '<c r="H3" t="inlineStr"><is><t>-</t></is></c><c r="I3" s="3"/></row>')
drop("xl/sharedStrings.xml")
add("xl/sharedStrings.xml", strings)
patch("xl/styles.xml", lambda x: styles)
patch("xl/worksheets/sheet1.xml", lambda x: re.sub(r"<sheetData.*</sheetData>|<sheetData/>",
                                                    "<sheetData>" + rows + "</sheetData>", x, flags=re.S))
ws["A1"] = "x"
)";
  struct Case {
    const char* what;
    std::string code;
  } cases[] = {
      {"the 1900 date system", "DATE, DATE2 = 40537, 39000\n"},
      {"the 1904 date system",
       "wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904\nDATE, DATE2 = 40537 - 1462, 39000 - 1462\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_workbook(dir, "in.xlsx",
                  c.code + parts.substr(0, parts.find("drop(")) +
                      "rows = rows.replace('>DATE2<', '>%d<' % DATE2).replace('>DATE<', '>%d<' % DATE)\n" +
                      parts.substr(parts.find("drop(")));
    Result r = run_with_options(dir, {"--import", "xlsx", "in.xlsx"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err,
              "qingtong：已从 in.xlsx 导入 2 条记录（第一条：1001 张三），登记表现有 2 条记录；"
              "出生年月的日期格存为年月日 8 位数字（第一处：第 2 行，20101225）。\n");
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")),
              utf8(record({1001, "张三", "男", 12, "20101225", "a_x0041_b", "138", "a@b"}) +
                   record({1002, "李四", "女", 11, "20061010", "-", "-", "-"})));
  }
}

// Each cell that cannot be its field's value, told with its row, its field and the cell, and nothing written.
TEST(Workbook, RefusesCellsThatAreNoValueOfTheirFieldNamingEach) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  make_workbook(dir, "in.xlsx", R"(
ws.append(["学号", "姓名", "性别", "年龄", "出生年月", "地址", "电话", "邮箱"])
good = [1, "张三", "男", 12, "-", "-", "-", "-"]
for column, value in [(7, 12345678901234567), (1, 12.5), (4, 3000000000), (6, datetime.date(2010, 1, 2)),
                      (5, datetime.datetime(2010, 1, 2, 8, 30)), (5, 60), (5, 0), (1, "#N/A"), (4, "=1+1"),
                      (4, True)]:
    row = list(good)
    row[column - 1] = value
    ws.append(row)
for cell in ("E7", "E8"):
    ws[cell].number_format = "yyyy-mm-dd"
)");
  auto before = dir.contents();
  Result r = run_with_options(dir, {"--import", "in.xlsx"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qingtong：in.xlsx 第 2 行，电话号码：单元格 G2 的数字超过 15 位，电子表格已把它舍入；"
            "请把这一列设为文本格式，重新填上后再导入。\n"
            "qingtong：in.xlsx 第 3 行，学号：单元格 A3 的数字 12.5 不是整数。\n"
            "qingtong：in.xlsx 第 4 行，年龄：单元格 D4 的数字 3000000000 不是 32 位有符号整数。\n"
            "qingtong：in.xlsx 第 5 行，地址：单元格 F5 是日期，这一项不能是日期。\n"
            "qingtong：in.xlsx 第 6 行，出生年月：单元格 E6 是带时刻的日期；出生年月只能是日期。\n"
            "qingtong：in.xlsx 第 7 行，出生年月：单元格 E7 不是存在的日期（1900 年 2 月 29 日并不存在，"
            "最晚是 9999 年 12 月 31 日）。\n"
            "qingtong：in.xlsx 第 8 行，出生年月：单元格 E8 不是存在的日期（1900 年 2 月 29 日并不存在，"
            "最晚是 9999 年 12 月 31 日）。\n"
            "qingtong：in.xlsx 第 9 行，学号：单元格 A9 是错误值 #N/A。\n"
            "qingtong：in.xlsx 第 10 行，年龄：单元格 D10 "
            "是没有保存结果的公式；请在电子表格程序中打开、保存后再导入。\n"
            "qingtong：in.xlsx 第 11 行，年龄：单元格 D11 是逻辑值 TRUE，不是数字。\n"
            "qingtong：in.xlsx 有误，未导入任何记录。\n");
  EXPECT_EQ(dir.contents(), before);
}

// A file that is no workbook to read, or a workbook that is no class list's: one refusal naming what the
// file is, and nothing written.
TEST(Workbook, RefusesFilesThatAreNoWorkbookItReadsSayingWhatTheyAre) {
  const std::string compound = R"(
def entry(name, kind):
    named = (name + "\0").encode("utf-16-le")
    return named.ljust(64, b"\0") + len(named).to_bytes(2, "little") + bytes([kind]) + b"\0" * 61
def compound(stream):
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00".ljust(512, b"\0")
    raw(header + entry("Root Entry", 5) + entry(stream, 2) + b"\0" * 256)
)";
  const std::string valid =
      "ws.append(['学号', '姓名', '性别', '年龄', '生日', '地址', '电话', '邮箱'])\n"
      "ws.append([1, '张三', '男', 12, '-', '-', '-', '-'])\n";
  const std::string end = "，未导入任何记录。\n";
  struct Case {
    std::string code;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {valid + "patch('xl/worksheets/sheet1.xml', lambda x: x.replace('<sheetData', ' ' * (17 << 20) + "
               "'<sheetData'))",
       {},
       "qingtong：in.xlsx 中的 xl/worksheets/sheet1.xml 展开后超过 16 MB，不像是登记表" + end},
      {"ws['A1'] = 'x'\n"  // one shared string of a megabyte in 20 cells
       "add('xl/sharedStrings.xml', '<sst><si><t>' + 'x' * (1 << 20) + '</t></si></sst>')\n"
       "rows = ''.join('<row r=\"%d\"><c r=\"A%d\" t=\"s\"><v>0</v></c></row>' % (r, r) for r in range(1, "
       "21))\n"
       "patch('xl/worksheets/sheet1.xml', lambda x: re.sub('<sheetData>.*</sheetData>', '<sheetData>' + rows "
       "+ "
       "'</sheetData>', x))",
       {},
       "qingtong：in.xlsx 中的 xl/worksheets/sheet1.xml 展开后超过 16 MB，不像是登记表" + end},
      {valid + "add('../xsxxk.txt', '1')",
       {},
       "qingtong：in.xlsx 中有名为“../xsxxk.txt”的成员，指向压缩文件之外，不是工作簿" + end},
      {valid + "saved = io.BytesIO()\nwb.save(saved)\nraw(saved.getvalue()[:-200])",
       {},
       "qingtong：in.xlsx 不是完好的 zip 压缩文件（工作簿已损坏）" + end},
      {valid + "patch('xl/worksheets/sheet1.xml', lambda x: x.replace('<sheetData>', '<sheetData><row>'))",
       {},
       "qingtong：in.xlsx 中的 xl/worksheets/sheet1.xml 已损坏" + end},
      {valid + "patch('xl/worksheets/sheet1.xml', lambda x: x.replace('<worksheet', '<!DOCTYPE worksheet "
               "[<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><worksheet'))",
       {},
       "qingtong：in.xlsx 中的 xl/worksheets/sheet1.xml 含有文档类型声明（DOCTYPE），工作簿中不会有" + end},
      {compound + "compound('EncryptedPackage')",
       {},
       "qingtong：in.xlsx 是设有打开密码的 Excel 工作簿；请在电子表格程序中去掉密码，另存为 .xlsx 后再导入" +
           end},
      {compound + "compound('Workbook')",
       {},
       "qingtong：in.xlsx 是旧版的 Excel 工作簿（.xls）；请在电子表格程序中另存为 .xlsx 后再导入" + end},
      {compound + "compound('Book')",
       {"--import", "xlsx"},
       "qingtong：in.xlsx 是旧版的 Excel 工作簿（.xls）；请在电子表格程序中另存为 .xlsx 后再导入" + end},
      {compound + "compound('WordDocument')",
       {},
       "qingtong：in.xlsx 是 Office 的复合文档，不是 CSV 文件，也不是 Excel 工作簿（.xlsx）" + end},
      {"out = io.BytesIO()\nwith zipfile.ZipFile(out, 'w') as ods:\n"
       "    ods.writestr('mimetype', 'application/vnd.oasis.opendocument.spreadsheet')\n"
       "    ods.writestr('content.xml', '<office:document-content/>')\nraw(out.getvalue())",
       {},
       "qingtong：in.xlsx 是 zip 压缩文件，但不是 Excel 工作簿（.xlsx）：其中没有 xl/workbook.xml；"
       "OpenDocument 表格（.ods）请先另存为 .xlsx" +
           end},
      {"ws.title = '空表'\nnames = wb.create_sheet('名单')\nnames['A1'] = '学号'",
       {},
       "qingtong：in.xlsx 的工作表“空表”是空的；其中的工作表：“空表”、“名单”（用 --sheet 名称 "
       "指定要导入的一张）" +
           end},
      {valid,
       {"--import", "--sheet", "名单"},
       "qingtong：in.xlsx 中没有名为“名单”的工作表；其中的工作表：“Sheet”" + end},
      {valid,
       {"--import", "csv"},
       "qingtong：in.xlsx 是 zip 压缩文件（Excel 工作簿），不是 CSV 文件；工作簿请用 --import xlsx" + end},
      {"raw('学号,姓名,性别,年龄,生日,地址,电话,邮箱\\n'.encode())",
       {"--import", "xlsx"},
       "qingtong：in.xlsx 不是 Excel 工作簿（.xlsx）" + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    make_workbook(dir, "in.xlsx", c.code);
    auto before = dir.contents();
    std::vector<std::string> options = c.options.empty() ? std::vector<std::string>{"--import"} : c.options;
    options.push_back("in.xlsx");
    Result r = run_with_options(dir, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.contents(), before);
  }
}

// A class list that LibreOffice saved as .xlsx from its own .ods, with its numbers and a date cell (of its
// own custom format), imported whole; the .ods itself is told as no workbook, and the .xls it saves as the
// old format.
TEST(Workbook, ImportsAWorkbookThatLibreOfficeConvertedFromAnOds) {
  if (output_of("command -v soffice 2>&1").empty())
    GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  TempDir dir;
  dir.write("in.csv",
            "学号,姓名,性别,年龄,出生日期,地址,电话,邮箱\n"
            "1001,张三,男,12,2010-12-25,北京,13800000000,zs@a.cn\n"
            "1002,李四,女,11,2010.1.5,上海,-,ls@a.cn\n");
  std::string soffice = "cd '" + dir.path() + "' && soffice -env:UserInstallation=file://" +
                        dir.file("profile") + " --headless ";
  output_of(soffice + "--infilter=CSV:44,34,76,1 --convert-to ods in.csv && " + soffice +
            "--convert-to xlsx in.ods && " + soffice + "--convert-to xls in.ods 2>&1");
  ASSERT_TRUE(dir.exists("in.xlsx"));
  Result r = run_with_options(dir, {"--import", "in.xlsx"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "qingtong：已从 in.xlsx 导入 2 条记录（第一条：1001 张三），登记表现有 2 条记录；"
            "出生年月的日期格存为年月日 8 位数字（第一处：第 2 行，20101225）。\n");
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")),
            utf8(record({1001, "张三", "男", 12, "20101225", "北京", "13800000000", "zs@a.cn"}) +
                 record({1002, "李四", "女", 11, "2010.1.5", "上海", "-", "ls@a.cn"})));
  Result ods = run_with_options(dir, {"--import", "in.ods"});
  EXPECT_EQ(ods.exit_code, 1);
  EXPECT_EQ(ods.err,
            "qingtong：in.ods 是 zip 压缩文件，但不是 Excel 工作簿（.xlsx）：其中没有 xl/workbook.xml；"
            "OpenDocument 表格（.ods）请先另存为 .xlsx，未导入任何记录。\n");
  Result xls = run_with_options(dir, {"--import", "in.xls"});
  EXPECT_EQ(xls.exit_code, 1);
  EXPECT_EQ(xls.err,
            "qingtong：in.xls 是旧版的 Excel 工作簿（.xls）；请在电子表格程序中另存为 .xlsx 后再导入，"
            "未导入任何记录。\n");
}

// The register's own workbook export, imported into an empty folder from the file and from standard input,
// is the same store file: texts that look like numbers or dates, numbers at the ends of their range, and
// texts that look like the workbook's escapes of characters (_x0041_), which the export escapes in turn.
TEST(Workbook, TheWorkbookExportImportedIntoAnEmptyFolderIsTheSameStoreFile) {
  TempDir from, to;
  const std::string store =
      record({2147483647, "欧阳娜娜", "女", -2147483648, "2001.1.1", "0571", "057187654321", "a,\"b\"@x"}) +
      record({-7, "=2+3", "'", 0, "20091025", "1.5E+10", "13800000000", "TRUE"}) +
      record({3, "_x005F_", "_x4_", 1, "_X0041_", "_x004_", "_x0041_x0042_", "_x0041_"});
  from.write("xsxxk.txt", store);
  Result exported = run_with_options(from, {"--export", "xlsx"});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  to.write("in.xlsx", exported.out);
  Result r = run_with_options(to, {"--import", "in.xlsx"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "qingtong：已从 in.xlsx 导入 3 条记录（第一条：2147483647 欧阳娜娜），登记表现有 3 条记录。\n");
  EXPECT_EQ(utf8(to.read("xsxxk.txt")), utf8(store));
  // From standard input, told apart from a CSV file by its first bytes. The harness gives the Windows
  // program its input as typed text (GBK, CR LF), so the bytes of a workbook go to the Linux one alone.
  if (testing_windows_program()) return;
  TempDir piped;
  Result from_input = run_with_options(piped, {"--import", "-"}, exported.out);
  EXPECT_EQ(from_input.exit_code, 0) << from_input.err;
  EXPECT_EQ(utf8(piped.read("xsxxk.txt")), utf8(store));
}

// On Linux the libraries are loaded for a workbook alone: one that cannot be loaded is named with its
// package and the loader's reason, and nothing is written. The reason quotes a folder's name, whose
// control characters are shown as '?', never sent to the terminal.
TEST(Workbook, WithoutItsLibrariesIsRefusedNamingThePackagesAndTheLoadersReason) {
  if (testing_windows_program()) GTEST_SKIP() << "the Windows program has the libraries built in";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  make_workbook(dir, "in.xlsx", "ws['A1'] = '学号'");
  mkdir(dir.file("lib\x1b[2J").c_str(), 0700);
  dir.write("lib\x1b[2J/libminizip.so.1", "not a library");
  auto before = dir.contents();
  Result r =
      run_with_options(dir, {"--import", "in.xlsx"}, "", {"LD_LIBRARY_PATH=" + dir.file("lib\x1b[2J")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(
      r.err,
      "qingtong：无法导入工作簿：未能载入 libminizip.so.1 和 libexpat.so.1（Debian 软件包 libminizip1 和 "
      "libexpat1）：" +
          dir.file("lib?[2J/libminizip.so.1") + ": file too short，未导入任何记录。\n");
  EXPECT_EQ(dir.contents(), before);
}

}  // namespace
