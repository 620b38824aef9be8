#include "app/options.h"

#include <cstring>

#include "platform/sjis_text.h"
#include "printing/printer.h"

namespace pivex {
namespace {

// Version and build texts of the banner.
constexpr const char* kVersion = "1.09";
constexpr const char* kBuildDate = "Sep 23 1997";
constexpr const char* kCredit = "Pivex developers";

// A file name is passed to the operating system unchanged; it must fit the
// 47 bytes of its setting.
StatusCode set_file_name(std::string& setting, std::string_view value) {
  if (value.empty()) return E_NO_FILE_NAME;
  if (value.size() > FILE_NAME_LIMIT) return E_ARGUMENT;
  setting = value;
  return ST_OK;
}

StatusCode apply_value(char letter, std::string_view value, Settings& settings, TerminalEncoding encoding) {
  switch (letter) {
    case 'P':
      return set_printer_type(settings.printer, value);
    case 'C':
      return set_file_name(settings.class_file_name, value);
    case 'E':
      return set_file_name(settings.entry_file_name, value);
    case 'R':
      return set_file_name(settings.run_data_name, value);
    case 'T': {
      if (value.empty()) return E_NO_STRING;
      const std::string title = from_terminal(value, encoding);
      if (title.size() > TITLE_LIMIT) return E_ARGUMENT;
      settings.title_text = " " + title + " ";
      return ST_OK;
    }
    case 'K':
      if (value.empty()) return E_NO_FILE_NAME;
      settings.run_data_keyword = platform::cut_at_char_boundary(value, KEYWORD_LIMIT);
      return ST_OK;
    default:
      return E_ARGUMENT;
  }
}

bool is_flag_letter(char c) { return std::strchr("HSNVL", c) != nullptr && c != '\0'; }
bool is_value_letter(char c) { return std::strchr("PCETRK", c) != nullptr && c != '\0'; }

}  // namespace

StatusCode parse_options(int argc, const char* const* argv, Settings& settings, TerminalEncoding encoding) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') return E_ARGUMENT;
    const char letter = (arg[1] >= 'a' && arg[1] <= 'z') ? static_cast<char>(arg[1] - 'a' + 'A') : arg[1];
    const char* rest = letter == '\0' ? arg + 1 : arg + 2;

    if (is_flag_letter(letter)) {
      if (*rest != '\0') return E_ARGUMENT;
      switch (letter) {
        case 'H': return ST_HELP;
        case 'S': settings.quiet_mode = true; break;
        case 'L': settings.flash_show_times = true; break;
        case 'N': settings.machine_is_pc98 = true; break;
        case 'V': settings.machine_is_pc98 = false; break;
      }
      continue;
    }
    if (!is_value_letter(letter)) return E_ARGUMENT;

    std::string_view value = rest;
    if (value.empty() && i + 1 < argc && std::strcmp(argv[i + 1], "-") != 0) value = argv[++i];
    if (apply_value(letter, value, settings, encoding) != ST_OK) return E_ARGUMENT;
  }
  return ST_OK;
}

std::string usage_text(std::string_view program_name) {
  static const std::string kLines = platform::to_sjis(
      "\t\t{-<C> クラスデータファイル名}\n"
      "\t\t{-<E> 参加者データファイル名}\n"
      "\t\t{-<T> タイトル名}\n"
      "\t\t{-<R> 中間ファイル名}\n"
      "\t\t{-<K>キーワード}\n"
      "\t\t{-L} (速報にStart/Goal時刻)\n"
      "\t\t{-N} (PC98xxシリーズ指定)\n"
      "\t\t{-V} (AT互換機(DOS/V)指定)\n"
      "\t\t{-S} (入力時の表示を寡黙に)\n");
  std::string text(program_name);
  text += " {-<P> <[ESC][ESCA4][PR201]->}\n";
  text += kLines;
  return text;
}

void print_usage(const char* argv0, TerminalEncoding encoding) {
  print_terminal(usage_text(from_terminal(argv0 != nullptr ? argv0 : "", encoding)), encoding);
}

std::string banner_text() {
  static const std::string kName = platform::to_sjis("Ｐｉｖｅｘ");
  std::string text = kName;
  text += "           Ver.";
  text += kVersion;
  text += "  by ";
  text += kCredit;
  text += "  ";
  text += kBuildDate;
  text += "\n\n";
  return text;
}

std::string version_text() { return std::string("Pivex ") + kVersion; }

std::string options_text(int argc, char** argv, TerminalEncoding encoding) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) break;
    if (!text.empty()) text += ' ';
    text += from_terminal(argv[i], encoding);
  }
  return text;
}

std::string argument_error_text() {
  static const std::string kText = platform::to_sjis("\t*** 引数エラー ***\n");
  return kText;
}

}  // namespace pivex
