// MIDI buffers and Standard MIDI files: files that python's mido writes read back event for event
// (long system-exclusive and meta events, running status, two tracks, the RIFF wrapper), files we
// write read by mido as they were, ticks rounded from exact times without drift, notes struck
// again on the tick that ends them, junk after the declared tracks, and the buffer's ordering,
// pairing and drawing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "components/media/midi/MidiBuffer.h"
#include "components/media/midi/MidiFile.h"
#include "platform/Exceptions.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kMidiFileOracle = "/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/media/midi_files.py";

using wb::test::RunShell;

// What mido's dump prints for the same file (see midi_files.py).
std::string Dump(const CMidiFileData& file) {
  std::ostringstream out;
  for (size_t i = 0; i < file.m_tracks.size(); ++i) {
    out << "track " << i << " " << file.m_trackNames[i].GetString() << "\n";
    std::vector<std::pair<long long, std::string>> events;
    for (const CMidiBuffer::CEntry* e : file.m_tracks[i]->GetEntries())
      events.emplace_back(std::llround(e->m_time / file.m_beatsPerTick), e->m_message->ToHexText().GetString());
    std::sort(events.begin(), events.end());
    for (const auto& [tick, hex] : events) out << tick << " " << hex << "\n";
  }
  return out.str();
}

std::string OracleDump(const std::string& path) {
  const auto r = RunShell(kMidiFileOracle + " dump " + path);
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

std::unique_ptr<CMidiFileData> Parse(const std::vector<BYTE>& bytes) {
  return ParseStandardMidiFile(bytes.data(), bytes.size());
}

// A file of one track at 96 ticks per beat around the given track body.
std::vector<BYTE> OneTrack(const std::vector<BYTE>& body, WORD tracks = 1) {
  std::vector<BYTE> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, static_cast<BYTE>(tracks), 0, 96,
                         'M', 'T', 'r', 'k', 0, 0, 0, static_cast<BYTE>(body.size())};
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

std::vector<std::string> Hex(const CMidiBuffer& b) {
  std::vector<std::string> out;
  for (const CMidiBuffer::CEntry* e : b.GetEntries()) out.push_back(e->m_message->ToHexText().GetString());
  return out;
}

TEST(MidiFile, FilesWrittenByMidoReadEventForEvent) {
  wb::test::TempFolder work;
  ASSERT_EQ(RunShell(kMidiFileOracle + " write " + work.Path()).status, 0);
  for (const char* name : {"long_events.mid", "format0.mid"}) {
    const std::string path = work.Path() + "/" + name;
    auto file = ReadMidiFile(path.c_str());
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(Dump(*file), OracleDump(path)) << name;
  }
  auto wrapped = ReadMidiFile((work.Path() + "/wrapped.rmi").c_str());
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(Dump(*wrapped), OracleDump(work.Path() + "/format0.mid"));
  auto file = ReadMidiFile((work.Path() + "/long_events.mid").c_str());
  EXPECT_EQ(file->m_format, 1);
  EXPECT_EQ(file->m_trackCount, 2);
  EXPECT_DOUBLE_EQ(file->m_beatsPerTick, 1.0 / 96);
  // The 300-byte text keeps all its bytes; its one-byte length says 255.
  for (const CMidiBuffer::CEntry* e : file->m_tracks[0]->GetEntries())
    if (e->m_message->GetStatus() == 0xFF && e->m_message->GetByte(1) == 0x01) EXPECT_EQ(e->m_message->GetMetaText(), CString(std::string(300, 'x').c_str()));
}

// The notes that sound when the buffers' entries play in their order, as midi_files.py notes
// prints them: "TRACK START END KEY" in ticks, sorted as texts.
std::string SoundingNotes(const CMidiFileData& file) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < file.m_tracks.size(); ++i) {
    std::vector<std::pair<int, long long>> sounding;  // (channel and key, start tick)
    for (const CMidiBuffer::CEntry* e : file.m_tracks[i]->GetEntries()) {
      const CMidiMessage& m = *e->m_message;
      if ((m.GetKind() != 0x80 && m.GetKind() != 0x90) || m.GetLength() < 3) continue;
      const int key = (m.GetStatus() & 0x0F) << 8 | m.GetByte(1);
      const long long tick = std::llround(e->m_time / file.m_beatsPerTick);
      auto held = std::find_if(sounding.begin(), sounding.end(), [&](const auto& s) { return s.first == key; });
      if (m.GetKind() == 0x90 && m.GetByte(2) > 0) {
        if (held == sounding.end()) sounding.emplace_back(key, tick);
      } else if (held != sounding.end()) {
        lines.push_back(std::to_string(i) + " " + std::to_string(held->second) + " " + std::to_string(tick) + " " +
                        std::to_string(m.GetByte(1)));
        sounding.erase(held);
      }
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out + "\n";
}

// A note struck again on the tick that releases it sounds again: the note-off that ends the
// earlier note comes before the new note-on of the same instant. Bytes after the tracks the
// header declares (padding, a chunk running past the end) are no part of the file.
TEST(MidiFile, RestruckNotesSoundAndJunkAfterTheTracksIsIgnored) {
  wb::test::TempFolder work;
  ASSERT_EQ(RunShell(kMidiFileOracle + " write " + work.Path()).status, 0);
  const auto oracle = RunShell(kMidiFileOracle + " notes " + work.Path() + "/restruck.mid");
  ASSERT_EQ(oracle.status, 0);
  for (const char* name : {"restruck.mid", "padded.mid", "overrun.mid"}) {
    auto file = ReadMidiFile((work.Path() + "/" + name).c_str());
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(file->m_tracks.size(), 2u) << name;
    EXPECT_EQ(SoundingNotes(*file), oracle.out) << name;
  }
}

TEST(MidiFile, FilesWeWriteReadBackByMidoAsTheyWere) {
  wb::test::TempFolder work;
  ASSERT_EQ(RunShell(kMidiFileOracle + " write " + work.Path()).status, 0);
  for (const char* name : {"long_events.mid", "format0.mid"}) {
    auto file = ReadMidiFile((work.Path() + "/" + name).c_str());
    ASSERT_TRUE(file);
    const std::string copy = work.Path() + "/copy-" + name;
    ASSERT_TRUE(WriteMidiFile(copy.c_str(), *file));
    EXPECT_EQ(OracleDump(copy), OracleDump(work.Path() + "/" + name)) << name;
  }
}

TEST(MidiFile, TicksAreRoundedFromExactTimesWithoutDrift) {
  // Events a third of a beat apart at 100 ticks per beat: each time rounds to its nearest tick,
  // where deltas truncated one after another would lose a third of a tick at every event.
  CMidiFileData file;
  file.m_format = 0;
  file.m_trackCount = 1;
  file.m_division = 100;
  file.m_beatsPerTick = 0.01;
  file.m_trackNames.emplace_back();
  file.m_tracks.push_back(std::make_unique<CMidiBuffer>());
  std::string expected = "track 0 \n";
  for (int k = 1; k <= 60; ++k) {
    file.m_tracks[0]->AddEntry(new CMidiBuffer::CEntry(k / 3.0, new CMidiMessage(0xB0, 1, static_cast<BYTE>(k))));
    char line[64];
    std::snprintf(line, sizeof line, "%ld B001%02X\n", std::lround(k * 100 / 3.0), k);
    expected += line;
  }
  wb::test::TempFolder work;
  const std::string path = work.Path() + "/thirds.mid";
  ASSERT_TRUE(WriteMidiFile(path.c_str(), file));
  EXPECT_EQ(OracleDump(path), expected);
}

TEST(MidiFile, WritingReplacesTheFileWholeOrNotAtAll) {
  wb::test::TempFolder work;
  const std::string path = work.Path() + "/song.mid";
  std::ofstream(path) << "earlier";
  CMidiFileData file;
  file.m_trackCount = 1;
  file.m_beatsPerTick = 1.0;
  file.m_tracks.push_back(std::make_unique<CMidiBuffer>());
  // A delta of 2^28 ticks does not fit the file format: nothing is written.
  file.m_tracks[0]->AddEntry(new CMidiBuffer::CEntry(268435456.0, new CMidiMessage(0xC0, 1, 0)));
  EXPECT_FALSE(WriteMidiFile(path.c_str(), file));
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "earlier");
  EXPECT_FALSE(WriteMidiFile((work.Path() + "/no/such/folder.mid").c_str(), file));
  DIR* dir = opendir(work.Path().c_str());
  int names = 0;
  while (dirent* d = readdir(dir)) names += d->d_name[0] != '.';
  closedir(dir);
  EXPECT_EQ(names, 1);  // no temporary file left beside it
}

TEST(MidiFile, MalformedDataReadsAsNothing) {
  const std::vector<BYTE> noteOn = {0, 0x90, 60, 64};
  const std::vector<std::vector<BYTE>> cases = {
      OneTrack(noteOn, 0),                                        // a header with 0 tracks
      {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96},        // no track chunk
      {'M', 'T', 'r', 'k', 0, 0, 0, 0},                           // a track before the header
      OneTrack({0x81, 0x82, 0x83, 0x84, 0x05, 0x90, 1, 1}),       // a five-byte delta
      OneTrack({0x81}),                                           // data ending inside a delta
      OneTrack({0, 0x3C, 0x40}),                                  // a data byte without status
      OneTrack({0, 0xF4}),                                        // an undefined status
      OneTrack({0, 0xFF, 0x01, 0x82}),                            // a meta length cut short
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(Parse(cases[i])) << i;
  std::vector<BYTE> longChunk = OneTrack(noteOn);
  longChunk[21] = 40;  // the chunk claims more than the data holds
  EXPECT_FALSE(Parse(longChunk));
  // A RIFF wrapper that claims more data than follows it.
  wb::test::TempFolder work;
  std::vector<BYTE> riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 200, 0, 0, 0};
  const std::vector<BYTE> body = OneTrack(noteOn);
  riff.insert(riff.end(), body.begin(), body.end());
  std::ofstream(work.Path() + "/long.rmi", std::ios::binary).write(reinterpret_cast<const char*>(riff.data()), riff.size());
  EXPECT_FALSE(ReadMidiFile((work.Path() + "/long.rmi").c_str()));
  EXPECT_FALSE(ReadMidiFile((work.Path() + "/missing.mid").c_str()));
  std::ofstream(work.Path() + "/empty.mid");
  EXPECT_FALSE(ReadMidiFile((work.Path() + "/empty.mid").c_str()));
}

TEST(MidiFile, TracksReadRunningStatusDivisionsAndOpenEnds) {
  // Running status gives a second note-on; the note left open closes at the track's length; the
  // track ends with a delta and no event.
  auto file = Parse(OneTrack({0, 0x90, 0x3C, 0x40, 96, 0x3E, 0x40, 48, 0x80, 0x3C, 0, 0x10}));
  ASSERT_TRUE(file);
  const CMidiBuffer& b = *file->m_tracks[0];
  EXPECT_EQ(Hex(b), (std::vector<std::string>{"903C40", "903E40", "803C00", "803E00"}));
  EXPECT_DOUBLE_EQ(b.GetLength(), 1.5);
  EXPECT_EQ((*b.GetEntries().rbegin())->m_time, 1.5);
  std::vector<BYTE> smpte = OneTrack({0, 0xC0, 1});
  smpte[12] = 0xE7;
  smpte[13] = 0x28;
  EXPECT_DOUBLE_EQ(Parse(smpte)->m_beatsPerTick, 1.0 / 500);
  // A second header after the tracks (junk from another file) changes neither the division that
  // timed them nor the one written back, so the file writes the same bytes again.
  std::vector<BYTE> twoHeaders = OneTrack({0, 0x90, 0x3C, 0x40, 48, 0x80, 0x3C, 0, 0, 0x90, 0x3C, 0x40}, 2);
  const std::vector<BYTE> junk = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 0};
  twoHeaders.insert(twoHeaders.end(), junk.begin(), junk.end());
  auto read = Parse(twoHeaders);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->m_division, 96);
  std::vector<BYTE> written, rewritten;
  ASSERT_TRUE(BuildMidiFile(*read, written));
  auto again = Parse(written);
  ASSERT_TRUE(again);
  ASSERT_TRUE(BuildMidiFile(*again, rewritten));
  EXPECT_EQ(written, rewritten);
  EXPECT_EQ(Hex(*again->m_tracks[0]), (std::vector<std::string>{"903C40", "803C00", "903C40", "803C00"}));
}

TEST(MidiBuffer, OrdersPairsAndClosesNotes) {
  CMidiBuffer b;
  auto add = [&](double t, BYTE s, BYTE d1, BYTE d2) { return b.AddEntry(new CMidiBuffer::CEntry(t, new CMidiMessage(s, d1, d2))); };
  EXPECT_TRUE(add(1, 0x91, 60, 100));
  EXPECT_TRUE(add(2, 0x91, 60, 90));
  EXPECT_TRUE(add(3, 0x81, 60, 0));  // pairs with the oldest
  EXPECT_FALSE(add(3, 0x82, 60, 0));  // another channel: no partner, dropped
  EXPECT_TRUE(add(2, 0xB1, 7, 1));
  EXPECT_TRUE(add(2, 0xE1, 0, 64));
  EXPECT_FALSE(b.AddEntry(new CMidiBuffer::CEntry(5, nullptr)));
  // At one instant: pitch bend, control change, note-on.
  EXPECT_EQ(Hex(b), (std::vector<std::string>{"913C64", "E10040", "B10701", "913C5A", "813C00"}));
  const CMidiBuffer::CEntry* first = *b.GetEntries().begin();
  ASSERT_TRUE(first->m_partner);
  EXPECT_EQ(first->m_partner->m_time, 3);
  EXPECT_EQ(b.GetPendingCount(), 1u);
  b.CloseOpenNotes(4);
  EXPECT_EQ(Hex(b).back(), "813C00");
  EXPECT_DOUBLE_EQ(b.GetLength(), 4);
  EXPECT_FALSE(b.SetLength(3.5));
  EXPECT_FALSE(b.SetLength(4));
  EXPECT_TRUE(b.SetLength(8));
  EXPECT_EQ(b.GetLowestNote(), 60);
  EXPECT_EQ(b.GetHighestNote(), 60);
  // Note 60 alone: ten rows, padded by four, so it lies in row 4 from the bottom.
  const CMidiBuffer::NoteRect r = b.GetNoteRect(*first);
  EXPECT_FLOAT_EQ(r.x, 1.0f / 8);
  EXPECT_FLOAT_EQ(r.width, 2.0f / 8);
  EXPECT_FLOAT_EQ(r.y, 0.5f);
  EXPECT_FLOAT_EQ(r.height, 0.1f);
  EXPECT_EQ(b.GetNoteRect(**std::next(b.GetEntries().begin())).height, 0.0f);  // not a note-on
  // A note-on and its note-off at one time: the note-on first.
  CMidiBuffer same;
  same.AddEntry(new CMidiBuffer::CEntry(1, new CMidiMessage(0x90, 64, 1)));
  same.AddEntry(new CMidiBuffer::CEntry(1, new CMidiMessage(0x80, 64, 0)));
  EXPECT_EQ(Hex(same), (std::vector<std::string>{"904001", "804000"}));
}

TEST(MidiBuffer, MergesSourcesThroughAFilter) {
  CMidiBuffer a, b;
  a.AddEntry(new CMidiBuffer::CEntry(0, new CMidiMessage(0x90, 60, 100)));
  a.AddEntry(new CMidiBuffer::CEntry(0, new CMidiMessage(0xFF, 0x2F, 0)));
  a.SetLength(2);
  b.AddEntry(new CMidiBuffer::CEntry(1, new CMidiMessage(0x90, 62, 100)));
  b.AddEntry(new CMidiBuffer::CEntry(3, new CMidiMessage(0x80, 62, 0)));
  CMidiBuffer merged({&a, nullptr, &b}, [](const CMidiBuffer::CEntry& e) { return e.m_message->GetStatus() != 0xFF; });
  // Note 62 ends in its source at 3; note 60, left open, closes at the merged length.
  EXPECT_EQ(Hex(merged), (std::vector<std::string>{"903C64", "903E64", "803E00", "803C00"}));
  EXPECT_DOUBLE_EQ(merged.GetLength(), 3);
  EXPECT_THROW(CMidiBuffer({&a}, CMidiBuffer::Filter()), std::bad_function_call);
}

}  // namespace
