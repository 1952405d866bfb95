// The bus creator and extractor inside a schematic: element inputs following the names text with
// the same connectors coming back from the spares, surplus linked inputs kept as "*not
// applicable", a bus pull for a name listed twice answered by the first, a trigger reaching an
// extractor output twice in one wave sent once, and no more element connectors than the record's
// one-byte count can bring back; the extractor's block of stream slots; the per-voice passes,
// the data pass and the poly end-point walks across the bus.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/bus/InstBus.h"
#include "engine/StreamEndPoint.h"
#include "model/Link.h"
#include "model/VoiceInitContext.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

void SetNames(wbtest::CProbe* names, CInst* end, const char* text) {
  names->text = text;
  end->L2R_TriggerId(end->NewTriggerId(), 0);
}

}  // namespace

TEST(InstBus, CreatorInputsFollowTheNamesAndComeBackFromTheSpares) {
  wbtest::Schematic s;
  auto* create = s.Add(wbtest::MakeKind<CInstBusCreate>(TypeIds::BusCreate, s.root()));
  wbtest::CProbe* names = s.Probe({}, {String});
  s.Link(names, 0, create, 0);
  SetNames(names, create, "a, b ,c");
  ASSERT_EQ(create->GetInputCount(), 4);
  EXPECT_STREQ(create->GetInput(2)->GetLabel().GetString(), "b");
  CConnectorIn* const b = create->GetInput(2);
  CConnectorIn* const c = create->GetInput(3);
  SetNames(names, create, "a");
  EXPECT_EQ(create->GetInputCount(), 2);
  SetNames(names, create, "a,b,c");
  EXPECT_EQ(create->GetInput(2), b);
  EXPECT_EQ(create->GetInput(3), c);
  // A linked surplus input stays, as "*not applicable", and so does every input before it.
  wbtest::CProbe* source = s.Probe({}, {Float});
  s.Link(source, 0, create, 3);
  SetNames(names, create, "a");
  ASSERT_EQ(create->GetInputCount(), 4);
  EXPECT_STREQ(create->GetInput(3)->GetLabel().GetString(), "*not applicable");
  EXPECT_EQ(create->GetInput(3)->GetType(), Template);
}

TEST(InstBus, PullsByNameAndOneTriggerPerWave) {
  wbtest::Schematic s;
  auto* create = s.Add(wbtest::MakeKind<CInstBusCreate>(TypeIds::BusCreate, s.root()));
  auto* extract = s.Add(wbtest::MakeKind<CInstBusExtract>(TypeIds::BusExtract, s.root()));
  wbtest::CProbe* names = s.Probe({}, {String, String});
  s.Link(names, 0, create, 0);
  SetNames(names, create, "v,v,w");
  wbtest::CProbe* first = s.Probe({}, {Int});
  wbtest::CProbe* second = s.Probe({}, {Int});
  first->integer = 2;
  second->integer = 7;
  s.Link(first, 0, create, 1);
  s.Link(second, 0, create, 2);
  s.Link(create, 0, extract, 1);
  s.Link(create, 0, extract, 1);  // two links into the bus input: one wave arrives twice
  names->text = "v,u";
  s.Link(names, 1, extract, 0);
  extract->L2R_TriggerId(extract->NewTriggerId(), 0);
  ASSERT_EQ(extract->GetOutputCount(), 2);
  wbtest::CProbe* reader = s.Probe({Trigger, Trigger}, {});
  s.Link(extract, 0, reader, 0);
  s.Link(extract, 1, reader, 1);
  // The first 'v' answers (summed over the two bus links), 'u' is no element: neutral.
  EXPECT_EQ(extract->R2L_GetInt(extract->NewTriggerId(), 0), 4);
  EXPECT_TRUE(extract->R2L_GetBoolean(extract->NewTriggerId(), 0));
  EXPECT_EQ(extract->R2L_GetInt(extract->NewTriggerId(), 1), 0);
  reader->triggers.clear();
  first->GetOutput(0)->SendTrigger(first->NewTriggerId());
  ASSERT_EQ(reader->triggers.size(), 1u);
  EXPECT_EQ(reader->triggers[0].index, 0);
}

TEST(InstBus, NoMoreElementConnectorsThanTheRecordCanCount) {
  CString many;
  for (int k = 0; k < 300; ++k) many += FormatString(k ? ",n%d" : "n%d", k);
  wbtest::Schematic s;
  auto* create = s.Add(wbtest::MakeKind<CInstBusCreate>(TypeIds::BusCreate, s.root()));
  auto* extract = s.Add(wbtest::MakeKind<CInstBusExtract>(TypeIds::BusExtract, s.root()));
  wbtest::CProbe* names = s.Probe({}, {String});
  s.Link(names, 0, create, 0);
  s.Link(names, 0, extract, 0);
  SetNames(names, create, many.GetString());
  SetNames(names, extract, many.GetString());
  EXPECT_EQ(create->GetInputCount(), 1 + wb::kMaxBusElements);
  EXPECT_EQ(extract->GetOutputCount(), wb::kMaxBusElements);
  // Saved and read again: every element connector comes back, so every link can attach.
  for (CInst* end : std::initializer_list<CInst*>{create, extract}) {
    CMemFile file;
    {
      CArchive out(&file, CArchive::store);
      end->SaveData(out);
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    std::unique_ptr<CInst> loaded(wbtest::MakeKind<CInst>(end == create ? TypeIds::BusCreate : TypeIds::BusExtract, nullptr));
    loaded->LoadData(in, 200);
    EXPECT_EQ(loaded->GetInputCount(), end->GetInputCount());
    EXPECT_EQ(loaded->GetOutputCount(), end->GetOutputCount());
  }
}

TEST(InstBus, TheExtractorsStreamBlockHoldsASlotPerStreamOutput) {
  wbtest::Schematic s;
  auto* extract = s.Add(wbtest::MakeKind<CInstBusExtract>(TypeIds::BusExtract, s.root()));
  wbtest::CProbe* names = s.Probe({}, {String});
  s.Link(names, 0, extract, 0);
  SetNames(names, extract, "a,b,c,d");
  ASSERT_EQ(extract->GetOutputCount(), 4);
  const int types[4] = {Float, Mono, Float, Poly};
  for (int j = 0; j < 4; ++j) extract->GetOutput(j)->SetType(types[j]);
  // 32 bytes of scratch, then one 32-byte slot for each of the two stream outputs.
  int cursor = 64;
  extract->R2L_AllocateOffsets(7, cursor, 0);
  EXPECT_EQ(cursor, 64 + 96);
  EXPECT_EQ(extract->R2L_GetOffset(7, 1), 64 + 32);
  EXPECT_EQ(extract->R2L_GetOffset(7, 3), 64 + 64);
  // Once per pass, and never through an output beyond the names.
  cursor = 500;
  extract->R2L_AllocateOffsets(7, cursor, 2);
  EXPECT_EQ(cursor, 500);
  SetNames(names, extract, "a,b,c");
  extract->R2L_AllocateOffsets(8, cursor, 5);
  EXPECT_EQ(cursor, 500);
}

namespace {

// A poly source that records the per-voice passes reaching it (whether the context was active)
// and the sound process of the data pass, and a poly end point that the walks collect.
class CVoiceSource : public wbtest::CProbe, public IPolyStreamEndPoint {
 public:
  explicit CVoiceSource(CInstCustom* parent) : CProbe(parent, {Poly}, {Poly}) {}
  std::vector<bool> soundActive;
  CMonoSoundProcess* process = nullptr;
  void R2L_InitSound(DWORD, CSoundObject* sound, WORD) override { soundActive.push_back(sound && sound->active); }
  void R2L_InitData(DWORD, CMonoSoundProcess* given, WORD) override { process = given; }
  // Reached going back from a bus: it is an end point of its own section.
  void R2L_GetPolyStreamEndPoints(DWORD, CStreamEndPoints* collector, WORD) override { collector->insert(this); }
  bool IsStandalone() override { return false; }
};

class CVoiceSink : public wbtest::CProbe, public IPolyStreamEndPoint {
 public:
  explicit CVoiceSink(CInstCustom* parent) : CProbe(parent, {Poly}, {}) {}
  void L2R_GetPolyStreamEndPoints(DWORD, CStreamEndPoints* collector, WORD) override { collector->insert(this); }
  bool IsStandalone() override { return false; }
};

}  // namespace

// The creator's elements a, b, c; the extractor's outputs b and a. A section's full pass asks for
// the extracted elements by name and marks them; the whole-bus pass after it initialises every
// element, the unmarked one (c) with the context inactive; without a full pass before it, every
// element is initialised inactive.
TEST(InstBus, VoicePassesAndEndPointWalksCrossTheBus) {
  wbtest::Schematic s;
  auto* create = s.Add(wbtest::MakeKind<CInstBusCreate>(TypeIds::BusCreate, s.root()));
  auto* extract = s.Add(wbtest::MakeKind<CInstBusExtract>(TypeIds::BusExtract, s.root()));
  wbtest::CProbe* names = s.Probe({}, {String});
  s.Link(names, 0, create, 0);
  SetNames(names, create, "a,b,c");
  std::vector<CVoiceSource*> sources;
  for (int k = 0; k < 3; ++k) {
    sources.push_back(s.Add(new CVoiceSource(s.root())));
    wbtest::ConnectNotified(s.root(), sources.back(), 0, create, k + 1);
  }
  wbtest::ConnectNotified(s.root(), create, 0, extract, 1);
  wbtest::CProbe* extractNames = s.Probe({}, {String});
  s.Link(extractNames, 0, extract, 0);
  SetNames(extractNames, extract, "b,a");
  auto* sinkB = s.Add(new CVoiceSink(s.root()));
  auto* sinkA = s.Add(new CVoiceSink(s.root()));
  wbtest::ConnectNotified(s.root(), extract, 0, sinkB, 0);
  wbtest::ConnectNotified(s.root(), extract, 1, sinkA, 0);
  ASSERT_EQ(extract->GetOutput(0)->GetType(), Poly);

  CVoiceInitContext context;
  context.active = true;
  context.selectedRoutesOnly = true;
  context.passId = 500;
  extract->R2L_InitSound(500, &context, 0);  // the full pass: b, then a, by name
  extract->R2L_InitSound(500, &context, 1);
  context.selectedRoutesOnly = false;
  extract->R2L_InitSound(501, &context, 0);  // the whole bus
  EXPECT_EQ(sources[0]->soundActive, (std::vector<bool>{true, true}));
  EXPECT_EQ(sources[1]->soundActive, (std::vector<bool>{true, true}));
  EXPECT_EQ(sources[2]->soundActive, (std::vector<bool>{false}));
  EXPECT_TRUE(context.active);  // restored after each call
  context.passId = 600;          // another section: the marks of pass 500 do not count
  extract->R2L_InitSound(601, &context, 0);
  EXPECT_EQ(sources[0]->soundActive.back(), false);
  EXPECT_EQ(sources[2]->soundActive.size(), 2u);

  // The data pass initialises the element for the process it is given.
  auto* process = reinterpret_cast<CMonoSoundProcess*>(0x1000);
  extract->R2L_InitData(700, process, 1);
  EXPECT_EQ(sources[0]->process, process);
  EXPECT_EQ(sources[1]->process, nullptr);

  // Forward from element b's source: the end point behind extractor output 0 ("b") only.
  CStreamEndPoints forward;
  sources[1]->GetOutput(0)->L2R_GetPolyStreamEndPoints(800, &forward);
  EXPECT_EQ(forward, (CStreamEndPoints{{static_cast<IPolyStreamEndPoint*>(sinkB)}}));
  // Backward from extractor output 1 ("a"): element a's source, then forward over the bus
  // again under the same name, to the end point behind output 1.
  CStreamEndPoints backward;
  extract->R2L_GetPolyStreamEndPoints(801, &backward, 1);
  EXPECT_EQ(backward, (CStreamEndPoints{{static_cast<IPolyStreamEndPoint*>(sources[0]),
                                         static_cast<IPolyStreamEndPoint*>(sinkA)}}));
}
