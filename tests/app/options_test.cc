/*
 * Checks how parse_options turns a command line into a status and a filled Settings, and pins the
 * exact bytes of the usage, banner and argument error texts. Most cases are table rows: the
 * arguments are placed after a program name, parsed into a Settings made new for that row, and the
 * status and fields are compared afterwards, for refused command lines too. File names, titles and
 * keywords are tested at their length limits, counted in Shift-JIS bytes where Japanese text is
 * involved.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/sjis_text.h"

namespace pivex {
namespace {

using platform::to_sjis;

// Settings is passed in and not reset, so a second call with the same object starts from what the
// first one left. Tests that parse twice rely on this.
StatusCode parse(std::initializer_list<const char*> args, Settings& s,
                 TerminalEncoding encoding = TerminalEncoding::Utf8) {
  // Element 0 stands for the program name, so the options start at index 1. Unlike the argv of
  // main, this array has no null pointer at its end, so an option missing its value, such as a
  // lone -C, must be noticed from the count.
  std::vector<const char*> argv{"pivex"};
  argv.insert(argv.end(), args);
  return parse_options(static_cast<int>(argv.size()), argv.data(), s, encoding);
}

// These defaults are also what the error rows of the later tables expect to find, so a changed
// default must be changed there as well.
TEST(ParseOptions, Defaults) {
  Settings s;
  EXPECT_EQ(parse({}, s), ST_OK);
  EXPECT_EQ(s.class_file_name, "CLASS.IN");
  EXPECT_EQ(s.entry_file_name, "ENTRY.IN");
  EXPECT_EQ(s.run_data_name, "RUN_DATA");
  EXPECT_EQ(s.run_data_keyword, "PIVEX103");
  EXPECT_FALSE(s.quiet_mode);
  EXPECT_EQ(s.printer.printer_type, PrinterType::EscP);
}

// One row per command line: the status and the setting it must leave.
struct Case {
  std::vector<const char*> args;
  StatusCode status;
  std::string Settings::*field;  // null: no text setting checked
  // Compared whatever the status is: a refused value must leave the field as it was, so those rows
  // name the default, such as CLASS.IN.
  std::string value;
};

TEST(ParseOptions, ValuesAndErrors) {
  // The strings on both sides of each limit: a file name of 47 bytes is accepted and one of 48
  // refused, a title of 93 accepted and one of 94 refused. A keyword is cut instead, so the 11
  // letters ABCDEFGHIJK are stored as the first 9. The rows hold pointers into these strings,
  // which therefore must outlive the table.
  const std::string name47(47, 'n');
  const std::string name48(48, 'n');
  const std::string title93(93, 't');
  const std::string title94(94, 't');
  const Case cases[] = {
      {{"-CMYCLASS.IN"}, ST_OK, &Settings::class_file_name, "MYCLASS.IN"},
      {{"-C", "MYCLASS.IN"}, ST_OK, &Settings::class_file_name, "MYCLASS.IN"},
      {{"-c", "myclass.in"}, ST_OK, &Settings::class_file_name, "myclass.in"},
      {{"-C", "-E"}, ST_OK, &Settings::class_file_name, "-E"},   // next argument consumed
      {{"-C"}, E_ARGUMENT, &Settings::class_file_name, "CLASS.IN"},
      {{"-C", "-"}, E_ARGUMENT, &Settings::class_file_name, "CLASS.IN"},
      {{"-eE.IN"}, ST_OK, &Settings::entry_file_name, "E.IN"},
      {{"-R", "DAY2"}, ST_OK, &Settings::run_data_name, "DAY2"},
      {{"-r"}, E_ARGUMENT, &Settings::run_data_name, "RUN_DATA"},
      {{"-C", name47.c_str()}, ST_OK, &Settings::class_file_name, name47},
      {{"-C", name48.c_str()}, E_ARGUMENT, &Settings::class_file_name, "CLASS.IN"},
      {{"-E", name48.c_str()}, E_ARGUMENT, &Settings::entry_file_name, "ENTRY.IN"},
      {{"-R", name48.c_str()}, E_ARGUMENT, &Settings::run_data_name, "RUN_DATA"},
      {{"-KABCDEFGHIJK"}, ST_OK, &Settings::run_data_keyword, "ABCDEFGHI"},
      {{"-k", "DAY2"}, ST_OK, &Settings::run_data_keyword, "DAY2"},
      {{"-K", "-"}, E_ARGUMENT, &Settings::run_data_keyword, "PIVEX103"},
      {{"-T", "大会"}, ST_OK, &Settings::title_text, " " + to_sjis("大会") + " "},
      {{"-tABC"}, ST_OK, &Settings::title_text, " ABC "},
      {{"-T"}, E_ARGUMENT, &Settings::title_text, ""},
      {{"-T", title93.c_str()}, ST_OK, &Settings::title_text, " " + title93 + " "},
      {{"-T", title94.c_str()}, E_ARGUMENT, &Settings::title_text, ""},
      // Settings made before an error stay made.
      {{"-CA.IN", "-Q"}, E_ARGUMENT, &Settings::class_file_name, "A.IN"},
      {{"CLASS.IN"}, E_ARGUMENT, nullptr, ""},
      {{"-"}, E_ARGUMENT, nullptr, ""},
      {{"-X"}, E_ARGUMENT, nullptr, ""},
      {{"-SN"}, E_ARGUMENT, nullptr, ""},
      {{"-Hx"}, E_ARGUMENT, nullptr, ""},
      {{"-H"}, ST_HELP, nullptr, ""},
      {{"-h", "-X"}, ST_HELP, nullptr, ""},        // nothing after -H is examined
      {{"-X", "-H"}, E_ARGUMENT, nullptr, ""},     // but what comes before is
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const char* a : c.args) trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    // A new object for each row keeps a setting made by one row from satisfying the next.
    Settings s;
    std::vector<const char*> argv{"pivex"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), s, TerminalEncoding::Utf8), c.status);
    if (c.field != nullptr) {
      EXPECT_EQ(s.*c.field, c.value);
    }
  }
}

TEST(ParseOptions, Flags) {
  struct FlagCase {
    const char* arg;
    bool quiet, times, pc98;
  } cases[] = {
      {"-S", true, false, true}, {"-s", true, false, true}, {"-L", false, true, true},
      {"-l", false, true, true}, {"-V", false, false, false}, {"-v", false, false, false},
      {"-N", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    Settings s;
    EXPECT_EQ(parse({c.arg}, s), ST_OK);
    EXPECT_EQ(s.quiet_mode, c.quiet);
    EXPECT_EQ(s.flash_show_times, c.times);
    EXPECT_EQ(s.machine_is_pc98, c.pc98);
  }
  // The -S and -L rows show that PC-98 is already the default, so -N alone proves little. Here it
  // has to undo a -V before it, and in the second call -V has to undo -N: the last one given wins.
  Settings s;
  EXPECT_EQ(parse({"-V", "-N"}, s), ST_OK);
  EXPECT_TRUE(s.machine_is_pc98);
  EXPECT_EQ(parse({"-N", "-V"}, s), ST_OK);
  EXPECT_FALSE(s.machine_is_pc98);
}

TEST(ParseOptions, PrinterType) {
  struct PrinterCase {
    // Rows with two arguments set PR201 first. In the row ending in -PES the text matches no type,
    // so PR201 stays, whereas -PESCA selects ESC/P before its ending is refused.
    std::vector<const char*> args;
    StatusCode status;
    PrinterType type;
    bool a4;
    const char* kanji_on;
  } cases[] = {
      // Every spelling the usage text and the guide give, and their
      // variants; the ESC/P rows start from PR201 so that the change shows.
      {{"-P-"}, ST_OK, PrinterType::None, false, "\x1C\x26"},
      {{"-P-ESCP"}, ST_OK, PrinterType::None, false, "\x1C\x26"},
      {{"-P", "-"}, E_ARGUMENT, PrinterType::EscP, false, "\x1C\x26"},  // "-" is never a value
      {{"-PPR201", "-PESCP"}, ST_OK, PrinterType::EscP, false, "\x1C\x26"},
      {{"-PPR201", "-PESCPA4"}, ST_OK, PrinterType::EscP, true, "\x1C\x26"},
      {{"-PPR201", "-PESC"}, ST_OK, PrinterType::EscP, false, "\x1C\x26"},
      {{"-PPR201", "-PESCA4"}, ST_OK, PrinterType::EscP, true, "\x1C\x26"},
      {{"-PPR201", "-pesca4"}, ST_OK, PrinterType::EscP, true, "\x1C\x26"},
      {{"-PPR201", "-P", "esc"}, ST_OK, PrinterType::EscP, false, "\x1C\x26"},
      {{"-p", "escp"}, ST_OK, PrinterType::EscP, false, "\x1C\x26"},
      {{"-PPR201"}, ST_OK, PrinterType::Pr201, false, "\x1B\x4B"},
      {{"-Ppr201a4"}, ST_OK, PrinterType::Pr201, true, "\x1B\x4B"},
      {{"-P", "PR201A4"}, ST_OK, PrinterType::Pr201, true, "\x1B\x4B"},
      {{"-PPR201", "-P-"}, ST_OK, PrinterType::None, false, "\x1B\x4B"},  // codes kept
      // Refused: a known type with a wrong ending stays chosen.
      {{"-PPR201", "-PESCA"}, E_ARGUMENT, PrinterType::EscP, false, "\x1C\x26"},
      {{"-PPR201", "-PESCPB5"}, E_ARGUMENT, PrinterType::EscP, false, "\x1C\x26"},
      {{"-PPR201B5"}, E_ARGUMENT, PrinterType::Pr201, false, "\x1B\x4B"},
      {{"-PPR201", "-PES"}, E_ARGUMENT, PrinterType::Pr201, false, "\x1B\x4B"},
      {{"-PLASER"}, E_ARGUMENT, PrinterType::EscP, false, "\x1C\x26"},
      {{"-PA4"}, E_ARGUMENT, PrinterType::EscP, false, "\x1C\x26"},
      {{"-P"}, E_ARGUMENT, PrinterType::EscP, false, "\x1C\x26"},
  };
  for (const auto& c : cases) {
    // Only the last argument is shown on a failure, so rows that differ just in an earlier one
    // look alike.
    SCOPED_TRACE(c.args.back());
    Settings s;
    std::vector<const char*> argv{"pivex"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(parse_options(static_cast<int>(argv.size()), argv.data(), s, TerminalEncoding::Utf8), c.status);
    EXPECT_EQ(s.printer.printer_type, c.type);
    EXPECT_EQ(s.printer.a4_layout, c.a4);
    EXPECT_EQ(s.printer.kanji_on_code, c.kanji_on);
  }
}

TEST(ParseOptions, TitleComesFromTheLocaleEncoding) {
  // The same Shift-JIS bytes are expected from both calls: UTF-8 input is converted, while input
  // already in Shift-JIS passes through unchanged.
  const std::string sjis = to_sjis("大会");
  Settings from_utf8;
  EXPECT_EQ(parse({"-T", "大会"}, from_utf8, TerminalEncoding::Utf8), ST_OK);
  EXPECT_EQ(from_utf8.title_text, " " + sjis + " ");
  Settings raw;
  EXPECT_EQ(parse({"-T", sjis.c_str()}, raw, TerminalEncoding::ShiftJis), ST_OK);
  EXPECT_EQ(raw.title_text, " " + sjis + " ");

  // 31 kanji are 93 UTF-8 bytes but 62 Shift-JIS bytes: the limit counts
  // Shift-JIS bytes.
  std::string utf8_31;
  for (int i = 0; i < 31; ++i) utf8_31 += "大";
  Settings s;
  EXPECT_EQ(parse({"-T", utf8_31.c_str()}, s, TerminalEncoding::Utf8), ST_OK);
  // 31 kanji of 2 bytes make 62, and the blank added on each side brings the stored title to 64.
  EXPECT_EQ(s.title_text.size(), 64u);
  std::string utf8_47;
  // 47 kanji make 94 Shift-JIS bytes, one more than the 93 allowed; the blanks are not part of
  // that count.
  for (int i = 0; i < 47; ++i) utf8_47 += "大";
  EXPECT_EQ(parse({"-T", utf8_47.c_str()}, s, TerminalEncoding::Utf8), E_ARGUMENT);
}

TEST(ParseOptions, KeywordNeverSplitsACharacter) {
  // Eight letters and one two-byte character make 10 bytes. A plain cut at 9 would keep only the
  // first half of the kanji, so the whole character is dropped and 8 bytes remain.
  const std::string kw = "ABCDEFGH" + to_sjis("大");
  Settings s;
  EXPECT_EQ(parse({"-K", kw.c_str()}, s), ST_OK);
  EXPECT_EQ(s.run_data_keyword, "ABCDEFGH");
}

TEST(UsageText, ExactLines) {
  // The program path is repeated as given at the start of the first line; the rest is fixed text,
  // compared in Shift-JIS, tabs and line ends included.
  const std::string expected = "A:\\PIVEX.EXE {-<P> <[ESC][ESCA4][PR201]->}\n" + to_sjis(
      "\t\t{-<C> クラスデータファイル名}\n"
      "\t\t{-<E> 参加者データファイル名}\n"
      "\t\t{-<T> タイトル名}\n"
      "\t\t{-<R> 中間ファイル名}\n"
      "\t\t{-<K>キーワード}\n"
      "\t\t{-L} (速報にStart/Goal時刻)\n"
      "\t\t{-N} (PC98xxシリーズ指定)\n"
      "\t\t{-V} (AT互換機(DOS/V)指定)\n"
      "\t\t{-S} (入力時の表示を寡黙に)\n");
  EXPECT_EQ(usage_text("A:\\PIVEX.EXE"), expected);
}

TEST(BannerText, ExactBytes) {
  // Five full-width letters of two bytes each fill the first 10 bytes, which is why the plain
  // ASCII part is compared from offset 10.
  const std::string banner = banner_text();
  // "Ｐｉｖｅｘ" in Shift-JIS, then eleven spaces.
  EXPECT_EQ(banner.substr(0, 10), "\x82\x6F\x82\x89\x82\x96\x82\x85\x82\x98");
  EXPECT_EQ(banner.substr(10), "           Ver.1.09  by Pivex developers  Sep 23 1997\n\n");
  // Some two-byte characters here have a printable ASCII second byte, as in \x83G and \x81[.
  // Neither G nor [ is a hex digit, so the escape ends before it.
  EXPECT_EQ(argument_error_text(), "\t*** \x88\xF8\x90\x94\x83G\x83\x89\x81[ ***\n");
}

}  // namespace
}  // namespace pivex
