// Where the tests find the IOF XML 3.0 schema: the file PIVEX_IOF_XSD
// names, else IOF.xsd in shared/iof/ beside the project folder. A test that
// validates skips, saying so, when the file is not there.
#pragma once

#include <cstdlib>
#include <string>

namespace pivex::testing {

inline std::string iof_schema_path() {
  const char* named = std::getenv("PIVEX_IOF_XSD");
  if (named != nullptr && *named != '\0') return named;
  return std::string(PIVEX_SOURCE_DIR) + "/../shared/iof/IOF.xsd";
}

}  // namespace pivex::testing
