#include "editors/class_editor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "editors/class_tables.h"
#include "editor_fixture.h"

namespace pivex {
namespace {

using testing::EditorTest;

const FieldDescriptor& row_of(std::span<const FieldDescriptor> table, std::int16_t id) {
  for (const FieldDescriptor& f : table) {
    if (f.id == id) return f;
  }
  ADD_FAILURE() << "no row " << id;
  return table[0];
}

constexpr std::int16_t ID_NEXT_FINAL = 0x050D;
constexpr std::int16_t ID_FINAL_CLASS = 0x050A;
constexpr std::int16_t ID_INTERVAL = 0x0511;

class ClassEditorTest : public EditorTest {
 protected:
  int class_count() {
    int n = 0;
    for (int i = 1; i <= MAX_CLASSES && !fx->event.cls(i).is_end(); ++i) n += fx->event.cls(i).is_free() ? 0 : 1;
    return n;
  }

  ClassEdit edit_of(const char* name) {
    ClassEdit e;
    e.class_index = class_index(name);
    e.working = fx->event.cls(e.class_index);
    return e;
  }
};

TEST_F(ClassEditorTest, ClassNameChoice) {
  struct Case {
    const char* keys;
    StatusCode result;
    const char* loaded;  // class loaded into the working copy, or null
  } cases[] = {
      {"<c-k>pre<cr>", E_BAD_CLASS, nullptr},
      {"<c-k>final<cr>", E_BAD_CLASS, nullptr},
      {"<c-k><cr>", E_BAD_CLASS, nullptr},
      {"<c-k>m?x<cr>", E_BAD_CLASS, nullptr},  // a pattern that selects nothing names no class
      {"<c-k>m21<cr>", ST_CLASS_FOUND, "M21"},
      {"<c-k> f1<down>", ST_CLASS_FOUND, "F1"},
      {"<c-k>w*<cr>", ST_CLASS_FOUND, "W21"},
      {"<esc>", KEY_ESC, nullptr},
      {"<up>", KEY_ESC, nullptr},
      {"<tab><sp>", ST_ERROR_SHOWN, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ClassEdit edit;
    t.keys(c.keys);
    EXPECT_EQ(choose_class(ctx, edit), c.result);
    EXPECT_TRUE(t.io.all_keys_used());
    if (c.loaded) {
      EXPECT_EQ(edit.class_index, class_index(c.loaded));
      EXPECT_FALSE(edit.is_new);
      EXPECT_EQ(edit.working.name, fx->event.cls(edit.class_index).name);
      EXPECT_EQ(t.screen().text(5, 18, 9), std::string(c.loaded) + std::string(9 - std::strlen(c.loaded), ' '));
    }
  }
  EXPECT_EQ(class_index("F2"), 0);
}

TEST_F(ClassEditorTest, NewFinalClassDefaults) {
  // Waiting in the stage choice with 決勝 selected.
  t.keys("<c-k>f2<cr><right>");
  run_until_keys_end([&] { class_editor(ctx); });
  const testing::ScreenModel stage = t.screen();
  EXPECT_EQ(stage.text_utf8(5, 43, 14), "新規登録クラス");
  EXPECT_EQ(stage.text_utf8(6, 41, 17), "(← →キーで選択)");
  EXPECT_EQ(stage.attribute(6, 34), 47);  // 決勝 selected
  EXPECT_EQ(stage.attribute(6, 25), 0);

  // Waiting in the first field of the form after CR.
  t.keys("<c-k>f2<cr><right><cr>");
  run_until_keys_end([&] { class_editor(ctx); });
  const testing::ScreenModel form = t.screen();
  EXPECT_EQ(form.text(9, 25, 4), "20  ");
  EXPECT_EQ(form.text(10, 25, 10), "..<null>..");
  EXPECT_EQ(form.text(11, 25, 4), "3   ");
  EXPECT_EQ(form.text(12, 25, 4), "6   ");
  EXPECT_EQ(form.text(13, 25, 8), " 1: 0: 0");
  EXPECT_EQ(form.text(14, 25, 8), "13: 0: 0");  // base hour 9 + 4 hours
  EXPECT_EQ(form.text(15, 28, 5), " 1: 0");
  EXPECT_EQ(form.text_utf8(6, 41, 17), std::string(17, ' '));  // the stage is chosen
  EXPECT_EQ(class_index("F2"), 0);  // nothing stored while the form is open
}

TEST_F(ClassEditorTest, StageChoiceSetsDefaults) {
  struct Case {
    const char* keys;
    StatusCode result;
    bool final_stage;
  } cases[] = {
      {"<cr>", ST_OK, false},
      {"<right><cr>", ST_OK, true},
      {"<sp><c-x>", ST_OK, true},
      {"<right><left><down>", ST_OK, false},
      {"<right><esc>", ST_BACK, false},
      {"<up>", ST_BACK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ClassRecord working{};
    set_class_name(working, "F2");
    t.keys(c.keys);
    EXPECT_EQ(choose_class_stage(ctx, working), c.result);
    if (c.result != ST_OK) {
      EXPECT_EQ(working.time_limit, 0);
      continue;
    }
    EXPECT_EQ(working.name[0], 'F');
    EXPECT_EQ(working.time_limit, 3600);
    EXPECT_EQ(working.is_final(), c.final_stage);
    EXPECT_EQ(working.award_places, c.final_stage ? 3 : 0);
    EXPECT_EQ(working.prize_places, c.final_stage ? 6 : 0);
    EXPECT_EQ(working.qualify_places, c.final_stage ? 20 : 0);
    EXPECT_EQ(working.start_time, c.final_stage ? 14400 : 0);
    EXPECT_EQ(working.start_interval(), c.final_stage ? 60 : 0);
  }
}

TEST_F(ClassEditorTest, NewClassStoredAndDurable) {
  // A new preliminary class: empty final class refused first, then "*".
  t.keys("<c-k>m35<cr><cr><cr><sp><c-k>*<cr><cr><cr><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_TRUE(output_has("クラスの指定が正しくありません"));
  const int m35 = class_index("M35");
  ASSERT_NE(m35, 0);
  EXPECT_FALSE(fx->event.cls(m35).is_final());
  EXPECT_EQ(fx->event.cls(m35).next_class, NEXT_NONE);
  EXPECT_EQ(fx->event.cls(m35).time_limit, 3600);
  expect_reload_matches_memory();
  EXPECT_EQ(class_index("M35"), m35);
}

TEST_F(ClassEditorTest, NewClassDroppedWithoutConfirmation) {
  struct Case {
    const char* keys;
  } cases[] = {
      {"<c-k>m35<cr><esc><esc>y<cr>"},                 // ESC in the stage choice
      {"<c-k>m35<cr><cr>*<cr><cr><esc><esc>y<cr>"},    // ESC at the confirmation
      {"<c-k>m35<cr><cr>*<cr><up><up><esc>y<cr>"},     // ↑ back to the first field, ↑ leaves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    t.keys(c.keys);
    EXPECT_EQ(class_editor(ctx), ST_OK);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_EQ(class_index("M35"), 0);
    EXPECT_EQ(t.screen().text(5, 18, 9), "M35      ");  // offered again
  }
}

TEST_F(ClassEditorTest, ExistingClassEditedOrLeftUnchanged) {
  const int f1 = class_index("F1");
  const ClassRecord original = fx->event.cls(f1);
  // ↑ in the next-class field leaves the form: nothing of it is stored.
  t.keys("<c-k>f1<cr><c-k>15<cr><up><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_EQ(fx->event.cls(f1).qualify_places, original.qualify_places);
  // CR through the form and at the confirmation stores the change.
  t.keys("<c-k>f1<cr><c-k>15<cr><cr><cr><cr><cr><cr><cr><c-k>201<cr><cr><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_EQ(fx->event.cls(f1).qualify_places, 15);
  EXPECT_EQ(fx->event.cls(f1).first_bib, 201);
  EXPECT_EQ(fx->event.cls(f1).award_places, original.award_places);
  EXPECT_EQ(fx->event.cls(f1).start_time, original.start_time);
  EXPECT_EQ(fx->event.cls(f1).starter_count, original.starter_count);
  expect_reload_matches_memory();
  EXPECT_EQ(fx->event.cls(f1).qualify_places, 15);
}

TEST_F(ClassEditorTest, FormLeftByUp) {
  struct Case {
    const char* cls;
    const char* keys;
    StatusCode result;
  } cases[] = {
      {"F1", "<up>", ST_BACK},                  // first field
      {"F1", "<cr><up>", ST_BACK},              // a next-class field
      {"F1", "<cr><cr><cr><up><up><up>", ST_BACK},  // back up from 入賞対象
      {"M21", "<up>", ST_BACK},                 // the first field is a next-class field
      {"M21", "<cr><up><up>", ST_BACK},
      {"M21", "<cr><cr>", ST_OK},
      {"F1", "<esc>", ST_BACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.keys);
    ClassEdit edit = edit_of(c.cls);
    const auto table = edit.working.is_final() ? final_class_field_table() : prelim_class_field_table();
    t.keys(c.keys);
    EXPECT_EQ(edit_class_form(ctx, table, edit), c.result);
    EXPECT_TRUE(t.io.all_keys_used());
  }
}

TEST_F(ClassEditorTest, NextClassField) {
  const int f1 = class_index("F1");
  struct Case {
    const char* cls;
    const char* keys;
    StatusCode result;
    std::uint8_t next;  // when the result is 0
    const char* shown;
    const char* message;  // UTF-8, when refused
  } cases[] = {
      {"F1", "<c-k>*<cr>", ST_OK, NEXT_NONE, "*", nullptr},
      {"F1", "<c-k>$<cr>", ST_OK, NEXT_ALL, "$", nullptr},
      {"M21", "<c-k>f1<cr>", ST_OK, static_cast<std::uint8_t>(f1), "F1", nullptr},
      {"M21", "<c-k>w21<cr><sp>", ST_ERROR_SHOWN, 0, nullptr, "決勝クラスではありません"},
      {"M21", "<c-k>pre<cr><sp>", ST_ERROR_SHOWN, 0, nullptr, "決勝クラスではありません"},
      {"F1", "<c-k>f1<cr><sp>", ST_ERROR_SHOWN, 0, nullptr, "クラスの指定が正しくありません"},
      {"F1", "<c-k><cr>", ST_EMPTY, 0, nullptr, nullptr},
      {"F1", "<up>", KEY_ESC, 0, nullptr, nullptr},
      {"F1", "<f3><sp>", ST_ERROR_SHOWN, 0, nullptr, "そのキーは使えません"},
  };
  const int classes = class_count();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.keys);
    ClassEdit edit = edit_of(c.cls);
    const std::uint8_t before = edit.working.next_class;
    const auto table = edit.working.is_final() ? final_class_field_table() : prelim_class_field_table();
    const FieldDescriptor& field = row_of(table, edit.working.is_final() ? ID_NEXT_FINAL : ID_FINAL_CLASS);
    t.clear_output();
    t.keys(c.keys);
    EXPECT_EQ(edit_next_class_field(ctx, field, edit), c.result);
    EXPECT_TRUE(t.io.all_keys_used());
    if (c.result == ST_OK) {
      EXPECT_EQ(edit.working.next_class, c.next);
      EXPECT_EQ(t.screen().text(10, 25, 9), std::string(c.shown) + std::string(9 - std::strlen(c.shown), ' '));
    } else {
      EXPECT_EQ(edit.working.next_class, before);
    }
    if (c.message) {
      EXPECT_TRUE(output_has(c.message));
    }
    EXPECT_EQ(class_count(), classes);
  }
  EXPECT_EQ(next_class_text(fx->event, 0), "..<null>..");
}

TEST_F(ClassEditorTest, ChainThatComesBackIsRefused) {
  // F1 -> F2 -> F3; naming F1 (or F2) as the next class of F3 would close a loop.
  ClassEdit f1 = edit_of("F1");
  const FieldDescriptor& field = row_of(final_class_field_table(), ID_NEXT_FINAL);
  t.keys("<c-k>f2<cr>");
  ASSERT_EQ(edit_next_class_field(ctx, field, f1), ST_OK);
  fx->event.cls(f1.class_index) = f1.working;
  ClassEdit f2 = edit_of("F2");
  t.keys("<c-k>f3<cr>");
  ASSERT_EQ(edit_next_class_field(ctx, field, f2), ST_OK);
  fx->event.cls(f2.class_index) = f2.working;

  ClassEdit f3 = edit_of("F3");
  for (const char* keys : {"<c-k>f1<cr><sp>", "<c-k>f2<cr><sp>", "<c-k>f3<cr><sp>"}) {
    SCOPED_TRACE(keys);
    t.clear_output();
    t.keys(keys);
    EXPECT_EQ(edit_next_class_field(ctx, field, f3), ST_ERROR_SHOWN);
    EXPECT_TRUE(output_has("クラスの指定が正しくありません"));
    EXPECT_EQ(f3.working.next_class, 0);
  }
  t.keys("<c-k>*<cr>");
  EXPECT_EQ(edit_next_class_field(ctx, field, f3), ST_OK);
  EXPECT_TRUE(next_class_makes_loop(fx->event, f2.class_index, f1.class_index));
  EXPECT_FALSE(next_class_makes_loop(fx->event, f1.class_index, f3.class_index));
}

TEST_F(ClassEditorTest, PlaceholderFinalSurvivesEsc) {
  const int m21 = class_index("M21");
  const int f1 = class_index("F1");
  // 決勝クラス of M21 names F9; then ESC in 規定時間 leaves the form.
  t.keys("<c-k>m21<cr><c-k>f9<cr><esc><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  const int f9 = class_index("F9");
  ASSERT_NE(f9, 0);
  EXPECT_EQ(fx->event.cls(f9).flags, CLASS_FINAL | CLASS_PLACEHOLDER);
  EXPECT_EQ(fx->event.cls(m21).next_class, f1);  // the form itself was dropped
  expect_reload_matches_memory();                 // the new class is on the disk already
  EXPECT_EQ(class_index("F9"), f9);

  // Its own form defines it: next class, time limit and start must be given.
  t.keys("<c-k>f9<cr><cr><cr><sp>*<cr><cr><cr><cr><sp><c-k>1:00<cr><c-k>13:30<cr><cr><cr><cr><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_EQ(fx->event.cls(f9).flags, CLASS_FINAL);
  EXPECT_EQ(fx->event.cls(f9).start_time, 4 * 3600 + 1800);
  expect_reload_matches_memory();
}

TEST_F(ClassEditorTest, PlaceholderNeverTakesTheNewClassRecord) {
  // The new class M35 is kept the free record at the end of the table; the
  // final class F9 it names must go elsewhere, and both must survive.
  t.keys("<c-k>m35<cr><cr><c-k>f9<cr><cr><cr><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  const int m35 = class_index("M35");
  const int f9 = class_index("F9");
  ASSERT_NE(m35, 0);
  ASSERT_NE(f9, 0);
  EXPECT_NE(m35, f9);
  EXPECT_FALSE(fx->event.cls(m35).is_final());
  EXPECT_TRUE(fx->event.cls(f9).is_final());
  EXPECT_EQ(fx->event.cls(m35).next_class, f9);
  expect_reload_matches_memory();

  // A new class left after creating its final class keeps the final class
  // and leaves only a free record where the new class would have gone.
  t.keys("<c-k>m40<cr><cr><c-k>f10<cr><esc><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_EQ(class_index("M40"), 0);
  EXPECT_NE(class_index("F10"), 0);
  expect_reload_matches_memory();
  // The next new class reuses the free record.
  const int kept = class_index("F10") - 1;
  EXPECT_TRUE(fx->event.cls(kept).is_free());
  t.keys("<c-k>m40<cr><cr>*<cr><cr><cr><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_EQ(class_index("M40"), kept);
}

TEST_F(ClassEditorTest, OwnNameIsNoNewFinalClass) {
  // A new final class naming itself, a new preliminary class naming itself.
  for (const char* keys : {"<c-k>f5<cr><right><cr><cr><c-k>f5<cr><sp>", "<c-k>m5<cr><cr><c-k>m5<cr><sp>"}) {
    SCOPED_TRACE(keys);
    t.keys(keys);
    run_until_keys_end([&] { class_editor(ctx); });
    EXPECT_EQ(class_index("F5"), 0);
    EXPECT_EQ(class_index("M5"), 0);
  }
}

TEST_F(ClassEditorTest, Interval) {
  const FieldDescriptor& field = row_of(final_class_field_table(), ID_INTERVAL);
  struct Case {
    const char* keys;
    StatusCode result;
    std::uint16_t seconds;
    const char* shown;
  } cases[] = {
      {"<c-k>30<cr>", ST_OK, 1800, "30: 0"},
      {"<c-k>0:30<cr>", ST_OK, 30, " 0:30"},
      {"<c-k>2:30<down>", ST_OK, 150, " 2:30"},
      {"<c-k>59:59<cr>", ST_OK, 3599, "59:59"},
      {"<c-k><cr>", ST_OK, 0, " 0: 0"},  // nothing typed: a mass start
      {"<c-k>60<cr>", E_BAD_TIME, 60, nullptr},
      {"<c-k>1:60<cr>", E_BAD_TIME, 60, nullptr},
      {"<c-k>5<tab>", KEY_TAB, 60, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::uint16_t seconds = 60;
    t.keys(c.keys);
    EXPECT_EQ(edit_interval(ctx, field, seconds), c.result);
    EXPECT_EQ(seconds, c.seconds);
    if (c.shown) {
      EXPECT_EQ(t.screen().text(15, 28, 5), c.shown);
    }
  }
}

TEST_F(ClassEditorTest, CountFieldsKeepTheirRange) {
  struct Case {
    const char* keys;
    std::uint16_t stored;
    bool refused;
  } cases[] = {
      {"<c-k>65535<cr>", 65535, false},
      {"<c-k>0<cr>", 0, false},
      {"<c-k>x<cr>", 0, false},  // no digits: 0
      {"<c-k>65536<cr><sp><c-k>7<cr>", 7, true},
      {"<c-k>-1<cr><sp><c-k>7<cr>", 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ClassEdit edit = edit_of("F1");
    t.clear_output();
    // 先頭ゼッケン is the last field: start the form there by passing the others.
    t.keys(std::string("<cr><cr><cr><cr><cr><cr><cr>") + c.keys);
    EXPECT_EQ(edit_class_form(ctx, final_class_field_table(), edit), ST_OK);
    EXPECT_EQ(edit.working.first_bib, c.stored);
    EXPECT_EQ(output_has("指定範囲を越えています"), c.refused);
  }
}

TEST_F(ClassEditorTest, ClassAreaTheFileDidNotTakeIsPutBack) {
  struct Case {
    const char* keys;
    const char* absent;  // class not created
  } cases[] = {
      {"<c-k>m35<cr><cr>*<cr><cr><cr><sp><esc>y<cr>", "M35"},   // the confirmed new class
      {"<c-k>m21<cr><c-k>f9<cr><sp><esc><esc>y<cr>", "F9"},  // a placeholder final class
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    t.clear_output();
    fx->files.fail_write_after(0);
    t.keys(c.keys);
    EXPECT_EQ(class_editor(ctx), ST_OK);
    EXPECT_TRUE(t.io.all_keys_used());
    EXPECT_TRUE(output_has("書込みファイルのエラー"));
    EXPECT_EQ(class_index(c.absent), 0);
    expect_reload_matches_memory();
  }
}

TEST_F(ClassEditorTest, FullClassTable) {
  // Classes up to record 37; the new class M99 takes record 38, the last.
  for (int i = class_count() + 1; i <= MAX_CLASSES - 1; ++i) {
    set_class_name(fx->event.cls(i), "C" + std::to_string(i));
  }
  fx->event.cls(MAX_CLASSES).name[0] = CLASS_NAME_END;
  // Its final class finds no record but its own.
  t.keys("<c-k>m99<cr><cr><c-k>f99<cr><sp><esc><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_TRUE(output_has("クラスデータ数が多すぎます"));
  EXPECT_EQ(class_index("F99"), 0);
  // With "*" it is stored in record 38; a further new name is refused.
  t.clear_output();
  t.keys("<c-k>m99<cr><cr>*<cr><cr><cr><c-k>m98<cr><sp><esc>y<cr>");
  EXPECT_EQ(class_editor(ctx), ST_OK);
  EXPECT_TRUE(t.io.all_keys_used());
  EXPECT_EQ(class_index("M99"), MAX_CLASSES);
  EXPECT_TRUE(output_has("クラスデータ数が多すぎます"));
  EXPECT_EQ(class_index("M98"), 0);
}

}  // namespace
}  // namespace pivex
