// The reader of the terminal's escape sequences, byte by byte: where each kind ends, and what it is.
#include "console/sequences.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeReader, EndsEachKindOfSequenceWhereItsGrammarDoes) {
  using Kind = EscapeReader::Kind;
  struct Case {
    std::string bytes;  // after ESC
    size_t taken;       // how many of them are the sequence's
    Kind kind;
    unsigned char final;
  } cases[] = {
      {"[1;5Cx", 5, Kind::control, 'C'},          // parameters, then the final byte
      {"[1 qx", 4, Kind::control, 'q'},           // an intermediate byte
      {"OPx", 2, Kind::control, 'P'},             // SS3
      {"[M !!x", 5, Kind::mouse, 'M'},            // CSI M and any three bytes
      {"[1Mx", 3, Kind::control, 'M'},            // with a parameter it is no mouse report
      {"]0;t\x07x", 5, Kind::string, 0},          // to BEL
      {"P1$r\x1b\\x", 6, Kind::string, 0},        // to ST
      {"_a\x1b[Cx", 5, Kind::control, 'C'},       // ESC in a string ends it and begins a sequence
      {"bx", 1, Kind::alt_key, 'b'},              // Alt and a key
      {"\xe5\xbc\xa0x", 3, Kind::alt_key, 0xe5},  // Alt and a character, whole
      {"\rx", 0, Kind::alone, 0},                 // Esc, then Enter: a key of its own
      {"[1\x18x", 3, Kind::cut_short, 0},         // cancelled
      {"[1\rx", 2, Kind::cut_short, 0},           // a control byte breaks it off, and is a key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EscapeReader reader(decode_utf8);
    reader.start();
    size_t taken = 0;
    for (char byte : c.bytes) {
      EscapeReader::Step step = reader.take(static_cast<unsigned char>(byte));
      if (step == EscapeReader::Step::before) break;
      ++taken;
      if (step == EscapeReader::Step::done) break;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(reader.kind(), c.kind);
    if (c.final) {
      EXPECT_EQ(reader.final(), c.final);
    }
    EXPECT_EQ(escape_sequence_length("\x1b" + c.bytes, decode_utf8), c.taken + 1);
  }
}

TEST(EscapeReader, TellsAKeyByItsNumberAndASequenceCutShortByTheWait) {
  EscapeReader reader(decode_utf8);
  reader.start();
  for (char byte : std::string("[3~")) reader.take(static_cast<unsigned char>(byte));
  EXPECT_EQ(reader.parameter(), 3);
  reader.start();
  reader.take('[');
  reader.stop();
  EXPECT_EQ(reader.kind(), EscapeReader::Kind::cut_short);
  reader.start();
  reader.stop();
  EXPECT_EQ(reader.kind(), EscapeReader::Kind::alone);
}

}  // namespace
