#include "entries/startup_dialogue.h"

#include <string>

#include "platform/visible_text.h"

namespace pivex {

void show_startup_message_wait(StartupDialogue& out, StatusCode code, std::string_view argument) {
  // The Enter that ends the wait moves the terminal to the next line.
  out.print(startup_message_bytes(format_message(code, platform::visible_text(argument))));
  out.wait_key();
}

void show_startup_refusal(StartupDialogue& out, StatusCode code, std::string_view line) {
  std::string text = format_message(code);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  text += " : ";
  text += platform::visible_text(line);
  out.print(startup_message_bytes(text) + "\n");
  out.wait_key();
}

}  // namespace pivex
