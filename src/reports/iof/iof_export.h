// The interchange exporter's command: options, one export, the watch loop.
#pragma once

#include <string>
#include <vector>

#include "reports/iof/iof_documents.h"

namespace pivex::iof {

struct ExportOptions {
  std::string run_data_name = "RUN_DATA";
  std::string keyword = "PIVEX103";
  std::string results_path = "ResultList.xml";
  std::string starts_path = "StartList.xml";
  std::string event_name_utf8 = "Pivex";
  std::string date;  // YYYY-MM-DD; empty = today
  bool watch = false;
};

/// Parses the arguments after the program name. False with `error` set on a
/// bad command line.
bool parse_export_options(const std::vector<std::string>& args, ExportOptions& options, std::string& error);

/// Document options from the export options and the clock: the event day
/// (today when no date was given), its zone offset, the creation time.
bool document_options(const ExportOptions& options, DocumentOptions& out, std::string& error);

/// Reads the run data file once and writes both documents (each replaced
/// atomically). 0, or an error text in `error`.
int export_once(const ExportOptions& options, std::string& error);

/// Exports, then exports again after every change of the run data file.
/// Returns only on a failure to watch.
int watch_and_export(const ExportOptions& options);

/// The usage text.
std::string export_usage(const std::string& program);

}  // namespace pivex::iof
