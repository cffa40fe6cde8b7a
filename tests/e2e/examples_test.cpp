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

// `text` followed by blanks up to `width` bytes.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A number as the listing shows it: a blank where a minus sign would stand.
std::string signed_number(const std::string& digits) {
  return digits.starts_with('-') ? digits : " " + digits;
}

// A record's row in the listing: every column padded to its width in GBK bytes, so that two-byte characters
// take their two columns.
std::string listing_row(const std::vector<std::string>& f) {
  return utf8(padded(signed_number(f[0]), 10) + padded(f[1], 9) + padded(f[2], 5) +
              padded(signed_number(f[3]), 6) + padded(f[4], 11) + padded(f[5], 11) + padded(f[6], 15) +
              padded(f[7], 20) + "\n");
}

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
  std::string rows;
  for (const auto& record : records) rows += listing_row(record);
  // Nothing before the menu: a start-up notice would stand there.
  EXPECT_EQ(r.out, kMainMenu + kListHead + rows + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("newstudk.txt"), sample);
  EXPECT_EQ(dir.read("xsxxk.txt"), sample);
}

}  // namespace
