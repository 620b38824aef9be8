// The messages of EMIT units, byte by byte.
//
// MTR4 / MTR5 finish unit, 9600 baud. Every message begins with the preamble
// FF FF FF FF, then its size (the bytes after the size byte up to and with
// the check byte) and its type. Numbers are least significant byte first.
//   data message 'M', 234 bytes:
//     0..3 FF FF FF FF   4 size 0xE4 (228)   5 'M'   6..7 unit id
//     8..13 year (0..99), month, day, hour, minute, second of the reading
//     14..15 milliseconds   16..19 message number   20..22 card number
//     23 production week   24 production year   25 card head check
//     26..175 fifty punches: code, seconds since the card's start (2 bytes)
//     176..231 56 bytes of text   232 check   233 NUL filler
//   status message 'S', 59 bytes (answer to "/ST"):
//     0..3 preamble   4 size 0x35 (53)   5 'S'   6..7 unit id
//     8..13 date and time   14..15 milliseconds   16 battery
//     17..20 newest message number   21..24 oldest   25..56 session starts
//     57 check   58 NUL filler
//   The check byte makes the sum of every byte from the size byte up to and
//   with the check byte 0 (mod 256).
// 250 reader, 9600 baud, no clock: 217 bytes per card, FF FF, then 215 bytes
// each XORed with 0xDF on the line; decoded:
//     0..2 card number   3 production week   4 production year
//     5 head check (bytes 0..5 sum to 0 mod 256)
//     6..155 fifty punches: code, seconds since the card's start (2 bytes)
//     156..187 32 bytes of text   188..213 unused
//     214 check (bytes 0..214 sum to 0 mod 256)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "station/station_reading.h"

namespace pivex::station::emit {

inline constexpr std::size_t kMtrDataLength = 234;
inline constexpr std::size_t kMtrStatusLength = 59;
inline constexpr std::size_t kMtrPreamble = 4;
inline constexpr std::uint8_t kMtrDataSize = 228;
inline constexpr std::uint8_t kMtrStatusSize = 53;
inline constexpr std::size_t kReaderLength = 217;
inline constexpr std::size_t kReaderPreamble = 2;
inline constexpr std::uint8_t kReaderXor = 0xDF;
inline constexpr std::size_t kPunches = 50;

/// What an MTR status message tells.
struct MtrStatus {
  std::uint16_t unit = 0;
  PunchTime clock;
  std::uint8_t battery = 0;
  std::uint32_t newest = 0;
};

/// A card for the simulator and the tests.
struct EmitCard {
  std::uint32_t number = 0;      // 24 bits
  std::vector<CardPunch> punches;  // code and elapsed seconds; time unused
};

// Decoders of a whole message (the preamble included): false when a check
// fails or the layout does not hold.
bool decode_mtr_data(const std::uint8_t* message, StationReading& out);
bool decode_mtr_status(const std::uint8_t* message, MtrStatus& out);
bool decode_reader_card(const std::uint8_t* message, StationReading& out);

// Encoders (the simulator, the tests).
std::vector<std::uint8_t> encode_mtr_data(std::uint16_t unit, const PunchTime& read_at,
                                          std::uint32_t message_number, const EmitCard& card);
std::vector<std::uint8_t> encode_mtr_status(std::uint16_t unit, const PunchTime& clock);
std::vector<std::uint8_t> encode_reader_card(const EmitCard& card);

}  // namespace pivex::station::emit
