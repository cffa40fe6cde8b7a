// The store file: its eight-line record format, what loads when the file does not fit it, and saving.
#include "store/store_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/installed_file_system.h"

namespace {

class StoreFile : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qingtong-store-XXXXXX";
    dir_ = mkdtemp(name);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    settle_store_files();  // the store's folder is this test's
    std::memset(s, 0, sizeof s);
    N = 0;
  }
  void TearDown() override {
    ASSERT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + dir_).c_str());
  }
  static void write(const char* name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  static std::string read(const char* name) {
    std::ostringstream text;
    text << std::ifstream(name, std::ios::binary).rdbuf();
    return text.str();
  }
  // The table as text, one line a record, to compare tables whole.
  static std::string table() {
    std::string text;
    for (int i = 0; i < N; ++i) {
      const Student& r = s[i];
      text += std::to_string(r.num) + "|" + r.name + "|" + r.sex + "|" + std::to_string(r.age) + "|" +
              r.birth + "|" + r.addr + "|" + r.tel + "|" + r.mail + "\n";
    }
    return text;
  }
  std::string dir_;
};

const std::string kTwo =
    "1001\n张三\n男\n18\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"
    "-2\n李四\n女\n-19\n2000.2.2\n上海\n139\nls@a.cn\n";
const std::string kTwoTable =
    "1001|张三|男|18|2001.1.1|北京|13800000000|zs@a.cn\n"
    "-2|李四|女|-19|2000.2.2|上海|139|ls@a.cn\n";

TEST_F(StoreFile, LoadsAndSavesTheEightLineForm) {
  write(kStoreFile, kTwo);
  Load load = READ();
  EXPECT_EQ(load.status, Load::whole);
  EXPECT_EQ(load.count, 2);
  EXPECT_EQ(table(), kTwoTable);
  ASSERT_TRUE(SAVE(N));
  EXPECT_EQ(read(kStoreFile), kTwo);
  ASSERT_TRUE(WRITE());
  EXPECT_EQ(read(kSnapshotFile), kTwo);
}

TEST_F(StoreFile, BlankSeparatedAndCrlfFilesLoadTheSameAndAreWrittenBackWithLf) {
  for (const std::string& text : {
           std::string(
               "1001 张三 男 18 2001.1.1 北京 13800000000 zs@a.cn -2 李四 女 -19 2000.2.2 上海 139 ls@a.cn"),
           std::string("1001\r\n张三\r\n男\r\n18\r\n2001.1.1\r\n北京\r\n13800000000\r\nzs@a.cn\r\n"
                       "-2\t李四 女\r\n\r\n-19 2000.2.2\n上海\r\n139\r\nls@a.cn\r\n\r\n"),
       }) {
    write(kStoreFile, text);
    N = 0;
    EXPECT_EQ(READ().status, Load::whole);
    EXPECT_EQ(table(), kTwoTable);
    ASSERT_TRUE(SAVE(N));
    EXPECT_EQ(read(kStoreFile), kTwo);
  }
}

// A save asked to stop just before its new file takes the old one's place leaves the old file and no
// temporary; asked and let go on, it saves.
TEST_F(StoreFile, ASaveStoppedBeforeTheReplaceLeavesTheOldFileAlone) {
  write(kStoreFile, kTwo);
  ASSERT_EQ(READ().status, Load::whole);
  N = 1;
  static int asked = 0;
  asked = 0;
  Saved stopped = SAVE(N, [] { return ++asked > 0; });
  EXPECT_EQ(stopped.error, kStopped);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(read(kStoreFile), kTwo);
  EXPECT_EQ(std::system("test \"$(ls -A)\" = xsxxk.txt"), 0) << "the temporary file is left";
  EXPECT_TRUE(SAVE(N, [] { return ++asked < 0; }));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(read(kStoreFile), kTwo.substr(0, kTwo.find("-2\n")));
}

TEST_F(StoreFile, MissingFileIsAnEmptyRegister) {
  Load load = READ();
  EXPECT_EQ(load.status, Load::whole);
  EXPECT_EQ(N, 0);
  ASSERT_TRUE(SAVE(0));
  EXPECT_EQ(read(kStoreFile), "");
  EXPECT_EQ(access("xsxxk.txt.bak", F_OK), -1);
}

// Each damaged file loads what fits; what is saved then loads back as the same table.
TEST_F(StoreFile, DamagedFilesLoadWhatFitsAndSaveWhatLoadsBack) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += std::to_string(i) + " n s 1 b a t m\n";
  struct Case {
    std::string file;
    Load::Status status;
    int count;
    std::string last;  // the last record loaded
  } cases[] = {
      {kTwo + "1003\n王五\n", Load::cut_short, 3, "1003|王五|-|0|-|-|-|-\n"},
      {kTwo + "1003\n王五\n男\n20\n", Load::cut_short, 3, "1003|王五|男|20|-|-|-|-\n"},
      {kTwo + "1003\n", Load::cut_short, 3, "1003|-|-|0|-|-|-|-\n"},
      {kTwo + "abc 王五 男 20 b a t m\n", Load::misfit, 2, "-2|李四|女|-19|2000.2.2|上海|139|ls@a.cn\n"},
      {kTwo + "1003 王五 男 二十 b a t m\n", Load::misfit, 3, "1003|王五|男|0|-|-|-|-\n"},
      {kTwo + "99999999999 王五 男 20 b a t m\n", Load::misfit, 2,
       "-2|李四|女|-19|2000.2.2|上海|139|ls@a.cn\n"},
      {forty + "40 n s 1 b a t m\n", Load::too_many, 40, "39|n|s|1|b|a|t|m\n"},
      {forty + "\n\n  \n", Load::whole, 40, "39|n|s|1|b|a|t|m\n"},
      {"1 欧阳诸葛司马 性别不明 1 1234567890 地址地址地址 123456789012345 "
       "abcdefghijklmnopqrstuvwxyz\n",
       Load::word_cut, 1, "1|欧阳诸葛|性别|1|123456789|地址地址|12345678901234|abcdefghijklmnopqrst\n"},
      {std::string("1 a\0b s 1 b a t m\n", 18), Load::zero_byte, 1, "1|a?b|s|1|b|a|t|m\n"},
  };
  for (const Case& c : cases) {
    write(kStoreFile, c.file);
    std::memset(s, 0, sizeof s);
    N = 0;
    Load load = READ();
    EXPECT_EQ(load.status, c.status) << c.file;
    EXPECT_EQ(load.count, c.count) << c.file;
    std::string loaded = table();
    EXPECT_TRUE(loaded.ends_with(c.last)) << loaded;
    ASSERT_TRUE(SAVE(N));
    std::memset(s, 0, sizeof s);
    N = 0;
    EXPECT_EQ(READ().status, Load::whole) << c.file;
    EXPECT_EQ(table(), loaded);
    unlink("xsxxk.txt.bak");
  }
}

TEST_F(StoreFile, KeepsADamagedFileAsABackupBeforeTheFirstRewrite) {
  const std::string damaged = kTwo + "oops";
  write(kStoreFile, damaged);
  write("xsxxk.txt.bak", "an older backup");
  EXPECT_EQ(READ().status, Load::misfit);
  ASSERT_TRUE(SAVE(N));
  ASSERT_TRUE(SAVE(N));  // only the first rewrite keeps a copy
  EXPECT_EQ(read("xsxxk.txt.bak"), "an older backup");
  EXPECT_EQ(read("xsxxk.txt.bak.2"), damaged);
  EXPECT_EQ(access("xsxxk.txt.bak.3", F_OK), -1);
  EXPECT_EQ(read(kStoreFile), kTwo);
}

// Between two saves of one run another program appends in place (as `echo >>` does) or saves by rename (as
// editors do): the next save keeps its version and says so, however the save finds it (read before the
// write, or compared aside after an exchange), and the save after it keeps nothing more.
TEST_F(StoreFile, AChangeBetweenTwoSavesIsKeptOnceAndTold) {
  const std::string other = kTwo + "1003\n王五\n男\n20\n1999.3.3\n广州\n137\nww@a.cn\n";
  for (bool by_rename : {false, true}) {
    SCOPED_TRACE(by_rename ? "by rename" : "in place");
    write(kStoreFile, kTwo);
    READ();
    ASSERT_TRUE(SAVE(N));  // the first save of the run; the next finds the folder's ways known
    if (by_rename) {
      write("other.tmp", other);
      ASSERT_EQ(rename("other.tmp", kStoreFile), 0);
    } else {
      std::ofstream(kStoreFile, std::ios::binary | std::ios::app) << other.substr(kTwo.size());
    }
    Saved saved = SAVE(N);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved.changed_outside);
    EXPECT_EQ(saved.backup, "xsxxk.txt.bak");
    EXPECT_EQ(saved.late_backup, "");
    EXPECT_EQ(read("xsxxk.txt.bak"), other);
    EXPECT_EQ(read(kStoreFile), kTwo);
    saved = SAVE(N);
    EXPECT_FALSE(saved.changed_outside);
    EXPECT_EQ(saved.backup + saved.late_backup, "");
    EXPECT_EQ(access("xsxxk.txt.bak.2", F_OK), -1);
    unlink("xsxxk.txt.bak");
  }
}

TEST_F(StoreFile, AFailedSaveKeepsWhatStandsAndLeavesNoTemporary) {
  write(kStoreFile, kTwo);
  READ();
  ASSERT_EQ(mkdir("sub", 0700), 0);
  ASSERT_EQ(rename(kStoreFile, "sub/xsxxk.txt"), 0);
  ASSERT_EQ(mkdir(kStoreFile, 0700), 0);  // only a regular file is ever replaced
  Saved saved = SAVE(N);
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.error, kNotRegularFile);
  EXPECT_FALSE(store_in_sync());
  EXPECT_EQ(access(".xsxxk.txt.tmp", F_OK), -1);
  ASSERT_EQ(rmdir(kStoreFile), 0);
  ASSERT_TRUE(SAVE(N));
  EXPECT_TRUE(store_in_sync());
  EXPECT_EQ(read(kStoreFile), kTwo);
}

// The real calls, but the first `taken` temporary names (all, with -1) are taken by another hand.
class TakenNames final : public InstalledFileSystem {
 public:
  explicit TakenNames(int taken) : taken_(taken) {}
  int create_in(Handle folder, const std::string& name, Handle& file) override {
    tried.push_back(name);
    if (taken_ < 0 || int(tried.size()) <= taken_) return EEXIST;
    return ForwardingFileSystem::create_in(folder, name, file);
  }
  std::vector<std::string> tried;

 private:
  int taken_;
};

// A temporary name has 64 random bits, so that nobody makes it ahead; one that is taken all the same is
// passed over for a fresh one, and when every one tried is taken the save says so.
TEST_F(StoreFile, ATakenTemporaryNameIsPassedOverForAFreshOne) {
  write(kStoreFile, kTwo);
  READ();
  {
    TakenNames names(3);
    ASSERT_TRUE(SAVE(N));
    ASSERT_EQ(names.tried.size(), 4u);
    std::set<std::string> distinct(names.tried.begin(), names.tried.end());
    EXPECT_EQ(distinct.size(), 4u);
    for (const std::string& name : names.tried) {
      ASSERT_TRUE(name.starts_with(".xsxxk.txt.") && name.ends_with(".tmp")) << name;
      std::string random = name.substr(11, name.size() - 15);
      EXPECT_EQ(random.size(), 16u) << name;
      EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
  }
  TakenNames every(-1);
  Saved saved = SAVE(N);
  EXPECT_EQ(saved.error, kNamesTaken);
  EXPECT_EQ(read(kStoreFile), kTwo);
}

// A file system that reports no names at all for a file (a link count of 0) leaves the second-name check
// out: the register loads and saves as anywhere else.
class NoLinkCounts final : public InstalledFileSystem {
 public:
  int status_in(Handle folder, const std::string& name, FileStatus& st) override {
    int error = ForwardingFileSystem::status_in(folder, name, st);
    st.links = 0;
    return error;
  }
};

TEST_F(StoreFile, AFileSystemWithoutLinkCountsSkipsTheSecondNameCheck) {
  write("xsxxk.txt", kTwo);
  NoLinkCounts no_counts;
  Load load = READ();
  EXPECT_EQ(load.status, Load::whole);
  EXPECT_EQ(load.count, 2);
  s[0].age = 19;
  EXPECT_TRUE(SAVE(N));
  EXPECT_NE(read("xsxxk.txt").find("1001\n张三\n男\n19\n"), std::string::npos);
}

}  // namespace
