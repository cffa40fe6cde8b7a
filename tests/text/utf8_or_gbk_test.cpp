// The rule that tells a UTF-8 text from a GBK one, on real texts in both encodings. The GBK bytes are the
// compiler's (this file is built with a GBK execution charset), the UTF-8 bytes those of u8 literals.
#include "text/utf8_or_gbk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "console/encoding.h"
#include "text/codec.h"

namespace {

std::string bytes(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

struct Text {
  const char* gbk;
  const char8_t* utf8;
};

// Registers' texts: each pair is one text, in GBK and in UTF-8. The euro sign is 0x80 in CP936, and U+20000
// is the GB18030 four-byte sequence 95 32 82 36.
const Text kRegisterTexts[] = {
    {"1001\n张三\n男\n18\n2001.1.1\n北京\n13800000000\nzs@a.cn\n",
     u8"1001\n张三\n男\n18\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"},
    {"-2\n李四\n女\n-19\n2000.2.2\n上海\n139\nls@a.cn\n",
     u8"-2\n李四\n女\n-19\n2000.2.2\n上海\n139\nls@a.cn\n"},
    {"7\n欧阳娜娜\n女\n20\n1999.9.9\n广州天河\n020-1234\nouyang@qq.com\n",
     u8"7\n欧阳娜娜\n女\n20\n1999.9.9\n广州天河\n020-1234\nouyang@qq.com\n"},
    {"8\n阿依·买\n女\n21\n2002.3.4\n乌鲁木齐\n1\na@b\n",
     u8"8\n阿依·买\n女\n21\n2002.3.4\n乌鲁木齐\n1\na@b\n"},
    {"9\n王\x80五\n男\n1\n-\n北京市\n2\nw@x\n", u8"9\n王€五\n男\n1\n-\n北京市\n2\nw@x\n"},
    {"10\n赵\x95\x32\x82\x36\n女\n3\n-\n深圳\n3\nz@y\n", u8"10\n赵𠀀\n女\n3\n-\n深圳\n3\nz@y\n"},
    {"学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n",
     u8"学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n"},
    {"1,张三,男,18,2001.1.1,\"北京,海淀\",138,zs@a.cn\r\n",
     u8"1,张三,男,18,2001.1.1,\"北京,海淀\",138,zs@a.cn\r\n"},
    {"中华人民共和国", u8"中华人民共和国"},
    {"女", u8"女"},
    {"男", u8"男"},
    {"联通", u8"联通"},
};

TEST(Utf8OrGbk, RegisterTextsReadAsTheEncodingTheyAreIn) {
  for (const Text& text : kRegisterTexts) {
    SCOPED_TRACE(bytes(text.utf8));
    EXPECT_FALSE(reads_as_utf8(text.gbk));
    EXPECT_TRUE(reads_as_utf8(bytes(text.utf8)));
  }
}

// The start of a longer file may end inside a character; a whole text that does is no UTF-8.
TEST(Utf8OrGbk, OnlyAStartMayEndInsideACharacter) {
  std::string utf8 = bytes(u8"1001\n张三\n男");
  for (size_t cut = 1; cut <= 2; ++cut) {
    EXPECT_TRUE(reads_as_utf8(utf8.substr(0, utf8.size() - cut), false));
    EXPECT_FALSE(reads_as_utf8(utf8.substr(0, utf8.size() - cut), true));
  }
  std::string gbk = "1001\n张三\n男";
  EXPECT_FALSE(reads_as_utf8(gbk.substr(0, gbk.size() - 1), false));
}

TEST(Utf8OrGbk, AsciiIsGbkAndAByteOrderMarkMeansUtf8) {
  EXPECT_FALSE(reads_as_utf8(""));
  EXPECT_FALSE(reads_as_utf8("1001\nzhang\nm\n18\n"));
  EXPECT_TRUE(reads_as_utf8("\xEF\xBB\xBF"));
  EXPECT_TRUE(
      reads_as_utf8("\xEF\xBB\xBF"
                    "1001\nzhang\n"));
  EXPECT_EQ(utf8_bom_length("\xEF\xBB\xBF"
                            "1"),
            3u);
  EXPECT_EQ(utf8_bom_length("\xEF\xBB"), 0u);
}

// GBK texts that happen to be valid UTF-8 stay GBK: their UTF-8 reading holds characters that no register
// holds, or their GBK reading is plain GB2312.
TEST(Utf8OrGbk, GbkThatIsAlsoValidUtf8StaysGbk) {
  for (const char* gbk : {"女", "姓名：女", "\xC2\xB7", "\xE5\xB0\xB0\xE5\xB0\xB0"}) {
    SCOPED_TRACE(gbk);
    EXPECT_FALSE(reads_as_utf8(gbk));
  }
  // Valid UTF-8, but not a register's characters: Latin, Cyrillic, a zero byte.
  for (const std::string& other : {bytes(u8"Ĳ\n"), bytes(u8"Жук\n"), bytes(u8"张三") + std::string(1, '\0')})
    EXPECT_FALSE(reads_as_utf8(other));
}

// Random registers of Chinese characters from the whole of GBK, the rare ones of its extensions too, with
// a Chinese sex field never read as UTF-8, and the same registers in UTF-8 always do.
TEST(Utf8OrGbk, RandomRegistersWithAChineseSexFieldAreNeverMistaken) {
  const char* env = std::getenv("QINGTONG_SEED");
  unsigned seed = env ? unsigned(std::strtoul(env, nullptr, 10)) : std::random_device{}();
  std::printf("QINGTONG_SEED=%u\n", seed);
  std::mt19937 random(seed);
  // GBK's Chinese characters: leads 81-A0 with any second byte, GB2312's rows B0-F7 with A1-FE, and
  // leads AA-FE with 40-A0.
  auto character = [&](std::string& gbk) {
    for (;;) {
      unsigned lead = 0x81 + random() % 0x7E, second = 0x40 + random() % 0xBF;
      bool chinese = lead <= 0xA0 || (lead >= 0xB0 && lead <= 0xF7 && second >= 0xA1) ||
                     (lead >= 0xAA && second <= 0xA0);
      if (!chinese || second == 0x7F) continue;
      char pair[2] = {char(lead), char(second)};
      // A Chinese character, not one of the private-use codes that GB18030 gives the free places.
      char32_t code = decode_gbk({pair, 2}).code;
      if ((code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF))
        return gbk.append(pair, 2), void();
    }
  };
  for (int i = 0; i < 2000; ++i) {
    std::string gbk = std::to_string(random() % 100000) + "\n";
    for (int field = 0; field < 3; ++field) {
      for (int n = 1 + random() % 4; n > 0; --n) character(gbk);
      gbk += field == 0 ? (random() % 2 ? "\n男\n" : "\n女\n") + std::to_string(random() % 30) + "\n" : "\n";
    }
    std::string utf8;
    to_utf8(gbk.data(), gbk.size(), utf8);
    ASSERT_FALSE(reads_as_utf8(gbk)) << utf8;
    ASSERT_TRUE(reads_as_utf8(utf8)) << utf8;
  }
}

}  // namespace
