// The class and entry files of a full event for the benchmarks that import
// one: 38 preliminary classes K1..K38 and 1198 entries spread over them
// (Shift-JIS, CR LF, as the organisers' files are).
#pragma once

#include <string>

#include "platform/sjis_text.h"
#include "store/event.h"

namespace pivex::bench {

inline std::string capacity_class_file() {
  std::string classes = "&BASE_TIME=9\r\n";
  for (int c = 1; c <= MAX_CLASSES; ++c) classes += "@K" + std::to_string(c) + ",*,1,2:00\r\n";
  return classes;
}

inline std::string capacity_entry_file() {
  const std::string name = platform::to_sjis("山田 太郎");
  const std::string club = platform::to_sjis("東京ＯＬクラブ");
  std::string entries;
  for (int n = 1; n <= MAX_ENTRIES; ++n) {
    entries += std::to_string(n) + "," + name + ",,K" + std::to_string(1 + n % MAX_CLASSES) + ",10:" +
               std::to_string(10 + n % 50) + ",30," + club + ",\r\n";
  }
  return entries;
}

}  // namespace pivex::bench
