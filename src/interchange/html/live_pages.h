// The live result pages: static HTML (UTF-8) for the arena's screens and the
// runners' phones, made from the results of every class. A folder of them is
// shown as it is, from any web server or straight from the disk:
//   index.html    the event, the time of the data, a link per class with the
//                 counts of results and of runners still out
//   <class>.html  one per class: place, (bib,) name, club, time or status,
//                 then the runners still out with their start times
//   style.css     the one stylesheet, for narrow phones and wide TVs
// Every page reloads itself every 20 seconds and keeps its scroll position;
// index.html?cycle=1 shows each class with entries in turn, a screenful at a
// time. Nothing is loaded from anywhere else. Every text from the data is
// escaped, so no markup or script can come into a page through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interchange/html/live_results.h"
#include "interchange/text_escape.h"

namespace pivex::live {

/// Seconds between two reloads of a page, and how long a screenful stays on
/// the TV in the cycle through the classes.
inline constexpr int RELOAD_SECONDS = 20;
inline constexpr int CYCLE_SECONDS = 15;

struct PageOptions {
  std::string event_title = "Pivex";  // UTF-8
  std::string data_time;              // when the run data last changed, "14:02:11"; empty: not shown
};

struct Page {
  std::string file_name;  // inside the folder, no slash
  std::string contents;
};

/// The file name of a class page: the class name and ".html" when the name is
/// only ASCII letters, digits, '-' and '_' (and not "index" or "style" in any
/// case), else "class-NN.html" with its class-table position.
std::string class_page_name(const LiveClass& cls);

/// Every page of the folder: index.html, style.css, then the class pages in
/// class-table order.
std::vector<Page> live_pages(const LiveEvent& event, const PageOptions& options);

}  // namespace pivex::live
