// The one golden-file switch of the tests. A golden file holds reviewed
// output (bytes, text or a hex dump); a test compares what it made with it.
// After a deliberate change of output, PIVEX_UPDATE_GOLDEN=1 (exactly "1")
// makes every test write what it made over its golden file instead, and say
// on stderr which file it rewrote; review those files before committing.
//
//   std::string expected;
//   if (testing::golden_expected(path, actual, expected)) EXPECT_EQ(actual, expected);
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace pivex::testing {

/// True when PIVEX_UPDATE_GOLDEN is "1": golden files are rewritten.
inline bool updating_golden_files() {
  const char* value = std::getenv("PIVEX_UPDATE_GOLDEN");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

/// Reads the golden file at `path` into `expected` and returns true, so the
/// caller compares; or, when rewriting, writes `actual` there, names the file
/// on stderr and returns false. A missing golden file is a failure.
[[nodiscard]] inline bool golden_expected(const std::string& path, const std::string& actual,
                                          std::string& expected) {
  if (updating_golden_files()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    out.close();
    if (!out) {
      ADD_FAILURE() << "cannot rewrite golden file " << path;
    } else {
      std::cerr << "golden file rewritten: " << path << "\n";
    }
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "missing golden file " << path;
    return false;
  }
  expected.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace pivex::testing
