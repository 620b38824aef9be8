// The journal lines of the editors: a participant edit gives one line per
// field changed, a new entry and a deletion one line each, a class edit one
// line per field changed; an edit left without storing gives none.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editors/class_editor.h"
#include "editors/editor_fixture.h"
#include "editors/participant_editor.h"
#include "platform/clock.h"
#include "journal/journal.h"
#include "journal/journal_reader.h"

namespace pivex::testing {
namespace {

class JournalEditsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    clock.set_date({2026, 5, 3});
    clock.set({12, 0, 0});
    journal = std::make_unique<Journal>(fx->files, clock);
    ASSERT_TRUE(journal->open("RUN_DATA.log", fx->run_data->data_file()));
    ctx.journal = journal.get();
  }

  // The journal's lines after the time stamp, in UTF-8.
  std::vector<std::string> lines() {
    journal->settle();
    const JournalReading r = read_journal(fx->files.contents("RUN_DATA.log"), {});
    EXPECT_EQ(r.damaged, 0);
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < r.text.size()) {
      const std::size_t end = r.text.find('\n', from);
      out.push_back(r.text.substr(from + 21, end - from - 21));
      from = end + 1;
    }
    return out;
  }

  platform::FixedClock clock;
  std::unique_ptr<Journal> journal;  // on the fixture's files, made in SetUp
};

TEST_F(JournalEditsTest, ParticipantEdits) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a changed start", "<c-k>104<cr><cr><cr><cr><cr><cr><cr><c-k>9:55<cr><cr><esc>y<cr>",
       {"ENTRY  104  W21  予選  田中 次郎  スタート: 9:50:00 → 9:55:00"}},
      {"a new entry",
       "<c-k>200<cr><c-k>m21<cr>Taro<cr>taro<cr>OLC<cr>Tokyo<cr><c-k>30<cr><c-k>10:00<cr><cr><esc>y<cr>",
       {"ENTRY_NEW  200  M21    Taro  OLC"}},
      {"a deletion", "<c-k>102<cr><c-k><cr>y<cr><esc>y<cr>", {"ENTRY_DELETE  102  M21    鈴木 一郎"}},
      {"a deletion answered no", "<c-k>101<cr><c-k><cr>n<cr><esc>y<cr>", {}},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.keys(c.keys);
    EXPECT_EQ(participant_editor(ctx), ST_OK);
    const std::vector<std::string> now = lines();
    ASSERT_EQ(now.size(), seen + c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(now[seen + i], c.lines[i]);
    seen = now.size();
  }
}

TEST_F(JournalEditsTest, ClassEdits) {
  t.keys("<c-k>f1<cr><c-k>15<cr><up><esc>y<cr>");  // left: nothing stored
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_TRUE(lines().empty());
  t.keys("<c-k>f1<cr><c-k>15<cr><cr><cr><cr><cr><cr><cr><c-k>201<cr><cr><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "CLASS    F1      通過順位: 10 → 15",
                         "CLASS    F1      先頭ゼッケン: 101 → 201",
                     }));
}

// The line of an edit is on the disk when the edit is, before the screen is
// left: a cut at the next key loses neither.
TEST_F(JournalEditsTest, EditLinesAreSyncedWithTheEdit) {
  const struct {
    const char* name;
    const char* keys;
    StatusCode (*screen)(Context&);
    const char* line;
  } cases[] = {
      {"participant", "<c-k>104<cr><cr><cr><cr><cr><cr><cr><c-k>9:55<cr><cr>", participant_editor,
       "ENTRY  104  W21  予選  田中 次郎  スタート: 9:50:00 → 9:55:00"},
      {"class", "<c-k>f1<cr><c-k>15<cr><cr><cr><cr><cr><cr><cr><cr><cr>", class_editor,
       "CLASS    F1      通過順位: 10 → 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.keys(c.keys);
    EXPECT_THROW(c.screen(ctx), KeyScriptExhausted);
    fx->files.power_loss();
    const JournalReading r = read_journal(fx->files.contents("RUN_DATA.log"), {});
    EXPECT_NE(r.text.find(c.line), std::string::npos) << r.text;
  }
}

}  // namespace
}  // namespace pivex::testing
