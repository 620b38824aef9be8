/*
 * Turns raw terminal bytes into key presses, and key presses into the bytes the emulated machine's
 * keyboard would send. The decoder is a state machine fed one byte at a time: plain bytes give a
 * press at once, while escape sequences and multibyte characters collect across calls and then
 * queue a press in `ready_`. The caller feeds what it has read, calls `timeout` if a started
 * sequence gets no further bytes, and then drains the queue with `take`. `machine_key_bytes` is
 * separate and stateless; it picks key-table codes for a PC-98 and 0x00 plus a scan code
 * otherwise.
 */
#include "platform/terminal_keys.h"

#include <cstdlib>

#include "platform/sjis_text.h"

namespace pivex::platform {
namespace {

// Bounds `params_` however long a sequence runs. The Csi state marks an overlong sequence as
// unusable, while the Ss3 state ignores the digits beyond the limit.
constexpr std::size_t kParamLimit = 16;

// `n` counts from 1. The arithmetic needs F1 to F10 and ShiftF1 to ShiftF10 to be consecutive
// enumerators, in that order.
TerminalKey function_key(int n, bool shift) {
  const int base = static_cast<int>(shift ? TerminalKey::ShiftF1 : TerminalKey::F1);
  return static_cast<TerminalKey>(base + n - 1);
}

// The key of a VT220/rxvt tilde code, 0 when the code is not a key here.
bool tilde_key(int code, bool shift, TerminalKey& key) {
  switch (code) {
    case 1: case 7: key = shift ? TerminalKey::ShiftHome : TerminalKey::Home; return true;
    case 2: key = TerminalKey::Insert; return true;
    case 3: key = TerminalKey::Delete; return true;
    case 4: case 8: key = TerminalKey::End; return true;
    case 5: key = TerminalKey::PageUp; return true;
    case 6: key = TerminalKey::PageDown; return true;
    case 11: case 12: case 13: case 14: case 15: key = function_key(code - 10, shift); return true;
    // The codes skip 16, so the offset changes from 10 to 11 here: 15 is F5, 17 is F6 and 21 is
    // F10.
    case 17: case 18: case 19: case 20: case 21: key = function_key(code - 11, shift); return true;
    default: return false;
  }
}

}  // namespace

// Ends both CSI and SS3 sequences, and always yields a press, so an unknown sequence is still
// reported as one unusable key instead of leaking its bytes as text.
bool TerminalInputDecoder::finish_csi(unsigned char final, KeyPress& out) {
  state_ = State::Ground;
  // Parameters: "k;m" where m - 1 holds the modifier bits (1 = Shift).
  int values[2] = {-1, -1};
  std::size_t index = 0;
  bool odd = false;
  for (char c : params_) {
    if (c >= '0' && c <= '9' && index < 2) {
      // -1 means "no digit yet", so "15" goes from -1 to 1 to 15. The cap at 999 keeps a long
      // digit run from overflowing the int.
      values[index] = (values[index] < 0 ? 0 : values[index] * 10) + (c - '0');
      if (values[index] > 999) values[index] = 999;
    } else if (c == ';') {
      ++index;
    } else {
      odd = true;  // private markers and intermediates: not a key of ours
    }
  }
  params_.clear();
  // An absent parameter counts as 1, which is code 1 or "no modifier"; ESC [ A therefore needs no
  // parameters.
  const int code = values[0] < 0 ? 1 : values[0];
  const int modifier = values[1] < 0 ? 1 : values[1];
  // Only the Shift bit matters. Modifier 2 gives 1, shifted; 5 (Ctrl) gives 4, not shifted; 6
  // gives 5, shifted again.
  bool shift = modifier >= 2 && ((modifier - 1) & 1) != 0;
  if (final == '$' || final == '@') shift = true;  // rxvt: shifted (and ctrl-shifted) keys
  if (odd || index > 1) {
    out = KeyPress::unusable();
    return true;
  }
  TerminalKey key{};
  bool known = true;
  switch (final) {
    case 'A': key = TerminalKey::Up; break;
    case 'B': key = TerminalKey::Down; break;
    case 'C': key = TerminalKey::Right; break;
    case 'D': key = TerminalKey::Left; break;
    case 'H': key = shift ? TerminalKey::ShiftHome : TerminalKey::Home; break;
    case 'F': key = TerminalKey::End; break;
    case 'P': case 'Q': case 'R': case 'S': key = function_key(final - 'P' + 1, shift); break;
    case '~': case '$': case '^': case '@': known = tilde_key(code, shift, key); break;
    default: known = false; break;
  }
  out = known ? KeyPress::of_key(key) : KeyPress::unusable();
  return true;
}

bool TerminalInputDecoder::finish_utf8(KeyPress& out) {
  state_ = State::Ground;
  const std::string sjis = to_sjis(pending_);
  // `to_sjis` answers "?" for a character it cannot convert. Such a character becomes an unusable
  // press, so that no question mark is typed in its place.
  const bool refused = sjis == "?" && pending_ != "?";
  pending_.clear();
  out = refused || sjis.empty() ? KeyPress::unusable() : KeyPress::of_text(sjis);
  return true;
}

// Returns true when `out` holds a finished press and false when more bytes are needed. A press
// that must come before `out` is pushed on `ready_` here, since `feed` queues `out` only after the
// return.
bool TerminalInputDecoder::step(unsigned char b, KeyPress& out) {
  switch (state_) {
    case State::Ground:
      if (b == 0x1B) {
        state_ = State::Escape;
        return false;
      }
      if (b == 0x00) {  // Ctrl-Space: would start a scan code on the machine
        out = KeyPress::unusable();
        return true;
      }
      if (b < 0x80) {
        out = KeyPress::of_text(std::string(1, static_cast<char>(b)));
        return true;
      }
      if (utf8_) {
        // The number of continuation bytes still to come: 0xE3 gives 2. Bytes that cannot start a
        // UTF-8 character, such as a stray 0x80, 0xC0 or 0xF5, give 0.
        utf8_need_ = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        if (utf8_need_ == 0) {
          out = KeyPress::unusable();
          return true;
        }
        pending_.assign(1, static_cast<char>(b));
        state_ = State::Utf8;
        return false;
      }
      if (is_sjis_lead(b)) {
        pending_.assign(1, static_cast<char>(b));
        utf8_need_ = 1;
        state_ = State::Utf8;  // the same collection: one trail byte to come
        return false;
      }
      out = KeyPress::of_text(std::string(1, static_cast<char>(b)));
      return true;
    case State::Escape:
      if (b == '[') {
        state_ = State::Csi;
        params_.clear();
        return false;
      }
      if (b == 'O') {
        state_ = State::Ss3;
        params_.clear();
        return false;
      }
      // The state stays Escape for the second Esc, so ESC ESC [ A gives a lone Esc and then Up.
      if (b == 0x1B) {  // the first Esc was alone; the second starts afresh
        out = KeyPress::of_text("\x1B");
        return true;
      }
      // Not a sequence: the Esc was typed alone and the byte is the next
      // key (keys typed ahead arrive together).
      state_ = State::Ground;
      ready_.push_back(KeyPress::of_text("\x1B"));
      return step(b, out);
    case State::Csi:
      // The Linux console sends F1 to F5 as ESC [ [ A to ESC [ [ E. The second bracket must be
      // caught before the test below, which would take it as a final byte.
      if (b == '[' && params_.empty()) {
        state_ = State::LinuxF;
        return false;
      }
      if (b == '$' || (b >= 0x40 && b <= 0x7E)) return finish_csi(b, out);
      if (b < 0x20 || b > 0x7E) {  // not part of any sequence: the sequence was cut
        state_ = State::Ground;
        params_.clear();
        out = KeyPress::unusable();
        return true;
      }
      if (params_.size() < kParamLimit) params_.push_back(static_cast<char>(b));
      else params_.assign(1, '!');  // too long to be a key: stays unusable
      return false;
    case State::Ss3:
      if (b >= '0' && b <= '9') {  // old xterm: ESC O 2 P for Shift+F1
        if (params_.size() < kParamLimit) params_.push_back(static_cast<char>(b));
        return false;
      }
      if (b >= 0x40 && b <= 0x7E) {
        // Moves the digits to the modifier position `finish_csi` expects: ESC O 2 P becomes "1;2"
        // with final P, which is ShiftF1.
        params_ = params_.empty() ? std::string() : "1;" + params_;
        if (b == 'A' || b == 'B' || b == 'C' || b == 'D' || b == 'H' || b == 'F' || (b >= 'P' && b <= 'S'))
          return finish_csi(b, out);
        params_.clear();
      }
      state_ = State::Ground;
      out = KeyPress::unusable();
      return true;
    case State::LinuxF:
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') out = KeyPress::of_key(function_key(b - 'A' + 1, false));
      else out = KeyPress::unusable();
      return true;
    case State::Utf8: {
      const bool continuation = utf8_ ? (b >= 0x80 && b <= 0xBF) : is_sjis_trail(b);
      if (!continuation) {
        // A broken character is one unusable press; the byte that broke it
        // is taken afresh.
        state_ = State::Ground;
        pending_.clear();
        ready_.push_back(KeyPress::unusable());
        return step(b, out);
      }
      pending_.push_back(static_cast<char>(b));
      if (--utf8_need_ > 0) return false;
      // The two bytes are already Shift-JIS, so they are passed on without conversion.
      if (!utf8_) {
        state_ = State::Ground;
        out = KeyPress::of_text(std::move(pending_));
        pending_.clear();
        return true;
      }
      return finish_utf8(out);
    }
  }
  return false;
}

void TerminalInputDecoder::feed(unsigned char b) {
  KeyPress press;
  if (step(b, press)) ready_.push_back(std::move(press));
}

void TerminalInputDecoder::timeout() {
  // The state is saved before the reset because it decides the press: a waiting Esc was the Esc
  // key itself, while any other unfinished sequence or character is one unusable press. In Ground
  // nothing is queued.
  const State was = state_;
  state_ = State::Ground;
  params_.clear();
  pending_.clear();
  if (was == State::Ground) return;
  ready_.push_back(was == State::Escape ? KeyPress::of_text("\x1B") : KeyPress::unusable());
}

bool TerminalInputDecoder::take(KeyPress& out) {
  if (ready_.empty()) return false;
  out = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

// The result is one whole press, which `Terminal` queues as a unit; an empty result is dropped
// there.
std::string machine_key_bytes(const KeyPress& press, const KeyDefinitionTable& table, bool machine_is_pc98) {
  switch (press.kind) {
    case KeyPress::Kind::Text:
      // Many terminals send 0x7F for the Backspace key; the machine gets 0x08.
      if (press.text == "\x7F") return "\x08";
      return press.text;
    case KeyPress::Kind::Unusable:
      // Both decode as an unusable key: ESC with a letter that no key
      // sends, or 0x00 with a scan code that is not one of the keys.
      return machine_is_pc98 ? std::string("\x1Bj") : std::string("\x00\x45", 2);
    case KeyPress::Kind::Key:
      break;
  }
  const auto k = press.key;
  // Zero-based function key offsets, used only in the default cases below. ShiftF3 has `sfk` 2,
  // giving scan code 0x56. A new key that is not a function key needs its own case in both
  // switches, or it would be numbered as a shifted function key.
  const int fk = static_cast<int>(k) - static_cast<int>(TerminalKey::F1);
  const int sfk = static_cast<int>(k) - static_cast<int>(TerminalKey::ShiftF1);
  if (machine_is_pc98) {
    int number = 0;
    switch (k) {
      case TerminalKey::Up: number = KEYDEF_UP; break;
      case TerminalKey::Down: number = KEYDEF_DOWN; break;
      case TerminalKey::Left: number = KEYDEF_LEFT; break;
      case TerminalKey::Right: number = KEYDEF_RIGHT; break;
      case TerminalKey::Insert: number = KEYDEF_INS; break;
      case TerminalKey::Delete: number = KEYDEF_DEL; break;
      case TerminalKey::Home: number = KEYDEF_HOME_CLR; break;
      case TerminalKey::ShiftHome: number = KEYDEF_SHIFT_HOME_CLR; break;
      case TerminalKey::End: number = KEYDEF_HELP; break;
      // The names cross because they describe the text: rolling it down brings earlier lines into
      // view, as Page Up does.
      case TerminalKey::PageUp: number = KEYDEF_ROLL_DOWN; break;
      case TerminalKey::PageDown: number = KEYDEF_ROLL_UP; break;
      default: number = fk >= 0 && fk < 10 ? KEYDEF_F1 + fk : KEYDEF_SHIFT_F1 + sfk; break;
    }
    return table.code_of(number);
  }
  int scan = 0;
  switch (k) {
    case TerminalKey::Up: scan = 0x48; break;
    case TerminalKey::Down: scan = 0x50; break;
    case TerminalKey::Left: scan = 0x4B; break;
    case TerminalKey::Right: scan = 0x4D; break;
    case TerminalKey::Insert: scan = 0x52; break;
    case TerminalKey::Delete: scan = 0x53; break;
    // Shift makes no difference to Home here, unlike in the PC-98 table above.
    case TerminalKey::Home: case TerminalKey::ShiftHome: scan = 0x47; break;
    case TerminalKey::End: scan = 0x4F; break;
    case TerminalKey::PageUp: scan = 0x49; break;
    case TerminalKey::PageDown: scan = 0x51; break;
    default: scan = fk >= 0 && fk < 10 ? 0x3B + fk : 0x54 + sfk; break;
  }
  std::string bytes(1, '\0');
  bytes.push_back(static_cast<char>(scan));
  return bytes;
}

}  // namespace pivex::platform
