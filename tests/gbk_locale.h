// A GBK locale for tests: none is installed on these machines, so it is compiled once from the locales
// package's sources into a folder of its own, used with LOCPATH and LC_ALL=zh_CN.GBK.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The folder to give as LOCPATH, or "" when the locale cannot be made here.
inline std::string gbk_locale_path() {
  static const std::string path = [] {
    const std::string dir = "/tmp/qingtong-gbk-locale";
    if (access((dir + "/zh_CN.GBK/LC_CTYPE").c_str(), R_OK) == 0) return dir;
    char scratch[] = "/tmp/qingtong-gbk-locale-XXXXXX";
    if (!mkdtemp(scratch)) return std::string();
    std::string command = "localedef -i zh_CN -f GBK " + std::string(scratch) + "/zh_CN.GBK >/dev/null 2>&1";
    std::system(command.c_str());  // its warnings leave a usable locale, so the files decide
    bool made = access((std::string(scratch) + "/zh_CN.GBK/LC_CTYPE").c_str(), R_OK) == 0;
    // Tests run side by side: the first to finish puts its copy in place, the others keep theirs unused.
    if (made && rename(scratch, dir.c_str()) != 0) return std::string(scratch);
    return made ? dir : std::string();
  }();
  return path;
}
