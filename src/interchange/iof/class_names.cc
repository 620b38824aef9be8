#include "interchange/iof/class_names.h"

#include "entries/import_encoding.h"
#include "interchange/iof/import_fields.h"
#include "platform/sjis_text.h"

namespace pivex::iof {
namespace {

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Whether `sjis` is a name the class file can hold.
bool usable(const std::string& sjis) {
  std::string why;
  return !sjis.empty() && class_name_sjis(platform::to_utf8(sjis), why) == sjis;
}

}  // namespace

ClassMap parse_class_map(const std::string& text) {
  ClassMap map;
  std::size_t line_no = 0;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++line_no;
    if (line_no == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = trimmed(line);
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    std::string why;
    const std::string short_name = eq == std::string::npos ? std::string() : class_name_sjis(trimmed(line.substr(0, eq)), why);
    const std::string long_name = eq == std::string::npos ? std::string() : trimmed(line.substr(eq + 1));
    if (short_name.empty() || long_name.empty()) {
      map.problems.push_back(std::to_string(line_no) + " 行目を読めません (\"短い名前 = 元の名前\" の形で、短い名前は " +
                             "9 バイトまで、空白と , ! * ? # & @ $ なし): " + line);
      continue;
    }
    map.short_of[long_name] = short_name;
  }
  return map;
}

std::string class_map_text(const ClassMap& map) {
  std::string out =
      "# pivex-iof import のクラス名の対応: 左が CLASS.IN の名前、右が文書の名前。\n"
      "# 左を書き換えて、もう一度 import すると、その名前になります。\n";
  for (const auto& [long_name, short_name] : map.short_of) {
    out += platform::to_utf8(short_name) + " = " + long_name + "\n";
  }
  return out;
}

std::string make_class_name(const std::string& utf8, const std::set<std::string>& taken) {
  std::string base;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    const std::string c = utf8.substr(i, n);
    i += n;
    if (n == 1) {
      const char a = c[0];
      if ((a >= '0' && a <= '9') || (a >= 'A' && a <= 'Z')) base += a;
      if (a >= 'a' && a <= 'z') base += static_cast<char>(a - 'a' + 'A');
      continue;
    }
    std::string sjis;
    if (utf8_to_sjis_strict(c, sjis) && sjis.size() == 2 && usable(sjis)) base += sjis;
  }
  const std::string whole(platform::cut_at_char_boundary(base, kClassNameMax));
  if (usable(whole) && taken.count(whole) == 0) return whole;
  for (int number = 2; number < 1000; ++number) {
    const std::string digits = std::to_string(number);
    const std::string candidate =
        std::string(platform::cut_at_char_boundary(base, kClassNameMax - digits.size())) + digits;
    if (usable(candidate) && taken.count(candidate) == 0) return candidate;
  }
  return {};
}

}  // namespace pivex::iof
