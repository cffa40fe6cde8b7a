#include <dlfcn.h>

#include <string>

#include "app/workbook_library.h"

namespace {

// The shared libraries of Debian's libminizip1 and libexpat1, by their sonames.
constexpr char kUnzip[] = "libminizip.so.1";
constexpr char kExpat[] = "libexpat.so.1";
constexpr char kNotLoaded[] =
    "未能载入 libminizip.so.1 和 libexpat.so.1（Debian 软件包 libminizip1 和 libexpat1）：";

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

const WorkbookLibrary* workbook_library(const char*& why) {
  static WorkbookLibrary functions;
  static bool loaded = false;
  if (loaded) return &functions;
  void* unzip = dlopen(kUnzip, RTLD_NOW | RTLD_LOCAL);
  void* expat = unzip ? dlopen(kExpat, RTLD_NOW | RTLD_LOCAL) : nullptr;
  WorkbookLibrary& f = functions;
  loaded = unzip && expat && find(unzip, "unzOpen2_64", f.unzOpen2_64) &&
           find(unzip, "unzClose", f.unzClose) && find(unzip, "unzGoToFirstFile", f.unzGoToFirstFile) &&
           find(unzip, "unzGoToNextFile", f.unzGoToNextFile) &&
           find(unzip, "unzGetCurrentFileInfo64", f.unzGetCurrentFileInfo64) &&
           find(unzip, "unzLocateFile", f.unzLocateFile) &&
           find(unzip, "unzOpenCurrentFile", f.unzOpenCurrentFile) &&
           find(unzip, "unzReadCurrentFile", f.unzReadCurrentFile) &&
           find(unzip, "unzCloseCurrentFile", f.unzCloseCurrentFile) &&
           find(expat, "XML_ParserCreate", f.XML_ParserCreate) &&
           find(expat, "XML_ParserFree", f.XML_ParserFree) &&
           find(expat, "XML_SetUserData", f.XML_SetUserData) &&
           find(expat, "XML_SetElementHandler", f.XML_SetElementHandler) &&
           find(expat, "XML_SetCharacterDataHandler", f.XML_SetCharacterDataHandler) &&
           find(expat, "XML_SetStartDoctypeDeclHandler", f.XML_SetStartDoctypeDeclHandler) &&
           find(expat, "XML_Parse", f.XML_Parse) && find(expat, "XML_StopParser", f.XML_StopParser);
  if (loaded) return &functions;
  static std::string reason;  // the loader's own, after the packages' names
  const char* loader = dlerror();
  reason = std::string(kNotLoaded) + (loader ? loader : "");
  why = reason.c_str();
  return nullptr;
}
