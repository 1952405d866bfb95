// The wave file components where `wirebench run` cannot look (tests/tools/check_wave_run.py holds
// the files of other programs): stored paths found beside the schematic, the old block told only
// after the outputs announced the new one, the records of both loading components (input 8
// saving the list without samples, older versions, damaged lengths refused); and the MIDI value
// components' link and redraw rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/gui/InstDrawRedraw.h"
#include "components/media/audiofiles/AudioFile.h"
#include "model/Connector.h"
#include "model/Link.h"
#include "model/MemBlock.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/MakeKind.h"
#include "tests/support/MemDependentProbe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// Goes through Add, so the component belongs to a live schematic and can be linked. The tests
// never delete the result themselves, unlike components made with a null parent, which they hold
// in a unique_ptr.
CInst* WaveFileComponentsMake(wbtest::Schematic& s, int typeId) { return s.Add(wbtest::MakeKind(typeId, s.root())); }

// A stereo float WAV of the values.
void WriteWave(const std::string& path, const std::vector<float>& values, int channels = 2) {
  // The values are interleaved and their total is what Write gets, not the frame count: {0.5,
  // -0.5} on two channels is a single frame. A failed ASSERT leaves only this helper, so the
  // calling test would still run on.
  AudioFile::CWaveFileWriter writer;
  ASSERT_TRUE(writer.Open(path.c_str(), AudioFile::Float32, 8000, channels));
  ASSERT_TRUE(writer.Write(values.data(), static_cast<DWORD>(values.size())));
  ASSERT_TRUE(writer.Close());
}

// GetLength counts bytes, hence the division by 4. The block must not be null, so callers check
// that first, and an empty block gives an empty vector without touching its data.
std::vector<float> WaveFileComponentsFloatsOf(const CMemBlock* block) {
  std::vector<float> v(static_cast<size_t>(block->GetLength() / 4));
  if (!v.empty()) std::memcpy(v.data(), block->GetData(), v.size() * 4);
  return v;
}

// Writes a record into the file and rewinds it for reading.
template <typename Write>
void WaveFileComponentsRecord(CMemFile& file, Write write) {
  {
    // The inner scope destroys the archive before the rewind, so whatever it still buffers is in
    // the file by the time SeekToBegin runs.
    CArchive out(&file, CArchive::store);
    write(out);
  }
  file.SeekToBegin();
}

}  // namespace

TEST(WaveFileComponents, StoredPathsAreFoundBesideTheSchematic) {
  wb::test::TempFolder folder;
  std::filesystem::create_directories(folder.Path() + "/songs/waves");
  WriteWave(folder.Path() + "/songs/waves/a.wav", {0.5f, -0.5f});
  WriteWave(folder.Path() + "/songs/b.wav", {0.25f, 0.75f, 1.0f, 0.0f});
  wbtest::Schematic s(false);
  // No song.wbs is ever written; the stored paths are resolved against the folder of this path, so
  // it has to be set before the first trigger.
  s.synth.SetSchematicPath((folder.Path() + "/songs/song.wbs").c_str());
  CInst* load = WaveFileComponentsMake(s, TypeIds::WaveLoad);
  wbtest::CProbe* in = s.Probe({}, {String});
  s.Link(in, 0, load, 0);
  struct Case {
    const char* stored;
    std::vector<float> values;
  };
  // The cases cover a backslashed subfolder, a bare file name, and "." and ".." segments that lead
  // back to the first file.
  for (const Case& c : {Case{"waves\\a.wav", {0.5f, -0.5f}}, Case{"b.wav", {0.25f, 0.75f, 1.0f, 0.0f}},
                        Case{".\\waves\\..\\waves\\a.wav", {0.5f, -0.5f}}}) {
    SCOPED_TRACE(c.stored);
    in->text = c.stored;
    load->L2R_TriggerId(load->NewTriggerId(), 1);
    // Both files are stereo, so output 4 reads 2 whether the file holds one frame or two.
    EXPECT_EQ(load->R2L_GetInt(0, 4), 2);
    ASSERT_NE(load->R2L_GetMemArray(0, 0), nullptr);
    EXPECT_EQ(WaveFileComponentsFloatsOf(load->R2L_GetMemArray(0, 0)), c.values);
  }
}

TEST(WaveFileComponents, TheOldBlockGoesAfterTheOutputsAnnouncedTheNewOne) {
  wb::test::TempFolder folder;
  const std::string path = folder.Path() + "/w.wav";
  WriteWave(path, {0.5f, -0.5f, 0.25f, -0.25f});
  wbtest::Schematic s(false);
  CInst* load = WaveFileComponentsMake(s, TypeIds::WaveLoad);
  wbtest::CProbe* in = s.Probe({}, {String});
  in->text = path.c_str();
  s.Link(in, 0, load, 0);
  wbtest::CProbe* sink = s.Probe({Mem}, {});
  s.Link(load, 0, sink, 0);
  load->L2R_TriggerId(load->NewTriggerId(), 1);
  wbtest::MemDependentProbe dependent;
  dependent.held = load->R2L_GetMemArray(0, 0);
  dependent.held->AddDependent(&dependent);
  // Starts at -1 so that an announcement that never came cannot pass for one made with a count of
  // 0.
  int toldWhenAnnounced = -1;
  CMemBlock* announced = nullptr;
  // Runs inside the trigger, so it records how often the dependent had been told at that moment
  // and which block the output already gives.
  sink->onTrigger = [&](DWORD, WORD) {
    toldWhenAnnounced = dependent.told;
    announced = load->R2L_GetMemArray(0, 0);
  };
  load->L2R_TriggerId(load->NewTriggerId(), 1);  // the same file again: a new block
  // Still 0 during the announcement: the old block was alive while the sink heard of its
  // successor. The count reaches 1 only once the trigger has returned.
  EXPECT_EQ(toldWhenAnnounced, 0);
  EXPECT_NE(announced, nullptr);
  EXPECT_EQ(dependent.told, 1);
  EXPECT_EQ(dependent.held, nullptr);
  // Clearing: the outputs see no block, then the old one goes.
  dependent.held = announced;
  // The dependent moves to the second block, since the first one is gone. Its count carries on
  // from 1.
  announced->AddDependent(&dependent);
  load->L2R_TriggerId(load->NewTriggerId(), 2);
  // The 1 is left over from the first block, so the second had not yet been told when the sink saw
  // a null output.
  EXPECT_EQ(toldWhenAnnounced, 1);
  EXPECT_EQ(announced, nullptr);
  EXPECT_EQ(dependent.told, 2);
  EXPECT_EQ(load->R2L_GetInt(0, 4), 0);
}

TEST(WaveFileComponents, WaveLoadKeepsItsSamplesInItsRecord) {
  wbtest::Schematic s(false);
  CInst* load = WaveFileComponentsMake(s, TypeIds::WaveLoad);
  CMemFile file;
  WaveFileComponentsRecord(file, [](CArchive& ar) {
    // The record is rate, channels, number of values, then the values. Four values on two channels
    // make two frames.
    ar << 44100 << 2 << 4;
    for (float v : {0.5f, -1.0f, 2.0f, 0.0f}) ar << v;
  });
  CArchive in(&file, CArchive::load);
  load->LoadData(in, 200);
  EXPECT_EQ(load->R2L_GetInt(0, 1), 44100);
  EXPECT_EQ(load->R2L_GetInt(0, 3), 2);
  EXPECT_EQ(load->R2L_GetInt(0, 4), 2);
  EXPECT_EQ(load->R2L_GetMemArray(0, 0)->GetKind(), 2);
  CMemFile again;
  WaveFileComponentsRecord(again, [&](CArchive& ar) { load->SaveData(ar); });
  CArchive back(&again, CArchive::load);
  std::unique_ptr<CInst> copy(wbtest::MakeKind(TypeIds::WaveLoad, nullptr));
  copy->LoadData(back, 200);
  EXPECT_EQ(WaveFileComponentsFloatsOf(copy->R2L_GetMemArray(0, 0)), (std::vector<float>{0.5f, -1.0f, 2.0f, 0.0f}));

  // A negative count, a huge one (times 4 bytes it would wrap to -4 in 32 bits), and a count of 8
  // with only one value behind it.
  for (const std::vector<int>& damaged : {std::vector<int>{44100, 2, -4}, std::vector<int>{44100, 2, 0x7FFFFFFF},
                                          std::vector<int>{44100, 2, 8, 0}}) {
    CMemFile bad;
    WaveFileComponentsRecord(bad, [&](CArchive& ar) {
      for (int v : damaged) ar << v;
    });
    CArchive ar(&bad, CArchive::load);
    std::unique_ptr<CInst> component(wbtest::MakeKind(TypeIds::WaveLoad, nullptr));
    EXPECT_ANY_THROW(component->LoadData(ar, 200));
    // A refused record must also leave no half-filled block on the output.
    EXPECT_EQ(component->R2L_GetMemArray(0, 0), nullptr);
  }
}

TEST(WaveFileComponents, WaveFileArraySavesWithOrWithoutItsSamples) {
  wbtest::Schematic s(false);
  CInst* array = WaveFileComponentsMake(s, TypeIds::WaveFileArray);
  wbtest::CProbe* flag = s.Probe({}, {Boolean});
  s.Link(flag, 0, array, 8);
  CMemFile file;
  WaveFileComponentsRecord(file, [](CArchive& ar) {
    ar << 2 << 2;            // stereo, two entries
    // An entry is its value count, the values, the rate and the frame count: 4 values in stereo
    // are 2 frames at 8000.
    ar << 4 << 1.0f << 2.0f << 3.0f << 4.0f << 8000 << 2;
    ar << 0 << 0 << 0;       // an empty entry
  });
  CArchive in(&file, CArchive::load);
  array->LoadData(in, 200);
  EXPECT_EQ(*array->R2L_GetIntArray(0, 1), (wb::IntArray{8000, 0}));
  EXPECT_EQ(*array->R2L_GetIntArray(0, 2), (wb::IntArray{2, 0}));

  struct Case {
    bool withoutSamples;
    wb::IntArray rates;
    size_t values;
  };
  for (const Case& c : {Case{false, {8000, 0}, 4}, Case{true, {0, 0}, 0}}) {
    // Nothing is triggered after this, so SaveData has to read input 8 through the link at the
    // moment of saving.
    flag->boolean = c.withoutSamples;
    CMemFile saved;
    WaveFileComponentsRecord(saved, [&](CArchive& ar) { array->SaveData(ar); });
    CArchive back(&saved, CArchive::load);
    std::unique_ptr<CInst> copy(wbtest::MakeKind(TypeIds::WaveFileArray, nullptr));
    copy->LoadData(back, 200);
    wb::MemBlockList* blocks = copy->R2L_GetMemArray2(0, 0);
    ASSERT_EQ(blocks->size(), 2u);  // the count survives either way
    // Without samples the entry comes back as a null block, which counts as 0 values here. Its
    // rate is lost as well, as the expected {0, 0} shows.
    EXPECT_EQ((*blocks)[0] ? WaveFileComponentsFloatsOf((*blocks)[0]).size() : 0u, c.values);
    EXPECT_EQ((*blocks)[1], nullptr);
    EXPECT_EQ(*copy->R2L_GetIntArray(0, 1), c.rates);
  }

  // Before version 85 no channel count (stereo), before 88 no rate and frame count (n / channels).
  CMemFile old;
  // One entry of six values, with neither channels in front nor rate and frames behind. Read as
  // stereo that is 6 / 2 = 3 frames, with rate 0.
  WaveFileComponentsRecord(old, [](CArchive& ar) { ar << 1 << 6 << 0.f << 0.f << 0.f << 0.f << 0.f << 0.f; });
  CArchive oldIn(&old, CArchive::load);
  std::unique_ptr<CInst> older(wbtest::MakeKind(TypeIds::WaveFileArray, nullptr));
  older->LoadData(oldIn, 84);
  EXPECT_EQ(older->R2L_GetInt(0, 3), 2);
  EXPECT_EQ(*older->R2L_GetIntArray(0, 1), (wb::IntArray{0}));
  EXPECT_EQ(*older->R2L_GetIntArray(0, 2), (wb::IntArray{3}));
  EXPECT_EQ((*older->R2L_GetMemArray2(0, 0))[0]->GetKind(), 2);

  // The first two damage the number of entries, the last two the length of the one entry:
  // negative, or 16 values with none following.
  for (const std::vector<int>& damaged :
       {std::vector<int>{2, -1}, std::vector<int>{2, 0x7FFFFFFF}, std::vector<int>{2, 1, -8}, std::vector<int>{2, 1, 16}}) {
    CMemFile bad;
    WaveFileComponentsRecord(bad, [&](CArchive& ar) {
      for (int v : damaged) ar << v;
    });
    CArchive ar(&bad, CArchive::load);
    std::unique_ptr<CInst> component(wbtest::MakeKind(TypeIds::WaveFileArray, nullptr));
    EXPECT_ANY_THROW(component->LoadData(ar, 200));
    // The list must be empty, not sized for entries that were never read.
    EXPECT_TRUE(component->R2L_GetMemArray2(0, 0)->empty());
  }
}

TEST(WaveFileComponents, LinkingTheArrayInputsSendsNoTrigger) {
  wbtest::Schematic s(false);
  CInst* array = WaveFileComponentsMake(s, TypeIds::WaveFileArray);
  wbtest::CProbe* sink = s.Probe({MemArray}, {});
  s.Link(array, 0, sink, 0);
  wbtest::CProbe* count = s.Probe({}, {Int});
  count->integer = 3;
  // The sink is linked beforehand, so any trigger sent while these links are made would be
  // recorded. The offered value of 3 must not size the list either.
  for (int input : {0, 1, 6, 7}) wbtest::ConnectNotified(s.root(), count, 0, array, input);
  EXPECT_TRUE(sink->triggers.empty());
  EXPECT_TRUE(array->R2L_GetMemArray2(0, 0)->empty());
}

TEST(MidiValueComponents, PitchBendStartsAgainWhenItsInputLinksChange) {
  wbtest::Schematic s(false);
  CInst* bend = WaveFileComponentsMake(s, TypeIds::MidiPitchBend);
  wbtest::CProbe* source = s.Probe({}, {Midi});
  wbtest::CProbe* sink = s.Probe({Int}, {});
  s.Link(bend, 0, sink, 0);
  CLink* link = wbtest::ConnectNotified(s.root(), source, 0, bend, 0);
  const BYTE up[3] = {0xE0, 0x7F, 0x7F};
  source->GetOutput(0)->SendMidi(bend->NewTriggerId(), CMidiMessage(up, 3));
  // Two 7-bit data bytes, low one first: 127 + 127 * 128 = 16383, the top of the range. The centre
  // is 64 * 128 = 8192.
  EXPECT_EQ(bend->R2L_GetInt(0, 0), 16383);
  // The bend itself may have fired the sink, so the list is emptied to leave only what unlinking
  // and relinking would send.
  sink->triggers.clear();
  link->Detach(true);
  EXPECT_EQ(bend->R2L_GetInt(0, 0), 0);  // no links: 0, silently
  link->Attach(true);
  EXPECT_EQ(bend->R2L_GetInt(0, 0), 8192);  // linked again: the centre
  EXPECT_TRUE(sink->triggers.empty());
}

TEST(MidiValueComponents, ControllerOutputsFireWithRedrawsDeferredAndTheFlagComesBack) {
  wbtest::Schematic s(false);
  CInst* cc = WaveFileComponentsMake(s, TypeIds::MidiCC);
  wbtest::CProbe* source = s.Probe({}, {Midi});
  wbtest::CProbe* sink = s.Probe({Int, Trigger}, {});
  s.Link(source, 0, cc, 0);
  s.Link(cc, 0, sink, 0);
  s.Link(cc, 1, sink, 1);
  std::vector<bool> deferred;
  // Samples the deferral flag at each firing, so the vector's length also tells how many outputs
  // fired.
  sink->onTrigger = [&](DWORD, WORD) { deferred.push_back(CInstDrawRedraw::IsDeferred()); };
  const BYTE change[3] = {0xB0, 0, 64};
  for (bool before : {false, true}) {
    // Lives until the end of the pass, so the outer deferral is still in force when the flag is
    // checked after the send.
    std::optional<wb::ScopedRedrawDeferral> outer;  // MIDI already being delivered
    if (before) outer.emplace();
    deferred.clear();
    source->GetOutput(0)->SendMidi(cc->NewTriggerId(), CMidiMessage(change, 3));
    // The first pass fires both outputs. The second sends the same value 64 again, so only one
    // fires, and the flag must be set each time.
    EXPECT_EQ(deferred, (std::vector<bool>(before ? 1 : 2, true)));  // the value changed only the first time
    // The flag returns to what it was before the send, not simply to false: an outer deferral has
    // to survive the inner one.
    EXPECT_EQ(CInstDrawRedraw::IsDeferred(), before);
  }
  EXPECT_FALSE(CInstDrawRedraw::IsDeferred());
}
