#include "interchange/iof/name_split.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sjis_text.h"

namespace pivex::iof {
namespace {

// Common family names of Japan (UTF-8), two characters or more.
constexpr const char* kFamilyNames[] = {
    "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "渡邊", "山本", "中村", "小林", "加藤", "吉田", "山田", "佐々木",
    "山口", "松本", "井上", "木村", "斎藤", "斉藤", "清水", "山崎", "池田", "橋本", "阿部", "石川", "山下", "中島",
    "石井", "小川", "前田", "岡田", "長谷川", "藤田", "後藤", "近藤", "村上", "遠藤", "青木", "坂本", "福田", "太田",
    "西村", "藤井", "金子", "岡本", "藤原", "中野", "三浦", "原田", "中川", "松田", "竹内", "小野", "田村", "中山",
    "和田", "石田", "森田", "上田", "内田", "柴田", "酒井", "工藤", "横山", "宮崎", "宮本", "内藤", "高木", "安藤",
    "谷口", "大野", "丸山", "今井", "河野", "藤本", "村田", "武田", "上野", "杉山", "増田", "小山", "大塚", "平野",
    "菅原", "久保", "松井", "千葉", "岩崎", "桜井", "木下", "野口", "松尾", "菊地", "野村", "新井", "渡部", "服部",
    "佐野", "古川", "浅野", "大西", "吉川", "山内", "西田", "菅野", "市川", "吉村", "小島", "関口", "勅使河原",
};

const std::vector<std::string>& family_names_sjis() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const char* n : kFamilyNames) out.push_back(platform::to_sjis(n));
    // Longest first, so that 佐々木 is tried before any shorter name.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
  }();
  return names;
}

// The UTF-8 characters of a text, kana made hiragana, blanks (U+0020,
// U+3000) left out; `blank_at` receives the character count before the
// first blank (npos without one).
std::vector<std::string> kana_characters(const std::string& utf8, std::size_t* blank_at) {
  std::vector<std::string> out;
  if (blank_at != nullptr) *blank_at = std::string::npos;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::string c = utf8.substr(i, n);
    i += n;
    if (c == " " || c == "\u3000") {
      if (blank_at != nullptr && *blank_at == std::string::npos) *blank_at = out.size();
      continue;
    }
    // Katakana U+30A1..U+30F6 to hiragana U+3041..U+3096.
    if (c.size() == 3 && static_cast<unsigned char>(c[0]) == 0xE3) {
      unsigned cp = ((static_cast<unsigned char>(c[0]) & 0x0F) << 12) | ((static_cast<unsigned char>(c[1]) & 0x3F) << 6) |
                    (static_cast<unsigned char>(c[2]) & 0x3F);
      if (cp >= 0x30A1 && cp <= 0x30F6) {
        cp -= 0x60;
        c = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))};
      }
    }
    out.push_back(c);
  }
  return out;
}

bool is_kana(const std::string& c) {
  if (c.size() != 3 || static_cast<unsigned char>(c[0]) != 0xE3) return false;
  const unsigned cp = ((static_cast<unsigned char>(c[1]) & 0x3F) << 6) | (static_cast<unsigned char>(c[2]) & 0x3F);
  const unsigned full = 0x3000 | cp;
  return (full >= 0x3041 && full <= 0x3096) || full == 0x30FC;  // hiragana and the long vowel mark
}

}  // namespace

std::size_t known_family_name_length(std::string_view name) {
  for (const std::string& family : family_names_sjis()) {
    if (name.size() > family.size() && name.substr(0, family.size()) == family) return family.size();
  }
  return 0;
}

PersonName split_name(std::string_view sjis_name, std::string_view sjis_reading) {
  PersonName plain = split_name(sjis_name);
  if (plain.given != kGivenPlaceholder || plain.family == kGivenPlaceholder) return plain;
  const std::string& name = plain.family;  // the whole name, trimmed
  // A kana name that is its reading: split where the reading's space is.
  std::size_t blank_at = std::string::npos;
  const std::vector<std::string> reading = kana_characters(platform::to_utf8(sjis_reading), &blank_at);
  const std::vector<std::string> chars = kana_characters(platform::to_utf8(name), nullptr);
  if (blank_at != std::string::npos && blank_at > 0 && blank_at < chars.size() && chars == reading &&
      std::all_of(chars.begin(), chars.end(), is_kana)) {
    const std::string utf8 = platform::to_utf8(name);
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < blank_at; ++k) {
      const auto b = static_cast<unsigned char>(utf8[bytes]);
      bytes += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    return {platform::to_sjis(utf8.substr(0, bytes)), platform::to_sjis(utf8.substr(bytes))};
  }
  if (const std::size_t n = known_family_name_length(name); n != 0) {
    return {name.substr(0, n), name.substr(n)};
  }
  return plain;
}

}  // namespace pivex::iof
