// The register: one fixed table of student records, shared by every screen.
#pragma once

#include <cstdint>

constexpr int STORE_CAPACITY = 40;

// Text fields hold one word of GBK bytes, zero-terminated; the array sizes are the rooms of the file format.
struct Student {
  int32_t num;
  char name[10];
  char sex[6];
  int32_t age;
  char birth[10];
  char addr[10];
  char tel[15];
  char mail[21];
};

extern Student s[STORE_CAPACITY];
extern int N;  // slots 0 to N-1 are in use, without gaps
