// Console timings: drawing a full data screen (the console's bytes, and the
// same through the terminal's translation and encoding edge), and one key in
// the field editor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/console_io.h"
#include "platform/sjis_text.h"
#include "platform/terminal.h"
#include "store/event.h"

namespace {

using namespace pivex;

// A byte stream that keeps nothing and feeds a fixed key sequence in a loop.
class LoopStream final : public platform::ConsoleIo {
 public:
  explicit LoopStream(std::string keys = {}) : keys_(std::move(keys)) {}
  unsigned char read_byte() override {
    const auto b = static_cast<unsigned char>(keys_[at_]);
    at_ = (at_ + 1) % keys_.size();
    return b;
  }
  // Each key press arrives on its own: only the rest of an ESC sequence or
  // of a double-byte character is waiting.
  bool byte_ready() override {
    if (at_ == 0) return false;
    const auto previous = static_cast<unsigned char>(keys_[at_ - 1]);
    return previous == 0x1B || platform::is_sjis_lead(previous);
  }
  void discard_typeahead() override {}
  void write(std::string_view bytes) override { written_ += bytes.size(); }
  void flush() override {}
  std::size_t written() const { return written_; }

 private:
  std::string keys_;
  std::size_t at_ = 0;
  std::size_t written_ = 0;
};

// What the finish-time entry screen draws on every pass: title, captions,
// values, message line, the status panel.
void draw_data_screen(Console& c, const Event& e) {
  static const std::string kCaptions[] = {
      platform::to_sjis("エントリ"), platform::to_sjis("氏名"),   platform::to_sjis("ふりがな"),
      platform::to_sjis("所属"),     platform::to_sjis("クラス"), platform::to_sjis("スタート"),
      platform::to_sjis("ゴール"),   platform::to_sjis("所要時間"), platform::to_sjis("順位"),
      platform::to_sjis("状態"),
  };
  static const std::string kValues[] = {
      "1234", platform::to_sjis("山田　太郎"), platform::to_sjis("やまだ　たろう"), platform::to_sjis("東京ＯＬクラブ"),
      "M21A", "10:30:00", "11:32:15", " 1:02:15", "3", platform::to_sjis("完走"),
  };
  std::array<FieldDescriptor, 12> table{};
  for (std::size_t i = 0; i < 10; ++i)
    table[i + 1] = {static_cast<std::int16_t>(i + 1), 5, static_cast<std::int16_t>(4 + i), kCaptions[i], 24, 16,
                    static_cast<std::int16_t>(4 + i)};
  c.screen_reset();
  c.draw_title_line();
  c.draw_field_captions(table);
  for (std::size_t i = 0; i < 10; ++i) c.show_text_field(4 + static_cast<int>(i), 16, kValues[i], 24);
  c.clear_message_line();
  c.draw_last_entry(e);
  c.draw_processed_time(e);
  c.draw_stage_counts(e);
  c.draw_clock();
  c.flush();
}

Event sample_event() {
  Event e;
  e.class_area.header.base_hour = 9;
  e.counters.last_entry_number = 1198;
  e.counters.latest_finish = 3725;
  e.counters.starters = {1198, 300};
  e.counters.remaining = {512, 300};
  e.counters.absent = {12, 0};
  return e;
}

void BM_DrawDataScreen(benchmark::State& state) {
  platform::KeyDefinitionTable keys;
  platform::FixedClock clock({10, 30, 0});
  LoopStream io;
  Console console(io, keys, clock, true);
  const Event e = sample_event();
  for (auto _ : state) draw_data_screen(console, e);
  state.counters["bytes"] = static_cast<double>(io.written()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawDataScreen);

// The same screen through the real terminal (translation, picture, UTF-8),
// written to /dev/null. Its keyboard is a pipe nobody types into (a flush
// looks for keys typed meanwhile; /dev/null would read as a hang-up).
void BM_DrawDataScreenThroughTerminal(benchmark::State& state) {
  const int null_fd = open("/dev/null", O_RDWR);
  int keyboard[2];
  if (pipe(keyboard) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  platform::KeyDefinitionTable keys;
  platform::FixedClock clock({10, 30, 0});
  {
    platform::Terminal terminal(keys, true, keyboard[0], null_fd, true);
    Console console(terminal, keys, clock, true);
    const Event e = sample_event();
    for (auto _ : state) draw_data_screen(console, e);
  }
  close(keyboard[0]);
  close(keyboard[1]);
  close(null_fd);
}
BENCHMARK(BM_DrawDataScreenThroughTerminal);

// One key of the field editor: a cycle of typed characters (single and
// double byte), cursor moves, a delete and the CR that ends the field.
void BM_FieldEditorKey(benchmark::State& state) {
  const std::string kanji = platform::to_sjis("山");
  const std::string cycle = "ab" + kanji + "\x1B" "f" "\x1B" "f" "\x1B" "g" "c" "\x1B" "e" "\x1B" "d" "xy\x08\r";
  constexpr int kKeysPerCycle = 13;
  platform::KeyDefinitionTable keys;
  platform::FixedClock clock;
  LoopStream io(cycle);
  Console console(io, keys, clock, true);
  char buffer[32];
  for (auto _ : state) {
    std::strcpy(buffer, "ABCDEFGHIJ");
    benchmark::DoNotOptimize(console.edit_field(buffer, 24));
  }
  state.SetItemsProcessed(state.iterations() * kKeysPerCycle);
}
BENCHMARK(BM_FieldEditorKey);

}  // namespace

BENCHMARK_MAIN();
