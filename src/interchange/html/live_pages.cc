#include "interchange/html/live_pages.h"

#include <algorithm>
#include <charconv>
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
nav a{margin-left:.6em}
#live{opacity:.8}
.stale header{background:#6b6b6b}
.stale #live{opacity:1;background:#b00;color:#fff;padding:0 .4em;font-weight:bold}
.stale main{color:#555}
main{padding:.3em .5em 1em}
h2{font-size:1.4em;margin:.25em 0}
h2 small{font-size:.6em;font-weight:normal;color:#555;margin-left:.6em}
h3{font-size:1em;margin:1em 0 .2em;color:#14365d}
table{border-collapse:collapse;width:100%}
th,td{padding:.28em .4em;text-align:left;vertical-align:baseline}
th{font-size:.75em;color:#555;border-bottom:2px solid #14365d;font-weight:normal}
tbody tr:nth-child(even){background:#edf1f6}
.pl,.bib,.tm,.st,.run,.df,.fin{white-space:nowrap;text-align:right;font-variant-numeric:tabular-nums}
td.pl{font-weight:bold;width:2.5em}
td.bib{color:#444;width:3em}
td.tm{font-weight:bold}
td.tm small{font-weight:normal;margin-left:.4em}
td.df{color:#555;width:4em}
span.cl{display:block;font-size:.8em;color:#555}
tr.new{background:#fff0a8!important}
tr.new td.nm::before{content:"● ";color:#c40}
tr.over td.run{color:#b00;font-weight:bold}
.none{color:#666}
section.latest h2,main>h2{font-size:1.1em;color:#14365d}
td.cn a{color:inherit}
ul.classes{list-style:none;margin:.3em 0;padding:0;display:grid;grid-template-columns:repeat(auto-fill,minmax(11em,1fr));gap:.4em}
ul.classes a{display:block;padding:.5em .6em;border:1px solid #b8c4d4;border-radius:.3em;text-decoration:none;color:inherit}
ul.classes b{font-size:1.2em}
.counts{display:block;font-size:.8em;color:#444}
footer{border-top:1px solid #b8c4d4;padding:.4em .7em;font-size:.8em;color:#444}
dl.legend{display:flex;flex-wrap:wrap;gap:.15em 1em;margin:0}
dl.legend div{display:flex;gap:.3em}
dl.legend dt{font-weight:bold}
dl.legend dd{margin:0}
dt.new{color:#c40}
main.speaker{display:grid;grid-template-columns:repeat(auto-fill,minmax(22em,1fr));gap:.3em 1.2em;align-items:start}
main.speaker h2{font-size:1.1em;margin-top:.5em}
@media (max-width:640px){
th,td{padding:.25em .25em}
td.pl{width:2.2em}
td.df{width:3.6em}
table.latest td.cn,table.latest th.cn{max-width:4em;overflow:hidden;text-overflow:ellipsis}
}
@media (min-width:1200px){
html{font-size:28px}
main{padding:.2em 1em 1em}
main.class{display:grid;grid-template-columns:3fr 2fr;gap:0 1.2em;align-items:start}
main.class h2{grid-column:1/3}
main.class section.out h3{margin-top:0}
td.pl{width:3em}
}
body#tv{font-size:max(12px,1.9vh);overflow:hidden}
#tv #page{display:flex;flex-direction:column;height:100vh}
#tv header,#tv footer{flex:none}
#tv footer{padding:.2em .8em}
main.tv{flex:1;min-height:0;display:flex;gap:0 1.2em;padding:.3em .8em 0}
main.tv section.latest{flex:0 0 24em;overflow:hidden}
main.tv section.latest h2{margin-top:0}
main.tv table{table-layout:fixed}
main.tv td,main.tv th{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;padding:.12em .2em}
main.tv col.fin{width:4.4em}
main.tv col.cn,#cols .cn{width:2.8em}
main.tv col.pl,#cols .pl{width:2.3em}
#cols .bib{width:2.6em}
main.tv col.tm,#cols .tm{width:4.4em}
#cols .df{width:3.9em}
#cols .run{width:8.3em;text-align:left;padding-left:.7em}
#cols .st,#cols span.cl,main.tv td.tm small{display:none}
#cols th{font-size:inherit}
#cols thead tr{visibility:collapse}
main.tv td.cn{color:#678;font-size:.75em}
.frame{flex:1;min-width:0;overflow:hidden}
#cols{height:100%;column-width:17em;column-gap:1.2em;column-fill:auto}
#cols h2{font-size:1em;margin:0;padding:.1em .4em;background:#14365d;color:#fff;break-after:avoid}
#cols h2 small{color:#dde}
#cols tr{break-inside:avoid}
#cols table.out{color:#555}
#cols h3{display:none}
)css";

// The one script of every page, at its end: it runs only once everything
// before it has arrived. Opened by another copy of itself in a hidden frame
// (?bg=...), it hands its contents to that copy and ends: that is the
// background fetch, and it works from a web server and from the disk alike.
// Otherwise it fetches its own page every RELOAD_SECONDS in such a frame (a
// fetch still going on is let be for ten seconds) and swaps the new contents
// in, keeping the runner at the top of the screen
// where he was (at the top of the page it stays at the top). The two views
// (tv.html, speaker.html) are made of other pages instead: every element
// with data-from is filled, one page after the other, from the page it
// names: the index gives the time of the data and the latest results, a
// class page its tables (on the TV every row with its class's name in
// front, in the speaker's view its latest SPEAKER_COUNT finishers, the
// class with the latest finish first: a finish counts back from the page's
// clock, within a day). Every second the script ticks the
// running times (data-start, against the class's data-limit) and marks the
// results of the last RECENT_SECONDS (data-fin), by the page's clock set to
// the finish computer's offset from UTC (data-tz), and says when the
// contents were last confirmed and, after STALE_SECONDS without an answer,
// how old they are; the TV view moves on a screenful of columns every
// CYCLE_SECONDS. index.html?cycle=1 opens the TV view.
constexpr std::string_view kScript = R"js(
(function () {
  var d = document, w = window, P = d.getElementById("page"), q = location.search, view = d.body.id;
  if (w.parent !== w && /[?&]bg=/.test(q)) { w.parent.postMessage(P.innerHTML, "*"); return; }
  if (view === "index" && /[?&]cycle=1(&|$)/.test(q)) { location.replace("tv.html"); return; }
  var self = location.pathname.replace(/^.*\//, "") || "index.html", ok = Date.now(), frame = null, asked = 0;
  var parts = d.querySelectorAll("[data-from]"), part = 0, screen = 0;
  function all(root, sel) { return Array.prototype.slice.call(root.querySelectorAll(sel)); }
  function two(n) { return (n < 10 ? "0" : "") + n; }
  function hms(s) { return Math.floor(s / 3600) + ":" + two(Math.floor(s / 60) % 60) + ":" + two(s % 60); }
  function clock(t) { return Math.floor(t / 1000 + P.getAttribute("data-tz") * 60) % 86400; }
  function since(at, now) { var s = now - at; return s < -43200 ? s + 86400 : s > 43200 ? s - 86400 : s; }
  function ago(r) { return (clock(Date.now()) - r.getAttribute("data-fin") + 86400) % 86400; }
  function tick() {
    var now = clock(Date.now()), age = Math.floor((Date.now() - ok) / 1000), s, t, over;
    all(d, "[data-start]").forEach(function (e) {
      s = since(+e.getAttribute("data-start"), now); t = e.closest("[data-limit]");
      over = s >= 0 && !!t && s > +t.getAttribute("data-limit");
      e.textContent = s < 0 ? "" : hms(s) + (over ? " 超過" : "");
      e.parentNode.classList.toggle("over", over);
    });
    all(d, "[data-fin]").forEach(function (e) { e.classList.toggle("new", ago(e) < 300); });
    var e = d.getElementById("live");
    if (e) e.textContent = age >= 30 ? "接続できません " + Math.floor(age / 60) + "分" + two(age % 60) + "秒前の内容"
                                     : "確認 " + hms(clock(ok));
    d.documentElement.classList.toggle("stale", age >= 30);
  }
  function turn() {
    var c = d.getElementById("cols");
    if (!c || view !== "tv") return;
    var g = parseFloat(getComputedStyle(c).columnGap) || 0, step = c.clientWidth + g;
    var n = Math.max(1, Math.ceil((c.scrollWidth + g) / step - 0.01));
    screen %= n;
    c.style.transform = "translateX(" + -screen * step + "px)";
    d.getElementById("screen").textContent = screen + 1 + "/" + n;
  }
  function load() {
    if (frame) frame.remove();
    frame = d.createElement("iframe");
    frame.hidden = true;
    frame.setAttribute("sandbox", "allow-scripts");
    frame.src = (parts.length ? parts[part].getAttribute("data-from") : self) + "?bg=" + (asked = Date.now());
    d.body.appendChild(frame);
  }
  function fill(to, box) {
    var name = to.getAttribute("data-class"), h = box.querySelector("main h2"), x = box.querySelector(".datatime");
    if (!name) {
      if (x) d.querySelector("header .datatime").textContent = x.textContent;
      if (to.tagName === "SECTION") to.innerHTML = box.querySelector("section.latest").innerHTML;
      return;
    }
    to.innerHTML = "<h2>" + (h ? h.innerHTML : "") + "</h2>";
    if (view === "tv") {
      all(box, "main table").forEach(function (t) {
        all(t, "tr").forEach(function (r) {
          var c = d.createElement(r.parentNode.tagName === "THEAD" ? "th" : "td");
          c.className = "cn"; c.textContent = name; r.insertBefore(c, r.firstChild);
        });
        to.appendChild(t);
      });
      return;
    }
    var l = all(box, "table.results tr[data-fin]").sort(function (a, b) { return ago(a) - ago(b); }).slice(0, 3);
    var t = box.querySelector("table.results");
    to.hidden = !l.length;
    to.setAttribute("data-ago", l.length ? ago(l[0]) : 1e6);
    if (!t) return;
    all(t, "tbody tr").forEach(function (r) { r.remove(); });
    l.forEach(function (r) { t.tBodies[0].appendChild(r); });
    to.appendChild(t);
    all(d, "#list > section").sort(function (a, b) { return a.getAttribute("data-ago") - b.getAttribute("data-ago"); })
      .forEach(function (e) { e.parentNode.appendChild(e); });
  }
  w.addEventListener("message", function (m) {
    if (!frame || m.source !== frame.contentWindow || typeof m.data !== "string") return;
    frame.remove(); frame = null; ok = Date.now();
    if (parts.length) {
      var box = d.createElement("div");
      box.innerHTML = m.data;
      fill(parts[part], box);
      if (++part < parts.length) return load();
    } else {
      var id = "", top = 0;
      if (w.scrollY > 0) all(d, "tr[id]").some(function (r) { top = r.getBoundingClientRect().top; id = r.id; return top >= 0; });
      P.innerHTML = m.data;
      var r = id && d.getElementById(id);
      if (r) w.scrollBy(0, r.getBoundingClientRect().top - top);
    }
    tick(); turn();
  });
  tick(); turn();
  if (parts.length) load();
  setInterval(tick, 1000);
  setInterval(function () { if (!frame || Date.now() - asked > 10000) { part = 0; load(); } }, 20000);
  if (view === "tv") setInterval(function () { screen++; turn(); }, 15000);
})();
)js";
static_assert(kScript.find("load(); } }, 20000);") != std::string_view::npos && RELOAD_SECONDS == 20);
static_assert(kScript.find("}, 15000);") != std::string_view::npos && CYCLE_SECONDS == 15);
static_assert(kScript.find("age >= 30") != std::string_view::npos && STALE_SECONDS == 30);
static_assert(kScript.find("ago(e) < 300)") != std::string_view::npos && RECENT_SECONDS == 300);
static_assert(kScript.find(".slice(0, 3)") != std::string_view::npos && SPEAKER_COUNT == 3);

// The pages' content security policy: nothing from anywhere, the stylesheet
// beside them, frames of the folder's own pages (the background fetch), and
// no script but the one above (by its SHA-256, which must be made again
// whenever the script changes). Should a text ever slip past the escaping, a
// browser would still run none of it.
constexpr std::string_view kPolicy =
    "default-src 'none'; style-src 'self'; script-src 'sha256-z434mIjQFw76r3e77pRBR/IRj8YAgIYkkI2Ay93ZWs0='; frame-src 'self'; img-src 'none'; "
    "base-uri 'none'; form-action 'none'";

// The markup appended to a page is built in place, never in temporaries:
// the watch loop makes some 550 kB of it at every change.
void add(std::string& h, std::string_view text) { h.append(text); }

void add_escaped(std::string& h, std::string_view utf8) { append_html_escaped(h, utf8); }

void add_number(std::string& h, long value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  h.append(text, static_cast<std::size_t>(end - text));
}

void append_head(std::string& h, std::string_view title_a, std::string_view title_b) {
  add(h, "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n");
  add(h, "<meta http-equiv=\"Content-Security-Policy\" content=\"");
  add(h, kPolicy);
  add(h, "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  add_escaped(h, title_a);
  if (!title_b.empty()) {
    add(h, " - ");
    add_escaped(h, title_b);
  }
  add(h, "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n<noscript><meta http-equiv=\"refresh\" content=\"");
  add_number(h, RELOAD_SECONDS);
  add(h, "\"></noscript>\n</head>\n");
}

// The start of every page: the body (its id names the kind of page), the
// element the script swaps, the header with the title, the time of the data
// and the script's line of how fresh it is. The index carries the latest
// finish and the time of the last change of the data file; a class page the
// time its own contents last changed (`data_time_at`), so a new result
// rewrites only the pages it shows on; the two views, made of the other
// pages in the browser, take the index's.
void append_top(std::string& h, std::string_view kind, const LiveEvent& event, const PageOptions& o,
                std::size_t* data_time_at) {
  add(h, "<body id=\"");
  add(h, kind);
  add(h, "\">\n<div id=\"page\" data-tz=\"");
  add_number(h, o.utc_offset_minutes);
  add(h, "\">\n<header>\n<h1>");
  add_escaped(h, o.event_title);
  add(h, "</h1>\n<p class=\"asof\"><span class=\"datatime\"");
  if (kind == "speaker") add(h, " data-from=\"index.html\"");
  add(h, ">");
  if (kind == "index") {
    if (!event.latest_finish.empty()) {
      add_escaped(h, event.latest_finish);
      add(h, "現在");
    }
    if (!o.data_time.empty()) {
      add(h, "　データ ");
      add_escaped(h, o.data_time);
    }
  } else if (kind == "class" && !o.data_time.empty()) {
    add(h, "更新 ");
    if (o.data_time.size() == DATA_TIME_SIZE) *data_time_at = h.size();
    add_escaped(h, o.data_time);
  }
  add(h, "</span> <span id=\"live\"></span>");
  if (kind == "tv") add(h, " <span id=\"screen\"></span>");
  add(h, "</p>\n<nav>");
  if (kind == "index") {
    add(h, "<a href=\"tv.html\">テレビ表示</a> <a href=\"speaker.html\">実況用</a>");
  } else {
    add(h, "<a href=\"index.html\">クラス一覧</a>");
  }
  add(h, "</nav>\n</header>\n");
}

// The foot of every page: what the marks mean, then the script.
void append_bottom(std::string& h) {
  add(h, "<footer>\n<dl class=\"legend\"><div><dt>?</dt><dd>まだ変わりうる順位</dd></div>"
         "<div><dt>参</dt><dd>参考記録（順位なし）</dd></div><div><dt>Ｐ</dt><dd>ペナルティ（数と所要時間）</dd></div>"
         "<div><dt>規定外</dt><dd>規定時間を超えた記録</dd></div><div><dt>超過</dt><dd>規定時間を過ぎた未着者</dd></div>"
         "<div><dt>+</dt><dd>1位との差</dd></div><div><dt class=\"new\">●</dt><dd>5分以内の結果</dd></div></dl>\n"
         "</footer>\n</div>\n<script>");
  add(h, kScript);
  add(h, "</script>\n</body>\n</html>\n");
}

bool has_entries(const LiveClass& c) { return !c.ranked.empty() || !c.still_out.empty(); }

void add_cell(std::string& h, const char* cls, std::string_view text) {
  add(h, "<td class=\"");
  add(h, cls);
  add(h, "\">");
  add_escaped(h, text);
  add(h, "</td>");
}

void add_th(std::string& h, const char* cls, const char* text) {
  add(h, "<th class=\"");
  add(h, cls);
  add(h, "\" scope=\"col\">");
  add(h, text);
  add(h, "</th>");
}

// <tr id="eNNN" data-fin="...">: the row of a runner on a class page (ids
// keep the reader at the same runner across a swap).
void add_row_start(std::string& h, const LiveRow& r, bool with_id) {
  add(h, "<tr");
  if (with_id) {
    add(h, " id=\"e");
    add_number(h, r.entry_number);
    add(h, "\"");
  }
  if (r.finish_second >= 0) {
    add(h, " data-fin=\"");
    add_number(h, r.finish_second);
    add(h, "\"");
  }
  add(h, ">");
}

void add_name_cell(std::string& h, const LiveRow& r) {
  add(h, "<td class=\"nm\">");
  add_escaped(h, r.name);
  add(h, "<span class=\"cl\">");
  add_escaped(h, r.club);
  add(h, "</span></td>");
}

void add_result_cell(std::string& h, const LiveRow& r) {
  add(h, "<td class=\"tm\">");
  add_escaped(h, r.result);
  if (!r.penalty_time.empty()) {
    add(h, "<small>");
    add_escaped(h, r.penalty_time);
    add(h, "</small>");
  }
  add(h, "</td>");
}

// The running time of a runner still out, filled in by the script.
void add_running_cell(std::string& h, const LiveRow& r) {
  add(h, "<td class=\"run\"");
  if (r.start_second >= 0) {
    add(h, " data-start=\"");
    add_number(h, r.start_second);
    add(h, "\"");
  }
  add(h, "></td>");
}

void add_limit(std::string& h, const LiveClass& c) {
  add(h, " data-limit=\"");
  add_number(h, c.time_limit_seconds);
  add(h, "\"");
}

void add_bib(std::string& h, const LiveClass& c, const LiveRow& r) {
  if (!c.has_bibs) return;
  add(h, "<td class=\"bib\">");
  if (r.bib != 0) add_number(h, r.bib);
  add(h, "</td>");
}

void add_counts(std::string& h, const LiveClass& c) {
  add(h, "結果 ");
  add_number(h, static_cast<long>(c.ranked.size()));
  add(h, " / 未着 ");
  add_number(h, static_cast<long>(c.still_out.size()));
  if (c.complete && has_entries(c)) add(h, " 確定");
}

Page class_page(const LiveEvent& event, std::size_t i, const PageOptions& o) {
  const LiveClass& c = event.classes[i];
  Page page{class_page_name(c), {}};
  std::string& h = page.contents;
  h.reserve(4096 + (c.ranked.size() + c.still_out.size()) * 240);
  append_head(h, c.name, o.event_title);
  append_top(h, "class", event, o, &page.data_time_at);
  add(h, "<main class=\"class\">\n<h2>");
  add_escaped(h, c.name);
  add(h, "<small>");
  add(h, c.is_final ? "決勝" : "予選");
  add(h, " 規定時間 ");
  add_escaped(h, c.time_limit);
  if (c.complete && has_entries(c)) add(h, " ［全員確定］");
  add(h, "</small></h2>\n");
  const char* bibs = c.has_bibs ? " bibs" : "";

  add(h, "<section class=\"ranked\">\n");
  if (c.ranked.empty()) {
    add(h, "<p class=\"none\">");
    add(h, has_entries(c) ? "まだ結果はありません" : "エントリーはありません");
    add(h, "</p>\n");
  } else {
    add(h, "<table class=\"results");
    add(h, bibs);
    add(h, "\">\n<thead><tr>");
    add_th(h, "pl", "順位");
    if (c.has_bibs) add_th(h, "bib", "No.");
    add_th(h, "nm", "氏名・所属");
    add_th(h, "tm", "記録");
    add_th(h, "df", "差");
    add(h, "</tr></thead>\n<tbody>\n");
    for (const LiveRow& r : c.ranked) {
      add_row_start(h, r, true);
      add_cell(h, "pl", r.place);
      add_bib(h, c, r);
      add_name_cell(h, r);
      add_result_cell(h, r);
      add_cell(h, "df", r.behind);
      add(h, "</tr>\n");
    }
    add(h, "</tbody>\n</table>\n");
  }
  add(h, "</section>\n");

  if (!c.still_out.empty()) {
    add(h, "<section class=\"out\">\n<h3>未着 ");
    add_number(h, static_cast<long>(c.still_out.size()));
    add(h, "名</h3>\n<table class=\"out");
    add(h, bibs);
    add(h, "\"");
    add_limit(h, c);
    add(h, ">\n<thead><tr>");
    if (c.has_bibs) add_th(h, "bib", "No.");
    add_th(h, "nm", "氏名・所属");
    add_th(h, "st", "スタート");
    add_th(h, "run", "経過");
    add(h, "</tr></thead>\n<tbody>\n");
    for (const LiveRow& r : c.still_out) {
      add_row_start(h, r, true);
      add_bib(h, c, r);
      add_name_cell(h, r);
      add_cell(h, "st", r.start);
      add_running_cell(h, r);
      add(h, "</tr>\n");
    }
    add(h, "</tbody>\n</table>\n</section>\n");
  }
  add(h, "</main>\n");
  append_bottom(h);
  return page;
}

struct Latest {
  const LiveClass* cls;
  const LiveRow* row;
};

// The results with a finish time, latest first (the stored finish orders
// them, so a day past midnight keeps its order).
std::vector<Latest> latest_results(const LiveEvent& event, std::size_t count) {
  std::vector<Latest> all;
  for (const LiveClass& c : event.classes) {
    for (const LiveRow& r : c.ranked) {
      if (r.finish_second >= 0) all.push_back({&c, &r});
    }
  }
  const auto later = [](const Latest& a, const Latest& b) {
    if (a.row->finish != b.row->finish) return a.row->finish > b.row->finish;
    if (a.cls->index != b.cls->index) return a.cls->index < b.cls->index;
    return a.row->entry_number < b.row->entry_number;
  };
  const std::size_t n = std::min(count, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<long>(n), all.end(), later);
  all.resize(n);
  return all;
}

// The table of the latest results of the index and the TV view.
void append_latest(std::string& h, const LiveEvent& event) {
  add(h, "<section class=\"latest\">\n<h2>最新の結果</h2>\n");
  const std::vector<Latest> latest = latest_results(event, LATEST_COUNT);
  if (latest.empty()) {
    add(h, "<p class=\"none\">まだ結果はありません</p>\n</section>\n");
    return;
  }
  add(h, "<table class=\"latest\">\n<colgroup><col class=\"fin\"><col class=\"cn\"><col class=\"pl\"><col>"
         "<col class=\"tm\"></colgroup>\n<thead><tr>");
  add_th(h, "fin", "ゴール");
  add_th(h, "cn", "クラス");
  add_th(h, "pl", "順位");
  add_th(h, "nm", "氏名");
  add_th(h, "tm", "記録");
  add(h, "</tr></thead>\n<tbody>\n");
  for (const Latest& l : latest) {
    add_row_start(h, *l.row, false);
    add(h, "<td class=\"fin\">");
    char clock[16];
    const int f = l.row->finish_second;
    std::snprintf(clock, sizeof clock, "%d:%02d:%02d", f / 3600, f / 60 % 60, f % 60);
    add(h, clock);
    add(h, "</td><td class=\"cn\"><a href=\"");
    add_escaped(h, class_page_name(*l.cls));
    add(h, "\">");
    add_escaped(h, l.cls->name);
    add(h, "</a></td>");
    add_cell(h, "pl", l.row->place);
    add_cell(h, "nm", l.row->name);
    add_result_cell(h, *l.row);
    add(h, "</tr>\n");
  }
  add(h, "</tbody>\n</table>\n</section>\n");
}

Page index_page(const LiveEvent& event, const PageOptions& o) {
  Page page{"index.html", {}};
  std::string& h = page.contents;
  h.reserve(6144 + event.classes.size() * 160);
  append_head(h, o.event_title, {});
  append_top(h, "index", event, o, nullptr);
  add(h, "<main>\n");
  append_latest(h, event);
  add(h, "<h2>クラス</h2>\n<ul class=\"classes\">\n");
  for (const LiveClass& c : event.classes) {
    add(h, "<li><a href=\"");
    add_escaped(h, class_page_name(c));
    add(h, "\"><b>");
    add_escaped(h, c.name);
    add(h, "</b><span class=\"counts\">");
    add_counts(h, c);
    add(h, "</span></a></li>\n");
  }
  add(h, "</ul>\n</main>\n");
  append_bottom(h);
  return page;
}

// The sections of a view, one per class with entries, each filled in the
// browser from its class page.
void append_class_parts(std::string& h, const LiveEvent& event) {
  for (const LiveClass& c : event.classes) {
    if (!has_entries(c)) continue;
    add(h, "<section data-from=\"");
    add_escaped(h, class_page_name(c));
    add(h, "\" data-class=\"");
    add_escaped(h, c.name);
    add(h, "\"><h2>");
    add_escaped(h, c.name);
    add(h, "</h2></section>\n");
  }
}

// Every class with entries in columns beside the latest results; the script
// fills them from the class pages and the index and shows a screenful of
// columns at a time. Only a change of the classes changes this page.
Page tv_page(const LiveEvent& event, const PageOptions& o) {
  Page page{"tv.html", {}};
  std::string& h = page.contents;
  h.reserve(8192 + event.classes.size() * 120);
  append_head(h, "テレビ", o.event_title);
  append_top(h, "tv", event, o, nullptr);
  add(h, "<main class=\"tv\">\n<section class=\"latest\" data-from=\"index.html\"><h2>最新の結果</h2></section>\n");
  add(h, "<div class=\"frame\"><div id=\"cols\">\n");
  append_class_parts(h, event);
  add(h, "</div></div>\n</main>\n");
  append_bottom(h);
  return page;
}

// The latest finishers of every class that has any, the class with the
// latest finish first, filled by the script from the class pages.
Page speaker_page(const LiveEvent& event, const PageOptions& o) {
  Page page{"speaker.html", {}};
  std::string& h = page.contents;
  h.reserve(8192 + event.classes.size() * 120);
  append_head(h, "実況", o.event_title);
  append_top(h, "speaker", event, o, nullptr);
  add(h, "<main class=\"speaker\" id=\"list\">\n");
  append_class_parts(h, event);
  add(h, "</main>\n");
  append_bottom(h);
  return page;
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
  return lower != "index" && lower != "style" && lower != "tv" && lower != "speaker";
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
  pages.reserve(event.classes.size() + 4);
  pages.push_back(index_page(event, options));
  pages.push_back({"style.css", std::string(kStyle)});
  for (std::size_t i = 0; i < event.classes.size(); ++i) pages.push_back(class_page(event, i, options));
  pages.push_back(tv_page(event, options));
  pages.push_back(speaker_page(event, options));
  return pages;
}

}  // namespace pivex::live
