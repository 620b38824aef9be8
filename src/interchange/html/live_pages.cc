#include "interchange/html/live_pages.h"

#include <cstdio>

namespace pivex::live {
namespace {

constexpr std::string_view kStyle = R"css(html{font-family:sans-serif;-webkit-text-size-adjust:100%}
body{margin:0;background:#fff;color:#111;line-height:1.35}
header{background:#14365d;color:#fff;padding:.45em .7em;display:flex;flex-wrap:wrap;align-items:baseline;gap:0 1em}
header h1{font-size:1.05em;margin:0;font-weight:normal;flex:1 1 auto}
header p{margin:0;font-size:.85em}
header a{color:#fff}
nav{font-size:.85em}
main{padding:.3em .5em 1em}
h2{font-size:1.4em;margin:.25em 0}
h2 small{font-size:.6em;font-weight:normal;color:#555;margin-left:.6em}
h3{font-size:1em;margin:1em 0 .2em;color:#14365d}
table{border-collapse:collapse;width:100%}
th,td{padding:.28em .4em;text-align:left;vertical-align:baseline}
th{font-size:.75em;color:#555;border-bottom:2px solid #14365d;font-weight:normal}
tbody tr:nth-child(even){background:#edf1f6}
.pl,.bib,.tm,.st{white-space:nowrap;text-align:right;font-variant-numeric:tabular-nums}
td.pl{font-weight:bold;width:2.5em}
td.bib{color:#444;width:3em}
td.tm{font-weight:bold}
.none{color:#666}
ul.classes{list-style:none;margin:.3em 0;padding:0;display:grid;grid-template-columns:repeat(auto-fill,minmax(11em,1fr));gap:.4em}
ul.classes a{display:block;padding:.5em .6em;border:1px solid #b8c4d4;border-radius:.3em;text-decoration:none;color:inherit}
ul.classes b{font-size:1.2em}
.counts{display:block;font-size:.8em;color:#444}
.cycle nav{display:none}
@media (max-width:640px){
thead{display:none}
tbody tr{display:grid;grid-template-columns:2.6em 1fr auto;grid-template-areas:"p n t" "p c c"}
table.bibs tbody tr{grid-template-columns:2.6em 3em 1fr auto;grid-template-areas:"p b n t" "p b c c"}
table.out tbody tr{grid-template-columns:1fr auto;grid-template-areas:"n t" "c c"}
table.out.bibs tbody tr{grid-template-columns:3em 1fr auto;grid-template-areas:"b n t" "b c c"}
td.pl{grid-area:p}td.bib{grid-area:b}td.nm{grid-area:n}td.tm,td.st{grid-area:t}
td.cl{grid-area:c;font-size:.8em;color:#555;padding-top:0}
td.nm,td.cl{padding-left:.7em}
}
@media (min-width:1200px){
html{font-size:28px}
main{padding:.2em 1em 1em}
main.class{display:grid;grid-template-columns:3fr 2fr;gap:0 1.2em;align-items:start}
main.class h2{grid-column:1/3}
main.class section.out h3{margin-top:0}
td.pl{width:3em}
}
)css";

// The same few lines on every page. Without ?cycle=1: reload every
// RELOAD_SECONDS and come back to the same scroll position. With it: the
// index goes on to the first class; a class page moves down a screenful
// every CYCLE_SECONDS and, at its end, goes on to the next class.
constexpr std::string_view kScript = R"js(
(function () {
  var b = document.body, next = b.getAttribute("data-next");
  if (/[?&]cycle=1(&|$)/.test(location.search) && next) {
    document.documentElement.className = "cycle";
    if (b.id === "index") { location.replace(next + "?cycle=1"); return; }
    setInterval(function () {
      var end = document.documentElement.scrollHeight - 2;
      if (window.scrollY + window.innerHeight >= end) location.replace(next + "?cycle=1");
      else window.scrollBy(0, Math.max(1, window.innerHeight - 60));
    }, 15000);
    return;
  }
  var key = "pivex-scroll " + location.pathname;
  if ("scrollRestoration" in history) history.scrollRestoration = "manual";
  try { var y = sessionStorage.getItem(key); if (y !== null) window.scrollTo(0, +y); } catch (e) {}
  setTimeout(function () {
    try { sessionStorage.setItem(key, String(window.scrollY)); } catch (e) {}
    location.reload();
  }, 20000);
})();
)js";
static_assert(kScript.find("}, 15000);") != std::string_view::npos && CYCLE_SECONDS == 15);
static_assert(kScript.find("}, 20000);") != std::string_view::npos && RELOAD_SECONDS == 20);

// The pages' content security policy: nothing from anywhere, the stylesheet
// beside them, and no script but the one above (by its SHA-256, which must
// be made again whenever the script changes). Should a text ever slip past
// the escaping, a browser would still run none of it.
constexpr std::string_view kPolicy =
    "default-src 'none'; style-src 'self'; script-src 'sha256-D7u+59ErqiLX58YiezSFlI41ReD8Mm2/OSwpsPSSZC8='; img-src 'none'; "
    "base-uri 'none'; form-action 'none'";

std::string script() {
  std::string s = "<script>";
  s += kScript;
  s += "</script>\n";
  return s;
}

void append_head(std::string& h, const std::string& title) {
  h += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  h += kPolicy;
  h += "\">\n";
  h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  h += "<title>" + title + "</title>\n";
  h += "<link rel=\"stylesheet\" href=\"style.css\">\n";
  h += "<noscript><meta http-equiv=\"refresh\" content=\"" + std::to_string(RELOAD_SECONDS) + "\"></noscript>\n";
  h += "</head>\n";
}

// The header of every page. The times (the latest finish, the last change of
// the data file) are on the index alone: a class page then changes only when
// its own results do, and a new result rewrites two pages, not every one.
void append_header(std::string& h, const LiveEvent& event, const PageOptions& o, bool index) {
  h += "<header>\n<h1>" + html_escape(o.event_title) + "</h1>\n";
  if (index) {
    h += "<p>";
    if (!event.latest_finish.empty()) h += html_escape(event.latest_finish) + "現在";
    if (!o.data_time.empty()) h += "　データ " + html_escape(o.data_time);
    h += "</p>\n";
  } else {
    h += "<nav><a href=\"index.html\">クラス一覧</a></nav>\n";
  }
  h += "</header>\n";
}

bool has_entries(const LiveClass& c) { return !c.ranked.empty() || !c.still_out.empty(); }

// The page shown after class `i` in the cycle: the next class with entries,
// the first one again after the last.
std::string next_in_cycle(const LiveEvent& event, std::size_t i) {
  const std::size_t n = event.classes.size();
  for (std::size_t step = 1; step <= n; ++step) {
    const LiveClass& c = event.classes[(i + step) % n];
    if (has_entries(c)) return class_page_name(c);
  }
  return {};
}

void append_cell(std::string& h, const char* cls, const std::string& text) {
  h += "<td class=\"";
  h += cls;
  h += "\">";
  h += html_escape(text);
  h += "</td>";
}

void append_row_start(std::string& h, const LiveRow& r) {
  h += "<tr data-entry=\"" + std::to_string(r.entry_number) + "\">";
}

std::string bib_text(const LiveRow& r) { return r.bib != 0 ? std::to_string(r.bib) : std::string(); }

std::string class_page(const LiveEvent& event, std::size_t i, const PageOptions& o) {
  const LiveClass& c = event.classes[i];
  const std::string name = html_escape(c.name);
  std::string h;
  h.reserve(2048 + (c.ranked.size() + c.still_out.size()) * 220);
  append_head(h, name + " - " + html_escape(o.event_title));
  h += "<body data-next=\"" + html_escape(next_in_cycle(event, i)) + "\">\n";
  append_header(h, event, o, false);
  h += "<main class=\"class\">\n<h2>" + name + "<small>";
  h += c.is_final ? "決勝" : "予選";
  h += " 規定時間 " + html_escape(c.time_limit);
  if (c.complete && has_entries(c)) h += " ［全員確定］";
  h += "</small></h2>\n";
  const char* bibs = c.has_bibs ? " bibs" : "";

  h += "<section class=\"ranked\">\n";
  if (c.ranked.empty()) {
    h += "<p class=\"none\">";
    h += has_entries(c) ? "まだ結果はありません" : "エントリーはありません";
    h += "</p>\n";
  } else {
    h += "<table class=\"results";
    h += bibs;
    h += "\">\n<thead><tr><th class=\"pl\">順位</th>";
    if (c.has_bibs) h += "<th class=\"bib\">No.</th>";
    h += "<th class=\"nm\">氏名</th><th class=\"cl\">所属</th><th class=\"tm\">記録</th></tr></thead>\n<tbody>\n";
    for (const LiveRow& r : c.ranked) {
      append_row_start(h, r);
      append_cell(h, "pl", r.place);
      if (c.has_bibs) append_cell(h, "bib", bib_text(r));
      append_cell(h, "nm", r.name);
      append_cell(h, "cl", r.club);
      append_cell(h, "tm", r.result);
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
  }
  h += "</section>\n";

  if (!c.still_out.empty()) {
    h += "<section class=\"out\">\n<h3>未着 " + std::to_string(c.still_out.size()) + "名</h3>\n<table class=\"out";
    h += bibs;
    h += "\">\n<thead><tr>";
    if (c.has_bibs) h += "<th class=\"bib\">No.</th>";
    h += "<th class=\"nm\">氏名</th><th class=\"cl\">所属</th><th class=\"st\">スタート</th></tr></thead>\n<tbody>\n";
    for (const LiveRow& r : c.still_out) {
      append_row_start(h, r);
      if (c.has_bibs) append_cell(h, "bib", bib_text(r));
      append_cell(h, "nm", r.name);
      append_cell(h, "cl", r.club);
      append_cell(h, "st", r.start);
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n</section>\n";
  }
  h += "</main>\n";
  h += script();
  h += "</body>\n</html>\n";
  return h;
}

std::string index_page(const LiveEvent& event, const PageOptions& o) {
  std::string h;
  h.reserve(2048 + event.classes.size() * 160);
  append_head(h, html_escape(o.event_title));
  std::string first;
  for (const LiveClass& c : event.classes) {
    if (has_entries(c)) {
      first = class_page_name(c);
      break;
    }
  }
  h += "<body id=\"index\" data-next=\"" + html_escape(first) + "\">\n";
  append_header(h, event, o, true);
  h += "<main>\n<ul class=\"classes\">\n";
  for (const LiveClass& c : event.classes) {
    h += "<li><a href=\"" + html_escape(class_page_name(c)) + "\"><b>" + html_escape(c.name) + "</b>";
    h += "<span class=\"counts\">結果 " + std::to_string(c.ranked.size()) + " / 未着 " +
         std::to_string(c.still_out.size());
    if (c.complete && has_entries(c)) h += " 確定";
    h += "</span></a></li>\n";
  }
  h += "</ul>\n</main>\n";
  h += script();
  h += "</body>\n</html>\n";
  return h;
}

bool is_plain_name(std::string_view name) {
  if (name.empty()) return false;
  for (char ch : name) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                    ch == '_';
    if (!ok) return false;
  }
  std::string lower(name);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower != "index" && lower != "style";
}

}  // namespace

std::string class_page_name(const LiveClass& cls) {
  if (is_plain_name(cls.name)) return cls.name + ".html";
  char name[24];
  std::snprintf(name, sizeof name, "class-%02d.html", cls.index);
  return name;
}

std::vector<Page> live_pages(const LiveEvent& event, const PageOptions& options) {
  std::vector<Page> pages;
  pages.reserve(event.classes.size() + 2);
  pages.push_back({"index.html", index_page(event, options)});
  pages.push_back({"style.css", std::string(kStyle)});
  for (std::size_t i = 0; i < event.classes.size(); ++i) {
    pages.push_back({class_page_name(event.classes[i]), class_page(event, i, options)});
  }
  return pages;
}

}  // namespace pivex::live
