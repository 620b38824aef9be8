// What the browser tests of the live pages share: headless Chromium run on a
// page (the rendered document, or a screenshot), a web server on the
// loopback address started and ended by the test, the rows of a rendered
// table, the page's clock, and a whole event made up at capacity.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "interchange/html/live_publish.h"
#include "interchange/html/participant_list_reader.h"
#include "reports/report_fixture.h"

extern char** environ;

namespace pivex::live::browser {

namespace fs = std::filesystem;
using pivex::testing::file_text;

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// Runs headless Chromium with `args`; its standard output goes to `out`.
/// A fresh profile each time, nothing fetched, no sandbox only for root.
/// Sandboxed frames (the pages' background fetch) stay in the page's own
/// process: in one of their own the virtual time of a test does not reach
/// them, and they would load only once the time budget is spent.
inline bool chromium(const fs::path& work, const std::string& args, const fs::path& out) {
  static int run = 0;
  const fs::path profile = work / ("profile-" + std::to_string(++run));
  std::string cmd = "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run "
                    "--disable-background-networking --disable-component-update --disable-sync "
                    "--hide-scrollbars --disable-features=IsolateSandboxedIframes --user-data-dir=" + quoted(profile.string());
  if (::geteuid() == 0) cmd += " --no-sandbox";
  cmd += " " + args + " >" + quoted(out.string()) + " 2>" + quoted((work / "chromium.log").string());
  const int status = std::system(cmd.c_str());
  fs::remove_all(profile);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string file_url(const fs::path& p, const std::string& query = "") {
  return quoted("file://" + p.string() + query);
}

inline std::string unescape(std::string s) {
  for (const auto& [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                 std::pair{"&#39;", "'"}, std::pair{"&amp;", "&"}}) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::string_view(to).size()) {
      s.replace(at, std::string_view(from).size(), to);
    }
  }
  return s;
}

/// The first text of the cell of class `cls` in a row of a rendered
/// document (before any element inside it: a name before its club, a
/// penalty count before its time); "<none>" without such a cell.
inline std::string cell(const std::string& row, const std::string& cls) {
  const auto at = row.find("<td class=\"" + cls + "\"");
  if (at == std::string::npos) return "<none>";
  const auto open = row.find('>', at) + 1;
  return unescape(row.substr(open, row.find('<', open) - open));
}

/// The text inside the element of class `cls` within the cell `td_cls` ("cl"
/// in "nm": the club; "small" in "tm": a penalty's time); "<none>" without.
inline std::string inner(const std::string& row, const std::string& td_cls, const std::string& tag) {
  const auto at = row.find("<td class=\"" + td_cls + "\"");
  if (at == std::string::npos) return "<none>";
  const auto end = row.find("</td>", at);
  const auto open = row.find(tag, at);
  if (open == std::string::npos || open > end) return "<none>";
  const auto text = row.find('>', open) + 1;
  return unescape(row.substr(text, row.find('<', text) - text));
}

/// The rows (each from "<tr" to "</tr>") of the first table whose class
/// starts with `table` in a rendered document.
inline std::vector<std::string> table_rows(const std::string& dom, const std::string& table) {
  std::vector<std::string> out;
  const auto begin = dom.find("<table class=\"" + table);
  if (begin == std::string::npos) return out;
  const auto body = dom.find("<tbody>", begin);
  const auto end = dom.find("</table>", begin);
  for (auto at = dom.find("<tr", body); at != std::string::npos && at < end; at = dom.find("<tr", at + 1)) {
    out.push_back(dom.substr(at, dom.find("</tr>", at) - at));
  }
  return out;
}

/// The entry number of a row of a class page (its id "eNNN").
inline int entry_of(const std::string& row) {
  const auto at = row.find(" id=\"e");
  return at == std::string::npos ? 0 : std::atoi(row.c_str() + at + 6);
}

inline bool has_class(const std::string& row, const std::string& cls) {
  const auto end = row.find('>');
  const auto at = row.find(" class=\"");
  if (at == std::string::npos || at > end) return false;
  const std::string classes = " " + row.substr(at + 8, row.find('"', at + 8) - at - 8) + " ";
  return classes.find(" " + cls + " ") != std::string::npos;
}

/// The text of the element with id `id` in a rendered document.
inline std::string text_of_id(const std::string& dom, const std::string& id) {
  const auto at = dom.find(" id=\"" + id + "\"");
  if (at == std::string::npos) return "<none>";
  const auto open = dom.find('>', at) + 1;
  return unescape(dom.substr(open, dom.find('<', open) - open));
}

/// "h:mm:ss" as seconds; -1 when it is no such time.
inline int seconds_of(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%d:%2d:%2d%c", &h, &m, &s, &end) < 3) return -1;
  return h * 3600 + m * 60 + s;
}

/// The local clock: the second of the day now and the offset from UTC.
inline int local_second_now() {
  const std::time_t t = std::time(nullptr);
  std::tm l{};
  localtime_r(&t, &l);
  return l.tm_hour * 3600 + l.tm_min * 60 + l.tm_sec;
}
inline int local_utc_offset_minutes() {
  const std::time_t t = std::time(nullptr);
  std::tm l{};
  localtime_r(&t, &l);
  return static_cast<int>(l.tm_gmtoff / 60);
}
inline int day_second(int s) { return ((s % 86400) + 86400) % 86400; }
inline std::string clock_text(int s) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return text;
}

/// A web server on 127.0.0.1 serving a folder (tests/interchange/html/
/// live_server.py), started here and ended by the test or by its own rules
/// and time limit.
class LoopbackServer {
 public:
  LoopbackServer(const fs::path& work, const fs::path& root, std::vector<std::string> rules, int seconds = 90)
      : log_(work / "server.log") {
    const fs::path port_file = work / "server.port";
    fs::remove(port_file);
    std::vector<std::string> args = {"python3", PIVEX_SOURCE_DIR "/tests/interchange/html/live_server.py",
                                     port_file.string(), std::to_string(seconds), root.string()};
    args.insert(args.end(), rules.begin(), rules.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The server writes its port once it listens.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && !fs::exists(port_file) && std::chrono::steady_clock::now() < until && running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fs::exists(port_file)) port_ = std::atoi(file_text(port_file).c_str());
  }
  ~LoopbackServer() {
    if (pid_ > 0 && running()) ::kill(pid_, SIGTERM);
    wait();
  }
  int port() const { return port_; }
  std::string url(const std::string& page) const {
    return quoted("http://127.0.0.1:" + std::to_string(port_) + "/" + page);
  }
  /// Waits for the server to end (by its own rules); true when it ended well.
  bool wait() {
    if (pid_ <= 0) return false;
    int status = 0;
    const bool ok = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return ok;
  }
  std::string log() const { return file_text(log_); }

 private:
  bool running() {
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }
  fs::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

/// A full event made up for the views at capacity: 38 classes (the last 8
/// finals with bibs), 1198 entries, started over the last two hours before
/// `now` (a second of the day); those whose time has passed are in, ranked by
/// time, a few with a penalty, over the limit or as a reference result; the
/// others are still out, some past the limit of 1:30.
inline LiveEvent capacity_event(int now) {
  static const char* const kFamily[] = {"山田", "佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "加藤"};
  static const char* const kGiven[] = {"太郎", "花子", "翔", "美咲", "健", "陽菜", "大輔", "結衣", "蓮", "さくら"};
  static const char* const kClub[] = {"東京ＯＬクラブ", "京葉OLC", "みどり山走友会", "大阪OLC", "横浜OL"};
  LiveEvent event;
  event.classes.resize(MAX_CLASSES);
  for (int c = 0; c < MAX_CLASSES; ++c) {
    LiveClass& cls = event.classes[static_cast<std::size_t>(c)];
    cls.index = c + 1;
    const int age = 12 + (c / 2) % 15 * 5;
    cls.name = (c % 2 == 0 ? "M" : "W") + std::to_string(age) + (c < 30 ? "A" : "F");
    cls.is_final = c >= 30;
    cls.has_bibs = cls.is_final;
    cls.time_limit = "1:30";
    cls.time_limit_seconds = 5400;
  }
  std::vector<std::vector<std::pair<int, LiveRow>>> in(MAX_CLASSES);
  for (int i = 1; i <= MAX_ENTRIES; ++i) {
    const int c = i % MAX_CLASSES;
    LiveRow r;
    r.entry_number = static_cast<std::uint16_t>(i);
    r.name = std::string(kFamily[i % 10]) + " " + kGiven[(i / 10) % 10];
    r.club = kClub[i % 5];
    const int start = now - 7200 + (i / MAX_CLASSES) * 200;  // may be before midnight
    r.start_second = day_second(start);
    r.start = clock_text(r.start_second);
    if (c >= 30) r.bib = static_cast<unsigned>(100 * (c - 29) + i / MAX_CLASSES);
    const int elapsed = 1800 + (i * 7919) % 3600 + (i % 17 == 0 ? 3000 : 0);
    const int finish = start + elapsed;
    if (finish > now) {
      event.classes[static_cast<std::size_t>(c)].still_out.push_back(r);
      continue;
    }
    r.finish_second = day_second(finish);
    r.finish = static_cast<TimeValue>(finish - now + 30000);  // orders the latest results
    in[static_cast<std::size_t>(c)].push_back({elapsed, r});
  }
  for (int c = 0; c < MAX_CLASSES; ++c) {
    auto& rows = in[static_cast<std::size_t>(c)];
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    LiveClass& cls = event.classes[static_cast<std::size_t>(c)];
    int place = 0, first = -1;
    for (auto& [elapsed, r] : rows) {
      r.result = clock_text(elapsed);
      if (elapsed > cls.time_limit_seconds) {
        r.result = "規定外";
      } else if (r.entry_number % 29 == 0) {
        r.place = "参";
      } else if (r.entry_number % 31 == 0) {
        r.penalty_time = r.result;
        r.result = "Ｐ 1";
      } else {
        r.place = std::to_string(++place);
        if (first < 0) first = elapsed;
        const int b = elapsed - first;
        char text[16];
        std::snprintf(text, sizeof text, "+%d:%02d", b / 60, b % 60);
        r.behind = text;
      }
    }
    // As the lists: placed results first, then the others.
    std::stable_partition(rows.begin(), rows.end(), [](const auto& p) {
      return !p.second.place.empty() && p.second.place != "参";
    });
    for (auto& p : rows) cls.ranked.push_back(p.second);
  }
  event.latest_finish = clock_text(day_second(now - 30));
  return event;
}

}  // namespace pivex::live::browser
