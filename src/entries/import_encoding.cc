#include "entries/import_encoding.h"

#include <cstdlib>

#include <iconv.h>

#include <cerrno>

#include "platform/sjis_text.h"
#include "entries/startup_dialogue.h"

namespace pivex {
namespace {

// Length of the UTF-8 sequence at `at`, 0 when it is not a valid one
// (overlong forms, surrogates and values above U+10FFFF are not).
std::size_t utf8_sequence(std::string_view s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(at);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + n > s.size()) return 0;
  if (b(at + 1) < low || b(at + 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (b(at + i) < 0x80 || b(at + i) > 0xBF) return 0;
  }
  return n;
}

bool is_halfwidth_katakana_pair(std::string_view s, std::size_t at) {
  const auto a = static_cast<unsigned char>(s[at]);
  const auto b = static_cast<unsigned char>(s[at + 1]);
  return a >= 0xC2 && a <= 0xDF && b >= 0xA1 && b <= 0xBF;
}

class StrictConverter {
 public:
  StrictConverter() : cd_(iconv_open("CP932", "UTF-8")) {}
  ~StrictConverter() {
    if (ok()) iconv_close(cd_);
  }
  StrictConverter(const StrictConverter&) = delete;
  StrictConverter& operator=(const StrictConverter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  bool convert(std::string_view in, std::string& out) {
    out.clear();
    if (!ok()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// A text as it may be shown on the terminal: control bytes become ".".
std::string visible(std::string text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '.';
  }
  return text;
}

// A message at the cursor in the attribute and with the bell of every
// start-up message, then a wait for a key.
void show_wait(StartupDialogue& out, const std::string& sjis) {
  out.print(startup_message_bytes(sjis) + "\n");
  out.wait_key();
}

}  // namespace

ImportEncoding detect_import_encoding(std::string_view s) {
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") return ImportEncoding::Utf8WithBom;
  bool multi = false;
  bool only_katakana_pairs = true;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t n = utf8_sequence(s, at);
    if (n == 0) return ImportEncoding::ShiftJis;
    if (n > 1) {
      multi = true;
      if (n != 2 || !is_halfwidth_katakana_pair(s, at)) only_katakana_pairs = false;
    }
    at += n;
  }
  return multi && !only_katakana_pairs ? ImportEncoding::Utf8 : ImportEncoding::ShiftJis;
}

bool utf8_to_sjis_strict(std::string_view utf8, std::string& out) {
  thread_local StrictConverter converter;
  return converter.convert(utf8, out);
}

bool reads_both_ways(std::string_view s) {
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") return false;
  bool multi = false;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t n = utf8_sequence(s, at);
    if (n == 0) return false;
    if (n > 1) {
      if (n != 2 || !is_halfwidth_katakana_pair(s, at)) return false;
      multi = true;
    }
    at += n;
  }
  return multi;
}

ImportEncoding forced_import_encoding() {
  const char* named = std::getenv("PIVEX_IMPORT_ENCODING");
  if (named == nullptr) return ImportEncoding::ShiftJis;
  const std::string_view v = named;
  if (v == "UTF-8" || v == "utf-8" || v == "UTF8" || v == "utf8") return ImportEncoding::Utf8;
  return ImportEncoding::ShiftJis;
}

bool import_encoding_forced() {
  const char* named = std::getenv("PIVEX_IMPORT_ENCODING");
  if (named == nullptr) return false;
  const std::string_view v = named;
  return v == "UTF-8" || v == "utf-8" || v == "UTF8" || v == "utf8" || v == "SHIFT_JIS" || v == "shift_jis" ||
         v == "SJIS" || v == "sjis";
}

DecodedImport decode_import_file(std::string_view contents) {
  DecodedImport d;
  d.encoding = detect_import_encoding(contents);
  d.both_readings = reads_both_ways(contents);
  if (import_encoding_forced() && d.encoding != ImportEncoding::Utf8WithBom) {
    const ImportEncoding forced = forced_import_encoding();
    // Forced to UTF-8 only when all of the file is UTF-8.
    if (forced == ImportEncoding::ShiftJis || d.encoding == ImportEncoding::Utf8 || d.both_readings) {
      d.encoding = forced;
      d.forced = true;
    }
  }
  std::string_view body = contents;
  if (d.encoding == ImportEncoding::Utf8WithBom) body.remove_prefix(3);

  // Lines end in LF (CR LF included); a file with CRs and no LF at all ends
  // its lines in CR alone.
  const bool has_lf = body.find('\n') != std::string_view::npos;
  d.cr_only = !has_lf && body.find('\r') != std::string_view::npos;
  const char end = d.cr_only ? '\r' : '\n';

  if (d.encoding == ImportEncoding::ShiftJis && !d.cr_only) {
    d.text = std::string(contents);
    return d;
  }
  d.text.reserve(body.size() + body.size() / 8);
  std::size_t number = 0;
  for (std::size_t at = 0; at < body.size();) {
    std::size_t stop = body.find(end, at);
    stop = stop == std::string_view::npos ? body.size() : stop + 1;
    std::string_view line = body.substr(at, stop - at);
    at = stop;
    ++number;
    std::string_view ending;
    if (d.cr_only && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      ending = "\r\n";
    } else if (!line.empty() && line.back() == '\n') {
      const bool crlf = line.size() >= 2 && line[line.size() - 2] == '\r';
      ending = line.substr(line.size() - (crlf ? 2 : 1));
      line.remove_suffix(ending.size());
    }
    if (d.encoding == ImportEncoding::ShiftJis) {
      d.text.append(line);
    } else {
      std::string converted;
      if (utf8_to_sjis_strict(line, converted)) {
        d.text += converted;
      } else {
        d.refused.push_back({number, platform::to_sjis(line)});
      }
    }
    d.text.append(ending);
  }
  return d;
}

void decode_import_contents(std::string& contents, const std::string& name, StartupDialogue& out) {
  DecodedImport d = decode_import_file(contents);
  const std::string shown_name = visible(std::string(platform::cut_at_char_boundary(name, 64)));
  if (d.cr_only) {
    static const std::string kCrOnly =
        platform::to_sjis("：行末が CR だけのファイルです。CR を行末として読みます (LF か CR LF で保存してください)");
    show_wait(out, shown_name + kCrOnly);
  }
  if (d.both_readings) {
    // Every multi-byte sequence is a pair of half-width katakana: the file
    // reads as Shift-JIS and as UTF-8 ("Müller" or "Mﾃｼller"). Say which
    // was taken, why, and how to take the other.
    static const std::string kBoth = platform::to_sjis(
        "：UTF-8 としても Shift-JIS としても読めるファイルです (2 バイトの並びがすべて半角カナにもなり、"
        "3 バイトの UTF-8 の文字がありません)。");
    static const std::string kSjis = platform::to_sjis(
        "Shift-JIS (半角カナ) として読みます。UTF-8 なら BOM を付けて保存するか、"
        "PIVEX_IMPORT_ENCODING=UTF-8 で起動してください");
    static const std::string kForcedUtf8 =
        platform::to_sjis("PIVEX_IMPORT_ENCODING により UTF-8 として読みます");
    static const std::string kForcedSjis =
        platform::to_sjis("PIVEX_IMPORT_ENCODING により Shift-JIS として読みます");
    const std::string& which = !d.forced ? kSjis : d.encoding == ImportEncoding::ShiftJis ? kForcedSjis : kForcedUtf8;
    show_wait(out, shown_name + kBoth + which);
  } else if (d.forced) {
    static const std::string kForced = platform::to_sjis("：PIVEX_IMPORT_ENCODING の指定で読みます");
    out.print(shown_name + kForced + "\n");
  }
  if (d.encoding != ImportEncoding::ShiftJis) {
    static const std::string kUtf8 = platform::to_sjis("：UTF-8 のファイルです。Shift-JIS に変換して読みます");
    out.print(shown_name + kUtf8 + "\n");
  }
  for (const RefusedLine& line : d.refused) {
    static const std::string kLine = platform::to_sjis(" 行目：Shift-JIS にない文字があるので読みません : ");
    show_wait(out, shown_name + " " + std::to_string(line.number) + kLine + visible(line.shown));
  }
  contents = std::move(d.text);
}

}  // namespace pivex
