// Puts the live result pages of a run data file into their folder. Each page
// goes into a temporary file in the folder and is renamed over the old one,
// so a browser or web server reading the folder sees a whole old page or a
// whole new one. A page whose bytes did not change is left alone.
#pragma once

#include <string>
#include <vector>

#include "interchange/html/live_pages.h"
#include "platform/file_io.h"

namespace pivex::live {

struct PublishCounts {
  int written = 0;    // pages replaced
  int unchanged = 0;  // pages already holding these bytes
};

/// Writes `pages` into `dir` (created when missing), index.html after all the
/// others. With `force`, every page is written again even when unchanged.
/// False with `error` set when the folder or a page could not be written;
/// the other pages are written all the same, the index then not at all. No
/// page is written when one of them is a file of an event (of `events`, the
/// run data files read, or any beside the pages; platform/event_files.h).
bool publish_pages(platform::FileSystem& files, const std::string& dir, const std::vector<Page>& pages, bool force,
                   std::string& error, PublishCounts* counts = nullptr, const std::vector<std::string>& events = {});

struct LiveOptions {
  std::string run_data_name = "RUN_DATA";
  std::string keyword = "PIVEX103";
  std::string dir;                     // the folder of the pages
  std::string event_title = "Pivex";   // UTF-8
};

/// Reads the run data file once and publishes its pages. 0, or 1 with an
/// error text in `error`.
int write_live_pages(platform::FileSystem& files, const LiveOptions& options, std::string& error,
                     PublishCounts* counts = nullptr);

}  // namespace pivex::live
