# cmake -DFROM=FILE -DTO=FILE [-DVERSION=V] [-DBOM=ON] -P text_file.cmake copies a text file for Windows
# users: CR LF line ends, VERSION for the word VERSION, and a UTF-8 byte-order mark where asked, so that
# Notepad shows it right.
file(READ ${FROM} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(VERSION)
  string(REPLACE "VERSION" "${VERSION}" text "${text}")
endif()
if(BOM)
  string(ASCII 239 187 191 bom)
  string(PREPEND text "${bom}")
endif()
file(WRITE ${TO} "${text}")
