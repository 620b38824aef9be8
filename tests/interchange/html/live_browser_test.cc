// The live result pages of the report tests' event in a real browser:
// headless Chromium opens them from the disk, the rendered document holds
// every runner of a class in order with place and time, a name holding
// markup shows as text and runs nothing, index.html?cycle=1 moves on to the
// first class, and screenshots at phone and TV size are kept in
// <build>/test-artifacts/live-pages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "interchange/html/live_publish.h"
#include "interchange/html/participant_list_reader.h"
#include "reports/report_fixture.h"

namespace pivex::live {
namespace {

namespace fs = std::filesystem;
using pivex::testing::file_text;
using pivex::testing::Listed;

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs headless Chromium with `args`; its standard output goes to `out`.
// A fresh profile each time, nothing fetched, no sandbox only for root.
bool chromium(const fs::path& work, const std::string& args, const fs::path& out) {
  static int run = 0;
  const fs::path profile = work / ("profile-" + std::to_string(++run));
  std::string cmd = "timeout 90 chromium --headless --disable-gpu --disable-quic --no-first-run "
                    "--disable-background-networking --disable-component-update --disable-sync "
                    "--hide-scrollbars --user-data-dir=" + quoted(profile.string());
  if (::geteuid() == 0) cmd += " --no-sandbox";
  cmd += " " + args + " >" + quoted(out.string()) + " 2>" + quoted((work / "chromium.log").string());
  const int status = std::system(cmd.c_str());
  fs::remove_all(profile);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string url(const fs::path& p, const std::string& query = "") { return quoted("file://" + p.string() + query); }

std::string unescape(std::string s) {
  for (const auto& [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                 std::pair{"&#39;", "'"}, std::pair{"&amp;", "&"}}) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::string_view(to).size()) {
      s.replace(at, std::string_view(from).size(), to);
    }
  }
  return s;
}

// The text of the cell of class `cls` in a row of the rendered document.
std::string cell(const std::string& row, const std::string& cls) {
  const std::string open = "<td class=\"" + cls + "\">";
  const auto at = row.find(open);
  if (at == std::string::npos) return "<none>";
  const auto end = row.find("</td>", at);
  return unescape(row.substr(at + open.size(), end - at - open.size()));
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

// The rows of the table of class `table` ("results" or "out") in a dump.
std::vector<Shown> rows_of(const std::string& dom, const std::string& table, const char* first,
                           const char* second) {
  std::vector<Shown> out;
  const auto begin = dom.find("<table class=\"" + table);
  if (begin == std::string::npos) return out;
  const auto end = dom.find("</table>", begin);
  const std::string mark = "<tr data-entry=\"";
  for (auto at = dom.find(mark, begin); at != std::string::npos && at < end; at = dom.find(mark, at + 1)) {
    const std::string row = dom.substr(at, dom.find("</tr>", at) - at);
    out.push_back({std::atoi(row.c_str() + mark.size()), cell(row, first), cell(row, second)});
  }
  return out;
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
  std::string dump(const fs::path& page, const std::string& query = "") {
    const fs::path out = work / "dom.html";
    EXPECT_TRUE(chromium(work, "--dump-dom " + url(page, query), out)) << file_text(work / "chromium.log");
    return file_text(out);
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
    const std::string dom = dump(fs::path(options.dir) / (std::string(c.name) + ".html"));
    ASSERT_NE(dom.find("<h2>" + std::string(c.name)), std::string::npos) << dom.substr(0, 400);
    std::vector<Shown> expected;
    for (const Listed& l : lists.at(c.name)) expected.push_back({l.number, l.place, l.result});
    EXPECT_EQ(rows_of(dom, "results", "pl", "tm"), expected);
    EXPECT_EQ(rows_of(dom, "out", "bib", "st"), c.out);
  }
}

TEST_F(LiveBrowser, MarkupInANameShowsAsTextAndRunsNothing) {
  std::string image = h.fx->files.contents("RUN_DATA");
  LiveEvent event;
  ASSERT_EQ(read_live_results(image, "PIVEX103", event), ST_OK);
  LiveRow& row = event.classes[0].ranked[0];
  row.name = "<script>document.title='RAN'</script>";
  row.club = "<img src=x onerror=\"document.title='RAN'\">";
  std::string error;
  ASSERT_TRUE(publish_pages(disk, options.dir, live_pages(event, PageOptions{"<i>大会</i>", ""}), false, error)) << error;
  // With ?cycle=1 the page's own script marks the document: scripts do run.
  const std::string dom = dump(fs::path(options.dir) / "M21.html", "?cycle=1");
  EXPECT_NE(dom.find("<html lang=\"ja\" class=\"cycle\">"), std::string::npos) << dom.substr(0, 300);
  EXPECT_NE(dom.find("<title>M21 - &lt;i&gt;大会&lt;/i&gt;</title>"), std::string::npos);
  EXPECT_EQ(dom.find("RAN</title>"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(dom.find("<i>"), std::string::npos);
  const std::vector<Shown> rows = rows_of(dom, "results", "nm", "cl");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (Shown{102, row.name, row.club}));
}

TEST_F(LiveBrowser, IndexWithCycleGoesOnToTheFirstClassInCycleMode) {
  const std::string plain = dump(fs::path(options.dir) / "index.html");
  EXPECT_NE(plain.find("<body id=\"index\" data-next=\"M21.html\">"), std::string::npos) << plain.substr(0, 500);
  EXPECT_EQ(plain.find("class=\"cycle\""), std::string::npos);
  const std::string cycling = dump(fs::path(options.dir) / "index.html", "?cycle=1");
  EXPECT_NE(cycling.find("<html lang=\"ja\" class=\"cycle\">"), std::string::npos) << cycling.substr(0, 500);
  EXPECT_NE(cycling.find("<title>M21 - テスト大会</title>"), std::string::npos);
  EXPECT_NE(cycling.find("<body data-next=\"F1.html\">"), std::string::npos);
}

TEST_F(LiveBrowser, ScreenshotsAtPhoneAndTvSize) {
  const fs::path keep = fs::path(PIVEX_BINARY_DIR) / "test-artifacts" / "live-pages";
  fs::create_directories(keep);
  struct Shot {
    const char* page;
    unsigned width, height;
    const char* file;
  };
  for (const Shot& s : {Shot{"M21.html", 390, 844, "class-phone.png"}, Shot{"M21.html", 1920, 1080, "class-tv.png"},
                        Shot{"F1.html", 390, 844, "final-phone.png"}, Shot{"index.html", 390, 844, "index-phone.png"},
                        Shot{"index.html", 1920, 1080, "index-tv.png"}}) {
    SCOPED_TRACE(s.file);
    const fs::path png = keep / s.file;
    fs::remove(png);
    const std::string size = std::to_string(s.width) + "," + std::to_string(s.height);
    ASSERT_TRUE(chromium(work, "--window-size=" + size + " --screenshot=" + quoted(png.string()) + " " +
                                   url(fs::path(options.dir) / s.page),
                         work / "shot.txt"))
        << file_text(work / "chromium.log");
    EXPECT_EQ(png_size(png), std::make_pair(s.width, s.height));
    EXPECT_GT(fs::file_size(png), 10000u) << "a blank picture";
  }
}

}  // namespace
}  // namespace pivex::live
