// Any text as a station simulator's script, for each kind of station: every
// line is an event or an error naming it, and an event holds only what a
// station can send (a card number, times of day within the day, codes of
// their width).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "station/sim_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pivex::station;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (StationKind kind : {StationKind::SportIdent, StationKind::EmitMtr, StationKind::Emit250}) {
    std::size_t at = 0;
    while (at <= text.size()) {
      std::size_t eol = text.find('\n', at);
      std::string_view line = text.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
      SimEvent event;
      bool is_event = false;
      std::string error;
      if (parse_sim_line(line, kind, event, is_event, error)) {
        if (!error.empty() && is_event) std::abort();
        if (is_event && (event.kind == SimEvent::Kind::Punch || event.kind == SimEvent::Kind::Card) &&
            event.card == 0)
          std::abort();
        for (const PunchTime* t : {&event.time, &event.start, &event.check})
          if (t->present && (t->seconds >= 86400 || t->millis > 999)) std::abort();
        for (const CardPunch& p : event.punches)
          if (p.code > 1023 || (p.time.present && p.time.seconds >= 86400)) std::abort();
      } else if (error.empty()) {
        std::abort();
      }
      if (eol == std::string_view::npos) break;
      at = eol + 1;
    }
  }
  return 0;
}
