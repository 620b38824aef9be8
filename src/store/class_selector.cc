/*
 * Resolves selector text to a class by scanning the class area in index order. `lookup_class`
 * upper-cases the text, answers the stage keywords itself and leaves the rest to
 * `next_matching_class`, which compares each record's name through `match_pattern` and then
 * applies the stage filter. A caller goes on from one match to the next by passing the last index
 * back in.
 */
#include "store/class_selector.h"

#include <vector>

#include "platform/sjis_text.h"

namespace pivex {

namespace {

std::string_view record_name(const ClassRecord& record) {
  std::size_t n = 0;
  while (n < CLASS_NAME_SIZE - 1 && record.name[n] != 0) ++n;
  return {reinterpret_cast<const char*>(record.name.data()), n};
}

bool is_final_class(const ClassRecord& record) { return record.is_final(); }

// Whether `pattern` from position p matches `name` from position n. Each
// (p, n) pair is worked out once (`memo`: 0 unknown, 1 no, 2 yes), so a
// pattern full of "*" costs pattern length x name length steps at most.
class PatternMatcher {
 public:
  PatternMatcher(std::string_view pattern, std::string_view name)
      : pattern_(pattern), name_(name), memo_((pattern.size() + 1) * (name.size() + 1), 0) {}

  bool match(std::size_t p, std::size_t n) {
    // The table has one row per pattern position and one column per name position, both including
    // the end: for the name "AB", (1, 2) is entry 1 * 3 + 2 = 5. The reference stays valid through
    // the recursion because `memo_` never grows.
    std::uint8_t& known = memo_[p * (name_.size() + 1) + n];
    if (known == 0) known = compute(p, n) ? 2 : 1;
    return known == 2;
  }

 private:
  bool compute(std::size_t p, std::size_t n) {
    if (p == pattern_.size()) return n == name_.size();
    const char c = pattern_[p];
    if (c == '*') {
      if (p + 1 == pattern_.size()) return true;
      // The rest must match from some position that still has a byte.
      for (std::size_t k = n; k < name_.size(); ++k) {
        if (match(p + 1, k)) return true;
      }
      return false;
    }
    if (n >= name_.size()) return false;
    if (c != '?' && c != name_[n]) return false;
    return match(p + 1, n + 1);
  }

  std::string_view pattern_;
  std::string_view name_;
  std::vector<std::uint8_t> memo_;
};

}  // namespace

bool match_pattern(std::string_view pattern, std::string_view name) {
  if (!pattern.empty() && pattern[0] == '*' && name.empty()) return false;
  return PatternMatcher(pattern, name).match(0, 0);
}

std::uint8_t next_matching_class(const ClassArea& area, int index, std::string& pattern,
                                 std::uint8_t filter) {
  if (pattern == "ALL") pattern = "*";
  // The view is taken after ALL has been replaced, since the assignment could leave it dangling.
  // PRE and FINAL stay in `pattern`, so the next call recognises them again.
  std::string_view used = pattern;
  if (pattern == "PRE") {
    if (filter == SEL_FINAL) return SEL_ERROR;
    used = "*";
    filter = SEL_PRE;
  } else if (pattern == "FINAL") {
    if (filter == SEL_PRE) return SEL_ERROR;
    used = "*";
    filter = SEL_FINAL;
  }
  for (int i = (index < 0 ? 0 : index) + 1; i <= MAX_CLASSES; ++i) {
    const ClassRecord& record = area.classes[static_cast<std::size_t>(i)];
    if (record.is_end()) break;
    const std::string_view name = record_name(record);
    if (!match_pattern(used, name)) continue;
    const bool excluded = (filter == SEL_PRE && is_final_class(record)) ||
                          (filter == SEL_FINAL && !is_final_class(record));
    if (excluded) {
      // An exact name of the wrong stage is an error, while a wildcard just passes over such a
      // class.
      if (used == name) return SEL_ERROR;
      continue;
    }
    return static_cast<std::uint8_t>(i);
  }
  return 0;
}

std::uint8_t lookup_class(const ClassArea& area, std::string& text, std::uint8_t filter) {
  if (text.empty()) return SEL_ERROR;
  platform::to_upper_ascii(text);
  if (text == "PRE") return filter == SEL_FINAL ? SEL_ERROR : SEL_PRE;
  if (text == "FINAL") return filter == SEL_PRE ? SEL_ERROR : SEL_FINAL;
  if (text == "ALL") text = "*";
  return next_matching_class(area, 0, text, filter);
}

}  // namespace pivex
