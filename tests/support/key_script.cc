#include "key_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/sjis_text.h"

namespace pivex::testing {
namespace {

using platform::KeyPress;
using platform::TerminalKey;

const std::map<std::string, KeyPress>& named_keys() {
  static const std::map<std::string, KeyPress> kNames = [] {
    std::map<std::string, KeyPress> m{
        {"cr", KeyPress::of_text("\r")},     {"esc", KeyPress::of_text("\x1B")},
        {"tab", KeyPress::of_text("\t")},    {"bs", KeyPress::of_text("\x7F")},
        {"sp", KeyPress::of_text(" ")},      {"lt", KeyPress::of_text("<")},
        {"up", KeyPress::of_key(TerminalKey::Up)},         {"down", KeyPress::of_key(TerminalKey::Down)},
        {"left", KeyPress::of_key(TerminalKey::Left)},     {"right", KeyPress::of_key(TerminalKey::Right)},
        {"ins", KeyPress::of_key(TerminalKey::Insert)},    {"del", KeyPress::of_key(TerminalKey::Delete)},
        {"home", KeyPress::of_key(TerminalKey::Home)},     {"shome", KeyPress::of_key(TerminalKey::ShiftHome)},
        {"end", KeyPress::of_key(TerminalKey::End)},       {"help", KeyPress::of_key(TerminalKey::End)},
        {"pgup", KeyPress::of_key(TerminalKey::PageUp)},   {"pgdn", KeyPress::of_key(TerminalKey::PageDown)},
        {"bad", KeyPress::unusable()},
    };
    for (int n = 1; n <= 10; ++n) {
      m["f" + std::to_string(n)] =
          KeyPress::of_key(static_cast<TerminalKey>(static_cast<int>(TerminalKey::F1) + n - 1));
      m["sf" + std::to_string(n)] =
          KeyPress::of_key(static_cast<TerminalKey>(static_cast<int>(TerminalKey::ShiftF1) + n - 1));
    }
    for (char c = 'a'; c <= 'z'; ++c)
      m[std::string("c-") + c] = KeyPress::of_text(std::string(1, static_cast<char>(c - 'a' + 1)));
    return m;
  }();
  return kNames;
}

std::size_t utf8_length(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

std::vector<ScriptedPress> parse_key_script(std::string_view script) {
  std::vector<ScriptedPress> presses;
  bool on_poll = false;
  std::size_t i = 0;
  while (i < script.size()) {
    ScriptedPress sp;
    if (script[i] == '<') {
      const std::size_t close = script.find('>', i);
      if (close == std::string_view::npos) {
        ADD_FAILURE() << "key script: '<' without '>' in \"" << script << "\"";
        break;
      }
      const std::string name(script.substr(i + 1, close - i - 1));
      i = close + 1;
      if (name == "poll") {
        on_poll = true;
        continue;
      }
      if (name == "station") {
        sp.station = true;
      } else if (name.size() == 3 && name[0] == 'x') {
        sp.raw = true;
        sp.press = KeyPress::of_text(std::string(1, static_cast<char>(std::strtol(name.c_str() + 1, nullptr, 16))));
      } else {
        const auto it = named_keys().find(name);
        if (it == named_keys().end()) {
          ADD_FAILURE() << "key script: unknown key <" << name << ">";
          continue;
        }
        sp.press = it->second;
      }
    } else {
      const std::size_t n = std::min(utf8_length(static_cast<unsigned char>(script[i])), script.size() - i);
      const std::string_view ch = script.substr(i, n);
      i += n;
      sp.press = KeyPress::of_text(n == 1 ? std::string(ch) : platform::to_sjis(ch));
    }
    sp.arrives_on_poll = on_poll;
    on_poll = false;
    presses.push_back(std::move(sp));
  }
  return presses;
}

}  // namespace pivex::testing
