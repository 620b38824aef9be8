// The folder and the last name of a path, as the file services split them:
// "a/b/c" gives "a/b" and "c"; a bare name lies in "."; "/c" in "/".
#pragma once

#include <string>

namespace pivex::platform {

inline std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace pivex::platform
