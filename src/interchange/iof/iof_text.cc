#include "interchange/iof/iof_text.h"

#include <cstdio>
#include <ctime>

#include "platform/sjis_text.h"

namespace pivex::iof {
namespace {

bool is_blank_at(std::string_view s, std::size_t i) {
  if (s[i] == ' ' || s[i] == '\t') return true;
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x81 && static_cast<unsigned char>(s[i + 1]) == 0x40;
}

std::size_t blank_width(std::string_view s, std::size_t i) { return (s[i] == ' ' || s[i] == '\t') ? 1 : 2; }

std::string trim_blanks(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && is_blank_at(s, begin)) begin += blank_width(s, begin);
  std::size_t end = begin;
  std::size_t last_non_blank = begin;
  while (end < s.size()) {
    if (is_blank_at(s, end)) {
      end += blank_width(s, end);
      continue;
    }
    end += platform::is_sjis_lead(static_cast<unsigned char>(s[end])) && end + 1 < s.size() ? 2 : 1;
    last_non_blank = end;
  }
  return std::string(s.substr(begin, last_non_blank - begin));
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

PersonName split_name(std::string_view name) {
  const std::string trimmed = trim_blanks(name);
  std::string_view s = trimmed;
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_blank_at(s, i)) {
      return {std::string(s.substr(0, i)), trim_blanks(s.substr(i))};
    }
    i += platform::is_sjis_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
  }
  if (trimmed.empty()) return {kGivenPlaceholder, kGivenPlaceholder};
  return {trimmed, kGivenPlaceholder};
}

bool parse_event_date(std::string_view text, EventDay& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto digits = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
      out = out * 10 + (text[k] - '0');
    }
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return false;
  if (y < 1900 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return false;
  day.year = y;
  day.month = m;
  day.day = d;
  return true;
}

int local_utc_offset_minutes(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return 0;
  std::tm resolved{};
  localtime_r(&t, &resolved);
  return static_cast<int>(resolved.tm_gmtoff / 60);
}

std::string utc_offset_text(int minutes) {
  char buf[8];
  const char sign = minutes < 0 ? '-' : '+';
  const int m = minutes < 0 ? -minutes : minutes;
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, (m / 60) % 100, m % 60);
  return buf;
}

std::string iso_date_time(const EventDay& day, unsigned base_hour, TimeValue value) {
  long seconds = static_cast<long>(base_hour) * 3600 + value;
  int y = day.year, m = day.month, d = day.day;
  while (seconds >= 86400) {
    seconds -= 86400;
    if (++d > days_in_month(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02ld:%02ld:%02ld", y, m, d, seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
  return std::string(buf) + utc_offset_text(day.utc_offset_minutes);
}

}  // namespace pivex::iof
