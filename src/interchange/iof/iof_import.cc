#include "interchange/iof/iof_import.h"

#include <cstdlib>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/file_watch.h"
#include "interchange/iof/import_files.h"
#include "interchange/iof/iof_print.h"

namespace pivex::iof {
namespace {

// A plain file of bounded size only: a folder, a FIFO or a device is refused
// before anything is read.
bool read_bytes(const std::string& path, std::string& out) {
  platform::PosixFileSystem files;
  int error = 0;
  return files.read_whole(path, out, error);
}

std::string schema_path() {
  const char* env = std::getenv("PIVEX_IOF_XSD");
  if (env == nullptr || *env == '\0') return {};
  std::error_code ec;
  return std::filesystem::is_regular_file(env, ec) ? std::string(env) : std::string();
}

}  // namespace

int import_entry_list(const ImportOptions& o, std::vector<std::string>& listing, std::string& error) {
  std::error_code ec;
  if (!o.force && std::filesystem::exists(o.entry_file, ec)) {
    error = o.entry_file + " が既にあります。置き換えるには --force を付けてください";
    return 1;
  }
  const std::string schema = schema_path();
  ImportInput input;
  input.source_name = o.entry_list_path;
  input.first_number = o.first_number;
  if (!read_entry_list(o.entry_list_path, schema, input.entry_list, error)) return 1;
  if (!o.class_list_path.empty() && !read_class_list(o.class_list_path, schema, input.class_list, error)) return 1;
  input.has_class_file = std::filesystem::exists(o.class_file, ec);
  if (input.has_class_file && !read_bytes(o.class_file, input.class_file)) {
    error = o.class_file + " を読めません";
    return 1;
  }
  ImportOutput out = build_import_files(input);
  listing = std::move(out.listing);
  if (out.written == 0) {
    error = "書けるエントリがありません。何も書きませんでした";
    return 1;
  }
  if (out.class_file_changed && !platform::replace_file_atomically(o.class_file, out.class_file)) {
    error = o.class_file + " に書き込めません";
    return 1;
  }
  if (!platform::replace_file_atomically(o.entry_file, out.entry_file)) {
    error = o.entry_file + " に書き込めません";
    return 1;
  }
  return 0;
}

int run_import(const ImportOptions& o) {
  std::vector<std::string> listing;
  std::string error;
  const int status = import_entry_list(o, listing, error);
  for (const std::string& line : listing) print_line(stdout, line);
  if (status != 0) print_line(stderr, error);
  return status;
}

}  // namespace pivex::iof
