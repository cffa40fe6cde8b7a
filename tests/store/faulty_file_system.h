// The file calls with one of them failing: the real calls, but for the `nth` call of one step, which
// returns `error` and does nothing. Installed for the life of the object.
#pragma once

#include "support/installed_file_system.h"

// Makes one chosen file call fail so that a test can see how the code above it copes. Each
// override asks one shared countdown whether this call is the one to fail, and otherwise hands its
// arguments on to ForwardingFileSystem. Overrides that name the same step draw on the same count,
// whichever of them is called. Once the failure has been given, later calls of that step go
// through again, so a retry or a cleanup meets the real system.
class FaultyFileSystem final : public InstalledFileSystem {
 public:
  // The steps of the calls, in their order, so that a test can name the one that is to fail.
  enum Step {
    // Counts status and status_in together, so the nth call may come from either.
    status_step,
    read_link_step,
    // Shared by open_to_read and open_to_read_in.
    open_step,
    read_step,
    create_step,
    set_mode_step,
    set_owner_step,
    write_step,
    sync_step,
    close_step,
    may_write_step,
    rename_step,
    link_step,
    remove_step,
    sync_folder_step,
    lock_step,
    open_folder_step,
    list_step,
    replace_step,
  };

  // nth counts from 1. With 0 nothing would fail and failed() would be true from the start.
  FaultyFileSystem(Step step, int error, int nth = 1) : step_(step), error_(error), left_(nth) {}

  // Tells whether the failure was really given: a test that expects an error should check it, or a
  // step never reached passes unnoticed.
  bool failed() const { return left_ == 0; }

  int status(const std::string& path, FileStatus& st, bool follow) override {
    return fails(status_step) ? error_ : ForwardingFileSystem::status(path, st, follow);
  }
  int read_link(const std::string& path, std::string& target) override {
    return fails(read_link_step) ? error_ : ForwardingFileSystem::read_link(path, target);
  }
  int open_to_read(const std::string& path, Handle& file, FileStatus& st) override {
    return fails(open_step) ? error_ : ForwardingFileSystem::open_to_read(path, file, st);
  }
  int read(Handle file, char* buffer, size_t size, size_t& got) override {
    // On the failing call, got and buffer stay as the caller left them.
    return fails(read_step) ? error_ : ForwardingFileSystem::read(file, buffer, size, got);
  }
  int set_mode(Handle file, uint32_t mode) override {
    return fails(set_mode_step) ? error_ : ForwardingFileSystem::set_mode(file, mode);
  }
  int set_owner(Handle file, uint32_t owner, uint32_t group) override {
    return fails(set_owner_step) ? error_ : ForwardingFileSystem::set_owner(file, owner, group);
  }
  int write(Handle file, const char* data, size_t size) override {
    return fails(write_step) ? error_ : ForwardingFileSystem::write(file, data, size);
  }
  int sync(Handle file) override { return fails(sync_step) ? error_ : ForwardingFileSystem::sync(file); }
  int close(Handle file) override {
    // The file is closed even when the close is made to fail, as the system does.
    int closed = ForwardingFileSystem::close(file);
    // The injected error takes the place of whatever the real close returned.
    return fails(close_step) ? error_ : closed;
  }
  int open_folder(const std::string& path, Handle& folder) override {
    return fails(open_folder_step) ? error_ : ForwardingFileSystem::open_folder(path, folder);
  }
  int status_in(Handle folder, const std::string& name, FileStatus& st) override {
    return fails(status_step) ? error_ : ForwardingFileSystem::status_in(folder, name, st);
  }
  int open_to_read_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    return fails(open_step) ? error_ : ForwardingFileSystem::open_to_read_in(folder, name, file, st);
  }
  int create_in(Handle folder, const std::string& name, Handle& file) override {
    return fails(create_step) ? error_ : ForwardingFileSystem::create_in(folder, name, file);
  }
  int may_write_in(Handle folder, const std::string& name) override {
    return fails(may_write_step) ? error_ : ForwardingFileSystem::may_write_in(folder, name);
  }
  int rename_in(Handle folder, const std::string& from, const std::string& to, bool replace) override {
    return fails(rename_step) ? error_ : ForwardingFileSystem::rename_in(folder, from, to, replace);
  }
  int replace_in(Handle folder, const std::string& from, const std::string& to, std::string& aside) override {
    return fails(replace_step) ? error_ : ForwardingFileSystem::replace_in(folder, from, to, aside);
  }
  int link_in(Handle folder, const std::string& from, const std::string& to) override {
    return fails(link_step) ? error_ : ForwardingFileSystem::link_in(folder, from, to);
  }
  int remove_in(Handle folder, const std::string& name) override {
    return fails(remove_step) ? error_ : ForwardingFileSystem::remove_in(folder, name);
  }
  int sync_folder_in(Handle folder) override {
    return fails(sync_folder_step) ? error_ : ForwardingFileSystem::sync_folder_in(folder);
  }
  int names_in(Handle folder, std::vector<std::string>& names) override {
    return fails(list_step) ? error_ : ForwardingFileSystem::names_in(folder, names);
  }
  int lock_file(Handle file) override {
    return fails(lock_step) ? error_ : ForwardingFileSystem::lock_file(file);
  }

 private:
  // The order of the tests matters: only calls of the chosen step lower left_, and the check above
  // zero stops it there, so the failure comes once. With nth 2, the first call takes left_ from 2
  // to 1 and passes, the second takes it to 0 and fails, and the third finds 0 and passes.
  bool fails(Step step) { return step == step_ && left_ > 0 && --left_ == 0; }

  Step step_;
  int error_;
  // Matching calls still to come, up to and including the failing one.
  int left_;
};
