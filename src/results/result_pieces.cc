#include "results/result_pieces.h"

#include "platform/sjis_text.h"
#include "timeutil/format_text.h"
#include "store/event_store.h"
#include "timeutil/text_routines.h"
#include "timeutil/time_format.h"

namespace pivex {
namespace {

constexpr std::size_t kHeaderBufferSize = 96;

// Penalty count n of an elapsed value MARK_PENALTY + n (16-bit arithmetic).
int penalty_count(TimeValue elapsed) {
  return static_cast<std::uint16_t>(elapsed - MARK_PENALTY);
}

}  // namespace

std::string place_text(const StageResult& result, std::uint16_t time_limit) {
  static const std::string kReference = platform::to_sjis(" 参　");
  if ((result.status & STATUS_ANY_RESULT) == 0) return "     ";
  if ((result.status & STATUS_IRREGULAR) == 0 && result.elapsed <= time_limit) {
    std::string text = result.place < 10
                           ? format_text(" %-4s", full_width_number(result.place).c_str())
                           : format_text(" %-4d", result.place);
    if ((result.status & STATUS_PLACE_FIXED) == 0) text[0] = '?';
    return text;
  }
  if ((result.status & STATUS_REFERENCE) != 0) return kReference;
  return "     ";
}

std::string result_text(const StageResult& result, std::uint16_t time_limit) {
  static const std::string kStillOut = platform::to_sjis(" 未処理 ");
  static const std::string kDns = platform::to_sjis("  欠席  ");
  static const std::string kDnq = platform::to_sjis("  失格  ");
  static const std::string kDnf = platform::to_sjis("  棄権  ");
  static const std::string kPenalty = platform::to_sjis("  Ｐ");
  static const std::string kOverLimit = platform::to_sjis(" 規定外 ");
  const std::uint8_t s = result.status;
  if ((s & STATUS_ANY_RESULT) == 0) return kStillOut;
  if (s & STATUS_DNS) return kDns;
  if (s & STATUS_DNQ) return kDnq;
  if (s & STATUS_DNF) return kDnf;
  if (s & STATUS_PENALTY) return format_text("%s %2d ", kPenalty.c_str(), penalty_count(result.elapsed));
  if (result.elapsed > time_limit) return kOverLimit;
  return format_time(result.elapsed, 0, 1).str();
}

std::string status_text(const StageResult& result, std::uint16_t base_hour) {
  const std::uint8_t s = result.status;
  if (s & STATUS_DNS) return " DNS    ";
  if (s & STATUS_DNF) return " DNF    ";
  if (s & STATUS_DNQ) return " DNQ    ";
  if (s & STATUS_PENALTY) return format_text(" P%2d    ", penalty_count(result.elapsed));
  if ((s & STATUS_ANY_RESULT) == 0) return "--:--:--";
  return format_time(result.finish, base_hour, 1).str();
}

std::string age_text(std::uint8_t age) {
  if (age == 0) return "   ";
  return format_text("%3d", age);
}

std::string class_result_header(const Event& event, int class_index) {
  static const std::string kNow = platform::to_sjis("現在");
  static const std::string kComplete = platform::to_sjis(" ［全員確定］");
  static const std::string kPrize = platform::to_sjis("  入賞は　%d 位まで \n");
  static const std::string kLimit = platform::to_sjis("  規定時間は %s:00");
  const ClassRecord& cls = event.cls(class_index);
  std::string header = format_text("%-20s  %s%s", to_full_width(class_name(cls), 0).c_str(),
                                   format_time(event.counters.latest_finish, event.base_hour(), 1).c_str(),
                                   kNow.c_str());
  if (cls.flags & CLASS_COMPLETE) header += kComplete;
  header += '\n';
  if (cls.prize_places != 0) header += format_text(kPrize.c_str(), cls.prize_places);
  header += format_text(kLimit.c_str(), format_time(cls.time_limit, 0, 3).c_str());
  return std::string(platform::cut_at_char_boundary(header, kHeaderBufferSize - 1));
}

}  // namespace pivex
