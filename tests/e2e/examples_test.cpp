// The sample register in examples/ is what a new user starts from: it loads whole, lists every record and
// is written back unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "harness.h"

namespace {

std::string read_sample() {
  std::ifstream file(QINGTONG_SAMPLE, std::ios::binary);
  EXPECT_TRUE(file.good()) << QINGTONG_SAMPLE << " is missing";
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The store file's records, each as its eight lines of GBK text.
std::vector<std::vector<std::string>> records_of(const std::string& store) {
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(store);
  for (std::string line; std::getline(lines, line);) {
    if (records.empty() || records.back().size() == 8) records.emplace_back();
    records.back().push_back(line);
  }
  return records;
}

// The sample's eight rows as the listing shows them, written out by hand: each column padded to its width
// in GBK bytes (a Chinese character takes two), a blank where a minus sign would stand, and the first row
// one column further right (the head ends in a blank, which kListHead holds).
const std::string kSampleRows =
    " 2019014  林晓雨   女    18   2000.3.15  杭州西湖   13857120314    linxy@example.com   \n"
    " 2019003  陈志远   男    19   1999.7.8   南京鼓楼   13951870265    chenzy@example.com  \n"
    " 2019027  王思琪   女    17   2001.1.23  成都武侯   18628013547    wangsq@example.com  \n"
    " 2019009  赵浩然   男    18   2000.11.2  西安雁塔   13709185246    zhaohr@example.com  \n"
    " 2019031  刘雅婷   女    19   1999.5.30  广州天河   13602459718    liuyt@example.com   \n"
    " 2019001  孙明轩   男    20   1998.9.12  武汉洪山   15927301846    sunmx@example.com   \n"
    " 2019018  周欣怡   女    18   2000.12.6  苏州姑苏   18051246930    zhouxy@example.com  \n"
    " 2019022  欧阳子豪 男    17   2001.4.19  厦门思明   13859027614    ouyangzh@example.com\n";

TEST(Examples, TheSampleRegisterLoadsWholeListsEveryRecordAndIsWrittenBackUnchanged) {
  const std::string sample = read_sample();
  const auto records = records_of(sample);
  ASSERT_EQ(records.size(), 8u);
  ASSERT_EQ(records.back().size(), 8u);
  // Distinct numbers out of order, so that sorting the sample shows something.
  std::vector<long> numbers;
  for (const auto& r : records) numbers.push_back(std::stol(r[0]));
  EXPECT_EQ(std::set<long>(numbers.begin(), numbers.end()).size(), numbers.size());
  EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end()));

  TempDir dir;
  dir.write("xsxxk.txt", sample);
  Result r = run_piped(dir, "6\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  // Nothing before the menu: a start-up notice would stand there.
  EXPECT_EQ(r.out, kMainMenu + kListHead + kSampleRows + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("newstudk.txt"), sample);
  EXPECT_EQ(dir.read("xsxxk.txt"), sample);
}

}  // namespace
