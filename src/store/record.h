// The record's eight fields described once, in the order of the store file: every place that reads,
// writes, asks for, changes, searches or checks a record field by field goes through this description.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "store/student.h"

struct Field {
  const char* label;          // the field's name as the register's users call it (GBK)
  size_t offset;              // where it stands in a Student
  size_t room;                // bytes of a text field, its terminating zero included; 0 for a number
  const char* add_prompt;     // how the add screen asks for it
  const char* change_prompt;  // how the modify screen asks for its new value; none for the number and name
  const char* search_prompt;  // how the search screen asks for a key; none for the phone and the mail

  constexpr bool is_number() const { return room == 0; }
  int32_t& number(Student& r) const {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&r) + offset);
  }
  int32_t number(const Student& r) const { return number(const_cast<Student&>(r)); }
  char* text(Student& r) const { return reinterpret_cast<char*>(&r) + offset; }
  const char* text(const Student& r) const { return reinterpret_cast<const char*>(&r) + offset; }
};

// clang-format off
constexpr std::array<Field, 8> kFields = {{
    {"学号", offsetof(Student, num), 0,
     "学号：", nullptr, "请输入查询学号："},
    {"姓名", offsetof(Student, name), sizeof Student::name,
     "名字：", nullptr, "请输入学生姓名："},
    {"性别", offsetof(Student, sex), sizeof Student::sex,
     "性别：", "新性别：", "请输入学生性别："},
    {"年龄", offsetof(Student, age), 0,
     "年龄：", "新年龄：", "请输入学生年龄："},
    {"出生年月", offsetof(Student, birth), sizeof Student::birth,
     "出生日期：", "新出生日期：", "请输入学生出生日期："},
    {"地址", offsetof(Student, addr), sizeof Student::addr,
     "地址：", "新地址：", "请输入学生地址："},
    {"电话号码", offsetof(Student, tel), sizeof Student::tel,
     "电话号码：", "新电话号码：", nullptr},
    {"电子邮箱", offsetof(Student, mail), sizeof Student::mail,
     "mail：", "新mail：", nullptr},
}};
// clang-format on
inline constexpr const Field& kNumberField = kFields[0];
inline constexpr const Field& kNameField = kFields[1];

// The n-th field, from 1 in the order above, that one screen has a prompt for (`prompt` names which);
// nullptr when there is no such field. The screens' menus number their fields this way.
constexpr const Field* nth_field_with(const char* const Field::*prompt, int n) {
  for (const Field& field : kFields)
    if (field.*prompt && --n == 0) return &field;
  return nullptr;
}

// The longest record in the file's form: each number in at most 11 characters ("-2147483648"), each text
// at its room less the zero, each field on a line of its own.
constexpr size_t longest_record() {
  size_t size = 0;
  for (const Field& field : kFields) size += (field.is_number() ? 11 : field.room - 1) + 1;
  return size;
}
