#include "session.h"

#include <cstdio>
#include <stdexcept>

#include "support/files.h"

namespace {

// Forty surnames of one character each: names, and so records, all have the same length.
constexpr const char* kSurnames[kRecords] = {"赵", "钱", "孙", "李", "周", "吴", "郑", "王", "冯", "陈",
                                             "褚", "卫", "蒋", "沈", "韩", "杨", "朱", "秦", "尤", "许",
                                             "何", "吕", "施", "张", "孔", "曹", "严", "华", "金", "魏",
                                             "陶", "姜", "戚", "谢", "邹", "喻", "柏", "水", "窦", "章"};

struct Record {
  int num;
  std::string name, sex;
  int age;
  std::string birth, addr, tel, mail;
};

// Record i of the register; the numbers come in a shuffled order so that sorting has work to do.
Record record(int i) {
  int num = 1001 + (i * 17) % kRecords;
  char tel[16], mail[16], birth[16];
  std::snprintf(tel, sizeof tel, "138000010%02d", i);
  std::snprintf(mail, sizeof mail, "s%02d@a.cn", i);
  std::snprintf(birth, sizeof birth, "200%d.1.1", i % 10);
  return {num, std::string(kSurnames[i]) + "明", i % 2 ? "女" : "男", 18 + i % 2, birth, "北京", tel, mail};
}

std::string typed_fields(const Record& r) {
  return std::to_string(r.num) + "\n" + r.name + "\n" + r.sex + "\n" + std::to_string(r.age) + "\n" +
         r.birth + "\n" + r.addr + "\n" + r.tel + "\n" + r.mail + "\n";
}

std::string gbk(const std::string& utf8) {
  std::string result;
  if (!convert_text(utf8, "CP936", "UTF-8", result))
    throw std::runtime_error("cannot convert the register to GBK");
  return result;
}

// The length of one record in the store file: the same for every record of the register.
size_t record_size() { return gbk(typed_fields(record(0))).size(); }

}  // namespace

std::string full_store() {
  std::string text;
  for (int i = 0; i < kRecords; ++i) text += typed_fields(record(i));
  return gbk(text);
}

Session heavy_session() {
  const size_t size = record_size();
  Session session;
  auto save = [&](int records) { session.saves.push_back({"xsxxk.txt", records * size}); };
  std::string& in = session.input;
  for (int i = 0; i < kRecords; ++i) {  // adding: one record, then "no more"
    in += "2\n1\n" + typed_fields(record(i)) + "2\n";
    save(i + 1);
  }
  for (int i = 0; i < kRecords; ++i) {  // searching: by number, once more, by name, no more
    Record r = record(i);
    in += "5\n1\n" + std::to_string(r.num) + "\ny\n2\n" + r.name + "\nn\n";
  }
  for (int i = 0; i < kRecords; ++i) {  // modifying by number: the age, then the address; each is saved
    Record r = record(i);
    in += "3\n1\n" + std::to_string(r.num) + "\n2\n" + std::to_string(r.age + 2) + "\ny\n4\n上海\nn\nn\n";
    save(kRecords);
    save(kRecords);
  }
  in += "7\n";  // sorting, saved
  save(kRecords);
  in += "6\n";                          // listing
  for (int i = 0; i < kRecords; ++i) {  // deleting, by number and by name in turn; saved as the screen ends
    Record r = record(i);
    in += i % 2 ? "4\n2\n" + r.name + "\nn\n" : "4\n1\n" + std::to_string(r.num) + "\nn\n";
    save(kRecords - 1 - i);
  }
  in += "0\n";
  session.saves.push_back({"newstudk.txt", 0});  // the snapshot of the empty register
  return session;
}
