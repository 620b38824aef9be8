// RUN_DATA read straight from its bytes, independently of the program's own
// decoder: the keyword, the class names and flags, every 114-byte record, and
// the counters recounted the way a later start rebuilds them. The campaign
// compares these with what the restarted program shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pivex::crash {

inline constexpr std::size_t kClassBytes = 1360;
inline constexpr std::size_t kRecordBytes = 114;

struct StageImage {
  std::uint8_t class_index = 0;
  std::uint8_t status = 0;
  std::uint16_t start = 0, finish = 0, elapsed = 0, place = 0;
};

struct RecordImage {
  std::uint16_t slot_index = 0;
  std::uint16_t entry_number = 0;
  std::array<StageImage, 2> stage{};
  std::string bytes;  // the raw 114 bytes
};

struct Counts {
  unsigned starters[2] = {0, 0};
  unsigned remaining[2] = {0, 0};
  unsigned absent[2] = {0, 0};
  bool operator==(const Counts&) const = default;
};

inline std::string counts_text(const Counts& c) {
  char text[96];
  std::snprintf(text, sizeof text, "pre %u/%u(%u) final %u/%u(%u)", c.remaining[0], c.starters[0], c.absent[0],
                c.remaining[1], c.starters[1], c.absent[1]);
  return text;
}

struct RunImage {
  bool readable = false;
  std::string problem;  // why the file does not decode; empty when it does
  std::string bytes;
  std::string keyword;
  int base_hour = 0;
  std::array<std::string, 39> class_names{};
  std::vector<RecordImage> records;  // slots 1.. in order

  const RecordImage* find(std::uint16_t number) const {
    for (const auto& r : records)
      if (r.entry_number == number) return &r;
    return nullptr;
  }
};

inline std::uint16_t word_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline RunImage decode_run_data_bytes(std::string bytes) {
  RunImage image;
  image.readable = true;
  image.bytes = std::move(bytes);
  const std::string& b = image.bytes;
  if (b.size() < kClassBytes + kRecordBytes) {
    image.problem = "shorter than the class area and record 0: " + std::to_string(b.size());
    return image;
  }
  if ((b.size() - kClassBytes) % kRecordBytes != 0) {
    image.problem = "ends inside a record: " + std::to_string(b.size());
    return image;
  }
  image.keyword = std::string(b.data(), 10).c_str();
  if (image.keyword != "PIVEX103") {
    image.problem = "keyword " + image.keyword;
    return image;
  }
  image.base_hour = word_at(b, 22);
  for (int c = 1; c <= 38; ++c) image.class_names[c] = std::string(b.data() + 34 * c, 10).c_str();
  const std::size_t count = (b.size() - kClassBytes) / kRecordBytes;
  for (std::size_t i = 1; i < count && i < 1200; ++i) {
    const std::size_t at = kClassBytes + kRecordBytes * i;
    RecordImage r;
    r.bytes = b.substr(at, kRecordBytes);
    r.slot_index = word_at(b, at);
    r.entry_number = word_at(b, at + 2);
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t s = at + 48 + 10 * k;
      StageImage& st = r.stage[k];
      st.class_index = static_cast<std::uint8_t>(b[s]);
      st.status = static_cast<std::uint8_t>(b[s + 1]);
      st.start = word_at(b, s + 2);
      st.finish = word_at(b, s + 4);
      st.elapsed = word_at(b, s + 6);
      st.place = word_at(b, s + 8);
    }
    if (r.slot_index != i) {
      image.problem = "record " + std::to_string(i) + " names slot " + std::to_string(r.slot_index);
      return image;
    }
    for (const auto& other : image.records)
      if (r.entry_number != 0xFFFF && r.entry_number != 0 && other.entry_number == r.entry_number) {
        image.problem = "entry " + std::to_string(r.entry_number) + " twice";
        return image;
      }
    image.records.push_back(std::move(r));
  }
  return image;
}

inline RunImage decode_run_data(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    RunImage image;
    image.problem = "no file";
    return image;
  }
  return decode_run_data_bytes(read_bytes(path));
}

// The first differences between two images, for a failure message.
inline std::string describe_differences(const RunImage& was, const RunImage& now, int limit = 6) {
  std::string out;
  if (was.bytes.substr(0, kClassBytes) != now.bytes.substr(0, kClassBytes)) out += "class area differs; ";
  if (was.records.size() != now.records.size())
    out += "records " + std::to_string(was.records.size()) + " -> " + std::to_string(now.records.size()) + "; ";
  for (std::size_t i = 0; i < was.records.size() && i < now.records.size() && limit > 0; ++i) {
    if (was.records[i].bytes == now.records[i].bytes) continue;
    --limit;
    out += "entry " + std::to_string(was.records[i].entry_number) + ":";
    for (std::size_t k = 0; k < 2; ++k) {
      const StageImage& a = was.records[i].stage[k];
      const StageImage& b = now.records[i].stage[k];
      char text[224];
      std::snprintf(text, sizeof text,
                    " [stage %zu class %u->%u status %02x->%02x start %04x->%04x finish %04x->%04x elapsed %04x->%04x"
                    " place %u->%u]",
                    k, a.class_index, b.class_index, a.status, b.status, a.start, b.start, a.finish, b.finish,
                    a.elapsed, b.elapsed, a.place, b.place);
      if (a.class_index != b.class_index || a.status != b.status || a.start != b.start || a.finish != b.finish ||
          a.elapsed != b.elapsed || a.place != b.place)
        out += text;
    }
    out += "; ";
  }
  return out;
}

// Two RUN_DATA images byte for byte; the failure names the first differences.
inline ::testing::AssertionResult same_run_data(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "RUN_DATA differs: "
                                       << describe_differences(decode_run_data_bytes(expected),
                                                               decode_run_data_bytes(actual));
}

// The counters as a start of the program rebuilds them: a stage counts when
// its class is a real class and its start a real time; it is still out when
// no result bit (0xB7) is set, absent when DNS (0x04) is set.
inline Counts recount(const RunImage& image) {
  Counts c;
  for (const auto& r : image.records) {
    if (r.entry_number == 0xFFFF) continue;
    for (int k = 0; k < 2; ++k) {
      const StageImage& s = r.stage[static_cast<std::size_t>(k)];
      if (s.class_index < 1 || s.class_index > 38 || s.start >= 0xF000) continue;
      ++c.starters[k];
      if ((s.status & 0xB7) == 0) {
        ++c.remaining[k];
      } else if ((s.status & 0x04) != 0) {
        ++c.absent[k];
      }
    }
  }
  return c;
}

}  // namespace pivex::crash
