// Key scripts: key presses written as a short text, for screen tests.
//
//   "12<cr><down><esc>y"
//
// Every character outside angle brackets is one press; UTF-8 characters
// become their Shift-JIS bytes ("山" is one press of two bytes). Names in
// angle brackets:
//   <cr> <esc> <tab> <bs> <sp> <lt> (a '<')
//   <up> <down> <left> <right> <ins> <del> <home> <shome> (Shift+Home)
//   <end> (HELP on a PC-98) <help> (the same key) <pgup> <pgdn>
//   <f1> .. <f10>  <sf1> .. <sf10> (Shift+F1..F10)
//   <c-a> .. <c-z>  control letters (<c-e> is 0x05)
//   <xNN>          one raw byte, hex (<x82><xa0> are two presses)
//   <bad>          an unusable key (an unknown terminal sequence)
//   <poll>         the next press arrives while the program polls for a key
//                  (poll_key) instead of when it waits for one
//   <station>      no key: while the program waits for one, the station it
//                  watches has something (Console::KeyWaitSource)
// Special keys are delivered as the machine delivers them (console_double.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_keys.h"

namespace pivex::testing {

struct ScriptedPress {
  platform::KeyPress press;
  bool raw = false;            // `press.text` is delivered as machine bytes unchanged
  bool arrives_on_poll = false;
  bool station = false;        // not a key: the watched station becomes readable
};

/// Parses a key script; an unknown name in angle brackets fails the test
/// that uses it (ADD_FAILURE) and is skipped.
std::vector<ScriptedPress> parse_key_script(std::string_view script);

}  // namespace pivex::testing
