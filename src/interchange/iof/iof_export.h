// The interchange exporter's command: options, one export, the watch loop.
#pragma once

#include <string>
#include <vector>

#include "interchange/iof/iof_documents.h"
#include "interchange/iof/iof_options.h"
#include "platform/file_io.h"

namespace pivex::iof {

/// Document options from the export options and the clock: the event day
/// (today when no date was given), the offset of every time (--utc-offset,
/// else the machine's zone as TZ sets it, on the event day), the creation time.
bool document_options(const ExportOptions& options, DocumentOptions& out, std::string& error);

/// Reads the run data file once and writes the result and start lists and,
/// when a path is given, the entry list (each replaced atomically). 0, or an error text in `error`.
int export_once(platform::FileSystem& files, const ExportOptions& options, std::string& error);

/// Exports, then exports again after every change of the run data file.
/// Returns only on a failure to watch.
int watch_and_export(platform::FileSystem& files, const ExportOptions& options);

/// The one-line warning (UTF-8) when the times would carry the offset of UTC
/// only because the machine's zone is UTC and no --utc-offset was given;
/// empty otherwise.
std::string utc_zone_warning(const ExportOptions& options);

/// The export command: the zone warning on standard error, then one export
/// or the watch loop. The process exit status.
int run_export(platform::FileSystem& files, const ExportOptions& options);

}  // namespace pivex::iof
