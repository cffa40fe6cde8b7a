// The one walk over what a save came to, which the screens and the import word each their own way: which
// outcomes are told, in which order, and whether the save counts as done.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "ops/notice.h"

namespace {

std::vector<SaveNews> heard;

void hear(SaveNews news, const Saved&) { heard.push_back(news); }

TEST(SaveNewsWalk, EachOutcomeIsToldOnceInTheOrderItHappened) {
  auto saved = [](int error, int folder_error, bool changed_outside, bool backup_failed) {
    Saved s;
    s.error = error;
    s.folder_error = folder_error;
    s.changed_outside = changed_outside;
    s.backup_failed = backup_failed;
    return s;
  };
  using enum SaveNews;
  struct Case {
    Saved saved;
    std::vector<SaveNews> news;
    bool done;
  } cases[] = {
      {saved(0, 0, false, false), {}, true},
      {saved(0, EIO, false, false), {not_durable}, true},
      {saved(0, EIO, true, false), {changed_outside, not_durable}, true},
      {saved(ENOSPC, 0, false, false), {failed}, false},
      {saved(ENOSPC, 0, true, false), {changed_outside, failed}, false},
      {saved(EACCES, 0, true, true), {backup_failed}, false},  // nothing was written: nothing else to tell
  };
  for (const Case& c : cases) {
    heard.clear();
    EXPECT_EQ(tell_save(c.saved, hear), c.done);
    EXPECT_EQ(heard, c.news);
  }
}

// A backup named in advance is told by the name it was made under, and so is a version kept at the moment
// of the replacement, before whatever came of the save itself.
TEST(SaveNewsWalk, TheBackupsASaveMadeAreToldBeforeItsOutcome) {
  auto saved = [](int error, const char* backup, bool changed_outside, const char* late, bool unread) {
    Saved s;
    s.error = error;
    s.backup = backup;
    s.changed_outside = changed_outside;
    s.late_backup = late;
    s.unread = unread;
    return s;
  };
  using enum SaveNews;
  struct Case {
    Saved saved;
    std::vector<SaveNews> news;
    bool done;
  } cases[] = {
      {saved(0, "xsxxk.txt.bak", false, "", false), {kept}, true},
      {saved(ENOSPC, "xsxxk.txt.bak", false, "", false), {kept, failed}, false},
      {saved(0, "xsxxk.txt.bak", true, "xsxxk.txt.bak.2", false), {changed_outside, kept_late}, true},
      {saved(0, "", false, "xsxxk.txt.bak", true), {kept_unread}, true},
  };
  for (const Case& c : cases) {
    heard.clear();
    EXPECT_EQ(tell_save(c.saved, hear), c.done);
    EXPECT_EQ(heard, c.news);
  }
}

}  // namespace
