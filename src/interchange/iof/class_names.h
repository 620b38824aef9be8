// Class names from elsewhere made into names a class file can hold (at most
// 9 bytes of Shift-JIS, no blank, none of , ! * ? # & @ $, not PRE FINAL
// ALL), and the class map that keeps the choice.
//
// THE CLASS MAP (CLASS.MAP beside CLASS.IN unless --class-map names another
// file; UTF-8 text, one class a line, "#" starts a comment):
//     MENELITE = Men Elite
//     中学生男 = 中学生男子
// left the name in the class file, right the name in the documents. The
// import reads it first and writes it back with every name it had to make,
// so the organiser can change a made name and import again, and a second
// import of a corrected document gives the same classes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace pivex::iof {

struct ClassMap {
  std::map<std::string, std::string> short_of;  // document name (UTF-8) -> class file name (Shift-JIS)
  std::vector<std::string> problems;            // lines that could not be read (UTF-8 messages)
};

/// Reads the text of a class map.
ClassMap parse_class_map(const std::string& utf8_text);

/// The text of a class map (UTF-8, LF), its names in order.
std::string class_map_text(const ClassMap& map);

/// A class name made from `utf8` when it cannot be used as it is: its
/// letters and digits (ASCII upper-cased) and its Japanese characters, blanks
/// and marks left out, cut at a character boundary to 9 bytes; when that is
/// taken (`taken`, Shift-JIS) or empty, a number 2, 3, ... replaces its end.
/// Shift-JIS; empty only when no name can be made.
std::string make_class_name(const std::string& utf8, const std::set<std::string>& taken);

}  // namespace pivex::iof
