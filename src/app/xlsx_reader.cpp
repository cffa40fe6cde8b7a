#include "app/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "text/codec.h"

namespace {

// The archive as minizip reads it, from the bytes in memory.
struct Memory {
  std::string_view bytes;
  uint64_t at = 0;
};

voidpf ZCALLBACK memory_open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK memory_read(voidpf, voidpf stream, void* buffer, uLong size) {
  auto& memory = *static_cast<Memory*>(stream);
  uint64_t left = memory.bytes.size() - std::min<uint64_t>(memory.at, memory.bytes.size());
  uLong taken = uLong(std::min<uint64_t>(size, left));
  std::memcpy(buffer, memory.bytes.data() + memory.at, taken);
  memory.at += taken;
  return taken;
}

uLong ZCALLBACK memory_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memory_tell(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->at; }

long ZCALLBACK memory_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& memory = *static_cast<Memory*>(stream);
  uint64_t from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? memory.at
                  : origin == ZLIB_FILEFUNC_SEEK_END ? memory.bytes.size()
                                                     : 0;
  if (offset > memory.bytes.size() || from > memory.bytes.size() - offset) return -1;
  memory.at = from + offset;
  return 0;
}

int ZCALLBACK memory_close(voidpf, voidpf) { return 0; }
int ZCALLBACK memory_error(voidpf, voidpf) { return 0; }

// An element's or attribute's name without its namespace prefix.
std::string_view local(const char* name) {
  std::string_view full(name);
  size_t colon = full.rfind(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

const char* attribute(const char** attributes, std::string_view name) {
  for (; attributes[0]; attributes += 2)
    if (local(attributes[0]) == name) return attributes[1];
  return nullptr;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

template <typename Number>
bool to_number(std::string_view text, Number& value) {
  text = trimmed(text);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A number as XML Schema writes a double ("-1.5", "2.5E-7"), read with the C library's strtod: the C
// locale's decimal point is the program's, and the C++ library's own reader would add its start-up
// initialisers to every run of the program.
bool to_number(std::string_view text, double& value) {
  text = trimmed(text);
  if (text.empty() || text.size() > 64 || text.find_first_not_of("0123456789+-.eE") != std::string_view::npos)
    return false;
  char digits[65];
  std::memcpy(digits, text.data(), text.size());
  digits[text.size()] = '\0';
  char* end = nullptr;
  value = std::strtod(digits, &end);
  return end == digits + text.size();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A text as the workbook stores it, with each _xHHHH_ (the escape of a character that XML cannot hold, and
// _x005F_ of the underscore itself) as the character it stands for.
std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '_' && at + 6 < text.size() && text[at + 1] == 'x' && text[at + 6] == '_') {
      int code = 0;
      for (size_t i = at + 2; i < at + 6 && code >= 0; ++i)
        code = hex_digit(text[i]) < 0 ? -1 : code * 16 + hex_digit(text[i]);
      if (code >= 0 && append_utf8(char32_t(code), out)) {
        at += 6;
        continue;
      }
    }
    out += text[at];
  }
  return out;
}

// What a member's XML is read for: each element's start and end, and the characters between.
class XmlReader {
 public:
  virtual ~XmlReader() = default;
  virtual void start(std::string_view name, const char** attributes) = 0;
  virtual void end(std::string_view) {}
  virtual void characters(std::string_view) {}
  bool bad = false;  // the XML is well formed but what it says cannot be (a string that is not there, say)
  bool too_large = false;  // what it says expands past the limit (one long shared string in every cell)
};

struct ParseContext {
  const WorkbookLibrary& library;
  XML_Parser parser;
  XmlReader& reader;
  bool doctype = false;
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<ParseContext*>(data)->reader.start(local(name), attributes);
}
void XMLCALL on_end(void* data, const XML_Char* name) {
  static_cast<ParseContext*>(data)->reader.end(local(name));
}
void XMLCALL on_characters(void* data, const XML_Char* text, int length) {
  static_cast<ParseContext*>(data)->reader.characters(std::string_view(text, size_t(length)));
}
// A document type declaration may declare entities, which no workbook has: the parse stops at it.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& context = *static_cast<ParseContext*>(data);
  context.doctype = true;
  context.library.XML_StopParser(context.parser, XML_FALSE);
}

// The zip archive and the parse of its members.
class Archive {
 public:
  Archive(const WorkbookLibrary& library, std::string_view bytes) : library_(library), memory_{bytes, 0} {
    zlib_filefunc64_def functions = {memory_open, memory_read,  memory_write, memory_tell,
                                     memory_seek, memory_close, memory_error, &memory_};
    file_ = library_.unzOpen2_64("", &functions);
  }
  ~Archive() {
    if (file_) library_.unzClose(file_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Every member's name and whether it is encrypted.
  WorkbookFault check(std::string& member) {
    if (!file_) return WorkbookFault::broken;
    std::string name(65536, '\0');
    for (int at = library_.unzGoToFirstFile(file_); at != UNZ_END_OF_LIST_OF_FILE;
         at = library_.unzGoToNextFile(file_)) {
      unz_file_info64 info;
      if (at != UNZ_OK || library_.unzGetCurrentFileInfo64(file_, &info, name.data(), uLong(name.size()),
                                                           nullptr, 0, nullptr, 0) != UNZ_OK)
        return WorkbookFault::broken;
      member.assign(name.data(), std::min<size_t>(info.size_filename, name.size()));
      if (!safe_name(member)) return WorkbookFault::unsafe_name;
      if (info.flag & 1) return WorkbookFault::encrypted;
    }
    return WorkbookFault::none;
  }

  bool has(const std::string& name) { return library_.unzLocateFile(file_, name.c_str(), 2) == UNZ_OK; }

  // Parses the member `name` into `reader`.
  WorkbookFault parse(const std::string& name, XmlReader& reader) {
    if (!has(name)) return WorkbookFault::missing_sheet;
    if (library_.unzOpenCurrentFile(file_) != UNZ_OK) return WorkbookFault::broken;
    XML_Parser parser = library_.XML_ParserCreate(nullptr);
    if (!parser) {
      library_.unzCloseCurrentFile(file_);
      return WorkbookFault::broken;
    }
    ParseContext context{library_, parser, reader};
    library_.XML_SetUserData(parser, &context);
    library_.XML_SetElementHandler(parser, on_start, on_end);
    library_.XML_SetCharacterDataHandler(parser, on_characters);
    library_.XML_SetStartDoctypeDeclHandler(parser, on_doctype);
    auto buffer = std::make_unique<char[]>(kChunk);
    WorkbookFault fault = WorkbookFault::none;
    for (size_t total = 0;;) {
      int got = library_.unzReadCurrentFile(file_, buffer.get(), kChunk);
      if (got < 0) {
        fault = WorkbookFault::broken;
        break;
      }
      total += size_t(got);
      if (total > kMostMemberBytes) {
        fault = WorkbookFault::too_large;
        break;
      }
      if (library_.XML_Parse(parser, buffer.get(), got, got == 0) != XML_STATUS_OK) {
        fault = context.doctype ? WorkbookFault::doctype : WorkbookFault::broken;
        break;
      }
      if (got == 0) break;
    }
    int closed = library_.unzCloseCurrentFile(file_);  // tells a checksum that does not match
    library_.XML_ParserFree(parser);
    if (fault == WorkbookFault::none && reader.too_large) fault = WorkbookFault::too_large;
    if (fault == WorkbookFault::none && (closed != UNZ_OK || reader.bad)) fault = WorkbookFault::broken;
    return fault;
  }

 private:
  static constexpr unsigned kChunk = 65536;

  static bool safe_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    for (size_t start = 0; start <= name.size();) {
      size_t end = std::min(name.find_first_of("/\\", start), name.size());
      if (name.substr(start, end - start) == "..") return false;
      start = end + 1;
    }
    return name.find(':') == std::string_view::npos;  // no drive letter
  }

  const WorkbookLibrary& library_;
  Memory memory_;
  unzFile file_ = nullptr;
};

// xl/_rels/workbook.xml.rels: the parts that the workbook's relationships name.
class Relationships : public XmlReader {
 public:
  struct Target {
    std::string part, type;
  };
  std::map<std::string, Target> by_id;

  void start(std::string_view name, const char** attributes) override {
    if (name != "Relationship") return;
    const char* id = attribute(attributes, "Id");
    const char* target = attribute(attributes, "Target");
    const char* type = attribute(attributes, "Type");
    if (!id || !target) return;
    std::string_view to(target);
    by_id[id] = {to.starts_with('/') ? std::string(to.substr(1)) : "xl/" + std::string(to), type ? type : ""};
  }

  // The part of the one relationship whose type ends in `/kind`, or `otherwise`.
  std::string part_of_type(std::string_view kind, const char* otherwise) const {
    for (const auto& [id, target] : by_id)
      if (target.type.size() > kind.size() && target.type.ends_with(kind) &&
          target.type[target.type.size() - kind.size() - 1] == '/')
        return target.part;
    return otherwise;
  }
};

// xl/workbook.xml: its sheets in order, and its date system.
class WorkbookPart : public XmlReader {
 public:
  struct Sheet {
    std::string name, relationship;
  };
  std::vector<Sheet> sheets;
  bool date1904 = false;

  void start(std::string_view name, const char** attributes) override {
    if (name == "workbookPr") {
      const char* system = attribute(attributes, "date1904");
      date1904 = system && (std::strcmp(system, "1") == 0 || std::strcmp(system, "true") == 0);
    }
    if (name != "sheet") return;
    const char* sheet = attribute(attributes, "name");
    const char* id = attribute(attributes, "id");
    sheets.push_back({sheet ? sheet : "", id ? id : ""});
  }
};

// xl/styles.xml: which cell formats show their number as a date.
class Styles : public XmlReader {
 public:
  std::vector<bool> date_of_format;  // by the index of the cell format, a cell's s

  void start(std::string_view name, const char** attributes) override {
    if (name == "numFmt") {
      const char* id = attribute(attributes, "numFmtId");
      const char* code = attribute(attributes, "formatCode");
      int number = 0;
      if (id && code && to_number(id, number)) codes_[number] = code;
    } else if (name == "cellXfs") {
      in_cell_formats_ = true;
    } else if (name == "xf" && in_cell_formats_) {
      const char* id = attribute(attributes, "numFmtId");
      int number = 0;
      if (!id || !to_number(id, number)) number = 0;
      format_ids_.push_back(number);
    }
  }
  void end(std::string_view name) override {
    if (name == "cellXfs") in_cell_formats_ = false;
    if (name != "styleSheet") return;
    for (int id : format_ids_) {
      auto code = codes_.find(id);
      date_of_format.push_back(is_date_format(id, code == codes_.end() ? "" : code->second));
    }
  }

 private:
  std::map<int, std::string> codes_;
  std::vector<int> format_ids_;
  bool in_cell_formats_ = false;
};

// The text of a string item, <si> or <is>: its <t> and those of its rich text runs <r>, without the
// phonetic guide of <rPh> that East-Asian Excel keeps beside a name.
class StringItem {
 public:
  void start(std::string_view name) {
    if (name == "rPh") ++in_phonetic_;
    if (name == "t" && in_phonetic_ == 0) in_text_ = true;
  }
  void end(std::string_view name) {
    if (name == "rPh") --in_phonetic_;
    if (name == "t") in_text_ = false;
  }
  void characters(std::string_view text) {
    if (in_text_) text_ += text;
  }
  std::string taken() {
    std::string text = unescaped(text_);
    text_.clear();
    return text;
  }

 private:
  std::string text_;
  int in_phonetic_ = 0;
  bool in_text_ = false;
};

// xl/sharedStrings.xml: the texts that text cells name by their index.
class SharedStrings : public XmlReader {
 public:
  std::vector<std::string> strings;

  void start(std::string_view name, const char**) override {
    if (name == "si") in_item_ = true;
    if (in_item_) item_.start(name);
  }
  void end(std::string_view name) override {
    if (!in_item_) return;
    item_.end(name);
    if (name != "si") return;
    strings.push_back(item_.taken());
    in_item_ = false;
  }
  void characters(std::string_view text) override { item_.characters(text); }

 private:
  StringItem item_;
  bool in_item_ = false;
};

constexpr unsigned kMostColumns = 16384;  // A to XFD

// A cell reference such as "B3": its column from 0 and its row from 1; false when it is none.
bool read_reference(std::string_view reference, unsigned& column, int& row) {
  size_t at = 0;
  unsigned number = 0;
  for (; at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z'; ++at) {
    number = number * 26 + unsigned(reference[at] - 'A' + 1);
    if (number > kMostColumns) return false;
  }
  if (at == 0) return false;
  column = number - 1;
  return to_number(reference.substr(at), row) && row >= 1;
}

// An ISO 8601 date, with or without a time of day, as the 1900 system's serial.
bool read_iso_date(std::string_view text, double& serial) {
  int year = 0, month = 0, day = 0;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !to_number(text.substr(0, 4), year) ||
      !to_number(text.substr(5, 2), month) || !to_number(text.substr(8, 2), day) || month < 1 || month > 12 ||
      day < 1 || day > 31)
    return false;
  serial = serial_of_date(year, month, day);
  if (text.size() == 10) return true;
  int hour = 0, minute = 0;
  double second = 0;
  std::string_view time = text.substr(10);
  if (time.size() < 6 || time[0] != 'T' || time[3] != ':' || !to_number(time.substr(1, 2), hour) ||
      !to_number(time.substr(4, 2), minute))
    return false;
  if (time.size() > 6 && (time[6] != ':' || !to_number(time.substr(7), second))) return false;
  serial += (hour * 3600 + minute * 60 + second) / 86400;
  return true;
}

// A worksheet's rows.
class SheetPart : public XmlReader {
 public:
  SheetPart(const std::vector<std::string>& strings, const std::vector<bool>& date_of_format, bool date1904,
            std::vector<WorksheetRow>& rows)
      : strings_(strings), date_of_format_(date_of_format), date1904_(date1904), rows_(rows) {}

  void start(std::string_view name, const char** attributes) override {
    if (name == "row") {
      const char* number = attribute(attributes, "r");
      int row = 0;
      row_.number = number && to_number(number, row) && row >= 1 ? row : row_.number + 1;
      row_.cells.clear();
      column_ = -1;
    } else if (name == "c") {
      start_cell(attributes);
    } else if (in_cell_) {
      if (name == "v") in_value_ = true;
      if (name == "f") formula_ = true;
      if (name == "is") in_inline_ = true;
      if (in_inline_) inline_.start(name);
    }
  }

  void end(std::string_view name) override {
    if (name == "row") {
      std::stable_sort(row_.cells.begin(), row_.cells.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      if (!row_.cells.empty()) rows_.push_back(row_);
    } else if (name == "c") {
      end_cell();
    } else if (in_cell_) {
      if (name == "v") in_value_ = false;
      if (in_inline_) inline_.end(name);
      if (name == "is") in_inline_ = false;
    }
  }

  void characters(std::string_view text) override {
    if (in_value_) value_ += text;
    if (in_inline_) inline_.characters(text);
  }

 private:
  void start_cell(const char** attributes) {
    in_cell_ = true;
    formula_ = false;
    value_.clear();
    const char* reference = attribute(attributes, "r");
    unsigned column = unsigned(column_ + 1);
    int row = row_.number;
    if (reference && !read_reference(reference, column, row)) bad = true;
    column_ = int(column);
    const char* type = attribute(attributes, "t");
    type_ = type ? type : "n";
    const char* style = attribute(attributes, "s");
    size_t index = 0;
    is_date_ = style && to_number(style, index) && index < date_of_format_.size() && date_of_format_[index];
  }

  void end_cell() {
    in_cell_ = false;
    WorkbookCell cell;
    bool valued = !value_.empty() || type_ == "inlineStr";
    if (type_ == "inlineStr") {
      cell.kind = WorkbookCell::text;
      cell.string = inline_.taken();
    } else if (!valued) {
      cell.formula = formula_;
    } else if (type_ == "s") {
      size_t index = 0;
      if (!to_number(value_, index) || index >= strings_.size()) {
        bad = true;
        return;
      }
      cell.kind = WorkbookCell::text;
      cell.string = strings_[index];
    } else if (type_ == "str") {
      cell.kind = WorkbookCell::text;
      cell.string = unescaped(value_);
    } else if (type_ == "b") {
      cell.kind = WorkbookCell::boolean;
      cell.value = value_ == "1" || value_ == "true";
    } else if (type_ == "e") {
      cell.kind = WorkbookCell::error;
      cell.string = value_;
    } else if (type_ == "d") {
      cell.kind = WorkbookCell::date;
      if (!read_iso_date(value_, cell.value)) bad = true;
    } else {
      if (!to_number(value_, cell.value)) bad = true;
      cell.kind = is_date_ ? WorkbookCell::date : WorkbookCell::number;
      if (is_date_ && date1904_) cell.value = serial_from_1904(cell.value);
    }
    if (cell.kind == WorkbookCell::empty && !cell.formula) return;
    text_bytes_ += cell.string.size();
    if (text_bytes_ > kMostMemberBytes) {
      too_large = true;
      return;
    }
    row_.cells.emplace_back(unsigned(column_), std::move(cell));
  }

  const std::vector<std::string>& strings_;
  const std::vector<bool>& date_of_format_;
  bool date1904_;
  std::vector<WorksheetRow>& rows_;
  WorksheetRow row_;
  int column_ = -1;
  bool in_cell_ = false, in_value_ = false, in_inline_ = false, formula_ = false;
  bool is_date_ = false;
  size_t text_bytes_ = 0;  // of the texts of the cells so far, each shared string counted where it stands
  std::string type_, value_;
  StringItem inline_;
};

// The OLE2 compound file's signature, and its directory entries' names, in UTF-16 little-endian.
constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Whether the compound file `bytes` holds a stream named `name` (ASCII): a directory entry of 128 bytes,
// at a multiple of 128 after the header, with that name, its length in bytes (the terminating zero
// included) at 64 and the type of a stream (2) at 66.
bool has_stream(std::string_view bytes, std::string_view name) {
  for (size_t at = 512; at + 128 <= bytes.size(); at += 128) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (byte(66) != 2 || byte(64) != (name.size() + 1) * 2 || byte(65) != 0) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = byte(2 * i) == static_cast<unsigned char>(name[i]) && byte(2 * i + 1) == 0;
    if (same) return true;
  }
  return false;
}

}  // namespace

FileKind file_kind(std::string_view bytes) {
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) return FileKind::zip;
  if (!bytes.starts_with(kCompoundFile)) return FileKind::text;
  if (has_stream(bytes, "EncryptedPackage")) return FileKind::protected_workbook;
  if (has_stream(bytes, "Workbook") || has_stream(bytes, "Book")) return FileKind::legacy_workbook;
  return FileKind::compound_file;
}

WorkbookFault read_worksheet(const WorkbookLibrary& library, std::string_view archive,
                             const std::string* sheet, Worksheet& worksheet, std::string& member) {
  Archive zip(library, archive);
  if (WorkbookFault fault = zip.check(member); fault != WorkbookFault::none) return fault;
  member = "xl/workbook.xml";
  if (!zip.has(member)) return WorkbookFault::not_workbook;
  WorkbookPart book;
  if (WorkbookFault fault = zip.parse(member, book); fault != WorkbookFault::none) return fault;
  Relationships relationships;
  member = "xl/_rels/workbook.xml.rels";
  if (WorkbookFault fault = zip.parse(member, relationships); fault != WorkbookFault::none)
    return fault == WorkbookFault::missing_sheet ? WorkbookFault::not_workbook : fault;
  for (const WorkbookPart::Sheet& each : book.sheets) worksheet.sheet_names.push_back(each.name);
  if (book.sheets.empty()) return WorkbookFault::no_sheet;
  auto chosen = sheet ? std::find_if(book.sheets.begin(), book.sheets.end(),
                                     [&](const WorkbookPart::Sheet& each) { return each.name == *sheet; })
                      : book.sheets.begin();
  if (chosen == book.sheets.end()) return WorkbookFault::no_such_sheet;
  worksheet.name = chosen->name;
  auto target = relationships.by_id.find(chosen->relationship);
  member = target == relationships.by_id.end() ? chosen->relationship : target->second.part;
  if (target == relationships.by_id.end() || !zip.has(member)) return WorkbookFault::missing_sheet;
  std::string part = member;

  SharedStrings strings;
  member = relationships.part_of_type("sharedStrings", "xl/sharedStrings.xml");
  if (zip.has(member))
    if (WorkbookFault fault = zip.parse(member, strings); fault != WorkbookFault::none) return fault;
  Styles styles;
  member = relationships.part_of_type("styles", "xl/styles.xml");
  if (zip.has(member))
    if (WorkbookFault fault = zip.parse(member, styles); fault != WorkbookFault::none) return fault;
  member = part;
  SheetPart rows(strings.strings, styles.date_of_format, book.date1904, worksheet.rows);
  return zip.parse(member, rows);
}
