// Byte layouts of the control cards and flash tickets.
#include "printing/card_layouts.h"

#include <cstdio>

#include "platform/sjis_text.h"
#include "printing/printer.h"
#include "timeutil/text_routines.h"
#include "timeutil/time_format.h"

namespace pivex {

namespace {

using namespace std::string_view_literals;

// A fixed full-width text, converted once to its JIS bytes.
std::string jis_of(const char* utf8) {
  std::string out;
  sjis_to_jis(out, platform::to_sjis(utf8));
  return out;
}

const std::string& jis_text(int which) {
  static const std::string kTexts[] = {
      jis_of("＝欠席＝"), jis_of("＝失格＝"), jis_of("＝棄権＝"), jis_of("　ペナ"),
      jis_of("・"),       jis_of("時間"),     jis_of("分"),       jis_of("秒"),
      jis_of("　　・　　・　　　"), jis_of("－－"), jis_of("ｘ"),
  };
  return kTexts[which];
}
enum JisText { kDns, kDnq, kDnf, kPenalty, kDot, kHours, kMinutes, kSeconds, kBlankTime, kNoDigits, kCross };

constexpr std::string_view kJisSpace = "\x21\x21"sv;

// "%-<width>s": the text, then spaces up to `width` bytes.
std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// The name of a ticket (kanji mode at both ends), then full-width spaces so
// that the name takes 16 bytes (14 with the A4 layout).
void append_ticket_name(std::string& out, std::string_view name, const PrinterSettings& settings) {
  sjis_to_printer_text(out, name, KANJI_ON, settings);
  int fill = (settings.a4_layout ? 14 : 16) - static_cast<int>(name.size());
  for (; fill > 0; fill -= 2) out += kJisSpace;
}

// Left part of a ticket: indent, class name, then the ticket's own mode
// sequence before the name.
void append_ticket_head(std::string& out, const CardText& card, std::string_view modes,
                        const PrinterSettings& settings) {
  out += settings.a4_layout ? " "sv : "     "sv;
  out += card.class_name;
  out += modes;
  append_ticket_name(out, card.name, settings);
}

void append_ticket_tail(std::string& out, const StageResult& result, int base_hour, bool show_times) {
  if (show_times) {
    out += "\tS"sv;
    out += format_time(result.start, base_hour, 1).view();
    out += "    G"sv;
    out += format_time(result.finish, base_hour, 1).view();
  }
  out += "\r\n\n"sv;
  out += "----\t\t----\r\n\n"sv;
}

// A penalty count: "　ペナ" and its digits; ESC/P marks a tens digit with
// FS D, PR201 does not. A count above 99 (it cannot be keyed) shows as two
// crosses rather than as a wrong digit.
void append_penalty(std::string& out, std::uint16_t count, bool escp) {
  out += jis_text(kPenalty);
  if (count > 99) {
    if (escp) out += "\x1C\x44"sv;
    out += jis_text(kCross);
    out += jis_text(kCross);
    return;
  }
  if (count >= 10) {
    if (escp) out += "\x1C\x44"sv;
    append_jis_digit(out, count / 10);
  }
  append_jis_digit(out, count % 10);
}

// A stage result that has a time of its own: `elapsed` is a real duration
// that splits into hours, minutes and seconds. Marks without a status of
// their own, and values from 0x8000 up (which no stored time produces), do
// not: they show as the blank time.
bool split_elapsed(TimeValue elapsed, ClockTime& clock) {
  if (is_mark(elapsed)) return false;
  return time_to_clock(elapsed, clock, 0) == ST_OK;
}

void append_hour_part(std::string& out, bool has_time, int hour, bool a4) {
  if (has_time && hour != 0) {
    append_jis_digit(out, hour);
    out += a4 ? jis_text(kDot) : jis_text(kHours);
  } else {
    out += kJisSpace;
  }
}

// The result place of a ticket. Returns false when it is a time to be
// written by the caller (penalty and outcomes are written here).
bool append_outcome(std::string& out, const StageResult& result, bool escp) {
  if (result.status & STATUS_DNS) {
    out += jis_text(kDns);
  } else if (result.status & STATUS_DNQ) {
    out += jis_text(kDnq);
  } else if (result.status & STATUS_DNF) {
    out += jis_text(kDnf);
  } else if (result.status & STATUS_PENALTY) {
    append_penalty(out, static_cast<std::uint16_t>(result.elapsed - MARK_PENALTY), escp);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void append_as_jis(std::string& out, std::string_view ascii) {
  sjis_to_jis(out, to_full_width(ascii, 0).view());
}

void append_jis_digit(std::string& out, int d) {
  out.push_back('\x23');
  out.push_back(static_cast<char>(0x30 + d));
}

void build_card_form(std::string& out, const CardText& card, TimeValue start, int base_hour,
                     const PrinterSettings& settings) {
  out += "\x1C\x26\x1C\x21\x48"sv;  // kanji mode; kanji print mode 48h
  const std::size_t n = card.class_name.size();
  if (n < 6) {
    append_as_jis(out, "  " + pad_right(card.class_name, 5));
  } else if (n == 6) {
    append_as_jis(out, " " + std::string(card.class_name));
  } else {
    out += "\x1C\x0F"sv;  // condensed: the long name in fourteen positions
    append_as_jis(out, "  " + pad_right(card.class_name, 12));
    out += "\x1C\x12"sv;
  }
  char number[16];
  std::snprintf(number, sizeof number, "%4d%1d", card.entry_number, card.stage);
  out += '\x0E';  // double width for the entry code
  append_as_jis(out, number);
  out += '\x14';
  out += kJisSpace;
  append_as_jis(out, format_time(start, base_hour, 1).view());
  out += "\x09\x1C\x21\x40\x1C\x57\x31"sv;  // tab to column 42; print mode 40h; quadruple size
  sjis_to_printer_text(out, card.name, KANJI_ON, settings);
  out += "\x1C\x57\x30\x1C\x2E"sv;  // quadruple size off; kanji mode off
  if (!card.club.empty()) {
    out += "  ("sv;
    sjis_to_printer_text(out, card.club, KANJI_OFF, settings);
    out += ')';
  }
  out += "\r\n\x0C"sv;  // next card
}

void append_sheet_class_part(std::string& out, std::string_view class_name,
                             std::uint16_t entry_number, int stage) {
  out += '\x09';
  if (class_name.size() < 5) {
    out += "\x1C\x26"sv;
    append_as_jis(out, class_name);
    out += "\x1C\x2E"sv;
  } else {
    out += class_name;
  }
  out += "\x09No. \x1C\x26"sv;
  append_as_jis(out, std::to_string(entry_number));
  append_jis_digit(out, stage == STAGE_FINAL ? 1 : 0);
  out += "\x1C\x2E"sv;
}

void append_sheet_name_part(std::string& out, std::string_view name, std::string_view club,
                            const PrinterSettings& settings) {
  out += '\x09';
  sjis_to_printer_text(out, name, KANJI_OFF, settings);
  if (!club.empty()) {
    out += " ("sv;
    sjis_to_printer_text(out, club, KANJI_OFF, settings);
    out += ')';
  } else {
    out += '\x09';
  }
}

void append_sheet_start_part(std::string& out, TimeValue start, int base_hour) {
  out += "\x09\x09\x1C\x26"sv;
  append_as_jis(out, format_time(start, base_hour, 4).view());
  out += "\x1C\x2E"sv;
}

void build_blank_ticket(std::string& out, const CardText& card, const PrinterSettings& settings) {
  // Kanji mode; quadruple size; vertical writing.
  append_ticket_head(out, card, "\x20\x20\x20\x1C\x26\x1C\x57\x31\x1C\x4A"sv, settings);
  out += jis_text(kBlankTime);  // room for a hand-written time
  sjis_to_printer_text(out, card.club, KANJI_ON, settings);
  out += "\r\n\n\x1C\x2E\x1C\x57\x30\x1C\x4B"sv;  // kanji off; quadruple off; horizontal
  out += "----\t\t----\r\n\n"sv;
}

void build_escp_flash_ticket(std::string& out, const CardText& card, const StageResult& result,
                             int base_hour, bool show_times, const PrinterSettings& settings) {
  const bool a4 = settings.a4_layout;
  append_ticket_head(out, card, "\x20\x20\x20\x1C\x26\x1C\x57\x31\x1C\x4A"sv, settings);
  if (!append_outcome(out, result, true)) {
    ClockTime t;
    const bool has_time = split_elapsed(result.elapsed, t);
    append_hour_part(out, has_time, t.hour, a4);
    out += "\x1C\x44"sv;
    if (has_time) {
      append_jis_digit(out, t.minute / 10);
      append_jis_digit(out, t.minute % 10);
    } else {
      out += jis_text(kNoDigits);
    }
    out += a4 ? jis_text(kDot) : jis_text(kMinutes);
    out += "\x1C\x44"sv;
    if (has_time) {
      append_jis_digit(out, t.second / 10);
      append_jis_digit(out, t.second % 10);
    } else {
      out += jis_text(kNoDigits);
    }
    if (!a4) out += jis_text(kSeconds);
  }
  out += "\x21\x21\x21\x21"sv;
  sjis_to_printer_text(out, card.club, KANJI_ON, settings);
  out += "\x1C\x2E\x1C\x57\x30\x1C\x4B\r\n"sv;
  append_ticket_tail(out, result, base_hour, show_times);
}

void build_pr201_flash_ticket(std::string& out, const CardText& card, const StageResult& result,
                              int base_hour, bool show_times, const PrinterSettings& settings) {
  const bool a4 = settings.a4_layout;
  // Kanji mode; 2 x 2 enlargement; vertical writing.
  append_ticket_head(out, card, "\x20\x20\x1B\x4B\x1B\x65\x32\x32\x1B\x74"sv, settings);
  if (!append_outcome(out, result, false)) {
    ClockTime t;
    const bool has_time = split_elapsed(result.elapsed, t);
    append_hour_part(out, has_time, t.hour, a4);
    out += "\x1B\x68\x31\x1B\x71"sv;
    auto pair = [&out](int d) {
      out.push_back('\x29');
      out.push_back(static_cast<char>(0x30 + d));
    };
    if (has_time) {
      pair(t.minute / 10);
      pair(t.minute % 10);
    } else {
      out += jis_text(kNoDigits);
    }
    out += a4 ? jis_text(kDot) : jis_text(kMinutes);
    out += "\x1B\x71"sv;
    if (has_time) {
      pair(t.second / 10);
      pair(t.second % 10);
    } else {
      out += jis_text(kNoDigits);
    }
    if (!a4) out += jis_text(kSeconds);
    out += "\x1B\x68\x30"sv;
  }
  out += kJisSpace;
  sjis_to_printer_text(out, card.club, KANJI_ON, settings);
  out += "\x1B\x48\x1B\x65\x31\x31\r\n"sv;
  append_ticket_tail(out, result, base_hour, show_times);
}

}  // namespace pivex
