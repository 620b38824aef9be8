// Status codes: the 16-bit result of every operation of the system.
//
//   0                 success
//   0x1001..0x1011    outcome codes: which way an interaction ended (no text)
//   0x4001..0x4026    error codes: each has one message text
//
// Key codes (console/key_codes.h) travel through the same channel as status
// codes; the ranges do not overlap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pivex {

using StatusCode = std::uint16_t;

inline constexpr StatusCode ST_OK = 0;

// Outcome codes.
inline constexpr StatusCode ST_YES = 0x1001;
inline constexpr StatusCode ST_NO = 0x1002;
inline constexpr StatusCode ST_CANCEL = 0x1003;
inline constexpr StatusCode ST_END = 0x1004;
inline constexpr StatusCode ST_BACK = 0x1006;
inline constexpr StatusCode ST_LEAVE_SCREEN = 0x1007;
inline constexpr StatusCode ST_PRINT_CANCELLED = 0x1008;
inline constexpr StatusCode ST_FOUND = 0x1009;
inline constexpr StatusCode ST_NEW = 0x100A;
inline constexpr StatusCode ST_DELETE = 0x100B;
inline constexpr StatusCode ST_NO_START = 0x100C;
inline constexpr StatusCode ST_CLASS_FOUND = 0x100D;
inline constexpr StatusCode ST_CLASS_NEW = 0x100E;
inline constexpr StatusCode ST_EMPTY = 0x100F;
inline constexpr StatusCode ST_ERROR_SHOWN = 0x1010;
inline constexpr StatusCode ST_HELP = 0x1011;

// Error codes.
inline constexpr StatusCode E_PROGRAM = 0x4001;
inline constexpr StatusCode E_FATAL = 0x4002;
inline constexpr StatusCode E_NOT_YET = 0x4003;
inline constexpr StatusCode E_ARGUMENT = 0x4004;
inline constexpr StatusCode E_KEY = 0x4005;
inline constexpr StatusCode E_NO_TIME = 0x4006;
inline constexpr StatusCode E_BAD_TIME = 0x4007;
inline constexpr StatusCode E_TIME_TOO_LARGE = 0x4008;
inline constexpr StatusCode E_TIME_RANGE = 0x4009;
inline constexpr StatusCode E_PRINTER = 0x400A;
inline constexpr StatusCode E_NO_SUCH_CODE = 0x400B;
inline constexpr StatusCode E_BEFORE_START = 0x400C;
inline constexpr StatusCode E_WRITE = 0x400D;
inline constexpr StatusCode E_NO_SUCH_CLASS = 0x400E;
inline constexpr StatusCode E_FINAL_START_OPEN = 0x400F;
inline constexpr StatusCode E_OUT_OF_RANGE = 0x4010;
inline constexpr StatusCode E_BAD_CLASS = 0x4011;
inline constexpr StatusCode E_NO_START_TIME = 0x4012;
inline constexpr StatusCode E_NO_FILE_NAME = 0x4013;
inline constexpr StatusCode E_NO_STRING = 0x4014;
inline constexpr StatusCode E_TOO_MANY_CLASSES = 0x4015;
inline constexpr StatusCode E_NO_ENTRIES = 0x4016;
inline constexpr StatusCode E_TOO_MANY_ENTRIES = 0x4017;
inline constexpr StatusCode E_ALREADY_DONE = 0x4018;
inline constexpr StatusCode E_DUPLICATE_CODE = 0x4019;
inline constexpr StatusCode E_CLASS_FORMAT = 0x401A;
inline constexpr StatusCode E_NO_CLASS_FILE = 0x401B;
inline constexpr StatusCode E_ENTRY_FORMAT = 0x401C;
inline constexpr StatusCode E_NO_ENTRY_FILE = 0x401D;
inline constexpr StatusCode E_BAD_DATA_FILE = 0x401E;
inline constexpr StatusCode E_NOT_PRELIM = 0x401F;
inline constexpr StatusCode E_NOT_FINAL = 0x4020;
inline constexpr StatusCode E_BAD_CLASS_DATA = 0x4021;
inline constexpr StatusCode E_BAD_ENTRY_NUMBER = 0x4022;
inline constexpr StatusCode E_DUP_PRELIM = 0x4023;
inline constexpr StatusCode E_DUP_FINAL = 0x4024;
inline constexpr StatusCode E_CLASS_KIND = 0x4025;
inline constexpr StatusCode E_CLASS_OPTION = 0x4026;

inline constexpr StatusCode E_FIRST = E_PROGRAM;
inline constexpr StatusCode E_LAST = E_CLASS_OPTION;

/// True for the error codes 0x4001..0x4026, which carry a message text.
constexpr bool is_error_code(unsigned code) { return code >= E_FIRST && code <= E_LAST; }

/// True for the outcome codes 0x1001..0x1011.
constexpr bool is_outcome_code(unsigned code) { return code >= ST_YES && code <= ST_HELP; }

/// The Shift-JIS message of an error code, or the internal-error text
/// "内部エラー　　" for any other value (the caller appends " : %X").
const std::string& message_text(StatusCode code);

/// The message of `code` as it is shown: "%s" replaced by `argument` (an
/// empty text when none is given); for a value that is not an error code,
/// the internal-error text followed by " : " and the value in upper-case hex.
std::string format_message(StatusCode code, std::string_view argument = {});

/// What a caller reports for a value it does not handle: an error code
/// unchanged, anything else as E_KEY.
constexpr StatusCode reportable(unsigned code) {
  return is_error_code(code) ? static_cast<StatusCode>(code) : E_KEY;
}

}  // namespace pivex
