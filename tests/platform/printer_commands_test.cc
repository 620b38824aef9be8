// The printer command table: each named command is found back from its own
// bytes (so the writers and the interpreter cannot disagree), its code is the
// one of its printer language, and bytes that are no command are not taken
// for one.
#include "platform/printer_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pivex::platform {
namespace {

using namespace std::string_literals;

TEST(PrinterCommands, EveryCommandIsFoundFromItsOwnBytes) {
  std::set<std::string_view> codes;
  for (const PrinterCommand& c : PRINTER_COMMANDS) {
    EXPECT_TRUE(codes.insert(c.code).second) << "two commands share a code";
    const PrinterCommand* found = find_printer_command(std::string(c.code) + "\x01");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, c.id);
    EXPECT_EQ(&printer_command(c.id), &c);
  }
}

// A sample of the codes by name, against the printers' manuals.
struct Named {
  PrinterCommandId id;
  std::string bytes;
  PrinterParameter parameter;
  PrinterLanguage language;
};

const Named kNamed[] = {
    {PrinterCommandId::FormFeed, "\x0C", PrinterParameter::None, PrinterLanguage::Both},
    {PrinterCommandId::DoubleWidthLine, "\x0E", PrinterParameter::None, PrinterLanguage::Both},
    {PrinterCommandId::Initialise, "\x1B@", PrinterParameter::None, PrinterLanguage::EscP},
    {PrinterCommandId::Pitch12, "\x1BM", PrinterParameter::None, PrinterLanguage::EscP},
    {PrinterCommandId::Feed180, "\x1BJ", PrinterParameter::Byte, PrinterLanguage::EscP},
    {PrinterCommandId::TabStops, "\x1B" "D", PrinterParameter::TabList, PrinterLanguage::EscP},
    {PrinterCommandId::PageLength, "\x1B" "C", PrinterParameter::PageLength, PrinterLanguage::EscP},
    {PrinterCommandId::KanjiOn, "\x1C&", PrinterParameter::None, PrinterLanguage::EscP},
    {PrinterCommandId::KanjiOff, "\x1C.", PrinterParameter::None, PrinterLanguage::EscP},
    {PrinterCommandId::KanjiSpacing, "\x1CS", PrinterParameter::TwoBytes, PrinterLanguage::EscP},
    {PrinterCommandId::KanjiQuadruple, "\x1CW", PrinterParameter::Byte, PrinterLanguage::EscP},
    {PrinterCommandId::KanjiVertical, "\x1CJ", PrinterParameter::None, PrinterLanguage::EscP},
    {PrinterCommandId::Pr201Kanji, "\x1BK", PrinterParameter::None, PrinterLanguage::Pr201},
    {PrinterCommandId::Pr201OneByte, "\x1BH", PrinterParameter::None, PrinterLanguage::Pr201},
    {PrinterCommandId::Pr201KanjiVertical, "\x1Bt", PrinterParameter::None, PrinterLanguage::Pr201},
    {PrinterCommandId::Pr201Enlarge, "\x1B" "e", PrinterParameter::TwoDigits, PrinterLanguage::Pr201},
    {PrinterCommandId::Pr201TabStops, "\x1B(", PrinterParameter::Pr201TabList, PrinterLanguage::Pr201},
};

TEST(PrinterCommands, CodesByName) {
  for (const Named& n : kNamed) {
    const PrinterCommand& c = printer_command(n.id);
    EXPECT_EQ(c.code, n.bytes);
    EXPECT_EQ(c.parameter, n.parameter);
    EXPECT_EQ(c.language, n.language);
  }
}

TEST(PrinterCommands, BytesThatAreNoCommand) {
  for (const std::string& bytes : {""s, "A"s, "\x00"s, "\x07"s, "\x7F"s, "\x1B"s, "\x1C"s, "\x1Bz"s, "\x1Cz"s,
                                   "\x1B\x1B"s}) {
    EXPECT_EQ(find_printer_command(bytes), nullptr) << "bytes of size " << bytes.size();
  }
}

TEST(PrinterCommands, SequenceIsTheCodeAndItsParameters) {
  EXPECT_EQ(printer_sequence(PrinterCommandId::KanjiSpacing, {4, 4}), "\x1CS\x04\x04");
  EXPECT_EQ(printer_sequence(PrinterCommandId::TabStops, {50, 74, 0}), "\x1B" "D\x32\x4A\x00"s);
  EXPECT_EQ(printer_sequence(PrinterCommandId::Pitch10), "\x1BP");
}

}  // namespace
}  // namespace pivex::platform
