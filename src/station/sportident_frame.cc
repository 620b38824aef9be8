#include "station/sportident_frame.h"

#include <algorithm>

namespace pivex::station::si {

namespace {
constexpr std::uint16_t kPolynomial = 0x8005;
constexpr std::size_t kNeedMore = static_cast<std::size_t>(-1);
}

// The protocol's own CRC: the bytes are taken as 16-bit words, high byte
// first (an odd last byte is completed with 0, an even count gets a word of
// 0 at the end); the first word is the start value, every further word is
// shifted in bit by bit from the top, the polynomial applied whenever a one
// falls out of the register. Fewer than two bytes give 0; exactly two give
// the word itself.
std::uint16_t crc16(const std::uint8_t* bytes, std::size_t count) {
  if (count < 2) return 0;
  std::uint16_t crc = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  if (count == 2) return crc;
  std::size_t at = 2;
  for (std::size_t words = count / 2; words > 0; --words) {
    std::uint16_t word = 0;
    if (words > 1) {
      word = static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
      at += 2;
    } else if (count % 2 == 1) {
      word = static_cast<std::uint16_t>(bytes[at] << 8);
    }
    for (int bit = 0; bit < 16; ++bit) {
      bool carry = (crc & 0x8000) != 0;
      crc = static_cast<std::uint16_t>(crc << 1);
      if ((word & 0x8000) != 0) crc = static_cast<std::uint16_t>(crc | 1);
      if (carry) crc ^= kPolynomial;
      word = static_cast<std::uint16_t>(word << 1);
    }
  }
  return crc;
}

std::vector<std::uint8_t> encode_frame(std::uint8_t command, const std::vector<std::uint8_t>& data,
                                       bool wake_up) {
  std::vector<std::uint8_t> frame;
  frame.reserve(data.size() + 7);
  if (wake_up) frame.push_back(kWakeUp);
  frame.push_back(kStx);
  std::size_t body = frame.size();
  frame.push_back(command);
  frame.push_back(static_cast<std::uint8_t>(data.size()));
  frame.insert(frame.end(), data.begin(), data.end());
  std::uint16_t crc = crc16(frame.data() + body, frame.size() - body);
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(kEtx);
  return frame;
}

void FrameScanner::feed(const std::uint8_t* bytes, std::size_t count, std::int64_t now_ms) {
  if (count == 0) return;
  pending_.insert(pending_.end(), bytes, bytes + count);
  last_byte_ms_ = now_ms;
  scan(false);
}

void FrameScanner::on_timer(std::int64_t now_ms) {
  if (due_ms() < 0 || now_ms < due_ms()) return;
  scan(true);
  flush_garbage();
}

std::int64_t FrameScanner::due_ms() const {
  if (pending_.empty() && garbage_ == 0) return -1;
  return last_byte_ms_ + kFrameGapMs;
}

void FrameScanner::reset() {
  pending_.clear();
  quiet_ = 0;
  flush_garbage();
}

bool FrameScanner::next(ScanItem& item) {
  if (out_.empty()) return false;
  item = std::move(out_.front());
  out_.pop_front();
  return true;
}

void FrameScanner::skip_garbage(std::size_t count) {
  garbage_ += count;
  // A line that never stops sending noise is told about while it lasts.
  if (garbage_ >= kGarbageReport) flush_garbage();
}

void FrameScanner::flush_garbage() {
  if (garbage_ == 0) return;
  ScanItem item;
  item.kind = ScanKind::Garbage;
  item.count = garbage_;
  out_.push_back(std::move(item));
  garbage_ = 0;
}

void FrameScanner::reject(ScanKind kind, std::size_t start, std::size_t span) {
  // A false start inside a frame already rejected is no fault of its own.
  if (start >= quiet_) {
    flush_garbage();
    ScanItem item;
    item.kind = kind;
    out_.push_back(std::move(item));
  }
  // The bytes of the rejected frame are looked through again for a frame
  // that began inside it, but are not garbage of their own.
  quiet_ = std::max(quiet_, start + span);
}

// Tries the extended frame at `start`: its length when it was taken, 0 when
// it was rejected, kNeedMore when more bytes are needed.
std::size_t FrameScanner::take_extended(std::size_t start, bool stopped) {
  std::size_t have = pending_.size() - start;
  std::size_t length = have >= 3 ? pending_[start + 2] : 0;
  std::size_t span = length + 6;
  if (have < 3 || have < span) {
    if (!stopped) return kNeedMore;
    reject(ScanKind::HalfFrame, start, have);
    return 0;
  }
  const std::uint8_t* frame = pending_.data() + start;
  if (frame[span - 1] != kEtx) {
    reject(ScanKind::HalfFrame, start, span);
    return 0;
  }
  std::uint16_t crc = crc16(frame + 1, length + 2);
  if (frame[length + 3] != (crc >> 8) || frame[length + 4] != (crc & 0xFF)) {
    reject(ScanKind::BadCrc, start, span);
    return 0;
  }
  flush_garbage();
  ScanItem item;
  item.frame.command = frame[1];
  item.frame.data.assign(frame + 3, frame + 3 + length);
  item.frame.raw.assign(frame, frame + span);
  out_.push_back(std::move(item));
  return span;
}

std::size_t FrameScanner::take_base(std::size_t start, bool stopped) {
  std::vector<std::uint8_t> data;
  std::size_t at = start + 2;
  while (at < pending_.size()) {
    std::uint8_t b = pending_[at];
    if (at - start > kMaxBaseFrame || b == kStx) {
      reject(ScanKind::HalfFrame, start, at - start);
      return 0;
    }
    if (b == kEtx) {
      flush_garbage();
      ScanItem item;
      item.frame.command = pending_[start + 1];
      item.frame.base_protocol = true;
      item.frame.data = std::move(data);
      item.frame.raw.assign(pending_.begin() + static_cast<std::ptrdiff_t>(start),
                            pending_.begin() + static_cast<std::ptrdiff_t>(at + 1));
      out_.push_back(std::move(item));
      return at + 1 - start;
    }
    if (b == kDle) {
      if (at + 1 >= pending_.size()) break;
      data.push_back(pending_[at + 1]);
      at += 2;
      continue;
    }
    data.push_back(b);
    ++at;
  }
  if (!stopped) return kNeedMore;
  reject(ScanKind::HalfFrame, start, pending_.size() - start);
  return 0;
}

void FrameScanner::scan(bool stopped) {
  std::size_t pos = 0;
  std::size_t keep = pending_.size();  // where the unfinished frame begins
  while (pos < pending_.size()) {
    std::uint8_t b = pending_[pos];
    bool quiet = pos < quiet_;
    if (b == kStx && pos + 1 < pending_.size() && pending_[pos + 1] == kStx) {
      ++pos;  // a doubled STX: the second one begins the frame
      continue;
    }
    if (b == kStx) {
      std::uint8_t command = pos + 1 < pending_.size() ? pending_[pos + 1] : 0x80;
      std::size_t taken = 0;
      if (command >= 0x80) {
        taken = take_extended(pos, stopped);
      } else if (command >= 0x20) {
        taken = take_base(pos, stopped);
      } else {
        if (!quiet) skip_garbage(1);
        ++pos;
        continue;
      }
      if (taken == kNeedMore) {
        keep = pos;
        break;
      }
      // A good frame is passed over whole; a rejected one is looked through
      // again from its second byte.
      pos += taken == 0 ? 1 : taken;
      continue;
    }
    if (b == kWakeUp) {
      ++pos;
      continue;
    }
    if ((b == kAck || b == kNak) && !quiet) {
      flush_garbage();
      ScanItem item;
      item.kind = b == kAck ? ScanKind::Ack : ScanKind::Nak;
      out_.push_back(std::move(item));
      ++pos;
      continue;
    }
    if (!quiet) skip_garbage(1);
    ++pos;
  }
  std::size_t drop = std::min(keep, pending_.size());
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(drop));
  quiet_ = quiet_ > drop ? quiet_ - drop : 0;
}

}  // namespace pivex::station::si
