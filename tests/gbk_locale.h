// A GBK or GB18030 locale for tests: none is installed on these machines, so a test that needs one
// compiles it from the locales package's sources into a folder of its own, which goes with the test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.h"

class TestLocale {
 public:
  // `charmap` is "GBK" or "GB18030"; the locale is zh_CN.<charmap>.
  explicit TestLocale(const std::string& charmap) : name_("zh_CN." + charmap) {
    char folder[] = "/tmp/qingtong-locale-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    std::string command =
        "localedef -i zh_CN -f " + charmap + " " + folder_ + "/" + name_ + " >/dev/null 2>&1";
    std::system(command.c_str());  // its warnings leave a usable locale, so the files decide
  }
  ~TestLocale() {
    if (!folder_.empty()) remove_tree(folder_);
  }
  TestLocale(const TestLocale&) = delete;
  TestLocale& operator=(const TestLocale&) = delete;

  // False when the locale cannot be made here (localedef is missing).
  bool made() const {
    return !folder_.empty() && access((folder_ + "/" + name_ + "/LC_CTYPE").c_str(), R_OK) == 0;
  }
  // The settings that run a program in it.
  std::vector<std::string> environment() const { return {"LOCPATH=" + folder_, "LC_ALL=" + name_}; }

 private:
  std::string name_;
  std::string folder_;
};
