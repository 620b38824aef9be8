// Romaji of a name reading written in hiragana, in capital letters: small
// ゃゅょ join the kana before them (KYO, SHA is written SYA), a small っ doubles
// the first letter of the next syllable, long vowels are written as typed.
// Everything that is not hiragana is copied unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pivex {

inline constexpr std::size_t ROMAJI_BUFFER_SIZE = 50;  // bytes, NUL included

/// The romaji of a Shift-JIS reading, cut at a character boundary to fit a
/// buffer of ROMAJI_BUFFER_SIZE bytes.
std::string reading_to_romaji(std::string_view reading);

}  // namespace pivex
