// A program killed at any point of the import or of a run of record writes
// leaves a run data file that the next start can trust: an import cut short
// leaves no RUN_DATA at all, every change synced before the kill is there, and
// the counters are those of the records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/settings.h"
#include "platform/file_io.h"
#include "store/edited_entry.h"
#include "store/event_store.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "entries/startup_dialogue.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

// Passes every call to the real disk and kills the process (SIGKILL, no
// clean-up of any kind) just before the write, sync or rename numbered `kill_at`.
class KillingFileSystem final : public platform::FileSystem {
 public:
  explicit KillingFileSystem(int kill_at) : left_(kill_at) {}

  long long file_size(const std::string& name) override { return disk_.file_size(name); }
  std::unique_ptr<platform::File> create(const std::string& name, int& error) override {
    return wrap(disk_.create(name, error));
  }
  std::unique_ptr<platform::File> open_read_write(const std::string& name, int& error) override {
    return wrap(disk_.open_read_write(name, error));
  }
  bool read_whole(const std::string& name, std::string& contents, int& error) override {
    return disk_.read_whole(name, contents, error);
  }
  bool replace(const std::string& from, const std::string& to, int& error) override {
    step();
    return disk_.replace(from, to, error);
  }
  bool remove(const std::string& name) override { return disk_.remove(name); }
  std::unique_ptr<platform::FileLock> try_lock(const std::string& name, int& error) override {
    return disk_.try_lock(name, error);
  }
  platform::FileIdentity identify(const std::string& name) override { return disk_.identify(name); }
  std::string lock_name(const std::string& name) override { return disk_.lock_name(name); }
  std::unique_ptr<platform::FileLock> try_lock_file(const std::string& name, int& error) override {
    return disk_.try_lock_file(name, error);
  }

  void step() {
    if (left_-- == 0) raise(SIGKILL);
  }

 private:
  class File final : public platform::File {
   public:
    File(KillingFileSystem& owner, std::unique_ptr<platform::File> real) : owner_(owner), real_(std::move(real)) {}
    long read_at(std::uint64_t o, std::uint8_t* d, std::size_t n) override { return real_->read_at(o, d, n); }
    long write_at(std::uint64_t o, const std::uint8_t* d, std::size_t n) override {
      owner_.step();
      return real_->write_at(o, d, n);
    }
    bool sync() override {
      owner_.step();
      return real_->sync();
    }
    int error_number() const override { return real_->error_number(); }
    platform::FileIdentity identity() const override { return real_->identity(); }
    long long size() const override { return real_->size(); }
    bool truncate(std::uint64_t size) override {
      owner_.step();
      return real_->truncate(size);
    }

   private:
    KillingFileSystem& owner_;
    std::unique_ptr<platform::File> real_;
  };

  std::unique_ptr<platform::File> wrap(std::unique_ptr<platform::File> real) {
    if (!real) return nullptr;
    return std::make_unique<File>(*this, std::move(real));
  }

  platform::PosixFileSystem disk_;
  int left_;
};

constexpr int kEntries = 40;

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pivex_crash_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    settings_.class_file_name = (dir_ / "CLASS.IN").string();
    settings_.entry_file_name = (dir_ / "ENTRY.IN").string();
    settings_.run_data_name = (dir_ / "RUN_DATA").string();
    settings_.quiet_mode = true;
    std::vector<std::string> entries;
    for (int n = 1; n <= kEntries; ++n) {
      entries.push_back(std::to_string(n) + ",名前" + std::to_string(n) + ",,M21," + std::to_string(9 + n % 3) + ":00");
    }
    std::ofstream(settings_.class_file_name, std::ios::binary)
        << testing::sjis_lines({"$F1,10,12:00,60,*,3,6,1:30", "@M21,F1,1,2:00"});
    std::ofstream(settings_.entry_file_name, std::ios::binary) << testing::sjis_lines(entries);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs `body` in a child that is killed at file operation `kill_at`;
  // true when the child was killed (false: it ran to its end).
  template <typename Body>
  bool run_killed_at(int kill_at, Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
      KillingFileSystem files(kill_at);
      body(files);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // Loads RUN_DATA as the next start would.
  int load(Event& event) {
    clear_event_data(event);
    CapturedStartupOutput out;
    platform::PosixFileSystem disk;
    RunDataFile file(event, settings_, disk, out);
    return open_run_data(file, event, settings_, disk, out);
  }

  std::filesystem::path dir_;
  Settings settings_;
};

TEST_F(CrashTest, ImportKilledAnywhereLeavesNoFileOrACompleteOne) {
  bool completed = false;
  for (int kill_at = 0; !completed; ++kill_at) {
    SCOPED_TRACE(kill_at);
    std::filesystem::remove(settings_.run_data_name);
    const bool killed = run_killed_at(kill_at, [this](platform::FileSystem& files) {
      auto event = std::make_unique<Event>();
      clear_event_data(*event);
      CapturedStartupOutput out;
      RunDataFile file(*event, settings_, files, out);
      _exit(open_run_data(file, *event, settings_, files, out));
    });
    completed = !killed;
    if (killed) {
      ASSERT_FALSE(std::filesystem::exists(settings_.run_data_name)) << "a cut-short import left RUN_DATA";
    }
    // The next start builds or loads a complete file.
    auto event = std::make_unique<Event>();
    ASSERT_EQ(load(*event), 0);
    EXPECT_EQ(find_slot(*event, kEntries), kEntries);
    EXPECT_EQ(event->counters.starters[0], kEntries);
    ASSERT_LT(kill_at, 500);
  }
}

TEST_F(CrashTest, RecordWritesKilledAnywhereKeepEveryCommittedChange) {
  {
    auto event = std::make_unique<Event>();
    ASSERT_EQ(load(*event), 0);  // creates RUN_DATA
  }
  const std::string pristine = [this] {
    std::ifstream in(settings_.run_data_name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  bool completed = false;
  for (int kill_at = 0; !completed; ++kill_at) {
    SCOPED_TRACE(kill_at);
    std::ofstream(settings_.run_data_name, std::ios::binary | std::ios::trunc) << pristine;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // Each operation records a finish for one entry and syncs, then reports
    // the entry number as committed.
    const bool killed = run_killed_at(kill_at, [&](platform::FileSystem& files) {
      close(pipe_fds[0]);
      auto event = std::make_unique<Event>();
      clear_event_data(*event);
      CapturedStartupOutput out;
      RunDataFile file(*event, settings_, files, out);
      if (open_run_data(file, *event, settings_, files, out) != 0) _exit(1);
      for (std::uint16_t n = 1; n <= kEntries; ++n) {
        if (find_entry(*event, file, n) != ST_FOUND) _exit(2);
        StageResult& s = event->current_record.stage[STAGE_PRE];
        s.status = STATUS_RECORDED;
        s.finish = static_cast<TimeValue>(s.start + 1000 + n);
        s.elapsed = static_cast<TimeValue>(1000 + n);
        if (store_edited_entry(file, *event) != ST_OK || file.sync() != ST_OK) _exit(3);
        if (write(pipe_fds[1], &n, sizeof n) != sizeof n) _exit(4);
      }
      _exit(0);
    });
    close(pipe_fds[1]);
    std::uint16_t committed = 0, n = 0;
    while (read(pipe_fds[0], &n, sizeof n) == sizeof n) committed = n;
    close(pipe_fds[0]);
    completed = !killed;

    auto event = std::make_unique<Event>();
    ASSERT_EQ(load(*event), 0);
    int with_result = 0;
    for (int slot = 1; slot <= kEntries; ++slot) {
      const EntrySlot& s = event->slot(slot);
      const bool has = (s.status[STAGE_PRE] & STATUS_RECORDED) != 0;
      if (s.entry_number <= committed) {
        EXPECT_TRUE(has) << "committed change of entry " << s.entry_number << " lost";
      }
      if (s.entry_number > committed + 1) {
        EXPECT_FALSE(has) << "entry " << s.entry_number << " changed before its turn";
      }
      with_result += has ? 1 : 0;
    }
    EXPECT_EQ(event->counters.starters[0], kEntries);
    EXPECT_EQ(event->counters.remaining[0], kEntries - with_result);
    EXPECT_EQ(event->cls(2).starter_count, kEntries);
    EXPECT_EQ(event->cls(2).ranked_count, with_result);
    ASSERT_LT(kill_at, 500);
  }
}

}  // namespace
}  // namespace pivex
