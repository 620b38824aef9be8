// The output side of the encoding edge: Shift-JIS bytes to the terminal's
// encoding, a write at a time. A double-byte character whose lead byte ends
// one write is held back and completed by the next write, so it is never
// garbled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pivex::platform {

class SjisOutputEncoder {
 public:
  explicit SjisOutputEncoder(bool utf8);
  SjisOutputEncoder(const SjisOutputEncoder&) = delete;
  SjisOutputEncoder& operator=(const SjisOutputEncoder&) = delete;

  /// Converts `sjis` (plus any byte held back) and returns what goes to the
  /// terminal now.
  std::string encode(std::string_view sjis);
  /// The same, appended to `out`.
  void encode_into(std::string& out, std::string_view sjis);

  /// True when the double-byte character lead/trail shows two columns wide
  /// in every terminal (East Asian Wide or Fullwidth). Others (Greek,
  /// Cyrillic, box drawing, many symbols) are of ambiguous width: many
  /// UTF-8 terminals show them one column wide. Always true for a
  /// Shift-JIS terminal.
  bool is_wide(unsigned char lead, unsigned char trail);

  /// True when a lead byte waits for its trail byte.
  bool holding() const { return !held_.empty(); }

 private:
  void append_text(std::string& out, std::string_view sjis);
  // The UTF-8 bytes of one character (up to three, the count in the top
  // byte), converted once and then kept; 0 = not yet known.
  std::uint32_t character(std::size_t key, std::string_view sjis);

  bool utf8_;
  std::string held_;
  std::array<std::int8_t, 0x8000> wide_{};  // by (lead - 0x80) * 256 + trail: 0 unknown, 1 wide, -1 not
  // By (lead - 0x80) * 256 + trail for a double-byte character, by the byte
  // itself (0x80..0xFF) at 0x8000 + byte for a single one.
  std::array<std::uint32_t, 0x8100> characters_{};
};

}  // namespace pivex::platform
