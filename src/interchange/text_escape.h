// The one family of escapers for UTF-8 text from outside (names, clubs,
// classes, event titles, file names, messages of libraries) on its way into
// an HTML page, an XML document or the terminal. All three take the same
// characters for control characters:
//
//   every C0 character but TAB and LF (U+0000..U+001F), DEL (U+007F), and
//   every C1 character (U+0080..U+009F, in UTF-8 C2 80..C2 9F);
//
// the markup escapers drop them, the terminal shows each as "." (and a TAB
// as well, since on a terminal it moves the cursor). A C1 character such as
// CSI (C2 9B) is a command to many terminals and is never valid markup text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pivex {

/// The length in bytes of the control character at `utf8[at]` (1 or 2), or 0
/// when there is none there.
std::size_t control_character_at(std::string_view utf8, std::size_t at);

/// `&`, `<`, `>`, `"`, `'` as character references (`'` as "&#39;"), the
/// control characters dropped.
std::string html_escape(std::string_view utf8);

/// html_escape appended to `out` (for pages made in one buffer).
void append_html_escaped(std::string& out, std::string_view utf8);

/// The five XML specials as the predefined entities (`'` as "&apos;"), the
/// control characters dropped.
std::string xml_escape(std::string_view utf8);

/// Text as it may reach the terminal: each control character and TAB
/// becomes ".", so that names and file names from documents can never
/// drive the terminal.
std::string terminal_text(std::string_view utf8);

}  // namespace pivex
