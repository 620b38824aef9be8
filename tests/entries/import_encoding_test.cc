// The encoding of the import files: UTF-8 (with or without a byte-order
// mark) is recognised and read as the same Shift-JIS text; Shift-JIS passes
// byte for byte.
#include "entries/import_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/sjis_text.h"
#include "support/event_fixture.h"

namespace pivex {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kSample = PIVEX_SOURCE_DIR "/examples/sample/";
const std::string kFixtures = PIVEX_SOURCE_DIR "/tests/fixtures/import/";

TEST(ImportEncoding, DetectsTheEncodingOfRealText) {
  const std::string sjis_entries = file_bytes(kSample + "ENTRY.IN");
  const std::string sjis_classes = file_bytes(kSample + "CLASS.IN");
  ASSERT_FALSE(sjis_entries.empty());
  const struct {
    const char* what;
    std::string text;
    ImportEncoding expected;
  } rows[] = {
      {"sample entries, Shift-JIS", sjis_entries, ImportEncoding::ShiftJis},
      {"sample classes, Shift-JIS", sjis_classes, ImportEncoding::ShiftJis},
      {"sample entries, UTF-8, LF", file_bytes(kFixtures + "ENTRY-utf8.IN"), ImportEncoding::Utf8},
      {"sample entries, UTF-8 with BOM", file_bytes(kFixtures + "ENTRY-utf8-bom.IN"), ImportEncoding::Utf8WithBom},
      {"sample classes, UTF-8", file_bytes(kFixtures + "CLASS-utf8.IN"), ImportEncoding::Utf8},
      {"sample classes, UTF-8 with BOM", file_bytes(kFixtures + "CLASS-utf8-bom.IN"), ImportEncoding::Utf8WithBom},
      {"ASCII only", "&BASE_TIME=9\r\n@M21,*,1,2:00\r\n", ImportEncoding::ShiftJis},
      {"BOM and ASCII", "\xEF\xBB\xBF&BASE_TIME=9\n", ImportEncoding::Utf8WithBom},
      // Shift-JIS half-width katakana that happen to be valid UTF-8 (ﾃｱ = C3 B1).
      {"half-width katakana, Shift-JIS", platform::to_sjis("1,ﾃｱ,ﾃｱ,M21,9:30\r\n"), ImportEncoding::ShiftJis},
      {"half-width katakana, UTF-8", "1,ﾃｱ,ﾃｱ,M21,9:30\r\n", ImportEncoding::Utf8},
      {"one kanji in UTF-8", "1,A,,M21,9:30,20,東\n", ImportEncoding::Utf8},
      {"Shift-JIS kanji", platform::to_sjis("1,山田　太郎,,M21\n"), ImportEncoding::ShiftJis},
      {"cut UTF-8 sequence", "1,\xE5\xB1\n", ImportEncoding::ShiftJis},
      {"overlong UTF-8", "1,\xC0\xAF\n", ImportEncoding::ShiftJis},
      // A UTF-16 surrogate (U+D800) is no UTF-8 character; the last one
      // before the surrogates (U+D7FF) is.
      {"UTF-8 surrogate", "1,\xED\xA0\x80\n", ImportEncoding::ShiftJis},
      {"last UTF-8 character before the surrogates", "1,\xED\x9F\xBF\n", ImportEncoding::Utf8},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(detect_import_encoding(row.text), row.expected);
  }
}

TEST(ImportEncoding, UtfEightFilesGiveTheShiftJisTextAndShiftJisStaysByteForByte) {
  const std::string sjis_entries = file_bytes(kSample + "ENTRY.IN");
  const std::string sjis_classes = file_bytes(kSample + "CLASS.IN");
  EXPECT_EQ(decode_import_file(sjis_entries).text, sjis_entries);
  EXPECT_EQ(decode_import_file(sjis_classes).text, sjis_classes);
  std::string lf_only = sjis_entries;
  std::erase(lf_only, '\r');
  EXPECT_EQ(decode_import_file(file_bytes(kFixtures + "ENTRY-utf8.IN")).text, lf_only);
  EXPECT_EQ(decode_import_file(file_bytes(kFixtures + "ENTRY-utf8-bom.IN")).text, sjis_entries);
  EXPECT_EQ(decode_import_file(file_bytes(kFixtures + "CLASS-utf8-bom.IN")).text, sjis_classes);
}

TEST(ImportEncoding, LinesWithoutAShiftJisFormAreRefusedByNumber) {
  // 𠮷 (U+20BB7) and 🏃 have no Shift-JIS form.
  const DecodedImport d = decode_import_file("101,吉田 一,,M21\r\n102,𠮷田 二,,M21\r\n103,走 🏃,,M21\r\n104,森 四,,M21");
  ASSERT_EQ(d.refused.size(), 2u);
  EXPECT_EQ(d.refused[0].number, 2u);
  EXPECT_EQ(d.refused[1].number, 3u);
  EXPECT_EQ(platform::to_utf8(d.refused[1].shown), "103,走 ?,,M21");
  EXPECT_EQ(d.text, platform::to_sjis("101,吉田 一,,M21\r\n\r\n\r\n104,森 四,,M21"));
}

TEST(ImportEncoding, CrOnlyLineEndsAreReadAsLineEnds) {
  const std::string sjis = platform::to_sjis("&BASE_TIME=9\r@M21,*,1,2:00\r");
  const DecodedImport d = decode_import_file(sjis);
  EXPECT_TRUE(d.cr_only);
  EXPECT_EQ(d.text, platform::to_sjis("&BASE_TIME=9\r\n@M21,*,1,2:00\r\n"));
  EXPECT_FALSE(decode_import_file(platform::to_sjis("&BASE_TIME=9\r\n")).cr_only);
}

// Through the importers: the UTF-8 copies of the sample make the same run
// data file as the Shift-JIS sample, and say once that they were converted;
// a refused line and CR-only line ends are named in a message with a wait.
TEST(ImportEncoding, ImportersReadUtfEightCopiesAsTheSample) {
  auto open = [](const std::string& classes, const std::string& entries) {
    auto fx = std::make_unique<testing::EventFixture>();
    fx->files.set(fx->settings.class_file_name, classes);
    fx->files.set(fx->settings.entry_file_name, entries);
    fx->run_data = std::make_unique<RunDataFile>(fx->event, fx->settings, fx->files, fx->out);
    EXPECT_EQ(open_run_data(*fx->run_data, fx->event, fx->settings, fx->files, fx->out), 0);
    EXPECT_EQ(fx->run_data->sync(), ST_OK);
    return fx;
  };
  const auto sample = open(file_bytes(kSample + "CLASS.IN"), file_bytes(kSample + "ENTRY.IN"));
  const std::string expected = sample->files.contents(sample->settings.run_data_name);
  ASSERT_GT(expected.size(), 10000u);  // the class area and 150 records
  const struct {
    const char* classes;
    const char* entries;
  } copies[] = {{"CLASS-utf8.IN", "ENTRY-utf8.IN"}, {"CLASS-utf8-bom.IN", "ENTRY-utf8-bom.IN"}};
  for (const auto& c : copies) {
    SCOPED_TRACE(c.entries);
    const auto fx = open(file_bytes(kFixtures + c.classes), file_bytes(kFixtures + c.entries));
    EXPECT_EQ(fx->files.contents(fx->settings.run_data_name), expected);
    EXPECT_EQ(fx->out.waits, sample->out.waits);
    EXPECT_NE(fx->out.text.find(platform::to_sjis("UTF-8 のファイルです")), std::string::npos);
  }

  const auto bad = open(platform::to_sjis("&BASE_TIME=9\r@M21,*,1,2:00\r"),
                        "101,山田 一,,M21,9:30\n102,𠮷田 二,,M21,9:31\n103,森 三,,M21,9:32\n");
  EXPECT_NE(bad->out.text.find(platform::to_sjis("行末が CR だけ")), std::string::npos);
  EXPECT_NE(bad->out.text.find(platform::to_sjis("ENTRY.IN 2 行目：Shift-JIS にない文字")), std::string::npos);
  EXPECT_EQ(bad->slot_of(101), 1);
  EXPECT_EQ(bad->slot_of(102), 0);
  EXPECT_EQ(bad->slot_of(103), 2);
}

// A file that reads both ways ("Aα" in UTF-8 is also "Aﾎｱ" in Shift-JIS):
// the rule takes Shift-JIS and says so, with why and how to take the other;
// PIVEX_IMPORT_ENCODING forces either. A file of one reading says nothing.
TEST(ImportEncoding, AFileThatReadsBothWaysIsNamedAndCanBeForced) {
  const std::string both = "101,A\xCE\xB1,,M21\r\n";  // UTF-8 α (CE B1), also Shift-JIS ﾎｱ
  const std::string only_utf8 = "101,山田,,M21\r\n";
  EXPECT_TRUE(reads_both_ways(both));
  EXPECT_FALSE(reads_both_ways(only_utf8));
  EXPECT_FALSE(reads_both_ways("\xEF\xBB\xBF" + both));
  EXPECT_FALSE(reads_both_ways("101,A,,M21\r\n"));
  struct Row {
    const char* force;  // PIVEX_IMPORT_ENCODING, null: unset
    std::string file;
    ImportEncoding taken;
    std::string text;   // what the importers get
    const char* says;   // in the message, or null for none
  };
  const Row rows[] = {
      {nullptr, both, ImportEncoding::ShiftJis, both, "Shift-JIS (半角カナ) として読みます"},
      {"UTF-8", both, ImportEncoding::Utf8, "101,A" + platform::to_sjis("α") + ",,M21\r\n",
       "PIVEX_IMPORT_ENCODING により UTF-8 として読みます"},
      {"SHIFT_JIS", both, ImportEncoding::ShiftJis, both, "PIVEX_IMPORT_ENCODING により Shift-JIS として読みます"},
      {nullptr, only_utf8, ImportEncoding::Utf8, platform::to_sjis("101,山田,,M21\r\n"), nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.force == nullptr ? "unset" : r.force);
    if (r.force != nullptr) {
      ::setenv("PIVEX_IMPORT_ENCODING", r.force, 1);
    } else {
      ::unsetenv("PIVEX_IMPORT_ENCODING");
    }
    std::string contents = r.file;
    CapturedStartupOutput out;
    decode_import_contents(contents, "ENTRY.IN", out);
    EXPECT_EQ(decode_import_file(r.file).encoding, r.taken);
    EXPECT_EQ(contents, r.text);
    if (r.says != nullptr) {
      EXPECT_NE(out.text.find(platform::to_sjis("ENTRY.IN：UTF-8 としても Shift-JIS としても読めるファイルです")),
                std::string::npos)
          << platform::to_utf8(out.text);
      EXPECT_NE(out.text.find(platform::to_sjis(r.says)), std::string::npos) << platform::to_utf8(out.text);
      EXPECT_EQ(out.waits, 1);
    } else {
      EXPECT_EQ(out.text.find(platform::to_sjis("としても")), std::string::npos);
      EXPECT_EQ(out.waits, 0);
    }
  }
  ::unsetenv("PIVEX_IMPORT_ENCODING");
}

}  // namespace
}  // namespace pivex
