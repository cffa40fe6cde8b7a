// The record's eight fields described once, in the order of the store file: every place that reads,
// writes, asks for, changes, searches or checks a record field by field goes through this description.
// How each screen asks for a field stands with that screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/student.h"

struct Field {
  const char* label;  // the field's name as the register's users call it (GBK)
  size_t offset;      // where it stands in a Student
  size_t room;        // bytes of a text field, its terminating zero included; 0 for a number

  constexpr bool is_number() const { return room == 0; }
  int32_t& number(Student& r) const {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&r) + offset);
  }
  int32_t number(const Student& r) const { return number(const_cast<Student&>(r)); }
  char* text(Student& r) const { return reinterpret_cast<char*>(&r) + offset; }
  const char* text(const Student& r) const { return reinterpret_cast<const char*>(&r) + offset; }
};

constexpr std::array<Field, 8> kFields = {{
    {"学号", offsetof(Student, num), 0},
    {"姓名", offsetof(Student, name), sizeof Student::name},
    {"性别", offsetof(Student, sex), sizeof Student::sex},
    {"年龄", offsetof(Student, age), 0},
    {"出生年月", offsetof(Student, birth), sizeof Student::birth},
    {"地址", offsetof(Student, addr), sizeof Student::addr},
    {"电话号码", offsetof(Student, tel), sizeof Student::tel},
    {"电子邮箱", offsetof(Student, mail), sizeof Student::mail},
}};
inline constexpr const Field& kNumberField = kFields[0];
inline constexpr const Field& kNameField = kFields[1];
inline constexpr const Field& kSexField = kFields[2];
inline constexpr const Field& kAgeField = kFields[3];
inline constexpr const Field& kBirthField = kFields[4];
inline constexpr const Field& kAddrField = kFields[5];
inline constexpr const Field& kTelField = kFields[6];
inline constexpr const Field& kMailField = kFields[7];

// The longest record in the file's form: each number in at most 11 characters ("-2147483648"), each text
// at its room less the zero, each field on a line of its own.
constexpr size_t longest_record() {
  size_t size = 0;
  for (const Field& field : kFields) size += (field.is_number() ? 11 : field.room - 1) + 1;
  return size;
}
