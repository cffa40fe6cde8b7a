#include "console/encoding.h"

#include <langinfo.h>

#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace {

// What the terminal takes: GBK bytes as they are (GBK, GB2312, CP936), GB18030, which gives the euro sign
// other bytes than CP936, or UTF-8.
enum class Encoding { gbk, gb18030, utf8 };
Encoding terminal = Encoding::utf8;

// The locale name that LC_CTYPE takes from the environment, as setlocale looks it up.
const char* ctype_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "";
}

// True for a locale whose codeset is no GBK one, whether or not it is installed: the plain C locale, and
// a name that says UTF-8. Any other name is looked up.
bool surely_not_gbk(const char* locale) {
  std::string_view name = locale;
  if (name.empty() || name == "C" || name == "POSIX") return true;
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset(name.substr(dot + 1, name.find('@') - dot - 1));
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

}  // namespace

bool terminal_is_utf8() { return terminal == Encoding::utf8; }

Decoder terminal_decoder() {
  switch (terminal) {
    case Encoding::gbk: return decode_gbk;
    case Encoding::gb18030: return decode_gb18030;
    case Encoding::utf8: break;
  }
  return decode_utf8;
}

void init_encoding() {
  terminal = Encoding::utf8;
  if (surely_not_gbk(ctype_locale())) return;  // what setlocale would find, without its cost
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  for (const char* gbk : {"GBK", "GB2312", "CP936"})
    if (strcasecmp(codeset, gbk) == 0) terminal = Encoding::gbk;
  if (strcasecmp(codeset, "GB18030") == 0) terminal = Encoding::gb18030;
}

void to_terminal(const char* gbk, size_t size, std::string& out) {
  switch (terminal) {
    case Encoding::gbk: out.append(gbk, size); return;
    case Encoding::gb18030: from_gbk({gbk, size}, append_gb18030, out); return;
    case Encoding::utf8: gbk_to_utf8({gbk, size}, out); return;
  }
}
