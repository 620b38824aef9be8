#include "support/event_fixture.h"

#include "platform/sjis_text.h"
#include "store/event_store.h"

namespace pivex::testing {

std::string sjis_lines(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const std::string& line : utf8_lines) out += platform::to_sjis(line) + "\r\n";
  return out;
}

EventFixture::EventFixture() {
  settings.quiet_mode = true;
  clear_event_data(event);
}

int EventFixture::create(const std::vector<std::string>& class_lines,
                         const std::vector<std::string>& entry_lines) {
  files.set(settings.class_file_name, sjis_lines(class_lines));
  files.set(settings.entry_file_name, sjis_lines(entry_lines));
  run_data = std::make_unique<RunDataFile>(event, settings, files, out);
  return open_run_data(*run_data, event, settings, files, out);
}

int EventFixture::reload() {
  run_data.reset();
  event = Event{};
  clear_event_data(event);
  run_data = std::make_unique<RunDataFile>(event, settings, files, out);
  return open_run_data(*run_data, event, settings, files, out);
}

Context EventFixture::context() {
  Context ctx;
  ctx.settings = &settings;
  ctx.event = &event;
  ctx.run_data = run_data.get();
  ctx.files = &files;
  return ctx;
}

int EventFixture::slot_of(std::uint16_t number) const { return find_slot(event, number); }

bool EventFixture::read(std::uint16_t number) {
  return run_data && find_entry(event, *run_data, number) == ST_FOUND;
}

}  // namespace pivex::testing
