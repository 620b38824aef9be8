// The run data file against what is not the store: a second program under
// another name, a file that is no event (damaged, truncated, garbage), import
// files that are no files, and a record torn at the end of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "store/edited_entry.h"
#include "store/event_store.h"
#include "store/run_data_check.h"
#include "store/run_data_file.h"
#include "entries/run_data_opening.h"
#include "store/run_data_format.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

namespace fs = std::filesystem;
using testing::EventFixture;

const std::vector<std::string> kClasses = {"&BASE_TIME=9", "$F1,5,12:00,30,*,3,5,1:30,101", "@M21,F1,1,2:00",
                                           "@W21,F1,2,2:00"};
const std::vector<std::string> kEntries = {
    "101,山田 太郎,やまだ たろう,M21,10:00,34,東京ＯＬＣ,東京",
    "102,佐藤 花子,さとう はなこ,W21,10:01,27,京都大学,京都",
    "103,鈴木 一郎,すずき いちろう,M21,10:02,45,ＯＬクラブ,大阪",
    "104,田中 次郎,たなか じろう,W21,10:03,19,,北海道",
};
const std::set<std::uint16_t> kNumbers = {101, 102, 103, 104};

// A folder on the real disk with the class and entry files.
class RealFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pivex-rd-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "CLASS.IN", std::ios::binary) << testing::sjis_lines(kClasses);
    std::ofstream(dir_ / "ENTRY.IN", std::ios::binary) << testing::sjis_lines(kEntries);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Settings settings_for(const fs::path& run_data) const {
    Settings s;
    s.quiet_mode = true;
    s.class_file_name = (dir_ / "CLASS.IN").string();
    s.entry_file_name = (dir_ / "ENTRY.IN").string();
    s.run_data_name = run_data.string();
    return s;
  }

  struct Program {
    Settings settings;
    std::unique_ptr<Event> event = std::make_unique<Event>();
    CapturedStartupOutput out;
    platform::PosixFileSystem files;
    std::unique_ptr<RunDataFile> run_data;
    int open() {
      clear_event_data(*event);
      run_data = std::make_unique<RunDataFile>(*event, settings, files, out);
      return open_run_data(*run_data, *event, settings, files, out);
    }
  };

  static std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

// A second program on the same file is refused under every name that leads
// to it, before it writes anything.
TEST_F(RealFolder, SecondProgramUnderAnyNameIsRefused) {
  const fs::path data = dir_ / "RUN_DATA";
  Program first;
  first.settings = settings_for(data);
  ASSERT_EQ(first.open(), 0);
  const std::string before = bytes_of(data);
  fs::create_symlink(data, dir_ / "LINK");
  fs::create_hard_link(data, dir_ / "sub" / "HARD");
  const std::string names[] = {
      data.string(),
      (dir_ / "LINK").string(),
      (dir_ / "sub" / "HARD").string(),
      (dir_ / "sub" / ".." / "RUN_DATA").string(),
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Program second;
    second.settings = settings_for(name);
    EXPECT_EQ(second.open(), E_FATAL);
    EXPECT_NE(second.out.errors.find(platform::to_sjis("は他のプログラムが使用中です")), std::string::npos)
        << second.out.errors;
    EXPECT_EQ(bytes_of(data), before);
  }
  // A link to a file not made yet shares its lock with the real name while
  // the first program builds it.
  Program builder;
  builder.settings = settings_for(dir_ / "sub" / "NEW_DATA");
  int error = 0;
  auto held = builder.files.try_lock(builder.files.lock_name(builder.settings.run_data_name) + ".lock", error);
  ASSERT_TRUE(held);
  fs::create_symlink(dir_ / "sub" / "NEW_DATA", dir_ / "NEWLINK");
  Program other;
  other.settings = settings_for(dir_ / "NEWLINK");
  EXPECT_EQ(other.open(), E_FATAL);
  EXPECT_FALSE(fs::exists(dir_ / "sub" / "NEW_DATA"));
  EXPECT_FALSE(fs::exists(dir_ / "sub" / "NEW_DATA.new"));
  // Once the first program has ended, every name opens.
  first.run_data.reset();
  Program later;
  later.settings = settings_for(dir_ / "LINK");
  EXPECT_EQ(later.open(), 0);
}

TEST_F(RealFolder, TheFilesItKeepsAreKnownUnderEveryName) {
  const fs::path data = dir_ / "RUN_DATA";
  Program p;
  p.settings = settings_for(data);
  ASSERT_EQ(p.open(), 0);
  fs::create_symlink(data, dir_ / "LINK");
  fs::create_hard_link(data, dir_ / "sub" / "HARD");
  fs::create_symlink(dir_ / "RUN_DATA.lock", dir_ / "LOCKLINK");
  std::ofstream(dir_ / "REPORT.TXT") << "x";
  std::ofstream(dir_ / "RUN_DATA.log") << "journal";
  std::ofstream(dir_ / "RUN_DATA.new") << "new";
  std::ofstream(dir_ / "RUN_DATA.intent.new") << "new intent";
  std::ofstream(dir_ / "RUN_DATA.station") << "station";
  fs::create_symlink(dir_ / "RUN_DATA.intent", dir_ / "INTENTLINK");
  const struct {
    fs::path name;
    bool kept;
  } rows[] = {
      {data, true},
      {dir_ / "LINK", true},
      {dir_ / "sub" / "HARD", true},
      {dir_ / "sub" / ".." / "RUN_DATA", true},
      {dir_ / "RUN_DATA.lock", true},
      {dir_ / "LOCKLINK", true},
      {dir_ / "RUN_DATA.log", true},
      {dir_ / "RUN_DATA.intent", true},
      {dir_ / "INTENTLINK", true},
      {dir_ / "RUN_DATA.new", true},
      {dir_ / "RUN_DATA.intent.new", true},
      {dir_ / "RUN_DATA.station", true},
      {dir_ / "REPORT.TXT", false},
      {dir_ / "CLASS.IN", false},
      {dir_ / "MISSING", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name.string());
    EXPECT_EQ(p.run_data->holds_file(platform::identity_of_path(r.name.string())), r.kept);
  }
}

// A side file planted as a link (symbolic or hard) or a second name is never
// written through: the start is refused with the file's name and why, and
// every file of the event keeps its bytes; the next start without the plant
// goes on with the event whole.
TEST_F(RealFolder, SideFilesPlantedAsLinksAreRefusedNeverWrittenThrough) {
  const fs::path data = dir_ / "RUN_DATA";
  {
    Program first;
    first.settings = settings_for(data);
    ASSERT_EQ(first.open(), 0);
  }
  const std::string event = bytes_of(data);
  fs::create_directories(dir_ / "ev2");
  const struct {
    const char* what;
    fs::path run_data;  // the event started
    fs::path side;      // where the link is planted
    fs::path target;    // what it leads to
    bool hard;
    bool intent_missing;  // as after a backup put back the guide's way
  } rows[] = {
      {"intent a symbolic link to RUN_DATA", data, dir_ / "RUN_DATA.intent", data, false, false},
      {"intent a hard link to RUN_DATA", data, dir_ / "RUN_DATA.intent", data, true, false},
      {"new intent a symbolic link to RUN_DATA", data, dir_ / "RUN_DATA.intent.new", data, false, true},
      {"new intent a hard link to RUN_DATA", data, dir_ / "RUN_DATA.intent.new", data, true, true},
      {"new run data file in a new folder a link to another event", dir_ / "ev2" / "RUN_DATA",
       dir_ / "ev2" / "RUN_DATA.new", data, false, false},
      {"new run data file a hard link to another event", dir_ / "ev2" / "RUN_DATA", dir_ / "ev2" / "RUN_DATA.new",
       data, true, false},
      {"lock file a symbolic link to RUN_DATA", data, dir_ / "RUN_DATA.lock", data, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string intent = bytes_of(dir_ / "RUN_DATA.intent");
    if (r.intent_missing) fs::remove(dir_ / "RUN_DATA.intent");
    fs::remove(r.side);
    if (r.hard) {
      fs::create_hard_link(r.target, r.side);
    } else {
      fs::create_symlink(r.target, r.side);
    }
    Program p;
    p.settings = settings_for(r.run_data);
    EXPECT_NE(p.open(), 0);
    EXPECT_NE(p.out.text.find(r.side.filename().string()), std::string::npos) << p.out.text;
    EXPECT_NE(p.out.text.find("a link, or not a plain file of its own"), std::string::npos) << p.out.text;
    p.run_data.reset();
    EXPECT_EQ(bytes_of(data), event);
    EXPECT_FALSE(fs::exists(dir_ / "ev2" / "RUN_DATA"));
    fs::remove(r.side);
    if (r.intent_missing) std::ofstream(dir_ / "RUN_DATA.intent", std::ios::binary) << intent;
  }
  Program again;
  again.settings = settings_for(data);
  EXPECT_EQ(again.open(), 0) << again.out.text;
  EXPECT_EQ(again.out.waits, 0);
}

// An intent that is not this file's, or is larger than any intent, puts
// nothing back, says so, waits for the operator and is cleared after; a
// 64 GB one is never read.
TEST_F(RealFolder, AnIntentNotOfThisFileIsToldAndPutsNothingBack) {
  const fs::path data = dir_ / "RUN_DATA";
  fs::create_directories(dir_ / "ev2");
  const fs::path other = dir_ / "ev2" / "RUN_DATA";
  for (const fs::path& name : {data, other}) {
    Program p;
    p.settings = settings_for(name);
    ASSERT_EQ(p.open(), 0);
  }
  // A cut inside an operation of the second event leaves its intent.
  {
    Program p;
    p.settings = settings_for(other);
    ASSERT_EQ(p.open(), 0);
    p.run_data->intent().begin_operation(IntentLabel::class_edit);
    EntryRecordBytes bytes{};
    bytes[0] = 0x11;
    ASSERT_EQ(p.run_data->write_record_bytes(3, bytes), ST_OK);
  }
  const std::string cut_intent = bytes_of(dir_ / "ev2" / "RUN_DATA.intent");
  ASSERT_GT(cut_intent.size(), 48u);
  const std::string event = bytes_of(data);
  const struct {
    const char* what;
    void (*plant)(const fs::path& intent, const std::string& cut);
    const char* reason;
  } rows[] = {
      {"the other event's intent copied in",
       [](const fs::path& intent, const std::string& cut) { std::ofstream(intent, std::ios::binary) << cut; },
       "は別のデータファイルのものです"},
      {"an intent of 64 GB",
       [](const fs::path& intent, const std::string& cut) {
         std::ofstream(intent, std::ios::binary) << cut;
         fs::resize_file(intent, 64ULL << 30);
       },
       "が大きすぎます"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    r.plant(dir_ / "RUN_DATA.intent", cut_intent);
    Program p;
    p.settings = settings_for(data);
    EXPECT_EQ(p.open(), 0) << p.out.text;
    EXPECT_NE(platform::to_utf8(p.out.text).find(r.reason), std::string::npos) << platform::to_utf8(p.out.text);
    EXPECT_NE(platform::to_utf8(p.out.text).find("何も戻しませんでした"), std::string::npos);
    EXPECT_EQ(p.out.waits, 1);
    EXPECT_FALSE(p.run_data->intent().repaired_at_start().operation_undone);
    EXPECT_EQ(bytes_of(data), event);
    EXPECT_LE(fs::file_size(dir_ / "RUN_DATA.intent"), 4u << 20);
  }
}

// Class and entry files that are no plain files: refused with the file's
// name and the reason, and no run data file is made from nothing. A missing
// file is the ordinary start of an event entered by hand.
TEST_F(RealFolder, ImportFilesThatAreNoFilesAreRefused) {
  ASSERT_EQ(mkfifo((dir_ / "FIFO").c_str(), 0600), 0);
  std::ofstream(dir_ / "BIG", std::ios::binary) << std::string(5 * 1024 * 1024, '@');
  const struct {
    const char* what;
    bool entry_file;
    std::string name;
    const char* reason;
  } rows[] = {
      {"class file a FIFO", false, (dir_ / "FIFO").string(), "not a regular file"},
      {"class file a device", false, "/dev/zero", "not a regular file"},
      {"class file a folder", false, (dir_ / "sub").string(), "Is a directory"},
      {"class file of 5 MB", false, (dir_ / "BIG").string(), "larger than 4 MB"},
      {"entry file a FIFO", true, (dir_ / "FIFO").string(), "not a regular file"},
      {"entry file a device", true, "/dev/zero", "not a regular file"},
      {"entry file of 5 MB", true, (dir_ / "BIG").string(), "larger than 4 MB"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Program p;
    p.settings = settings_for(dir_ / "RUN_DATA");
    (r.entry_file ? p.settings.entry_file_name : p.settings.class_file_name) = r.name;
    EXPECT_EQ(p.open(), E_FATAL);
    EXPECT_NE(p.out.errors.find(r.name), std::string::npos) << p.out.errors;
    EXPECT_NE(p.out.errors.find(r.reason), std::string::npos) << p.out.errors;
    EXPECT_NE(p.out.errors.find(platform::to_sjis("を読めません")), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "RUN_DATA"));
    EXPECT_FALSE(fs::exists(dir_ / "RUN_DATA.new"));
  }
  Program missing;
  missing.settings = settings_for(dir_ / "RUN_DATA");
  missing.settings.class_file_name = (dir_ / "NONE.IN").string();
  EXPECT_EQ(missing.open(), 0);
  EXPECT_NE(missing.out.text.find(platform::to_sjis("クラスデータファイルが有りません")), std::string::npos);
}

// A class file the program may not read (as an ordinary user: root reads
// everything): the system's reason, and no run data file.
TEST_F(RealFolder, UnreadableClassFileIsRefusedWithTheSystemsReason) {
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "CLASS.IN", fs::perms::none);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipe_fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    Program p;
    p.settings = settings_for(dir_ / "RUN_DATA");
    const int status = p.open();
    [[maybe_unused]] const ssize_t n = write(pipe_fds[1], p.out.errors.data(), p.out.errors.size());
    _exit(status == E_FATAL ? 0 : 1);
  }
  close(pipe_fds[1]);
  std::string errors;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "cannot become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
  EXPECT_NE(errors.find("CLASS.IN"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Permission denied"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dir_ / "RUN_DATA"));
  EXPECT_FALSE(fs::exists(dir_ / "RUN_DATA.new"));
}

// ---- damaged images ------------------------------------------------------------

std::unique_ptr<EventFixture> small_event() {
  auto fx = std::make_unique<EventFixture>();
  EXPECT_EQ(fx->create(kClasses, kEntries), 0);
  return fx;
}

// What a load of an image gave: the exit status and the entries it holds.
struct Loaded {
  int status = 0;
  std::set<std::uint16_t> numbers;
  std::string errors;
};

Loaded load(EventFixture& fx, const std::string& image) {
  fx.files.set("RUN_DATA", image);
  fx.out = CapturedStartupOutput{};
  Loaded l;
  l.status = fx.reload();
  for (int i = 1; i <= MAX_ENTRIES && fx.event.slot(i).entry_number != ENTRY_END; ++i) {
    if (fx.event.slot(i).entry_number != ENTRY_DELETED) l.numbers.insert(fx.event.slot(i).entry_number);
  }
  l.errors = fx.out.errors;
  return l;
}

// The counters are the recount of the slots the loader made: a record left
// out is counted nowhere.
void expect_counters_of_the_slots(const Event& e) {
  std::array<int, STAGES> starters{};
  for (int i = 1; i <= MAX_ENTRIES && e.slot(i).entry_number != ENTRY_END; ++i) {
    for (int k = 0; k < STAGES; ++k) {
      if (stage_counts(e.slot(i).class_index[k], e.slot(i).start[k])) ++starters[k];
    }
  }
  EXPECT_EQ(e.counters.starters[0], starters[0]);
  EXPECT_EQ(e.counters.starters[1], starters[1]);
}

TEST(DamagedRunData, TruncatedAtEveryRecordBoundaryAndOneByteEitherSide) {
  auto fx = small_event();
  const std::string full = fx->files.contents("RUN_DATA");
  for (int record = 0; record <= 5; ++record) {
    for (int delta : {-1, 0, 1}) {
      const long size = static_cast<long>(entry_record_offset(record)) + delta;
      if (size > static_cast<long>(full.size())) continue;
      SCOPED_TRACE("size " + std::to_string(size));
      const Loaded l = load(*fx, full.substr(0, static_cast<std::size_t>(size)));
      if (size < CLASS_AREA_SIZE) {
        // Too short for a run data file: built anew from the class and entry files.
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.numbers, kNumbers);
        continue;
      }
      ASSERT_EQ(l.status, 0);
      // Whole records 1..n are loaded, nothing else.
      const long whole = std::max(0L, (size - CLASS_AREA_SIZE) / ENTRY_RECORD_SIZE - 1);
      EXPECT_EQ(static_cast<long>(l.numbers.size()), whole);
      EXPECT_TRUE(std::includes(kNumbers.begin(), kNumbers.end(), l.numbers.begin(), l.numbers.end()));
      const long tail = (size - CLASS_AREA_SIZE) % ENTRY_RECORD_SIZE;
      const bool named = l.errors.find(platform::to_sjis("は途中で切れています")) != std::string::npos;
      EXPECT_EQ(named, tail != 0 && size > static_cast<long>(entry_record_offset(1))) << l.errors;
      expect_counters_of_the_slots(fx->event);
    }
  }
}

TEST(DamagedRunData, ImpossibleHeaderClassOrRecordBytes) {
  auto fx = small_event();
  const std::string full = fx->files.contents("RUN_DATA");
  const auto at_record = [](int slot, int offset) { return static_cast<std::size_t>(entry_record_offset(slot)) + offset; };
  const auto stage_class = [&](int slot, int k) {
    return at_record(slot, RECORD_STAGE + k * STAGE_RESULT_SIZE + STAGE_CLASS_INDEX);
  };
  const auto class_next = [](int i) { return static_cast<std::size_t>(i * CLASS_RECORD_SIZE + CLASS_NEXT); };
  enum Outcome { Refused, RecordLeftOut, Loads };
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    Outcome outcome;
    const char* named;  // what the message names
  } rows[] = {
      {"base hour 24", HEADER_BASE_HOUR, 24, Refused, "基準時刻 24"},
      {"base hour 0xFF", HEADER_BASE_HOUR, 0xFF, Refused, "基準時刻 255"},
      {"base hour high byte", HEADER_BASE_HOUR + 1, 0x01, Refused, "基準時刻"},
      {"base hour 23", HEADER_BASE_HOUR, 23, Loads, nullptr},
      {"next class of class 1 is 0x41", class_next(1), 0x41, Refused, "クラスレコード 1"},
      {"next class of class 2 is 0xFC", class_next(2), 0xFC, Refused, "クラスレコード 2"},
      {"next class 0xFA", class_next(2), NEXT_NONE, Loads, nullptr},
      {"record 2 class index 0x41", stage_class(2, 0), 0x41, RecordLeftOut, "Rec 2"},
      {"record 3 final class index 0x80", stage_class(3, 1), 0x80, RecordLeftOut, "Rec 3"},
      {"record 1 reserved byte", at_record(1, RECORD_RESERVED), 0x20, RecordLeftOut, "Rec 1"},
      {"record 4 class index 0xFE", stage_class(4, 1), CLASS_INDEX_DELETED, Loads, nullptr},
      {"record 2 class index 38", stage_class(2, 0), 38, Loads, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::string image = full;
    image[r.at] = static_cast<char>(r.value);
    const Loaded l = load(*fx, image);
    switch (r.outcome) {
      case Refused:
        EXPECT_EQ(l.status, E_BAD_DATA_FILE);
        break;
      case RecordLeftOut:
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.numbers.size(), kNumbers.size() - 1);
        EXPECT_EQ(fx->out.waits, 1) << "the operator gets to read the message";
        EXPECT_NE(l.errors.find(platform::to_sjis("を読み込みません")), std::string::npos);
        expect_counters_of_the_slots(fx->event);
        break;
      case Loads:
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.numbers, kNumbers);
        EXPECT_EQ(l.errors, "");
        break;
    }
    if (r.named != nullptr) {
      EXPECT_NE(l.errors.find(platform::to_sjis(r.named)), std::string::npos) << l.errors;
    }
  }
}

// Garbage after the last record, whole records of it or a part of one: none
// of it becomes an entry.
TEST(DamagedRunData, GarbageAppendedIsNeverAnEntry) {
  auto fx = small_event();
  const std::string full = fx->files.contents("RUN_DATA");
  std::mt19937 random(16);
  for (const std::size_t length : {std::size_t{1}, std::size_t{113}, std::size_t{114}, std::size_t{115},
                                   std::size_t{114 * 20}, std::size_t{114 * 20 + 57}}) {
    SCOPED_TRACE("garbage bytes " + std::to_string(length));
    std::string garbage(length, '\0');
    for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
    if (length >= 4) garbage[2] = garbage[3] = '\x7F';  // an entry number, never the end mark
    const Loaded l = load(*fx, full + garbage);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.numbers, kNumbers);
    expect_counters_of_the_slots(fx->event);
  }
}

// Every byte of the header, a class record and two entry records flipped in
// turn: the load never fails unexpectedly, and whatever it takes holds
// counters that are the recount of its slots.
TEST(DamagedRunData, EveryFlippedByteLoadsConsistentlyOrIsRefused) {
  auto fx = small_event();
  const std::string full = fx->files.contents("RUN_DATA");
  int refused = 0, left_out = 0, loaded = 0;
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < 2 * CLASS_RECORD_SIZE; ++i) offsets.push_back(i);
  for (std::size_t i = entry_record_offset(1); i < entry_record_offset(3); ++i) offsets.push_back(i);
  for (const std::size_t at : offsets) {
    for (const std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
      std::string image = full;
      image[at] = static_cast<char>(image[at] ^ mask);
      const Loaded l = load(*fx, image);
      if (l.status != 0) {
        ++refused;
        ASSERT_TRUE(l.status == E_BAD_DATA_FILE) << "offset " << at << " status " << l.status;
        continue;
      }
      if (l.numbers.size() < kNumbers.size()) {
        ++left_out;
      } else {
        ++loaded;
      }
      expect_counters_of_the_slots(fx->event);
    }
  }
  std::printf("flipped bytes: %d refused, %d with a record left out, %d loaded\n", refused, left_out, loaded);
  EXPECT_GT(refused, 0);
  EXPECT_GT(left_out, 0);
}

// A new entry whose record is cut short at the end of the file: the file is
// cut back, no part of a record stays behind the last whole one.
TEST(DamagedRunData, NewEntryTornAtTheEndLeavesNoPartialRecord) {
  auto fx = small_event();
  const std::string before = fx->files.contents("RUN_DATA");
  fx->event.current_record = EntryRecord{};
  fx->event.current_record.slot_index = 5;
  fx->event.current_record.entry_number = 105;
  fx->event.current_record.stage[0] = {2, 0, 3600, 0, 0, 0};
  fx->files.fail_write_after(0, 50);
  EXPECT_EQ(store_edited_entry(*fx->run_data, fx->event), E_WRITE);
  EXPECT_EQ(fx->files.contents("RUN_DATA"), before);
  // Space is back: the same entry is stored whole.
  EXPECT_EQ(store_edited_entry(*fx->run_data, fx->event), ST_OK);
  EXPECT_EQ(fx->files.contents("RUN_DATA").size(), before.size() + ENTRY_RECORD_SIZE);
}

}  // namespace
}  // namespace pivex
