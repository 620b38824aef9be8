// The live result pages in a real browser (headless Chromium): the rendered
// class page holds every runner in order with place and time; a name holding
// markup shows as text and runs nothing; index.html?cycle=1 opens the TV
// view; from a web server on the loopback address that stops, a page keeps
// what it shows and says how old it is; a page that arrives cut is not
// swapped in; new results swap in keeping the reader at the same runner, and
// a class opened from the index starts at its top; the running times tick
// and recent results are marked by the page's clock; from the disk the
// background fetch keeps a page fresh; the TV view goes through every class
// at capacity in under five minutes; the phone layout keeps real column
// headers. Screenshots at phone and TV size are kept in
// <build>/test-artifacts/live-pages.
#include "interchange/html/live_browser.h"

namespace pivex::live::browser {
namespace {

using pivex::testing::Listed;

// A PNG written to its end (its last chunk IEND): headless Chromium at times
// writes its screenshot and then does not end, and is stopped by its timeout.
bool png_whole(const fs::path& p) {
  const std::string b = file_text(p);
  return b.size() > 12 && b.compare(b.size() - 8, 4, "IEND") == 0;
}

// PNG width and height from its IHDR chunk; 0 x 0 when it is no PNG.
std::pair<unsigned, unsigned> png_size(const fs::path& p) {
  const std::string b = file_text(p);
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

struct Shown {
  int number;
  std::string first;   // place (results) or bib (still out)
  std::string second;  // time or status (results) or start time (still out)
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << s.number << " '" << s.first << "' '" << s.second << "'";
}

std::vector<Shown> shown_rows(const std::string& dom, const std::string& table, const char* first,
                              const char* second) {
  std::vector<Shown> out;
  for (const std::string& row : table_rows(dom, table)) out.push_back({entry_of(row), cell(row, first), cell(row, second)});
  return out;
}

// The row of entry `number` in a rendered class page; empty when none.
std::string row_of(const std::string& dom, int number) {
  const auto at = dom.find("<tr id=\"e" + std::to_string(number) + "\"");
  return at == std::string::npos ? std::string() : dom.substr(at, dom.find("</tr>", at) - at);
}

// "接続できません 1分10秒前の内容": the age in seconds; -1 when the page
// does not say it is stale.
int stale_age(const std::string& live) {
  int m = 0, s = 0;
  if (std::sscanf(live.c_str(), "接続できません %d分%d秒前の内容", &m, &s) != 2) return -1;
  return m * 60 + s;
}

// Seconds from `from` to `to`, both seconds of the day, across midnight.
int seconds_between(int from, int to) {
  const int d = day_second(to - from);
  return d > 43200 ? d - 86400 : d;
}

class LiveBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "chromium is not installed (bash scripts/deps.sh --test installs it)";
    }
    work = fs::temp_directory_path() / ("pivex-live-browser-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    pivex::testing::build_report_event(*h.fx);
    ASSERT_EQ(h.fx->run_data->sync(), ST_OK);
    std::ofstream(work / "RUN_DATA", std::ios::binary) << h.fx->files.contents("RUN_DATA");
    options.run_data_name = (work / "RUN_DATA").string();
    options.dir = (work / "live").string();
    options.event_title = "テスト大会";
    std::string error;
    ASSERT_EQ(write_live_pages(disk, options, error), 0) << error;
  }
  void TearDown() override {
    if (!work.empty()) fs::remove_all(work);
  }
  std::string dump(const std::string& url, const std::string& extra = "") {
    const fs::path out = work / "dom.html";
    EXPECT_TRUE(chromium(work, extra + " --dump-dom " + url, out)) << file_text(work / "chromium.log");
    return file_text(out);
  }
  std::string dump_file(const std::string& page, const std::string& extra = "", const std::string& query = "") {
    return dump(file_url(fs::path(options.dir) / page, query), extra);
  }
  LiveEvent fixture_event() {
    LiveEvent event;
    EXPECT_EQ(read_live_results(h.fx->files.contents("RUN_DATA"), "PIVEX103", event), ST_OK);
    return event;
  }
  static LiveRow& row(LiveEvent& event, const std::string& cls, int number) {
    for (LiveClass& c : event.classes) {
      for (auto* rows : {&c.ranked, &c.still_out}) {
        for (LiveRow& r : *rows) {
          if (c.name == cls && r.entry_number == number) return r;
        }
      }
    }
    ADD_FAILURE() << "no entry " << number << " in " << cls;
    return event.classes[0].ranked[0];
  }
  PageOptions now_options() const { return PageOptions{"テスト大会", "12:00:00", local_utc_offset_minutes()}; }
  void publish(const fs::path& dir, const LiveEvent& event, const PageOptions& o) {
    std::string error;
    ASSERT_TRUE(publish_pages(disk, dir.string(), live_pages(event, o), true, error)) << error;
  }
  pivex::testing::ReportHarness h;
  fs::path work;
  LiveOptions options;
  pivex::platform::PosixFileSystem disk;
};

TEST_F(LiveBrowser, EveryRunnerOfAClassAppearsInOrderWithPlaceAndTime) {
  const auto lists = pivex::testing::golden_participant_list();
  struct Class {
    const char* name;
    std::vector<Shown> out;  // bib (empty without bibs) and start
  };
  for (const Class& c : {Class{"M21", {{110, "<none>", "9:40:00"}}}, Class{"F1", {{202, "103", "12:02:00"}}},
                         Class{"W21", {{203, "<none>", "12:40:00"}}}, Class{"M35", {}}}) {
    SCOPED_TRACE(c.name);
    const std::string dom = dump_file(std::string(c.name) + ".html");
    ASSERT_NE(dom.find("<h2>" + std::string(c.name)), std::string::npos) << dom.substr(0, 400);
    std::vector<Shown> expected;
    for (const Listed& l : lists.at(c.name)) expected.push_back({l.number, l.place, l.result});
    EXPECT_EQ(shown_rows(dom, "results", "pl", "tm"), expected);
    EXPECT_EQ(shown_rows(dom, "out", "bib", "st"), c.out);
  }
}

TEST_F(LiveBrowser, MarkupInANameShowsAsTextAndRunsNothing) {
  LiveEvent event = fixture_event();
  LiveRow& r = event.classes[0].ranked[0];
  r.name = "<script>document.title='RAN'</script>";
  r.club = "<img src=x onerror=\"document.title='RAN'\">";
  publish(options.dir, event, PageOptions{"<i>大会</i>", "", 0});
  const std::string dom = dump_file("M21.html", "--virtual-time-budget=1500");
  // The page's own script runs: it says when the contents were confirmed.
  EXPECT_EQ(text_of_id(dom, "live").rfind("確認 ", 0), 0u) << dom.substr(0, 600);
  EXPECT_NE(dom.find("<title>M21 - &lt;i&gt;大会&lt;/i&gt;</title>"), std::string::npos);
  EXPECT_EQ(dom.find("RAN</title>"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(dom.find("<i>"), std::string::npos);
  const std::vector<std::string> rows = table_rows(dom, "results");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(entry_of(rows[0]), 102);
  EXPECT_EQ(cell(rows[0], "nm"), r.name);
  EXPECT_EQ(inner(rows[0], "nm", "<span class=\"cl\""), r.club);
}

TEST_F(LiveBrowser, IndexWithCycleOpensTheTvView) {
  const std::string plain = dump_file("index.html");
  EXPECT_NE(plain.find("<body id=\"index\">"), std::string::npos) << plain.substr(0, 500);
  const std::string cycling = dump_file("index.html", "--virtual-time-budget=1500", "?cycle=1");
  EXPECT_NE(cycling.find("<title>テレビ - テスト大会</title>"), std::string::npos) << cycling.substr(0, 500);
  EXPECT_NE(cycling.find("<body id=\"tv\">"), std::string::npos);
}

// The server goes away after the page and its stylesheet: the reload in the
// background finds nobody, and the page keeps its results, marked stale
// with their age, instead of an error page.
TEST_F(LiveBrowser, OfflineReloadKeepsThePageMarkedStaleWithItsAge) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const std::string served = dump_file("M21.html");
  LoopbackServer server(work, options.dir, {"--stop-after", "style.css"});
  ASSERT_GT(server.port(), 0) << server.log();
  const std::string dom = dump(server.url("M21.html"), "--virtual-time-budget=70000");
  EXPECT_TRUE(server.wait()) << server.log();
  EXPECT_NE(server.log().find("GET /style.css"), std::string::npos) << server.log();
  EXPECT_NE(dom.find("<title>M21 - テスト大会</title>"), std::string::npos) << dom.substr(0, 600);
  EXPECT_NE(dom.find("<html lang=\"ja\" class=\"stale\">"), std::string::npos) << dom.substr(0, 300);
  const int age = stale_age(text_of_id(dom, "live"));
  EXPECT_GE(age, 60) << text_of_id(dom, "live");  // the last answer was the page itself, 70 s ago
  EXPECT_LE(age, 70) << text_of_id(dom, "live");
  EXPECT_EQ(shown_rows(dom, "results", "pl", "tm"), shown_rows(served, "results", "pl", "tm"));
  EXPECT_EQ(shown_rows(dom, "out", "nm", "st"), shown_rows(served, "out", "nm", "st"));
}

// The next copy of the page arrives cut in the middle (a connection lost
// while it came): it is not swapped in.
TEST_F(LiveBrowser, APageThatArrivesCutIsNotSwappedIn) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const fs::path cut = work / "cut";
  fs::copy(options.dir, cut);
  pivex::testing::finish_pre(*h.fx, 110, pivex::testing::at(10, 25));
  ASSERT_EQ(h.fx->run_data->sync(), ST_OK);
  LiveEvent after = fixture_event();
  publish(cut, after, now_options());
  const std::string whole = file_text(cut / "M21.html");
  std::ofstream(cut / "M21.html", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  LoopbackServer server(work, options.dir, {"--then", cut.string(), "--after", "M21.html"});
  ASSERT_GT(server.port(), 0) << server.log();
  const std::string dom = dump(server.url("M21.html"), "--virtual-time-budget=45000");
  EXPECT_NE(server.log().find("GET /M21.html?bg="), std::string::npos) << server.log();
  EXPECT_NE(dom.find("<html lang=\"ja\" class=\"stale\">"), std::string::npos) << dom.substr(0, 300);
  EXPECT_NE(row_of(dom, 110).find("<td class=\"st\">9:40:00</td>"), std::string::npos) << "the old page stays";
}

// A reader of M21 on a phone has scrolled down to runner 104 at the top of
// the screen; runner 110 comes in third, above him. After the swap 104 is
// where he was, the page having moved down by a row. A class opened from the
// index then starts at its top.
TEST_F(LiveBrowser, NewResultsSwapInAndTheReaderStaysAtTheSameRunner) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  const fs::path next = work / "next";
  pivex::testing::finish_pre(*h.fx, 110, pivex::testing::at(10, 25));
  ASSERT_EQ(h.fx->run_data->sync(), ST_OK);
  publish(next, fixture_event(), PageOptions{"テスト大会", "", 0});
  const std::string harness = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<iframe id="f" src="M21.html" width="390" height="200"></iframe><pre id="out">waiting</pre>
<script>
var f = document.getElementById("f"), out = document.getElementById("out"), step = 0, before = "";
function at() { var e = f.contentDocument.getElementById("e104"); return Math.round(e.getBoundingClientRect().top); }
f.onload = function () {
  var w = f.contentWindow, d = f.contentDocument;
  if (step === 0) {
    step = 1;
    w.scrollTo(0, d.getElementById("e104").getBoundingClientRect().top + w.scrollY);
    before = "top " + at() + " y " + Math.round(w.scrollY);
    setTimeout(function () {
      out.textContent = before + " | top " + at() + " y " + Math.round(w.scrollY) + " 110 " +
          f.contentDocument.getElementById("e110").closest("table").className;
      step = 2;
      f.contentWindow.location.href = "index.html";
    }, 35000);
  } else if (step === 2) {
    step = 3;
    d.querySelector('ul.classes a[href="M21.html"]').click();
  } else if (step === 3) {
    out.textContent += " | opened y " + Math.round(w.scrollY);
  }
};
</script></body></html>
)";
  std::ofstream(fs::path(options.dir) / "harness.html") << harness;
  std::ofstream(next / "harness.html") << harness;
  LoopbackServer server(work, options.dir, {"--then", next.string(), "--after", "M21.html"});
  ASSERT_GT(server.port(), 0) << server.log();
  const std::string dom = dump(server.url("harness.html"), "--window-size=600,900 --virtual-time-budget=45000");
  const std::string out = text_of_id(dom, "out");
  int top0 = 0, y0 = 0, top1 = 0, y1 = 0, opened = -1;
  char table[32] = {};
  ASSERT_EQ(std::sscanf(out.c_str(), "top %d y %d | top %d y %d 110 %31s | opened y %d", &top0, &y0, &top1, &y1,
                        table, &opened),
            6)
      << out << "\n" << server.log();
  EXPECT_EQ(top0, 0) << out;
  EXPECT_EQ(top1, 0) << out;
  EXPECT_GT(y1, y0 + 20) << out << ": the page moved down by a row";
  EXPECT_LT(y1, y0 + 120) << out;
  EXPECT_STREQ(table, "results") << out;
  EXPECT_EQ(opened, 0) << out;
}

// Runner 110 of M21 started ten minutes ago, runner 203 of W21 past the
// class's 1:30; 102 of M21 came in a minute ago, 101 ten minutes ago.
TEST_F(LiveBrowser, RunningTimesTickAndRecentResultsAreMarkedByThePagesClock) {
  const int now = local_second_now();
  LiveEvent event = fixture_event();
  // Every other finish two hours ago, whatever the time of the test.
  for (LiveClass& c : event.classes) {
    for (LiveRow& r : c.ranked) {
      if (r.finish_second >= 0) r.finish_second = day_second(now - 7200);
    }
  }
  row(event, "M21", 110).start_second = day_second(now - 600);
  row(event, "W21", 203).start_second = day_second(now - 5400 - 120);
  row(event, "M21", 102).finish_second = day_second(now - 60);
  row(event, "M21", 102).finish = pivex::testing::at(15, 0);  // the latest of all
  row(event, "M21", 101).finish_second = day_second(now - 600);
  publish(options.dir, event, now_options());

  const std::string first = dump_file("M21.html", "--virtual-time-budget=1500");
  const int after_first = seconds_between(now, local_second_now());
  const int t1 = seconds_of(cell(row_of(first, 110), "run"));
  EXPECT_GE(t1, 600) << row_of(first, 110);
  EXPECT_LE(t1, 600 + after_first + 3) << row_of(first, 110);
  EXPECT_TRUE(has_class(row_of(first, 102), "new")) << row_of(first, 102);
  EXPECT_FALSE(has_class(row_of(first, 101), "new")) << row_of(first, 101);

  const int before_second = seconds_between(now, local_second_now());
  const std::string later = dump_file("M21.html", "--virtual-time-budget=61000");
  const int after_second = seconds_between(now, local_second_now());
  const int t2 = seconds_of(cell(row_of(later, 110), "run"));
  EXPECT_GE(t2, 600 + before_second + 60) << row_of(later, 110);
  EXPECT_LE(t2, 600 + after_second + 61 + 3) << row_of(later, 110);
  EXPECT_FALSE(has_class(row_of(later, 110), "over"));
  // A minute later 102 is still among the latest, by the page's clock.
  EXPECT_TRUE(has_class(row_of(later, 102), "new")) << row_of(later, 102);

  const std::string w21 = dump_file("W21.html", "--virtual-time-budget=1500");
  const std::string over = row_of(w21, 203);
  EXPECT_TRUE(has_class(over, "over")) << over;
  const std::string run = cell(over, "run");
  ASSERT_GE(run.size(), std::string(" 超過").size()) << over;
  EXPECT_EQ(run.substr(run.size() - std::string(" 超過").size()), " 超過") << over;
  EXPECT_GE(seconds_of(run), 5520) << over;

  // The index's latest results mark the same runner.
  const std::string index = dump_file("index.html", "--virtual-time-budget=1500");
  const std::vector<std::string> latest = table_rows(index, "latest");
  ASSERT_FALSE(latest.empty());
  int marked = 0;
  for (const std::string& r : latest) marked += has_class(r, "new") ? 1 : 0;
  EXPECT_EQ(marked, 1) << index.substr(index.find("<table class=\"latest"), 1500);
}

// Straight from the disk: a minute on, the page's copies fetched in the
// background have answered, the last one some sixty seconds after the start.
TEST_F(LiveBrowser, FromTheDiskTheBackgroundFetchKeepsThePageFresh) {
  const int now = local_second_now();
  const std::string dom = dump_file("M21.html", "--virtual-time-budget=65000");
  const int after = seconds_between(now, local_second_now());
  EXPECT_EQ(dom.find("class=\"stale\""), std::string::npos) << dom.substr(0, 300);
  const std::string live = text_of_id(dom, "live");
  ASSERT_EQ(live.rfind("確認 ", 0), 0u) << live;
  const int confirmed = seconds_between(now, seconds_of(live.substr(std::string("確認 ").size())));
  EXPECT_GE(confirmed, 58) << live;
  EXPECT_LE(confirmed, 62 + after) << live;
}

// 38 classes and 1198 entries on a 1920x1080 TV: every class is there, and
// the view comes back to its first screen in under five minutes.
TEST_F(LiveBrowser, TvViewGoesThroughEveryClassAtCapacityInUnderFiveMinutes) {
  const LiveEvent event = capacity_event(local_second_now());
  publish(options.dir, event, now_options());
  const std::string tv = "--window-size=1920,1080 ";
  const std::string first = dump_file("tv.html", tv + "--virtual-time-budget=2000");
  int screen = 0, screens = 0;
  ASSERT_EQ(std::sscanf(text_of_id(first, "screen").c_str(), "%d/%d", &screen, &screens), 2) << first.substr(0, 900);
  EXPECT_EQ(screen, 1);
  EXPECT_GE(screens, 2);
  EXPECT_LT(screens * CYCLE_SECONDS, 300) << screens << " screens";
  const std::string cols = first.substr(first.find("id=\"cols\""));
  std::size_t sections = 0, rows = 0;
  for (auto at = cols.find("<section data-from="); at != std::string::npos; at = cols.find("<section data-", at + 1)) {
    ++sections;
  }
  for (auto at = cols.find("<td class=\"cn\">"); at != std::string::npos; at = cols.find("<td class=\"cn\">", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(sections, static_cast<std::size_t>(MAX_CLASSES));
  EXPECT_EQ(rows, static_cast<std::size_t>(MAX_ENTRIES));
  // Beside them the index's latest results, and above the time of its data.
  EXPECT_EQ(table_rows(first, "latest").size(), LATEST_COUNT);
  const std::string datatime = "<span class=\"datatime\">";
  const auto header = first.find(datatime);
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(first.substr(header + datatime.size(), event.latest_finish.size() + 6), event.latest_finish + "現在")
      << first.substr(header, 120);

  const std::string second = dump_file("tv.html", tv + "--virtual-time-budget=17000");
  EXPECT_EQ(text_of_id(second, "screen"), "2/" + std::to_string(screens));
  const std::string round = dump_file("tv.html", tv + "--virtual-time-budget=" +
                                                     std::to_string(screens * CYCLE_SECONDS * 1000 + 2000));
  EXPECT_EQ(text_of_id(round, "screen"), "1/" + std::to_string(screens)) << "a whole cycle";
}

// The speaker's view at capacity: every class with a finish, each with its
// three latest finishers, latest first, the class of the latest finish of
// all at the top.
TEST_F(LiveBrowser, SpeakerViewShowsTheLatestFinishersOfEveryClassLatestFirst) {
  const int now = local_second_now();
  const LiveEvent event = capacity_event(now);
  publish(options.dir, event, now_options());
  const std::string dom = dump_file("speaker.html", "--window-size=1920,1080 --virtual-time-budget=5000");
  const auto attribute = [](const std::string& tag, const std::string& name) {
    const auto at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return std::string("<none>");
    const auto from = at + name.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
  };
  std::vector<std::string> classes;
  int previous_ago = -1;
  for (auto at = dom.find("<section data-from="); at != std::string::npos; at = dom.find("<section data-from=", at + 1)) {
    const std::string tag = dom.substr(at, dom.find('>', at) - at);
    const std::string body = dom.substr(at, dom.find("</section>", at) - at);
    SCOPED_TRACE(tag);
    EXPECT_EQ(tag.find(" hidden"), std::string::npos) << "every class has a finish";
    std::vector<int> agos;
    for (auto r = body.find(" data-fin=\""); r != std::string::npos; r = body.find(" data-fin=\"", r + 1)) {
      agos.push_back(day_second(now - std::atoi(body.c_str() + r + 11)));
    }
    EXPECT_EQ(agos.size(), 3u);
    EXPECT_TRUE(std::is_sorted(agos.begin(), agos.end())) << "latest first";
    ASSERT_FALSE(agos.empty());
    EXPECT_GE(agos[0], previous_ago) << "the class of the latest finish first";
    previous_ago = agos[0];
    classes.push_back(attribute(tag, "data-class"));
  }
  EXPECT_EQ(classes.size(), static_cast<std::size_t>(MAX_CLASSES));
  // The latest finish of all heads the index's list too.
  const std::string index = dump_file("index.html");
  const std::vector<std::string> latest = table_rows(index, "latest");
  ASSERT_FALSE(latest.empty());
  ASSERT_FALSE(classes.empty());
  EXPECT_NE(latest[0].find(">" + classes[0] + "</a>"), std::string::npos) << latest[0];
}

// At phone width every table keeps a real header row and real rows: each
// header cell is shown (a screen reader reads it with every cell) and the
// rows are table rows of as many cells as there are headers.
TEST_F(LiveBrowser, PhoneLayoutKeepsColumnHeadersForScreenReaders) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  std::ofstream(fs::path(options.dir) / "harness.html") << R"(<!DOCTYPE html><html><head><meta charset="utf-8">
</head><body><iframe id="f" src="F1.html" width="390" height="800"></iframe><pre id="out">waiting</pre><script>
var f = document.getElementById("f");
f.onload = function () {
  var d = f.contentDocument, w = f.contentWindow, out = [];
  d.querySelectorAll("main table").forEach(function (t) {
    var ths = t.querySelectorAll("thead th"), shown = 0, tr = t.querySelector("tbody tr");
    ths.forEach(function (th) {
      var s = w.getComputedStyle(th);
      if (s.display === "table-cell" && s.visibility === "visible" && th.offsetHeight > 0) shown++;
    });
    out.push(t.className + " " + shown + "/" + ths.length + "/" + tr.children.length + " " +
             w.getComputedStyle(tr).display + " " + w.getComputedStyle(tr.children[1]).display + " " + w.innerWidth);
  });
  document.getElementById("out").textContent = out.join(", ");
};
</script></body></html>
)";
  LoopbackServer server(work, options.dir, {});
  ASSERT_GT(server.port(), 0) << server.log();
  const std::string dom = dump(server.url("harness.html"), "--window-size=600,900 --virtual-time-budget=3000");
  EXPECT_EQ(text_of_id(dom, "out"), "results bibs 5/5/5 table-row table-cell 390, "
                                    "out bibs 4/4/4 table-row table-cell 390");
}

TEST_F(LiveBrowser, ScreenshotsAtPhoneAndTvSize) {
  const fs::path keep = fs::path(PIVEX_BINARY_DIR) / "test-artifacts" / "live-pages";
  fs::create_directories(keep);
  struct Shot {
    const char* dir;
    const char* page;
    unsigned width, height;
    const char* file;
  };
  // The report tests' event as it is, and a full event whose times run
  // around now (ticking, just in, past the limit). Eight seconds of the
  // page's time let the views fill every class from its page, with no
  // fetch under way when the picture is taken.
  const fs::path full = work / "full";
  publish(full, capacity_event(local_second_now()), now_options());
  for (const Shot& s : {Shot{"live", "M21.html", 390, 844, "class-phone.png"},
                        Shot{"live", "M21.html", 1920, 1080, "class-tv.png"},
                        Shot{"live", "F1.html", 390, 844, "final-phone.png"},
                        Shot{"live", "index.html", 390, 844, "index-phone.png"},
                        Shot{"live", "index.html", 1920, 1080, "index-tv.png"},
                        Shot{"full", "M12A.html", 390, 844, "full-class-phone.png"},
                        Shot{"full", "index.html", 390, 844, "full-index-phone.png"},
                        Shot{"full", "tv.html", 1920, 1080, "full-tv.png"},
                        Shot{"full", "speaker.html", 1920, 1080, "full-speaker.png"}}) {
    SCOPED_TRACE(s.file);
    const fs::path png = keep / s.file;
    fs::remove(png);
    const std::string size = std::to_string(s.width) + "," + std::to_string(s.height);
    const bool ended = chromium(work,
                                "--window-size=" + size + " --virtual-time-budget=8000 --screenshot=" +
                                    quoted(png.string()) + " " + file_url(work / s.dir / s.page),
                                work / "shot.txt");
    ASSERT_TRUE(ended || png_whole(png)) << file_text(work / "chromium.log");
    EXPECT_EQ(png_size(png), std::make_pair(s.width, s.height));
    EXPECT_GT(fs::file_size(png), 10000u) << "a blank picture";
  }
}

}  // namespace
}  // namespace pivex::live::browser
