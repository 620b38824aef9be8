// The start-up dialogue on the process's own terminal: standard output and
// error through the terminal's encoding edge (Shift-JIS to UTF-8 when the
// locale says UTF-8), and the operator's wait, one line read from standard
// input.
#pragma once

#include <string_view>

#include "entries/startup_dialogue.h"

namespace pivex {

class TerminalStartupOutput final : public StartupDialogue {
 public:
  TerminalStartupOutput();
  void print(std::string_view sjis) override;
  void print_error(std::string_view sjis) override;
  void wait_key() override;

 private:
  bool utf8_;
};

}  // namespace pivex
