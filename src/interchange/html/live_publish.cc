#include "interchange/html/live_publish.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/file_watch.h"

namespace pivex::live {
namespace {

// Pages written at the same time.

bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(out.data(), size);
  out.resize(static_cast<std::size_t>(in.gcount()));  // a file cut meanwhile: what was there
  return !in.bad();
}

// The page already holds these bytes, but for the time of its data: a
// page whose contents did not change keeps the time they last changed.
bool same_bytes(const std::string& path, const Page& page) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<unsigned long long>(st.st_size) != page.contents.size()) return false;
  std::string now;
  if (!read_whole(path, now) || now.size() != page.contents.size()) return false;
  const std::size_t at = page.data_time_at;
  if (at == std::string::npos || at + DATA_TIME_SIZE > now.size()) return now == page.contents;
  const std::string_view a = now, b = page.contents;
  return a.substr(0, at) == b.substr(0, at) && a.substr(at + DATA_TIME_SIZE) == b.substr(at + DATA_TIME_SIZE);
}

// The local clock time at which the file was last changed, "14:02:11", and
// the offset of the local clock from UTC then, in minutes.
std::string change_time(const std::string& path, int& utc_offset_minutes) {
  struct stat st {};
  std::time_t t = std::time(nullptr);
  const bool known = stat(path.c_str(), &st) == 0;
  if (known) t = st.st_mtime;
  std::tm local{};
  localtime_r(&t, &local);
  utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
  if (!known) return {};
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

bool publish_pages(const std::string& dir, const std::vector<Page>& pages, bool force, std::string& error,
                   PublishCounts* counts) {
  error.clear();
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      error = dir + " を作れません: " + std::strerror(errno);
      return false;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    error = dir + " はフォルダではありません";
    return false;
  }
  // The pages that changed, each put into place whole (a reader sees the
  // old page or the new one) but not synced: a page is made again from the
  // run data at the next change, so a power cut costs nothing that matters,
  // and the pages never compete with the finish computer's own syncs. The
  // index goes last, once the pages it links are in place.
  PublishCounts done;
  std::vector<const Page*> changed;
  const Page* index = nullptr;
  for (const Page& page : pages) {
    if (!force && same_bytes(dir + "/" + page.file_name, page)) {
      ++done.unchanged;
    } else if (page.file_name == "index.html") {
      index = &page;
    } else {
      changed.push_back(&page);
    }
  }
  std::vector<char> failed(changed.size(), 0);
  for (std::size_t i = 0; i < changed.size(); ++i) {
    failed[i] = platform::replace_file_for_readers(dir + "/" + changed[i]->file_name, changed[i]->contents) ? 0 : 1;
  }
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (failed[i] != 0) {
      if (error.empty()) error = dir + "/" + changed[i]->file_name + " に書き込めません";
    } else {
      ++done.written;
    }
  }
  if (error.empty() && index != nullptr) {
    if (platform::replace_file_for_readers(dir + "/" + index->file_name, index->contents)) {
      ++done.written;
    } else {
      error = dir + "/" + index->file_name + " に書き込めません";
    }
  }
  if (counts != nullptr) *counts = done;
  return error.empty();
}

int write_live_pages(const LiveOptions& o, std::string& error, PublishCounts* counts) {
  PageOptions page_options;
  page_options.event_title = o.event_title;
  page_options.data_time = change_time(o.run_data_name, page_options.utc_offset_minutes);
  std::string image;
  if (!read_whole(o.run_data_name, image)) {
    error = o.run_data_name + " を読めません";
    return 1;
  }
  LiveEvent event;
  const StatusCode status = read_live_results(image, o.keyword, event);
  if (status == E_BAD_DATA_FILE) {
    error = o.run_data_name + " のキーワードが違います (-K で指定してください)";
    return 1;
  }
  if (status != ST_OK) {
    error = o.run_data_name + " は完全な走行データファイルではありません";
    return 1;
  }
  if (!publish_pages(o.dir, live_pages(event, page_options), false, error, counts)) return 1;
  return 0;
}

}  // namespace pivex::live
