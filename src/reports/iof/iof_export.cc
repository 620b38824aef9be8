#include "reports/iof/iof_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/file_watch.h"
#include "platform/visible_text.h"

namespace pivex::iof {

bool parse_export_options(const std::vector<std::string>& args, ExportOptions& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--watch") {
      o.watch = true;
    } else if (a == "-R" || a == "-r") {
      if (!value(o.run_data_name)) return false;
    } else if (a.size() > 2 && (a.rfind("-R", 0) == 0 || a.rfind("-r", 0) == 0) && a[1] != '-') {
      o.run_data_name = a.substr(2);
    } else if (a == "-K" || a == "-k") {
      if (!value(o.keyword)) return false;
      o.keyword = o.keyword.substr(0, 9);
    } else if (a == "--event") {
      if (!value(o.event_name_utf8)) return false;
    } else if (a == "--date") {
      if (!value(o.date)) return false;
      EventDay day;
      if (!parse_event_date(o.date, day)) {
        error = "--date wants a date as YYYY-MM-DD: " + o.date;
        return false;
      }
    } else if (a == "--results") {
      if (!value(o.results_path)) return false;
    } else if (a == "--starts") {
      if (!value(o.starts_path)) return false;
    } else {
      error = "unknown argument: " + a;
      return false;
    }
  }
  if (o.run_data_name.empty()) {
    error = "-R needs a file name";
    return false;
  }
  return true;
}

bool document_options(const ExportOptions& o, DocumentOptions& out, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  out.event_name_utf8 = o.event_name_utf8;
  if (o.date.empty()) {
    out.day.year = local.tm_year + 1900;
    out.day.month = local.tm_mon + 1;
    out.day.day = local.tm_mday;
  } else if (!parse_event_date(o.date, out.day)) {
    error = "bad date: " + o.date;
    return false;
  }
  out.day.utc_offset_minutes = local_utc_offset_minutes(out.day.year, out.day.month, out.day.day);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  out.create_time = std::string(stamp) + utc_offset_text(static_cast<int>(local.tm_gmtoff / 60));
  return true;
}

int export_once(const ExportOptions& o, std::string& error) {
  DocumentOptions doc;
  if (!document_options(o, doc, error)) return 1;
  RunDataSnapshot snapshot;
  std::string reason;
  const StatusCode status = read_snapshot(o.run_data_name, o.keyword, snapshot, reason);
  if (status == E_NO_SUCH_CODE) {
    error = "cannot read " + o.run_data_name + ": " + reason;
    return 1;
  }
  if (status == E_BAD_CLASS_DATA) {
    error = o.run_data_name + " is not a complete run data file";
    return 1;
  }
  if (status == E_BAD_DATA_FILE) {
    error = o.run_data_name + " has another keyword (use -K)";
    return 1;
  }
  if (!platform::replace_file_atomically(o.results_path, result_list_document(snapshot, doc))) {
    error = "cannot write " + o.results_path + ": " + std::strerror(errno);
    return 1;
  }
  if (!platform::replace_file_atomically(o.starts_path, start_list_document(snapshot, doc))) {
    error = "cannot write " + o.starts_path + ": " + std::strerror(errno);
    return 1;
  }
  return 0;
}

int watch_and_export(const ExportOptions& o) {
  platform::FileWatch watch(o.run_data_name);
  if (!watch.ok()) {
    std::fprintf(stderr, "cannot watch %s: %s\n", platform::visible_text(o.run_data_name).c_str(),
                 std::strerror(errno));
    return 1;
  }
  for (;;) {
    std::string error;
    if (export_once(o, error) != 0) std::fprintf(stderr, "%s\n", platform::visible_text(error).c_str());
    watch.wait_for_change(-1);
  }
}

std::string export_usage(const std::string& program) {
  return "usage: " + program +
         " [-R RUN_DATA] [-K KEYWORD] [--event NAME] [--date YYYY-MM-DD]\n"
         "       [--results ResultList.xml] [--starts StartList.xml] [--watch]\n"
         "Writes the result list and the start list of a run data file as IOF XML 3.0 (UTF-8).\n"
         "With --watch the files are written again after every change of the run data file.\n";
}

}  // namespace pivex::iof
