// Control card jobs (card form, A4 sheets, 8x10 continuous paper) and the
// blank and filled-in flash tickets.
#include "printing/control_cards.h"

#include "core/context.h"
#include "core/settings.h"
#include "platform/printer_commands.h"
#include "printing/card_layouts.h"
#include "platform/sjis_text.h"
#include "printing/printer.h"
#include "store/run_data_file.h"

namespace pivex {

namespace {

// A control-card job, for the journal when it cannot be printed.
PrintJobLabel card_job_label() {
  static const std::string kCards = platform::to_sjis("ＣＣ");
  return PrintJobLabel{kCards, {}};
}

using namespace std::string_view_literals;
using platform::PrinterCommandId;
using platform::code;
using platform::printer_sequence;

template <std::size_t N>
std::string_view field_text(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return {field.data(), n};
}

std::string_view class_name(const Event& event, int index) {
  if (!is_class_index(index)) return {};
  const auto& name = event.cls(index).name;
  if (name[0] == CLASS_NAME_FREE) return {};
  std::size_t n = 0;
  while (n < name.size() && name[n] != 0) ++n;
  return {reinterpret_cast<const char*>(name.data()), n};
}

// A class a job can print: a real index naming a class in use.
bool is_printable_class(const Event& event, int index) {
  return is_class_index(index) && !event.cls(index).is_end() && !event.cls(index).is_free();
}

// Calls `visit(slot)` for each entry of the class in slot order, until it
// returns false.
template <typename Visit>
void for_each_entry(const Event& event, int class_index, int stage, Visit visit) {
  for (int i = 1; i <= MAX_ENTRIES && event.slot(i).entry_number != ENTRY_END; ++i) {
    if (event.slot(i).class_index[static_cast<std::size_t>(stage)] != class_index) continue;
    if (!visit(i)) return;
  }
}

bool read_record(Context& ctx, int slot) {
  return ctx.run_data != nullptr && ctx.run_data->read_entry_record(slot) == ST_FOUND;
}

// The card text of `current_record` in the class `class_index`.
CardText card_of_current(const Event& event, int class_index, int stage) {
  const EntryRecord& r = event.current_record;
  CardText card;
  card.class_name = class_name(event, class_index);
  card.entry_number = r.entry_number;
  card.stage = stage;
  card.name = field_text(r.name);
  card.club = field_text(r.club);
  return card;
}

// ---- sheet jobs --------------------------------------------------------------

struct SheetLayout {
  int cards_per_row;
  int rows_per_page;
  std::string setup_text;   // sent with printer_send
  std::string setup_bytes;  // sent with printer_send_bytes (holds NULs)
  std::string top_feed;     // after set-up and after each new page
  std::string new_page;     // when the page is full
  std::string row_feed;     // between rows on a page
  std::string finish_tail;  // after the last row of the job
};

std::string feed(std::uint8_t n) { return printer_sequence(PrinterCommandId::Feed180, {n}); }

// A4: 10 cpi, 1/8-inch lines, tab stops 2, 14, 29, 41, 56, 68; top feed
// 88/180 inch; rows 127/180 inch apart; back to 1/6-inch lines at the end.
const SheetLayout& a4_sheet() {
  static const SheetLayout layout{
      3,
      8,
      std::string(code(PrinterCommandId::Initialise)) + std::string(code(PrinterCommandId::Pitch10)) +
          std::string(code(PrinterCommandId::LineSpacing8)),
      printer_sequence(PrinterCommandId::TabStops, {2, 14, 29, 41, 56, 68, 0}),
      feed(88),
      std::string(code(PrinterCommandId::FormFeed)) + feed(88),
      feed(127),
      std::string(code(PrinterCommandId::LineSpacing6))};
  return layout;
}

// 8x10 continuous paper: 10 cpi, feed 36/180 inch, page length 10 inches,
// tab stops 8, 24, 43, 59; rows 143/180 inch apart.
const SheetLayout& continuous_sheet() {
  static const SheetLayout layout{
      2,
      6,
      std::string(code(PrinterCommandId::Initialise)) + std::string(code(PrinterCommandId::Pitch10)) + feed(36),
      printer_sequence(PrinterCommandId::PageLength, {0, 10}) +
          printer_sequence(PrinterCommandId::TabStops, {8, 24, 43, 59, 0}),
      "",
      std::string(code(PrinterCommandId::FormFeed)),
      feed(143),
      ""};
  return layout;
}

// Moves the paper to where the next row goes. The row count is reset only
// once the new page has really been started.
StatusCode position_row(Printer& printer, const SheetLayout& layout) {
  SheetRow& row = printer.sheet_row();
  if (row.rows_on_page == layout.rows_per_page) {
    const StatusCode status = printer.printer_send(layout.new_page);
    if (status != ST_OK) return status;
    row.rows_on_page = 0;
    return ST_OK;
  }
  if (row.rows_on_page != 0) return printer.printer_send(layout.row_feed);
  return ST_OK;
}

StatusCode sheet_job(Context& ctx, std::uint16_t argument, const SheetLayout& layout) {
  Printer& printer = *ctx.printer;
  SheetRow& row = printer.sheet_row();
  if (argument == CARD_JOB_SETUP) {
    row = SheetRow{};
    printer.printer_send(layout.setup_text);
    printer.printer_send_bytes(layout.setup_bytes);
    printer.printer_send(layout.top_feed);
    return ST_OK;
  }
  if (argument == CARD_JOB_FINISH) {
    if (row.count > 0) {
      if (position_row(printer, layout) == ST_OK &&
          print_card_row(ctx, row.cards.data(), row.count) == ST_OK) {
        printer.printer_send(code(PrinterCommandId::FormFeed));
      }
    } else if (row.rows_on_page > 0) {
      // No partial row: the last page, full or not, leaves the printer at
      // once. Positioning for a row that never comes would feed the paper
      // (and, after a full A4 page, feed the next sheet down), so that the
      // next job would start below its first row.
      printer.printer_send(code(PrinterCommandId::FormFeed));
    }
    printer.printer_send(layout.finish_tail);
    row.count = 0;
    printer.set_job_label(card_job_label());
    printer.end_job();
    return ST_OK;
  }
  Event& event = *ctx.event;
  if (!is_printable_class(event, argument)) return ST_OK;
  const int stage = class_stage(event.cls(argument));
  // Cards carried over from the classes before stay in the row if this
  // class is cancelled; only this class's cards leave it.
  int carried = row.count;
  StatusCode last = ST_OK;
  for_each_entry(event, argument, stage, [&](int slot) {
    row.cards[static_cast<std::size_t>(row.count++)] = {static_cast<std::uint16_t>(slot), stage};
    if (row.count < layout.cards_per_row) return true;
    StatusCode status = position_row(printer, layout);
    if (status == ST_OK) status = print_card_row(ctx, row.cards.data(), row.count);
    if (status == ST_PRINT_CANCELLED) {
      row.count = carried;
      last = status;
      return false;
    }
    row.count = 0;
    carried = 0;
    ++row.rows_on_page;
    last = status;
    return true;
  });
  return last;
}

}  // namespace

// ---- card form -----------------------------------------------------------------

StatusCode card_form_job(Context& ctx, std::uint16_t argument) {
  Printer& printer = *ctx.printer;
  if (argument == CARD_JOB_SETUP) {
    // Initialise; page length 24 lines; one tab stop at column 42.
    printer.printer_send(std::string(code(PrinterCommandId::Initialise)) +
                         printer_sequence(PrinterCommandId::PageLength, {24}));
    printer.printer_send_bytes(printer_sequence(PrinterCommandId::TabStops, {42, 0}));
    return ST_OK;
  }
  if (argument == CARD_JOB_FINISH) {
    printer.set_job_label(card_job_label());
    printer.end_job();
    return ST_OK;
  }
  Event& event = *ctx.event;
  if (!is_printable_class(event, argument)) return ST_OK;
  const int stage = class_stage(event.cls(argument));
  StatusCode last = ST_OK;
  bool printed = false;
  for_each_entry(event, argument, stage, [&](int slot) {
    if (!read_record(ctx, slot)) return true;  // unreadable: no card
    const StatusCode status =
        print_card_form(ctx, event.current_record.stage[static_cast<std::size_t>(stage)], stage);
    if (status == ST_PRINT_CANCELLED) {
      last = status;
      printed = true;
      return false;
    }
    if (status == ST_OK) printed = true;
    last = status;
    return true;
  });
  // A class of which no card could be printed (no entries, or none with a
  // start time) has nothing to report: 0.
  return printed ? last : ST_OK;
}

StatusCode print_card_form(Context& ctx, const StageResult& result, int stage) {
  if (result.start == MARK_NONE) return ST_NO_START;
  if (result.start == 0) return E_NO_START_TIME;
  const Event& event = *ctx.event;
  Printer& printer = *ctx.printer;
  std::string& buffer = printer.buffer();
  buffer.clear();
  build_card_form(buffer, card_of_current(event, result.class_index, stage), result.start,
                  event.base_hour(), printer.printer_settings());
  return printer.printer_send(buffer);
}

// ---- sheets --------------------------------------------------------------------

StatusCode a4_sheet_job(Context& ctx, std::uint16_t argument) {
  return sheet_job(ctx, argument, a4_sheet());
}

StatusCode continuous_sheet_job(Context& ctx, std::uint16_t argument) {
  return sheet_job(ctx, argument, continuous_sheet());
}

StatusCode print_card_row(Context& ctx, const PendingCard* cards, int count) {
  Event& event = *ctx.event;
  Printer& printer = *ctx.printer;
  std::string& buffer = printer.buffer();

  buffer.clear();
  for (int i = 0; i < count; ++i) {
    const auto stage = static_cast<std::size_t>(cards[i].stage);
    const EntrySlot& slot = event.slot(cards[i].slot);
    append_sheet_class_part(buffer, class_name(event, slot.class_index[stage]), slot.entry_number,
                            cards[i].stage);
  }
  buffer += "\r\n\n"sv;
  if (const StatusCode status = printer.printer_send(buffer); status != ST_OK) return status;

  buffer.clear();
  for (int i = 0; i < count; ++i) {
    // A record that cannot be read leaves its name place empty rather than
    // showing the name of the record read before it.
    const bool ok = read_record(ctx, cards[i].slot);
    const EntryRecord& r = event.current_record;
    append_sheet_name_part(buffer, ok ? field_text(r.name) : std::string_view{},
                           ok ? field_text(r.club) : std::string_view{}, printer.printer_settings());
  }
  buffer += "\r\n\n"sv;
  if (const StatusCode status = printer.printer_send(buffer); status != ST_OK) return status;

  buffer.clear();
  for (int i = 0; i < count; ++i) {
    const EntrySlot& slot = event.slot(cards[i].slot);
    append_sheet_start_part(buffer, slot.start[static_cast<std::size_t>(cards[i].stage)],
                            event.base_hour());
  }
  buffer += "\r\n"sv;
  return printer.printer_send(buffer);
}

// ---- tickets -------------------------------------------------------------------

StatusCode blank_ticket_job(Context& ctx, std::uint16_t argument) {
  Printer& printer = *ctx.printer;
  if (argument == CARD_JOB_SETUP) {
    printer.printer_setup(SETUP_TICKETS);
    return ST_OK;
  }
  if (argument == CARD_JOB_FINISH) {
    static const std::string kBlankTickets = platform::to_sjis("速報用紙");
    printer.set_job_label(PrintJobLabel{kBlankTickets, {}});
    printer.end_job();
    return ST_OK;
  }
  Event& event = *ctx.event;
  if (!is_printable_class(event, argument)) return ST_OK;
  const int stage = class_stage(event.cls(argument));
  StatusCode last = ST_OK;
  for_each_entry(event, argument, stage, [&](int slot) {
    if (!read_record(ctx, slot)) return true;
    last = print_blank_ticket(ctx, argument);
    return last != ST_PRINT_CANCELLED;
  });
  return last;
}

StatusCode print_blank_ticket(Context& ctx, int class_index) {
  const Event& event = *ctx.event;
  Printer& printer = *ctx.printer;
  std::string& buffer = printer.buffer();
  buffer.clear();
  build_blank_ticket(buffer, card_of_current(event, class_index, STAGE_PRE),
                     printer.printer_settings());
  return printer.printer_send(buffer);
}

StatusCode print_flash_ticket(Context& ctx, const StageResult& result) {
  StatusCode status = ST_OK;
  switch (ctx.printer->printer_settings().printer_type) {
    case PrinterType::EscP:
      status = escp_flash_ticket(ctx, result);
      break;
    case PrinterType::Pr201:
      status = pr201_flash_ticket(ctx, result);
      break;
    case PrinterType::None:
      return ST_OK;
  }
  ctx.printer->end_job();  // one ticket, one printout
  return status;
}

StatusCode escp_flash_ticket(Context& ctx, const StageResult& result) {
  const Event& event = *ctx.event;
  Printer& printer = *ctx.printer;
  std::string& buffer = printer.buffer();
  buffer.clear();
  build_escp_flash_ticket(buffer, card_of_current(event, result.class_index, STAGE_PRE), result,
                          event.base_hour(), ctx.settings->flash_show_times,
                          printer.printer_settings());
  return printer.printer_send(buffer);
}

StatusCode pr201_flash_ticket(Context& ctx, const StageResult& result) {
  const Event& event = *ctx.event;
  Printer& printer = *ctx.printer;
  std::string& buffer = printer.buffer();
  buffer.clear();
  build_pr201_flash_ticket(buffer, card_of_current(event, result.class_index, STAGE_PRE), result,
                           event.base_hour(), ctx.settings->flash_show_times,
                           printer.printer_settings());
  return printer.printer_send(buffer);
}

}  // namespace pivex
