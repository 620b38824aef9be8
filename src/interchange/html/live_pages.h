// The live result pages: static HTML (UTF-8) for the arena's screens and the
// runners' phones, made from the results of every class. A folder of them is
// shown as it is, from any web server or straight from the disk:
//   index.html    the event, the time of the data, the latest results of
//                 all classes, a link per class with its counts
//   <class>.html  one per class: place, (bib,) name and club, time or status,
//                 time behind the first, then the runners still out with
//                 their start times and running times
//   tv.html       every class at once in columns sized to the screen, a
//                 screenful at a time, beside the latest results
//   speaker.html  the latest finishers of every class, latest class first
//   style.css     the one stylesheet, for narrow phones and wide TVs
// The two views carry no result of their own: the browser fills them from
// the class pages and the index, so a result changes two pages only.
// Each page's one small script fetches the page again in the background and
// swaps the new content in only once it arrived whole, keeping the reader at
// the same runner; while the page cannot be fetched it keeps what it shows,
// marked stale with its age. The script also ticks the running times of the
// runners still out and marks the results of the last few minutes, both
// from the page's own clock. Nothing is loaded from anywhere else. Every
// text from the data is escaped, so no markup or script can come into a
// page through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/html/live_results.h"
#include "interchange/text_escape.h"

namespace pivex::live {

/// Seconds between two background fetches of a page; how long a page that
/// cannot be fetched waits before it says so; how long a screenful stays on
/// the TV; how long a result counts as just in; how many results the lists
/// of the latest results hold.
inline constexpr int RELOAD_SECONDS = 20;
inline constexpr int STALE_SECONDS = 30;
inline constexpr int CYCLE_SECONDS = 15;
inline constexpr int RECENT_SECONDS = 300;
inline constexpr std::size_t LATEST_COUNT = 10;
inline constexpr std::size_t SPEAKER_COUNT = 3;

struct PageOptions {
  std::string event_title = "Pivex";  // UTF-8
  std::string data_time;              // when the run data last changed, "14:02:11"; empty: not shown
  int utc_offset_minutes = 0;         // of the finish computer's clock: the pages count in its time
};

/// Where a page carries the time of the data it shows, DATA_TIME_SIZE bytes
/// ("14:02:11"). A page whose other bytes did not change keeps its file and
/// with it the time its contents last changed.
inline constexpr std::size_t DATA_TIME_SIZE = 8;

struct Page {
  std::string file_name;  // inside the folder, no slash
  std::string contents;
  std::size_t data_time_at = std::string::npos;  // npos: every byte counts
};

/// The file name of a class page: the class name and ".html" when the name is
/// only ASCII letters, digits, '-' and '_' (and not "index", "style", "tv" or
/// "speaker" in any case), else "class-NN.html" with its class-table position.
std::string class_page_name(const LiveClass& cls);

/// Every page of the folder: index.html, style.css, the class pages in
/// class-table order, then tv.html and speaker.html.
std::vector<Page> live_pages(const LiveEvent& event, const PageOptions& options);

}  // namespace pivex::live
