// The split of a participant's one name field into the family and given
// name an IOF document needs, where the name itself has no space.
//
// THE RULE, in this order:
//   1. a full-width or ASCII space in the name: before it the family name
//      (split_name, iof_text.h);
//   2. a name in kana only that is its reading without the reading's space
//      ("やまだたろう", reading "やまだ たろう"): split where the reading is;
//   3. a name that begins with a family name of the list below (the common
//      family names of Japan, two characters or more, from the public
//      surname rankings), with at least one character after it: split after
//      the longest such family name ("遠藤琢磨" → 遠藤 / 琢磨);
//   4. otherwise the whole name is the family name and the given name is
//      the placeholder "-" (kGivenPlaceholder).
// One-character family names (林, 森, 原) are left out of the list: too many
// two-character family names begin with them.
#pragma once

#include <string_view>

#include "interchange/iof/iof_text.h"

namespace pivex::iof {

/// Family and given name of a Shift-JIS name with its Shift-JIS reading.
PersonName split_name(std::string_view sjis_name, std::string_view sjis_reading);

/// The byte length of the longest family name of the list that `sjis_name`
/// begins with and that leaves at least one character after it; 0 when none.
std::size_t known_family_name_length(std::string_view sjis_name);

}  // namespace pivex::iof
