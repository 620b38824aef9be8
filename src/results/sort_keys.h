// The stable sort of the ranking: keys whose high 16 bits are a result and
// whose low 16 bits say which entry, ordered by result, equal results in the
// order they come (two counting passes, by the low and then the high byte of
// the result).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pivex {

inline void sort_by_result(std::vector<std::uint32_t>& keys) {
  std::vector<std::uint32_t> sorted(keys.size());
  for (const int shift : {16, 24}) {
    std::array<std::uint32_t, 257> first{};
    for (const std::uint32_t key : keys) ++first[((key >> shift) & 0xFF) + 1];
    for (std::size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
    for (const std::uint32_t key : keys) sorted[first[(key >> shift) & 0xFF]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace pivex
