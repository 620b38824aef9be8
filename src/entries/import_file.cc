#include "entries/import_file.h"

#include <cerrno>

#include "platform/file_io.h"
#include "platform/sjis_text.h"
#include "platform/visible_text.h"
#include "entries/import_target.h"
#include "store/run_data_file.h"
#include "entries/startup_dialogue.h"

namespace pivex {

ImportFile read_import_file(const ImportTarget& to, const std::string& name, StatusCode missing_code,
                            const std::string& kind, std::string& contents) {
  static const std::string kUnreadable = platform::to_sjis(" を読めません : ");
  int error = 0;
  if (to.files.read_whole(name, contents, error)) return ImportFile::Read;
  contents.clear();
  if (error == ENOENT) {
    show_startup_message_wait(to.out, missing_code, name);
    return ImportFile::Missing;
  }
  to.out.print_error("\a" + kind + platform::visible_text(name) + kUnreadable +
                            platform::visible_text(to.files.error_text(error)) + "\n");
  return ImportFile::Refused;
}

}  // namespace pivex
