// KeyCode: the 16-bit value of one key as the key reader returns it.
//
//   0x00..0xFF        one byte as typed (ASCII, control codes, half-width katakana)
//   lead*256+trail    a Shift-JIS double-byte character
//   0x161..0x169      editing keys, 0x171..0x17A function keys: 0x100 plus
//                     the letter the programmed PC-98 key sends after ESC
//   KEY_NONE          nothing waiting (poll_key)
//   KEY_INVALID       a sequence that is not a usable key
//
// Key codes travel through the same channel as status codes; the ranges do
// not overlap.
#pragma once

#include <cstdint>

#include "platform/sjis_text.h"

namespace pivex {

using KeyCode = std::uint16_t;

inline constexpr KeyCode KEY_HELP = 0x161;
inline constexpr KeyCode KEY_HOME_CLR = 0x162;
inline constexpr KeyCode KEY_SHIFT_HOME_CLR = 0x163;
inline constexpr KeyCode KEY_INS = 0x164;
inline constexpr KeyCode KEY_DEL = 0x165;
inline constexpr KeyCode KEY_LEFT = 0x166;
inline constexpr KeyCode KEY_RIGHT = 0x167;
inline constexpr KeyCode KEY_DOWN = 0x168;
inline constexpr KeyCode KEY_UP = 0x169;
inline constexpr KeyCode KEY_F1 = 0x171;
inline constexpr KeyCode KEY_F2 = 0x172;
inline constexpr KeyCode KEY_F3 = 0x173;
inline constexpr KeyCode KEY_F4 = 0x174;
inline constexpr KeyCode KEY_F5 = 0x175;
inline constexpr KeyCode KEY_F6 = 0x176;
inline constexpr KeyCode KEY_F7 = 0x177;
inline constexpr KeyCode KEY_F8 = 0x178;
inline constexpr KeyCode KEY_F9 = 0x179;
inline constexpr KeyCode KEY_F10 = 0x17A;
/// No key: a punching station has a record for the screen (only where a
/// screen has asked the console to watch a station, see Console::KeyWaitSource).
inline constexpr KeyCode KEY_STATION = 0x1FD;
inline constexpr KeyCode KEY_NONE = 0x1FE;
inline constexpr KeyCode KEY_INVALID = 0x1FF;

// Plain keys by name.
inline constexpr KeyCode KEY_CTRL_D = 0x04;   // cursor right in the field editor
inline constexpr KeyCode KEY_CTRL_E = 0x05;   // up
inline constexpr KeyCode KEY_CTRL_G = 0x07;   // delete
inline constexpr KeyCode KEY_BS = 0x08;
inline constexpr KeyCode KEY_TAB = 0x09;
inline constexpr KeyCode KEY_CTRL_K = 0x0B;   // delete to the end of the text
inline constexpr KeyCode KEY_CR = 0x0D;
inline constexpr KeyCode KEY_CTRL_S = 0x13;   // cursor left
inline constexpr KeyCode KEY_CTRL_X = 0x18;   // down
inline constexpr KeyCode KEY_ESC = 0x1B;

/// KEY_F1 + n - 1 for n = 1..10.
constexpr KeyCode function_key(int n) { return static_cast<KeyCode>(KEY_F1 + n - 1); }

/// True for KEY_F1..KEY_F10.
constexpr bool is_function_key(unsigned code) { return code >= KEY_F1 && code <= KEY_F10; }

/// True for the whole block 0x170..0x17F of ESC 'p'..ESC DEL, where the
/// function keys lie: every code of it ends a field.
constexpr bool is_function_key_block(unsigned code) { return code >= 0x170 && code <= 0x17F; }

/// True for a printable ASCII key (0x20..0x7E).
constexpr bool is_ascii_key(unsigned code) { return code >= 0x20 && code <= 0x7E; }

/// True for a half-width katakana key (0xA1..0xDF).
constexpr bool is_katakana_key(unsigned code) { return code >= 0xA1 && code <= 0xDF; }

/// True for a key that types one column: printable ASCII or half-width katakana.
constexpr bool is_single_column_key(unsigned code) { return is_ascii_key(code) || is_katakana_key(code); }

/// True for a Shift-JIS double-byte character (its lead byte in the high half).
constexpr bool is_double_byte_key(KeyCode code) {
  return platform::is_sjis_lead(static_cast<unsigned char>(code >> 8));
}

}  // namespace pivex
