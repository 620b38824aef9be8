// What a punching station reports, decoded: an online punch (a station in
// autosend mode sends every punch as it happens) or the readout of a whole
// card at a readout station. Both makers' units give the same shape; what a
// unit does not tell is marked absent, never guessed.
#pragma once

#include <cstdint>
#include <vector>

namespace pivex::station {

enum class StationMaker : std::uint8_t { SportIdent, Emit };

enum class ReadingKind : std::uint8_t {
  Punch,    // one punch sent as it happened (finish station in autosend)
  Readout,  // a card read out at a readout station (or an EMIT unit)
};

enum class CardType : std::uint8_t {
  Unknown,
  Si5,
  Si6,      // SI-Card 6 and 6* (the 6* has the larger punch memory)
  Si8,
  Si9,
  Si10,
  Si11,
  Siac,
  PCard,
  TCard,
  Emit,     // an EMIT card (read by an MTR unit or a 250 reader)
};

/// A time of day as a station gives it.
struct PunchTime {
  bool present = false;        // false: the unit gave no time (no punch, no clock)
  std::uint32_t seconds = 0;   // since midnight, 0..86399 (0..43199 while !half_day_known)
  std::uint16_t millis = 0;    // sub-second, 0..999 (SPORTident's 1/256 s rounded down)
  bool half_day_known = true;  // false: the unit keeps a 12-hour clock only (SI-Card 5
                               // punches), `seconds` lies within the half day
  std::int8_t weekday = -1;    // 0 Sunday .. 6 Saturday; -1 not given
};

/// One control punch kept on a card.
struct CardPunch {
  std::uint16_t code = 0;      // the control's station code
  PunchTime time;              // time of day where the card keeps one
  std::int32_t elapsed = -1;   // EMIT: seconds since the card was started; -1 not given
};

struct StationReading {
  StationMaker maker = StationMaker::SportIdent;
  ReadingKind kind = ReadingKind::Punch;
  CardType card_type = CardType::Unknown;
  std::uint32_t card = 0;          // the card number as printed on the card
  std::uint16_t station_code = 0;  // the unit that sent the reading (its code or unit number)
  /// The finish: for a punch its time of day; for a readout the card's finish
  /// punch (SPORTident) or the unit's clock at the reading (EMIT MTR); absent
  /// when the card has no finish punch or the unit has no clock (EMIT 250).
  PunchTime time;
  // Readouts only (absent otherwise):
  PunchTime start;
  PunchTime check;
  std::vector<CardPunch> punches;  // the control punches in card order
  /// The bytes of the frame(s) as received, for the raw station log.
  std::vector<std::uint8_t> raw;
};

}  // namespace pivex::station
