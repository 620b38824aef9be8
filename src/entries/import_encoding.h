// The text encoding of an import file (CLASS.IN, ENTRY.IN). The importers
// work on Shift-JIS; files saved by today's editors and spreadsheets are
// often UTF-8, with or without a byte-order mark. Such a file is recognised
// and turned into Shift-JIS (code page 932) line by line before the
// importers see it; a Shift-JIS file is passed on byte for byte.
//
// The rule: a file is UTF-8 when it starts with the byte-order mark
// EF BB BF, or when all of it is valid UTF-8 with at least one multi-byte
// sequence, unless every multi-byte sequence is a two-byte one whose bytes
// are both Shift-JIS half-width katakana (C2..DF then A1..BF): that is what a
// Shift-JIS text written in half-width katakana only looks like, while
// Japanese in UTF-8 (kana, kanji, full-width forms) is made of three-byte
// sequences. Real Shift-JIS text with kana or kanji is never valid UTF-8:
// its lead bytes 81..9F are UTF-8 continuation bytes with nothing before them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pivex {

class StartupDialogue;

enum class ImportEncoding { ShiftJis, Utf8, Utf8WithBom };

/// The encoding of a whole file by the rule above.
ImportEncoding detect_import_encoding(std::string_view contents);

/// UTF-8 to Shift-JIS (CP932) without replacement: false, with `out`
/// undefined, when `utf8` is not valid UTF-8 or holds a character that has
/// no Shift-JIS form.
bool utf8_to_sjis_strict(std::string_view utf8, std::string& out);

/// A line of a UTF-8 file that could not be turned into Shift-JIS.
struct RefusedLine {
  std::size_t number;  // 1-based
  std::string shown;   // Shift-JIS, the characters without a form as "?"
};

/// What the importers get from a file: its Shift-JIS text and the problems.
struct DecodedImport {
  std::string text;                   // Shift-JIS, line ends as in the file
  ImportEncoding encoding = ImportEncoding::ShiftJis;
  std::vector<RefusedLine> refused;   // lines left empty
  bool cr_only = false;               // line ends were CR alone, read as CR LF
  bool both_readings = false;         // valid UTF-8 and Shift-JIS half-width katakana alike
  bool forced = false;                // PIVEX_IMPORT_ENCODING chose the encoding
};

/// Whether `contents` reads both ways: no byte-order mark, all of it valid
/// UTF-8 with multi-byte sequences, and each of them a pair of Shift-JIS
/// half-width katakana ("Müller" is also "Mﾃｼller"). The rule takes such a
/// file as Shift-JIS; the importers say so.
bool reads_both_ways(std::string_view contents);

/// Decodes a whole file (the encoding by the rule above, or as the
/// environment variable PIVEX_IMPORT_ENCODING forces it: "UTF-8" or
/// "SHIFT_JIS"; UTF-8 only for a file that is all UTF-8): a UTF-8 file is converted line by line, a line with
/// a character without a Shift-JIS form becomes an empty line (so the other
/// lines keep their numbers) and its number is listed; a file whose lines end
/// in CR alone gets CR LF line ends. A Shift-JIS file with LF or CR LF line
/// ends comes back byte for byte.
DecodedImport decode_import_file(std::string_view contents);

/// The hook of the importers: decodes `contents` in place and shows, for the
/// file `name`, a line for a converted UTF-8 file, a message with a wait for
/// a file that reads both ways (which reading was taken, why, and how to
/// take the other), a message with a wait for
/// every refused line (naming it) and for CR-only line ends.
void decode_import_contents(std::string& contents, const std::string& name, StartupDialogue& out);

}  // namespace pivex
