#include "app/workbook_cells.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar, and back: the year counted
// from 1 March, so that the leap day ends it, in eras of 400 years of 146097 days.
constexpr int64_t days_of(int64_t year, int month, int day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void date_of(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = int(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  month = int(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  year = year_of_era + era * 400 + (month <= 2);
}

// The 1900 system counts from 31 December 1899 up to its 29 February 1900 (serial 60), and from
// 30 December 1899 after it; its last day is 31 December 9999.
constexpr int64_t kDayZero = days_of(1899, 12, 30);
constexpr double kPhantomLeapDay = 60, kLastDay = 2958465;

// Whether `c` at `at` in `code` starts "AM/PM" or "A/P", in either case: the half of the day, no month.
bool is_half_day(std::string_view code, size_t at) {
  auto lower = [&](size_t i) { return i < code.size() ? char(code[i] | 0x20) : '\0'; };
  bool am_pm = lower(at) == 'a' && lower(at + 1) == 'm' && lower(at + 2) == '/' && lower(at + 3) == 'p' &&
               lower(at + 4) == 'm';
  bool a_p = lower(at) == 'a' && lower(at + 1) == '/' && lower(at + 2) == 'p';
  return am_pm || a_p;
}

// The fewest significant digits that read back as `number` (finite, not zero), in `digits`; returns the
// power of ten of the first. The C library's conversions are exact both ways, and the C++ library's own
// shortest form would carry its tables into the program.
int shortest_digits(double number, std::string& digits) {
  char written[40];
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(written, sizeof written, "%.*e", precision, number);
    if (std::strtod(written, nullptr) == number) break;
  }
  const char* at = written + (written[0] == '-');
  digits.clear();
  for (; *at != 'e'; ++at)
    if (*at != '.') digits += *at;
  return std::atoi(at + 1);
}

}  // namespace

bool is_date_format(int id, std::string_view code) {
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
  char last_time_letter = 0;   // h or s, the last letter of a time seen, for an m that follows it
  bool pending_month = false;  // an m not after an h: a month unless an s follows first
  for (size_t at = 0; at < code.size(); ++at) {
    char c = char(code[at] | 0x20);
    switch (code[at]) {
      case '"':  // a quoted literal
        at = code.find('"', at + 1);
        if (at == std::string_view::npos) return pending_month;
        continue;
      case '[': {  // a colour, a condition, a locale, or elapsed hours, minutes or seconds
        char elapsed = at + 1 < code.size() ? char(code[at + 1] | 0x20) : 0;
        if (elapsed == 'h' || elapsed == 's') last_time_letter = elapsed;
        if (elapsed == 'm') pending_month = false, last_time_letter = 'm';
        at = code.find(']', at + 1);
        if (at == std::string_view::npos) return pending_month;
        continue;
      }
      case '\\':  // an escaped character
      case '_':   // the width of the next character
      case '*':   // the next character repeated
        ++at;
        continue;
      default: break;
    }
    if (is_half_day(code, at)) {
      at += (char(code[at + 1] | 0x20) == 'm') ? 4 : 2;
      continue;
    }
    if (c == 'y' || c == 'd') return true;
    if (c == 'h') last_time_letter = 'h';
    if (c == 's') {
      if (last_time_letter != 'h') pending_month = false;  // m then s: minutes and seconds
      last_time_letter = 's';
    }
    if (c == 'm') {
      if (last_time_letter != 'h') pending_month = true;
      while (at + 1 < code.size() && char(code[at + 1] | 0x20) == 'm') ++at;
      if (last_time_letter == 'h') last_time_letter = 'm';
    }
  }
  return pending_month;
}

CellFault number_as_text(double number, std::string& text) {
  if (!std::isfinite(number)) return CellFault::rounded;
  if (std::trunc(number) == number) {
    if (std::fabs(number) >= 1e15) return CellFault::rounded;
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, int64_t(number));
    text.assign(digits, end);
    return CellFault::none;
  }
  std::string digits;
  int exponent = shortest_digits(number, digits);
  text = number < 0 ? "-" : "";
  if (exponent < 0) {
    text += "0.";
    text.append(size_t(-exponent - 1), '0');
    text += digits;
  } else {  // a fraction beyond the digits: the whole part has them all, and 15 at most
    text.append(digits, 0, size_t(exponent) + 1);
    text += '.';
    text.append(digits, size_t(exponent) + 1);
  }
  return CellFault::none;
}

CellFault number_as_integer(double number, int32_t& value) {
  if (!std::isfinite(number) || std::trunc(number) != number) return CellFault::not_whole;
  if (number < INT32_MIN || number > INT32_MAX) return CellFault::out_of_range;
  value = int32_t(number);
  return CellFault::none;
}

CellFault date_as_text(double serial, std::string& text) {
  if (!std::isfinite(serial) || serial < 1 || serial >= kLastDay + 1 || serial == kPhantomLeapDay)
    return CellFault::no_such_date;
  if (std::trunc(serial) != serial) return CellFault::date_with_time;
  int64_t day_number = int64_t(serial) + (serial < kPhantomLeapDay ? 1 : 0);
  int64_t year = 0;
  int month = 0, day = 0;
  date_of(kDayZero + day_number, year, month, day);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d", int(year), month, day);
  text = digits;
  return CellFault::none;
}

double serial_of_date(int year, int month, int day) {
  double serial = double(days_of(year, month, day) - kDayZero);
  return serial < 61 ? serial - 1 : serial;
}

std::string column_letters(unsigned column) {
  std::string letters;
  for (unsigned left = column + 1; left > 0; left = (left - 1) / 26)
    letters.insert(letters.begin(), char('A' + (left - 1) % 26));
  return letters;
}
