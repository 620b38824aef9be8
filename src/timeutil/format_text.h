// printf-style formatting into a text, for the report formatters.
#pragma once

#include <string>

namespace pivex {

/// printf-style formatting; the result is never longer than 511 bytes.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pivex
