#include <string>

#include "app/shared_library_posix.h"
#include "app/workbook_library.h"

namespace {

// The shared libraries of Debian's libminizip1 and libexpat1, by their sonames.
constexpr char kUnzip[] = "libminizip.so.1";
constexpr char kExpat[] = "libexpat.so.1";
constexpr char kNotLoaded[] =
    "未能载入 libminizip.so.1 和 libexpat.so.1（Debian 软件包 libminizip1 和 libexpat1）：";

}  // namespace

const WorkbookLibrary* workbook_library(const char*& why) {
  static WorkbookLibrary functions;
  static bool loaded = false;
  if (loaded) return &functions;
  void* unzip = dlopen(kUnzip, RTLD_NOW | RTLD_LOCAL);
  void* expat = unzip ? dlopen(kExpat, RTLD_NOW | RTLD_LOCAL) : nullptr;
  WorkbookLibrary& f = functions;
  loaded = unzip && expat && find_function(unzip, "unzOpen2_64", f.unzOpen2_64) &&
           find_function(unzip, "unzClose", f.unzClose) &&
           find_function(unzip, "unzGoToFirstFile", f.unzGoToFirstFile) &&
           find_function(unzip, "unzGoToNextFile", f.unzGoToNextFile) &&
           find_function(unzip, "unzGetCurrentFileInfo64", f.unzGetCurrentFileInfo64) &&
           find_function(unzip, "unzLocateFile", f.unzLocateFile) &&
           find_function(unzip, "unzOpenCurrentFile", f.unzOpenCurrentFile) &&
           find_function(unzip, "unzReadCurrentFile", f.unzReadCurrentFile) &&
           find_function(unzip, "unzCloseCurrentFile", f.unzCloseCurrentFile) &&
           find_function(expat, "XML_ParserCreate", f.XML_ParserCreate) &&
           find_function(expat, "XML_ParserFree", f.XML_ParserFree) &&
           find_function(expat, "XML_SetUserData", f.XML_SetUserData) &&
           find_function(expat, "XML_SetElementHandler", f.XML_SetElementHandler) &&
           find_function(expat, "XML_SetCharacterDataHandler", f.XML_SetCharacterDataHandler) &&
           find_function(expat, "XML_SetStartDoctypeDeclHandler", f.XML_SetStartDoctypeDeclHandler) &&
           find_function(expat, "XML_Parse", f.XML_Parse) &&
           find_function(expat, "XML_StopParser", f.XML_StopParser);
  if (loaded) return &functions;
  static std::string reason;
  reason = not_loaded(kNotLoaded);
  why = reason.c_str();
  return nullptr;
}
