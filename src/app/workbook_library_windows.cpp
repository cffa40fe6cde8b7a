#include "app/workbook_library.h"

// Linked in statically: unzip from the minizip that libxlsxwriter bundles (sharing its ioapi), expat built
// from Debian's source package.
const WorkbookLibrary* workbook_library(const char*&) {
  static const WorkbookLibrary functions = {
      unzOpen2_64,
      unzClose,
      unzGoToFirstFile,
      unzGoToNextFile,
      unzGetCurrentFileInfo64,
      unzLocateFile,
      unzOpenCurrentFile,
      unzReadCurrentFile,
      unzCloseCurrentFile,
      XML_ParserCreate,
      XML_ParserFree,
      XML_SetUserData,
      XML_SetElementHandler,
      XML_SetCharacterDataHandler,
      XML_SetStartDoctypeDeclHandler,
      XML_Parse,
      XML_StopParser,
  };
  return &functions;
}
