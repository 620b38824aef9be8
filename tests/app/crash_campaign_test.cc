// kill -9 at random moments of a race day on the real program: while the
// event is imported, while finish times are committed (with the ranking
// that follows each), while the final start times are calculated, and while
// the full data is exported to a file. After every kill the program is
// started again in the same folder; it must come up, its RUN_DATA must
// decode, every result the operator saw confirmed (the screen moved on to the
// next empty entry screen) must be there, and the status panel must show the
// counters recounted from the file.
//
// The moments come from a fixed seed (printed), so a failing run can be
// repeated exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis_text.h"

#include "app/crash_image.h"
#include "app/crash_operator.h"
#include "app/crash_session.h"

namespace pivex::crash {
namespace {

constexpr unsigned kSeed = 20261220;

struct Figures {
  int points = 0;
  int lost = 0;
  int journal_unstored = 0;  // journal lines for a result the file never held
  int journal_missing = 0;   // results confirmed well before a kill without their line
  int crashes = 0;
  int torn_calculations = 0;  // final starts of an earlier calculation taken away by a cut-short one
  int killed_after_confirmation = 0;   // commit kills that came after the screen moved on
  int killed_before_confirmation = 0;  // ... and before it
  int unconfirmed_found_stored = 0;    // of those before, the result was already on the disk
  int undone_at_start = 0;             // starts that undid an operation cut short (and said so)
  int by_kind[4] = {0, 0, 0, 0};  // import, commit, final calculation, export
};

// What the operator gives a stage: a finish time, or DNS / DNF through the
// result-status panel.
enum class Result { kTime, kDns, kDnf };

// One confirmed result: the stage's finish as the operator keyed it, or its status.
struct Confirmed {
  unsigned number;
  int stage;
  Result kind;
  std::uint16_t finish;
};

// Whether the stage holds the result.
bool stage_holds(const StageImage& st, const Confirmed& c) {
  switch (c.kind) {
    case Result::kTime:
      return (st.status & 0x01) != 0 && (st.status & 0xB6) == 0 && st.finish == c.finish &&
             st.elapsed == static_cast<std::uint16_t>(c.finish - st.start);
    case Result::kDns:
      return (st.status & 0x05) == 0x05 && st.elapsed == 0xF183;
    case Result::kDnf:
      return (st.status & 0x03) == 0x03 && st.elapsed == 0xF182;
  }
  return false;
}

// Keys an entry code, opens the result-status panel with TAB and sets the
// status of the panel row `row` (11 DNF, 12 DNS) with CR; then CR in the
// blank finish field leads to the confirmation.
bool key_status(Session& s, unsigned code, int row) {
  s.type(std::to_string(code) + "\x0b\r");
  if (!s.wait([&] { return finish_field_ready(s); }, 8)) return false;
  s.type("\t");
  if (!s.wait([&] { return s.screen().cursor_row() == 10 && s.screen().cursor_column() == 60; }, 8)) return false;
  s.type("\033[B");  // the penalty count field passes ↓ on
  if (!s.wait([&] { return s.screen().attribute(11, 48) == 46; }, 8)) return false;
  if (row == 12 && !s.key_until("\033[B", [&] { return s.screen().attribute(12, 48) == 46; })) return false;
  if (!s.key_until("\r", [&] { return finish_field_ready(s); })) return false;
  s.type("\r");
  return s.wait([&] { return confirm_prompt_shown(s); }, 8);
}

// A result as the journal tells it: RESULT and STATUS lines, the state after
// the last arrow. Other lines give nothing.
std::optional<Confirmed> journal_result(const std::string& line, int base_hour) {
  std::vector<std::string> f;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  if (f.size() != 7 || (f[1] != "RESULT" && f[1] != "STATUS") || f[2].empty()) return std::nullopt;
  static const std::string kPre = platform::to_sjis("予選");
  static const std::string kArrow = platform::to_sjis(" → ");
  static const std::string kFinish = platform::to_sjis("着 ");
  static const std::string kDns = platform::to_sjis("欠席");
  static const std::string kDnf = platform::to_sjis("棄権");
  const std::size_t arrow = f[6].rfind(kArrow);
  const std::string now = arrow == std::string::npos ? f[6] : f[6].substr(arrow + kArrow.size());
  Confirmed c{static_cast<unsigned>(std::stoul(f[2])), f[4] == kPre ? 0 : 1, Result::kTime, 0};
  if (now.rfind(kDns, 0) == 0) {
    c.kind = Result::kDns;
  } else if (now.rfind(kDnf, 0) == 0) {
    c.kind = Result::kDnf;
  } else if (now.rfind(kFinish, 0) == 0) {
    int h = 0, m = 0, sec = 0;
    if (std::sscanf(now.c_str() + kFinish.size(), "%d:%d:%d", &h, &m, &sec) != 3) return std::nullopt;
    c.finish = static_cast<std::uint16_t>((h - base_hour) * 3600 + m * 60 + sec);
  } else {
    return std::nullopt;
  }
  return c;
}

bool same_result(const Confirmed& a, const Confirmed& b) {
  return a.number == b.number && a.stage == b.stage && a.kind == b.kind &&
         (a.kind != Result::kTime || a.finish == b.finish);
}

class Campaign {
 public:
  explicit Campaign(const fs::path& dir) : dir_(dir), random_(kSeed) {}

  Figures figures;

  fs::path run_data() const { return dir_ / "RUN_DATA"; }

  double uniform(double hi) { return std::uniform_real_distribution<double>(0, hi)(random_); }
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random_); }

  // Starts the program and waits for the main menu; false (with a failure
  // recorded) when it does not come up.
  bool start(Session& s, const std::string& when) {
    session_confirmed_.clear();
    if (!s.start(dir_)) {
      ADD_FAILURE() << "cannot start pivex";
      return false;
    }
    // An operation cut short is undone at start-up, and the operator told so
    // before the menu comes: Enter leads on.
    const auto undone_shown = [&] { return s.screen().dump().find("行う前の状態に戻しました") != std::string::npos; };
    if (s.wait([&] { return main_menu_at(s, 4) || undone_shown(); }, 15) && !main_menu_at(s, 4)) {
      ++figures.undone_at_start;
      s.type("\r");
    }
    if (!s.wait([&] { return main_menu_at(s, 4); }, 15)) {
      if (s.exited() && s.exit_status() < 0) ++figures.crashes;
      ADD_FAILURE() << "no main menu after " << when << " (exit " << s.exit_status() << ")\n"
                    << s.screen().dump();
      return false;
    }
    return true;
  }

  // The file decodes and holds every confirmed result; the one in flight at
  // the kill is either its old or its new value.
  bool check_file(const std::string& when) {
    const RunImage image = decode_run_data(run_data());
    if (!image.problem.empty()) {
      ADD_FAILURE() << "RUN_DATA does not decode after " << when << ": " << image.problem;
      return false;
    }
    auto holds = [&](const Confirmed& c) {
      const RecordImage* r = image.find(static_cast<std::uint16_t>(c.number));
      return r != nullptr && stage_holds(r->stage[static_cast<std::size_t>(c.stage)], c);
    };
    // The result keyed when the program was killed, unconfirmed: the file may
    // hold it (then it is the stored result from now on) or the old one.
    if (in_flight_ && holds(*in_flight_)) {
      confirmed_[{in_flight_->number, in_flight_->stage}] = *in_flight_;
      ++figures.unconfirmed_found_stored;
      history_.push_back(*in_flight_);
    }
    in_flight_.reset();
    check_journal(image.base_hour, when);
    for (const auto& [key, c] : confirmed_) {
      if (!holds(c)) {
        ++figures.lost;
        ADD_FAILURE() << "confirmed result of entry " << c.number << " stage " << c.stage << " (kind "
                      << static_cast<int>(c.kind) << ", finish " << c.finish << ") lost after " << when;
      }
    }
    return true;
  }

  // The journal beside RUN_DATA: no line tells of a result the file never
  // held (a line is written only after its record), and every result
  // confirmed before the operator went on typing has its line.
  void check_journal(int base_hour, const std::string& when) {
    std::vector<Confirmed> told;
    const std::string bytes = read_bytes(dir_ / "RUN_DATA.log");
    std::size_t from = 0;
    while (from < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", from);
      if (end == std::string::npos) break;
      if (const auto c = journal_result(bytes.substr(from, end - from), base_hour)) told.push_back(*c);
      from = end + 2;
    }
    for (const Confirmed& t : told) {
      bool stored = false;
      for (const Confirmed& h : history_) stored = stored || same_result(t, h);
      if (!stored) {
        ++figures.journal_unstored;
        ADD_FAILURE() << "journal line for entry " << t.number << " stage " << t.stage
                      << " that RUN_DATA never held, after " << when;
      }
    }
    for (const Confirmed& m : must_have_) {
      bool found = false;
      for (const Confirmed& t : told) found = found || same_result(t, m);
      if (!found) {
        ++figures.journal_missing;
        ADD_FAILURE() << "no journal line for the confirmed result of entry " << m.number << " stage "
                      << m.stage << ", after " << when;
      }
    }
  }

  // The status panel of the finish-time screen against the recount of the file.
  void check_panel(Session& s, const std::string& when) {
    const PanelCounts shown = read_panel(s);
    const Counts counted = recount(decode_run_data(run_data()));
    ASSERT_TRUE(shown.ok) << s.screen().dump();
    EXPECT_EQ(counts_text(shown.counts), counts_text(counted)) << "status panel after " << when;
  }

  // Commits a finish for a random starter of `stage`; when `kill_after` is
  // not negative the program is killed that many seconds after the
  // confirming CR. Returns false when the screens did not go as expected.
  bool commit(Session& s, int stage, double kill_after, bool& confirmed) {
    // The screen has waited for keys since the results confirmed earlier in
    // this run: their journal lines are written.
    must_have_.insert(must_have_.end(), session_confirmed_.begin(), session_confirmed_.end());
    session_confirmed_.clear();
    const RunImage image = decode_run_data(run_data());
    std::vector<const RecordImage*> starters;
    for (const auto& r : image.records) {
      const StageImage& st = r.stage[static_cast<std::size_t>(stage)];
      // A stage with a status in place of its time (DNS, DNF, ...) would need
      // the status cleared first; such runners are left as they are.
      if (r.entry_number != 0xFFFF && st.class_index >= 1 && st.class_index <= 38 && st.start > 0 &&
          st.start < 0x7000 && (st.status & 0xB6) == 0)
        starters.push_back(&r);
    }
    if (starters.empty()) {
      ADD_FAILURE() << "no starter in stage " << stage;
      return false;
    }
    const RecordImage& runner = *starters[pick(static_cast<unsigned>(starters.size()))];
    const std::uint16_t start = runner.stage[static_cast<std::size_t>(stage)].start;
    const auto finish = static_cast<std::uint16_t>(start + 600 + pick(4800));
    const unsigned code = runner.entry_number * 10u + static_cast<unsigned>(stage);
    const unsigned roll = pick(10);
    const Result kind = roll == 0 ? Result::kDns : roll == 1 ? Result::kDnf : Result::kTime;
    const bool keyed = kind == Result::kTime ? key_result(s, code, clock_text(finish, image.base_hour))
                                             : key_status(s, code, kind == Result::kDns ? 12 : 11);
    if (!keyed) {
      ADD_FAILURE() << "entry " << code << " did not reach the confirmation\n" << s.screen().dump();
      return false;
    }
    const int before = s.clears();
    s.key("\r");
    if (kill_after >= 0) {
      usleep(static_cast<useconds_t>(kill_after * 1e6));
      s.kill9();
      confirmed = s.clears() > before;
      ++(confirmed ? figures.killed_after_confirmation : figures.killed_before_confirmation);
    } else {
      const auto t0 = s.sent_at();
      confirmed = s.wait([&] { return entry_code_ready(s, before); }, 10);
      if (!confirmed) {
        ADD_FAILURE() << "commit of " << code << " not confirmed\n" << s.screen().dump();
        return false;
      }
      const double took = std::chrono::duration<double>(Session::Clock::now() - t0).count();
      commit_time_ = commit_time_ == 0 ? took : std::min(commit_time_, took);
    }
    const Confirmed result{runner.entry_number, stage, kind, finish};
    if (confirmed) {
      confirmed_[{runner.entry_number, stage}] = result;
      history_.push_back(result);
      if (kill_after < 0) session_confirmed_.push_back(result);
    } else {
      in_flight_ = result;
    }
    return true;
  }

  double commit_time() const { return commit_time_; }
  std::size_t journal_checked() const { return must_have_.size(); }

 private:
  fs::path dir_;
  std::mt19937 random_;
  std::map<std::pair<unsigned, int>, Confirmed> confirmed_;
  std::optional<Confirmed> in_flight_;
  std::vector<Confirmed> history_;            // every result the file has held
  std::vector<Confirmed> must_have_;          // results whose journal line must be there
  std::vector<Confirmed> session_confirmed_;  // confirmed in this run, not killed
  double commit_time_ = 0;
};

fs::path fresh_event_dir(const char* name) {
  const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"CLASS.IN", "ENTRY.IN"})
    fs::copy_file(fs::path(PIVEX_SOURCE_DIR) / "examples/sample" / f, dir / f);
  return dir;
}

double seconds_since(Session::Clock::time_point t0) {
  return std::chrono::duration<double>(Session::Clock::now() - t0).count();
}

TEST(CrashCampaign, KillNineAtRandomPointsOfARaceDay) {
  if (!fs::exists(pivex_binary())) GTEST_SKIP() << "pivex not built";
  const fs::path dir = fresh_event_dir("pivex-crash");
  Campaign campaign(dir);
  Figures& fig = campaign.figures;
  std::printf("crash campaign: seed %u, folder %s\n", kSeed, dir.c_str());

  // The reference import, uninterrupted, and how long it takes.
  double import_time = 0;
  std::string reference;
  {
    Session s;
    const auto t0 = Session::Clock::now();
    ASSERT_TRUE(campaign.start(s, "the first import"));
    import_time = seconds_since(t0);
    reference = read_bytes(campaign.run_data());
    s.kill9();
  }
  ASSERT_TRUE(decode_run_data(campaign.run_data()).problem.empty());

  // 1. Killed while the event is imported: the next start builds the same file.
  for (int i = 0; i < 40; ++i) {
    for (const char* f : {"RUN_DATA", "RUN_DATA.new"}) fs::remove(dir / f);
    {
      Session s;
      ASSERT_TRUE(s.start(dir));
      usleep(static_cast<useconds_t>(campaign.uniform(import_time * 1.2) * 1e6));
      s.kill9();
    }
    ++fig.points;
    ++fig.by_kind[0];
    Session s;
    if (!campaign.start(s, "a kill during the import")) break;
    if (read_bytes(campaign.run_data()) != reference) {
      ++fig.lost;
      ADD_FAILURE() << "import killed at point " << i << " gave a different RUN_DATA";
    }
    s.kill9();
  }

  // A few uninterrupted commits give the time a commit takes.
  {
    Session s;
    ASSERT_TRUE(campaign.start(s, "the import"));
    ASSERT_TRUE(open_entry_screen(s));
    for (int i = 0; i < 3; ++i) {
      bool confirmed = false;
      ASSERT_TRUE(campaign.commit(s, 0, -1, confirmed));
      campaign.check_panel(s, "a commit");
    }
    s.kill9();
  }
  // Kills spread over the shortest commit seen and a little beyond, so that
  // they fall inside the commit as well as after it.
  const double window = std::max(campaign.commit_time() * 1.5, 0.002);
  std::printf("crash campaign: shortest commit %.1f ms, import %.1f ms\n", campaign.commit_time() * 1e3,
              import_time * 1e3);

  // 2. Killed while a finish is committed and its class ranked.
  auto commit_round = [&](int stage_mix, int i) {
    Session s;
    const std::string when = "kill point " + std::to_string(fig.points);
    if (!campaign.start(s, when)) return false;
    if (!campaign.check_file(when)) return false;
    if (!open_entry_screen(s)) {
      ADD_FAILURE() << "no entry screen after " << when << "\n" << s.screen().dump();
      return false;
    }
    campaign.check_panel(s, "restart after " + when);
    bool confirmed = false;
    const int stage = stage_mix == 0 ? 0 : static_cast<int>(campaign.pick(2));
    if (campaign.pick(3) == 0) {
      if (!campaign.commit(s, stage, -1, confirmed)) return false;
      campaign.check_panel(s, "a commit after " + when);
    }
    if (!campaign.commit(s, stage, campaign.uniform(window), confirmed)) return false;
    ++fig.points;
    ++fig.by_kind[1];
    (void)i;
    return true;
  };
  for (int i = 0; i < 110; ++i)
    if (!commit_round(0, i)) break;

  // 3. Killed while the final start times are calculated. The preliminary
  // results do not change meanwhile, so every calculation writes the same
  // file: after each kill it is either as before the first calculation or as
  // after the uninterrupted one.
  double last_step = 0;  // seconds from the confirming key to the next screen
  auto calculate = [&](Session& s, double kill_after, bool& confirmed) {
    if (!main_menu_down(s, 4, 10)) return false;
    if (!s.key_until("\r", [&] { return text_is(s, 20, 11, "以上の決勝時刻計算をします "); })) return false;
    const int before = s.clears();
    s.key("\r");
    if (kill_after >= 0) {
      usleep(static_cast<useconds_t>(kill_after * 1e6));
      s.kill9();
      confirmed = s.clears() > before;
      return true;
    }
    confirmed = s.wait([&] { return main_menu_at(s, 10); }, 20);
    last_step = seconds_since(s.sent_at());
    return confirmed;
  };
  std::string calculated;
  double calc_time = 0;
  {
    Session s;
    ASSERT_TRUE(campaign.start(s, "the preliminary commits"));
    ASSERT_TRUE(campaign.check_file("the preliminary commits"));
    bool confirmed = false;
    ASSERT_TRUE(calculate(s, -1, confirmed)) << s.screen().dump();
    calc_time = last_step;
    calculated = read_bytes(campaign.run_data());
    s.kill9();
  }
  for (int i = 0; i < 25; ++i) {
    Session s;
    const std::string when = "kill point " + std::to_string(fig.points);
    if (!campaign.start(s, when)) break;
    if (!campaign.check_file(when)) break;
    if (read_bytes(campaign.run_data()) != calculated) {
      ++fig.torn_calculations;
      ADD_FAILURE() << "final start times differ from the uninterrupted calculation after " << when << ": "
                    << describe_differences(decode_run_data_bytes(calculated), decode_run_data(campaign.run_data()));
    }
    bool confirmed = false;
    if (!calculate(s, campaign.uniform(calc_time * 1.2), confirmed)) {
      ADD_FAILURE() << "final calculation screen not reached\n" << s.screen().dump();
      break;
    }
    ++fig.points;
    ++fig.by_kind[2];
  }

  // 4. Killed during finishes of both stages now that the finals have starts.
  for (int i = 0; i < 35; ++i)
    if (!commit_round(1, i)) break;

  // 5. Killed while the full data is exported to a file: RUN_DATA is not
  // touched by an export.
  auto export_full = [&](Session& s, double kill_after) {
    fs::remove(dir / "EXPORT.TXT");
    if (!main_menu_down(s, 4, 7)) return false;
    if (!s.key_until("\r", [&] { return sub_menu_at(s, 5); })) return false;
    if (!s.key_until("\033[B", [&] { return sub_menu_at(s, 6); })) return false;
    if (!s.key_until("\033[B", [&] { return sub_menu_at(s, 7); })) return false;
    if (!s.key_until("\r", [&] { return text_is(s, 12, 50, "出力クラス  "); })) return false;
    s.type("ALL\x0b\r");
    if (!s.wait([&] { return text_is(s, 14, 46, "出力先(File名): "); })) return false;
    s.type("EXPORT.TXT\x0b\r");
    if (!s.wait([&] { return text_is(s, 20, 10, "よろしいですか  "); })) return false;
    const int before = s.clears();
    s.key("\r");
    if (kill_after >= 0) {
      usleep(static_cast<useconds_t>(kill_after * 1e6));
      s.kill9();
      return true;
    }
    const bool done = s.wait([&] { return s.clears() > before && sub_menu_at(s, 7); }, 20);
    last_step = seconds_since(s.sent_at());
    return done;
  };
  double export_time = 0;
  {
    Session s;
    ASSERT_TRUE(campaign.start(s, "the final commits"));
    ASSERT_TRUE(export_full(s, -1)) << s.screen().dump();
    export_time = last_step;
    EXPECT_GT(fs::file_size(dir / "EXPORT.TXT"), 1000u);
    s.kill9();
  }
  const std::string before_exports = read_bytes(campaign.run_data());
  for (int i = 0; i < 20; ++i) {
    Session s;
    const std::string when = "kill point " + std::to_string(fig.points);
    if (!campaign.start(s, when)) break;
    if (!campaign.check_file(when)) break;
    if (read_bytes(campaign.run_data()) != before_exports) {
      ++fig.lost;
      ADD_FAILURE() << "RUN_DATA changed by an export killed before " << when;
    }
    if (!export_full(s, campaign.uniform(export_time * 1.2))) {
      ADD_FAILURE() << "export not reached\n" << s.screen().dump();
      break;
    }
    ++fig.points;
    ++fig.by_kind[3];
  }
  {
    Session s;
    if (campaign.start(s, "the last kill")) {
      campaign.check_file("the last kill");
      EXPECT_TRUE(same_run_data(before_exports, read_bytes(campaign.run_data())));
    }
  }

  std::printf(
      "crash campaign figures: kill points tried %d (import %d, commit %d, final calculation %d, export %d), "
      "results lost %d, final calculations left half-done %d, crashes %d, seed %u\n",
      fig.points, fig.by_kind[0], fig.by_kind[1], fig.by_kind[2], fig.by_kind[3], fig.lost, fig.torn_calculations,
      fig.crashes, kSeed);
  std::printf(
      "crash campaign commits: killed after the screen moved on %d, before %d (of those, already on the disk %d)\n",
      fig.killed_after_confirmation, fig.killed_before_confirmation, fig.unconfirmed_found_stored);
  std::printf("crash campaign starts that undid an operation cut short: %d\n", fig.undone_at_start);
  std::printf("crash campaign journal: lines for results never stored %d, confirmed results without a line %d "
              "(of %zu that must have one)\n",
              fig.journal_unstored, fig.journal_missing, campaign.journal_checked());
  EXPECT_GE(fig.points, 200);
  EXPECT_GT(campaign.journal_checked(), 20u);
  EXPECT_EQ(fig.journal_unstored, 0);
  EXPECT_EQ(fig.journal_missing, 0);
  EXPECT_EQ(fig.lost, 0);
  EXPECT_EQ(fig.torn_calculations, 0);
  EXPECT_EQ(fig.crashes, 0);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace pivex::crash
