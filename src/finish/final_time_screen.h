// The final start-time calculation screen ("決勝時刻計算"): lists the
// preliminary classes that feed finals, with their fixed state and chain of
// final classes, and on confirmation calculates each final once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/status_codes.h"

namespace pivex {

struct Context;
struct Event;

/// One item of the work list: a preliminary class and its done mark.
struct FedClassItem {
  std::uint8_t class_index = 0;  // 0 ends the list
  std::uint8_t done = 0;
};

inline constexpr int FED_CLASS_CAPACITY = 21;  // 20 items and the end item
inline constexpr std::size_t CHAIN_TEXT_SIZE = 48;  // buffer of the chain text, NUL included

/// Main-menu handler of "決勝時刻計算". Returns 0.
StatusCode final_time_screen(Context& ctx);

/// Fills `list` with the preliminary classes that name a next class, at most
/// `capacity` − 1 of them, and the end item. Returns the number of items.
int collect_fed_classes(const Event& event, FedClassItem* list, int capacity);

/// Draws the screen for `list` (sets CLASS_COMPLETE where every starter is ranked).
void draw_final_time_screen(Context& ctx, const FedClassItem* list);

/// The chain of final classes fed by `class_index`: the names joined by ",",
/// ending at 0, at a special value (NEXT_NONE shown as "*", NEXT_ALL as "$",
/// other values from 0xF0 up as nothing) or at a class already in the chain;
/// at most CHAIN_TEXT_SIZE − 1 bytes, never splitting a double-byte character.
std::string chain_text(const Event& event, std::uint8_t class_index);

}  // namespace pivex
