#include "store/import_file.h"

#include <cerrno>

#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "store/run_data_file.h"
#include "store/startup_output.h"

namespace pivex {

ImportFile read_import_file(RunDataFile& file, const std::string& name, StatusCode missing_code,
                            const std::string& kind, std::string& contents) {
  static const std::string kUnreadable = platform::to_sjis(" を読めません : ");
  int error = 0;
  if (file.files().read_whole(name, contents, error)) return ImportFile::Read;
  contents.clear();
  if (error == ENOENT) {
    show_startup_message_wait(file.output(), missing_code, name);
    return ImportFile::Missing;
  }
  file.output().print_error("\a" + kind + platform::visible_text(name) + kUnreadable +
                            platform::visible_text(file.files().error_text(error)) + "\n");
  return ImportFile::Refused;
}

}  // namespace pivex
