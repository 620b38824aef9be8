// The answers of the report prompts, kept for the whole run so that every
// report starts from the operator's previous answers: the output name
// (destination of the output channel), the class selector, and the status of
// the last prompt that ended without a usable answer.
#pragma once

#include <array>
#include <cstdint>

#include "core/status_codes.h"

namespace pivex {

inline constexpr int OUTPUT_NAME_SIZE = 24;     // buffer bytes
inline constexpr int OUTPUT_NAME_WIDTH = 16;    // bytes edited at the prompt
inline constexpr int SELECTOR_SIZE = 10;        // 9 characters and NUL
inline constexpr int SELECTOR_WIDTH = 9;        // bytes edited at the prompt

struct ReportPrompts {
  /// `CRT`, `LPT`, `PRN` or a file name; NUL-terminated Shift-JIS.
  std::array<char, OUTPUT_NAME_SIZE> output_name{'L', 'I', 'S', 'T', '.', 'T', 'X', 'T'};
  /// A class name, a pattern, `PRE`, `FINAL` or `ALL` (stored as "*" once validated).
  std::array<char, SELECTOR_SIZE> class_selector{'A', 'L', 'L'};
  /// Key or status that ended the last prompt without an answer; 0 otherwise.
  StatusCode last_prompt_status = 0;
};

}  // namespace pivex
