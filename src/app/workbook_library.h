// The workbook reader's two libraries, minizip's unzip for the archive and expat for its XML: linked into
// the Windows program; on Linux loaded from the system's shared libraries only when a workbook is
// imported, so that no other run pays for loading them at start-up.
#pragma once

#ifdef _WIN32
#define XML_STATIC  // expat is linked in, not imported from a DLL
#endif
#include <expat.h>
#include <minizip/unzip.h>

// The functions of the two libraries that the reader calls.
struct WorkbookLibrary {
  decltype(&::unzOpen2_64) unzOpen2_64;
  decltype(&::unzClose) unzClose;
  decltype(&::unzGoToFirstFile) unzGoToFirstFile;
  decltype(&::unzGoToNextFile) unzGoToNextFile;
  decltype(&::unzGetCurrentFileInfo64) unzGetCurrentFileInfo64;
  decltype(&::unzLocateFile) unzLocateFile;
  decltype(&::unzOpenCurrentFile) unzOpenCurrentFile;
  decltype(&::unzReadCurrentFile) unzReadCurrentFile;
  decltype(&::unzCloseCurrentFile) unzCloseCurrentFile;
  decltype(&::XML_ParserCreate) XML_ParserCreate;
  decltype(&::XML_ParserFree) XML_ParserFree;
  decltype(&::XML_SetUserData) XML_SetUserData;
  decltype(&::XML_SetElementHandler) XML_SetElementHandler;
  decltype(&::XML_SetCharacterDataHandler) XML_SetCharacterDataHandler;
  decltype(&::XML_SetStartDoctypeDeclHandler) XML_SetStartDoctypeDeclHandler;
  decltype(&::XML_Parse) XML_Parse;
  decltype(&::XML_StopParser) XML_StopParser;
};

// The libraries; null when they cannot be loaded, `why` (GBK) then saying why.
const WorkbookLibrary* workbook_library(const char*& why);
