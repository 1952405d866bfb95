// CMidiMessage against messages that python's mido builds (fixtures/midi_messages.tsv, written by
// make_midi_messages.py): lengths by status, the bytes as hex, the readout text, channel and data
// bytes, the packed short-message word both ways and meta text; then the constructors' and the
// hex reader's own rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/values/MidiMessage.h"

namespace {

std::vector<BYTE> FromHex(const std::string& hex) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<BYTE> MessageBytes(const CMidiMessage& m) { return std::vector<BYTE>(m.GetData(), m.GetData() + m.GetLength()); }

struct MidoRow {
  std::string hex;
  int length;
  std::string packed;
  int channel, data1, data2;
  std::string text, meta;
};

std::vector<MidoRow> ReadMidoTable() {
  std::ifstream in(WB_TEST_DATA_DIR "/fixtures/midi_messages.tsv");
  std::vector<MidoRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) f.push_back(cell);
    f.resize(8);
    rows.push_back({f[0], std::stoi(f[1]), f[2], std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), f[6], f[7]});
  }
  return rows;
}

TEST(MidiMessage, MatchesWhatMidoBuilds) {
  const std::vector<MidoRow> rows = ReadMidoTable();
  ASSERT_GE(rows.size(), 20u);
  for (const MidoRow& row : rows) {
    SCOPED_TRACE(row.hex);
    const std::vector<BYTE> bytes = FromHex(row.hex);
    // A byte after the message does not change it.
    std::vector<BYTE> padded = bytes;
    padded.push_back(0x55);
    const CMidiMessage m(padded.data(), static_cast<DWORD>(padded.size()));
    EXPECT_EQ(m.GetLength(), row.length);
    EXPECT_EQ(std::string(m.ToHexText()), row.hex);
    EXPECT_EQ(std::string(m.ToText()), row.text);
    EXPECT_EQ(m.GetChannel(), row.channel);
    EXPECT_EQ(m.GetData1(), row.data1);
    EXPECT_EQ(m.GetData2(), row.data2);
    EXPECT_EQ(std::string(m.GetMetaText()), row.meta);
    // The three-byte constructor always has four source bytes, so 0xFF is a meta event there
    // (3 + data 2 bytes), and a word's 0xFF is a reset; the rest must build the same message.
    if (row.packed != "-" && bytes[0] != 0xFF) {
      const DWORD word = static_cast<DWORD>(std::stoul(row.packed));
      EXPECT_EQ(m.ToShortMessage(), word);
      EXPECT_EQ(MessageBytes(CMidiMessage(word)), bytes);
      EXPECT_EQ(MessageBytes(CMidiMessage(bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0)), bytes);
    }
  }
}

TEST(MidiMessage, ConstructorsDeriveTheLengthFromTheStatus) {
  struct Case {
    const char* name;
    CMidiMessage message;
    std::vector<BYTE> bytes;
  };
  const BYTE sysExWithTail[] = {0xF0, 0x01, 0x02, 0xF7, 0x05};
  const BYTE sysExOpen[] = {0xF0, 0x01, 0x02};
  const BYTE reset[] = {0xFF};
  const BYTE meta[] = {0xFF, 0x03, 0x02, 0x41, 0x42};
  const BYTE metaShort[] = {0xFF, 0x03, 0x04, 0x41};
  const BYTE noteShort[] = {0x90, 0x40};
  const Case cases[] = {
      {"program change from three bytes", CMidiMessage(0xC3, 5, 9), {0xC3, 5}},
      {"undefined status", CMidiMessage(0xF4, 1, 2), {}},
      {"data byte first", CMidiMessage(0x40, 1, 2), {}},
      {"packed zero word", CMidiMessage(DWORD{0}), {}},
      {"packed system exclusive ends at F7", CMidiMessage(DWORD{0x00F77FF0}), {0xF0, 0x7F, 0xF7}},
      {"packed FF is a system reset", CMidiMessage(DWORD{0x000000FF}), {0xFF}},
      {"packed FF with data bytes is a system reset", CMidiMessage(DWORD{0x00022FFF}), {0xFF}},
      {"three-byte system exclusive without end takes four", CMidiMessage(0xF0, 1, 2), {0xF0, 1, 2, 0}},
      {"three-byte meta event: 3 + data 2 bytes, zero beyond the source", CMidiMessage(0xFF, 1, 3), {0xFF, 1, 3, 0, 0, 0}},
      {"copy stops after F7", CMidiMessage(sysExWithTail, 5), {0xF0, 1, 2, 0xF7}},
      {"copy without F7 takes all", CMidiMessage(sysExOpen, 3), {0xF0, 1, 2}},
      {"one byte FF is a system reset", CMidiMessage(reset, 1), {0xFF}},
      {"meta event", CMidiMessage(meta, 5), {0xFF, 3, 2, 0x41, 0x42}},
      {"meta event longer than given: zero beyond", CMidiMessage(metaShort, 4), {0xFF, 3, 4, 0x41, 0, 0, 0}},
      {"note on short of a byte: zero beyond", CMidiMessage(noteShort, 2), {0x90, 0x40, 0}},
      {"null bytes", CMidiMessage(static_cast<const BYTE*>(nullptr), 3), {}},
      {"zero count", CMidiMessage(meta, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MessageBytes(c.message), c.bytes);
    EXPECT_EQ(c.message.GetStatus(), c.bytes.empty() ? 0 : c.bytes[0]);
  }
  EXPECT_EQ(CMidiMessage(0xC3, 5, 9).GetData2(), 0);
  EXPECT_EQ(CMidiMessage(meta, 5).GetMetaText(), "AB");
  EXPECT_EQ(CMidiMessage(0x9C, 64, 100).ToText(), "NoteOn(E-5) Ch=13,Note=64,Vel=100");
}

TEST(MidiMessage, HexTextReadsPairsAndCompletesSystemExclusive) {
  struct Case {
    const char* text;
    std::vector<BYTE> bytes;
  };
  const Case cases[] = {
      {"F04312", {0xF0, 0x43, 0x12, 0xF7}},
      {"", {}},
      {"C005", {0xC0, 0x05}},
      {"407F", {0xF0, 0x40, 0x7F, 0xF7}},   // a data byte first: system exclusive
      {"c0051", {0xC0, 0x05}},               // lower case; the odd last character is ignored
      {"9", {}},
      {"903C6400", {0x90, 0x3C, 0x64}},      // the length comes from the status
      {"F04312F7AA", {0xF0, 0x43, 0x12, 0xF7}},
      {"909G", {0x90, 0x09, 0x00}},          // a pair reads as far as its digits go ...
      {"ZZ", {0xF0, 0x00, 0xF7}},            // ... and one without digits reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CMidiMessage m(0x90, 1, 1);
    m.FromHexText(c.text);
    EXPECT_EQ(MessageBytes(m), c.bytes);
  }
}

TEST(MidiMessage, HexAndNoteNames) {
  const CMidiMessage m(0x90, 0x3C, 0x64);
  EXPECT_EQ(m.ToHexText(), "903C64");
  EXPECT_EQ(m.ToHexText(" ", "0x"), "0x90 0x3C 0x64");
  EXPECT_EQ(CMidiMessage().ToHexText(",", "$"), "");
  EXPECT_EQ(CMidiMessage().ToText(), "");
  EXPECT_EQ(MidiNoteName(60), "C-5");
  EXPECT_EQ(MidiNoteName(61), "C#5");
  EXPECT_EQ(MidiNoteName(0), "C-0");
  EXPECT_EQ(MidiNoteName(11), "B-0");
}

TEST(MidiMessage, CopiesAreDeepAndATakenBufferIsOwned) {
  CMidiMessage a(0xB0, 7, 100);
  CMidiMessage b(a);
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_EQ(a, b);
  CMidiMessage c;
  c = a;
  const CMidiMessage& same = c;
  c = same;  // self-assignment keeps the bytes
  EXPECT_EQ(MessageBytes(c), (std::vector<BYTE>{0xB0, 7, 100}));
  c = CMidiMessage();
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.GetData(), nullptr);

  // Taken without copying: the bytes stay where they are, whatever the status says.
  BYTE* buffer = new BYTE[5]{0x01, 0x02, 0x03, 0x04, 0x05};
  CMidiMessage taken(buffer, 5, false);
  EXPECT_EQ(taken.GetData(), buffer);
  EXPECT_EQ(taken.GetLength(), 5);
  EXPECT_EQ(taken.ToText(), "");
  EXPECT_EQ(taken.GetChannel(), 0);
  BYTE* copied = new BYTE[3]{0x90, 0x30, 0x7F};
  CMidiMessage copy(copied, 3, true);
  EXPECT_NE(copy.GetData(), copied);
  delete[] copied;
}

}  // namespace
