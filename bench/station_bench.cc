// Station decoding: the time to decode one frame of each kind, fed as a
// serial line delivers it (in 64-byte reads), against the physical floor of
// the same run: copying the same bytes once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "station/emit_decoder.h"
#include "station/emit_messages.h"
#include "station/sportident_cards.h"
#include "station/sportident_decoder.h"
#include "station/sportident_frame.h"

namespace {

using namespace pivex::station;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFrames = 1000;
constexpr std::size_t kRead = 64;

Bytes punch_stream() {
  Bytes all;
  for (std::size_t i = 0; i < kFrames; ++i) {
    std::uint8_t id[4];
    si::card_id_bytes(static_cast<std::uint32_t>(500000 + i), id);
    Bytes f = si::encode_frame(si::kCmdTransmitRecord,
                               {0, 31, id[0], id[1], id[2], id[3], 0x01, 0x10, 0x20, 0x40, 0, 0, 0}, true);
    all.insert(all.end(), f.begin(), f.end());
  }
  return all;
}

Bytes mtr_stream() {
  Bytes all;
  PunchTime at{true, 40000, 123, true, -1};
  for (std::size_t i = 0; i < kFrames; ++i) {
    emit::EmitCard card;
    card.number = static_cast<std::uint32_t>(100000 + i);
    for (int p = 0; p < 20; ++p) card.punches.push_back({static_cast<std::uint16_t>(31 + p), {}, 60 * p + 60});
    Bytes m = emit::encode_mtr_data(1, at, static_cast<std::uint32_t>(i), card);
    all.insert(all.end(), m.begin(), m.end());
  }
  return all;
}

template <typename Decoder>
void feed_all(Decoder& decoder, const Bytes& stream) {
  for (std::size_t at = 0; at < stream.size(); at += kRead)
    decoder.feed(stream.data() + at, std::min(kRead, stream.size() - at), 0);
}

void BM_SportIdentPunchFrames(benchmark::State& state) {
  const Bytes stream = punch_stream();
  for (auto _ : state) {
    si::SportIdentDecoder decoder;
    feed_all(decoder, stream);
    if (decoder.notices.size() != kFrames) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(decoder.notices.back().reading.card);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_SportIdentPunchFrames);

void BM_EmitMtrMessages(benchmark::State& state) {
  const Bytes stream = mtr_stream();
  for (auto _ : state) {
    emit::EmitDecoder decoder(emit::EmitUnit::Mtr);
    feed_all(decoder, stream);
    if (decoder.notices.size() != kFrames) state.SkipWithError("messages lost");
    benchmark::DoNotOptimize(decoder.notices.back().reading.card);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_EmitMtrMessages);

// The floor: the same bytes copied once, read by read, as the reader's
// buffer receives them.
void copy_floor(benchmark::State& state, const Bytes& stream) {
  Bytes into(stream.size());
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += kRead)
      std::memcpy(into.data() + at, stream.data() + at, std::min(kRead, stream.size() - at));
    benchmark::DoNotOptimize(into.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
void BM_FloorPunchBytes(benchmark::State& state) { copy_floor(state, punch_stream()); }
void BM_FloorMtrBytes(benchmark::State& state) { copy_floor(state, mtr_stream()); }
BENCHMARK(BM_FloorPunchBytes);
BENCHMARK(BM_FloorMtrBytes);

}  // namespace

BENCHMARK_MAIN();
