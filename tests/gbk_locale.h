// A GBK or GB18030 locale for tests: none is installed on these machines. A run of the tests compiles them
// once (make_locales.sh, into the folder QINGTONG_TEST_LOCALES names); a test run by hand without it
// compiles its own from the locales package's sources into a folder that goes with the test.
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
    if (const char* made = std::getenv("QINGTONG_TEST_LOCALES")) {
      folder_ = made;
      if (this->made()) return;
    }
    folder_.clear();
    char folder[] = "/tmp/qingtong-locale-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = owned_ = folder;
    std::string command =
        "localedef -i zh_CN -f " + charmap + " " + folder_ + "/" + name_ + " >/dev/null 2>&1";
    std::system(command.c_str());  // its warnings leave a usable locale, so the files decide
  }
  ~TestLocale() {
    if (!owned_.empty()) remove_tree(owned_);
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
  std::string owned_;  // the folder compiled for this test alone
};
