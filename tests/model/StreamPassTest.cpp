// Stream passes over connectors and links: which inputs pass through and which take a merge area
// with its load, merge and store code (read back by objdump), the value slots of scalar outputs
// that feed stream code, the bus merge slots by member name, the poly stream visit that crosses
// each link once, and the same passes across a wireless link with one or several feeding outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "catalogue/TypeIdNames.h"
#include "engine/MonoSoundProcess.h"
#include "model/InstWireless.h"
#include "catalogue/ComponentCreators.h"
#include "tests/support/Objdump.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;
using wbtest::Listing;

// A stream source: its output lies at `offset`; it records the passes that reach it, takes
// `size` bytes in the offset pass and reports `names` as its bus members.
class CSource : public CProbe {
 public:
  CSource(CInstCustom* parent, int type, int at) : CProbe(parent, {}, {type}) { offset = at; }
  int size = 16;
  wb::StringArray names;
  std::vector<int> allocatedAt;  // the counter as each allocation pass arrived
  int compiles = 0;
  int inits = 0;
  int visits = 0;
  void R2L_AllocateOffsets(DWORD, int& next, WORD) override {
    allocatedAt.push_back(next);
    next += size;
  }
  void R2L_AllocateOffsets2(void*, DWORD, int& next, WORD) override {
    allocatedAt.push_back(next);
    next += size;
  }
  void R2L_BusGetNames(DWORD, wb::StringArray* list, WORD) override { list->insert(list->end(), names.begin(), names.end()); }
  int R2L_GetOffset2(const CString& name, DWORD, WORD) override { return offset + (name == "y" ? 16 : 0); }
  void R2L_Compile(DWORD, int, BYTE*, int&, WORD) override { ++compiles; }
  void R2L_InitData(DWORD, CMonoSoundProcess*, WORD) override { ++inits; }
  void R2L_GetPolyStreamEndPoints(DWORD, CStreamEndPoints*, WORD) override { ++visits; }
  void L2R_GetPolyStreamEndPoints(DWORD, CStreamEndPoints*, WORD) override { ++visits; }
};

Listing Disassemble(const std::vector<BYTE>& buffer, int size) {
  return wbtest::Texts(wbtest::Objdump(buffer.data(), static_cast<size_t>(size), true));
}

std::string At(int offset) {
  char text[32];
  std::snprintf(text, sizeof text, "[rbp+0x%x]", offset);
  return text;
}

// Compiles stage 1 (the slot of the conversion code) for the input and disassembles it.
Listing CompileStage(CConnectorIn* input, DWORD pass) {
  std::vector<BYTE> buffer(512, 0);
  int position = 0;
  input->R2L_Compile(pass, 1, buffer.data(), position);
  input->R2L_Compile(pass, 1, buffer.data(), position);  // a repeat adds nothing
  return position == 0 ? Listing() : Disassemble(buffer, position);
}

TEST(StreamPasses, PassThroughMergeAreaOrOwnSlot) {
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  struct Case {
    const char* name;
    int inputType;
    std::vector<int> sourceTypes;  // one link from each
    int allocated;                 // bytes the input takes of its own
    int offsetFromSource;          // the input reads this source's offset (-1: its own slot)
    Listing code;                  // {} when no code of its own; "own" stands for the own slot
  };
  const std::vector<Case> cases = {
      {"one link, same variant", Poly, {Poly}, 0, 0, {}},
      {"two links", Poly, {Poly, Poly}, 64, -1,
       {"movaps xmm0,XMMWORD PTR " + At(2000), "addps xmm0,XMMWORD PTR " + At(3000),
        "movaps XMMWORD PTR " + At(1000) + ",xmm0"}},
      {"a float stream into a double input", StreamDouble, {Stream}, 64, -1,
       {"fld DWORD PTR " + At(2000), "fstp QWORD PTR " + At(1032), "fld DWORD PTR " + At(2004),
        "fstp QWORD PTR " + At(1040), "fld DWORD PTR " + At(2008), "fstp QWORD PTR " + At(1048),
        "fld DWORD PTR " + At(2012), "fstp QWORD PTR " + At(1056), "movapd xmm0,XMMWORD PTR " + At(1032),
        "movapd xmm1,XMMWORD PTR " + At(1048), "movapd XMMWORD PTR " + At(1000) + ",xmm0",
        "movapd XMMWORD PTR " + At(1016) + ",xmm1"}},
      {"unlinked stream input", Mono, {}, 64, -1, {}},
      {"unlinked float input reads a zeroed area too", Float, {}, 64, -1, {}},
      {"linked float input takes no part", Float, {Float}, 0, -2, {}},
  };
  DWORD pass = 40;
  for (const Case& c : cases) {
    wbtest::Schematic s;
    CProbe* reader = s.Probe({c.inputType}, {});
    std::vector<CSource*> sources;
    for (size_t i = 0; i < c.sourceTypes.size(); ++i) {
      sources.push_back(s.Add(new CSource(s.root(), c.sourceTypes[i], 2000 + 1000 * static_cast<int>(i))));
      s.Link(sources.back(), 0, reader, 0);
    }
    CConnectorIn* input = reader->GetInput(0);
    int counter = 1000;
    input->R2L_AllocateOffsets(++pass, counter);
    input->R2L_AllocateOffsets(pass, counter);
    const int sourceBytes = c.inputType == Float ? 0 : 16 * static_cast<int>(c.sourceTypes.size());
    EXPECT_EQ(counter, 1000 + c.allocated + sourceBytes) << c.name;
    for (CSource* source : sources) EXPECT_EQ(source->allocatedAt.size(), c.inputType == Float ? 0u : 1u) << c.name;
    const int expected = c.offsetFromSource == -1 ? 1000 : c.offsetFromSource == -2 ? 0 : 2000;
    EXPECT_EQ(input->GetOffset(pass), expected) << c.name;
    EXPECT_EQ(CompileStage(input, pass), c.code) << c.name;
    for (CSource* source : sources) EXPECT_EQ(source->compiles, c.inputType == Float ? 0 : 1) << c.name;
  }
}

TEST(StreamPasses, ScalarOutputsFeedStreamCodeThroughAValueSlot) {
  struct Case {
    int type;
    std::function<void(CProbe&, int)> set;  // the value n
  };
  const Case cases[] = {
      {Float, [](CProbe& p, int n) { p.number = n + 0.5f; }},
      {Int, [](CProbe& p, int n) { p.integer = n; }},
      {String, [](CProbe& p, int n) { p.text = FormatString("%d.5", n); }},
      {Boolean, [](CProbe& p, int n) { p.boolean = n % 2 == 1; }},
  };
  for (const Case& c : cases) {
    wbtest::Schematic s;
    CProbe* source = s.Probe({}, {c.type});
    CProbe* reader = s.Probe({Mono}, {});
    c.set(*source, 1);
    CLink* link = s.Link(source, 0, reader, 0);
    CConnectorOut* out = source->GetOutput(0);
    int counter = CMonoSoundProcess::kStreamDataOffset;
    reader->GetInput(0)->R2L_AllocateOffsets(7, counter);
    EXPECT_EQ(counter, CMonoSoundProcess::kStreamDataOffset + 16) << c.type;
    EXPECT_EQ(reader->GetInput(0)->GetOffset(7), CMonoSoundProcess::kStreamDataOffset) << c.type;
    auto process = std::make_unique<CMonoSoundProcess>(&s.synth, CMonoSoundProcess::kStreamDataOffset + 64);
    reader->GetInput(0)->R2L_InitData(7, process.get());
    auto lanes = [&] {
      std::vector<float> v(4);
      std::memcpy(v.data(), process->GetDataBlock() + CMonoSoundProcess::kStreamDataOffset, 16);
      return v;
    };
    const float one = c.type == Int || c.type == Boolean ? 1.0f : 1.5f;
    EXPECT_EQ(lanes(), std::vector<float>(4, one)) << c.type;
    // A trigger writes the new value into the slot.
    c.set(*source, 2);
    out->SendTrigger(source->NewTriggerId());
    const float two = c.type == Int ? 2.0f : c.type == Boolean ? 0.0f : 2.5f;
    EXPECT_EQ(lanes(), std::vector<float>(4, two)) << c.type;
    // The process goes away: the slot lets go of it, and triggers write nowhere.
    process.reset();
    EXPECT_EQ(out->GetValueSlot()->process.load(), nullptr);
    out->SendTrigger(source->NewTriggerId());
    // Removing the link drops the slot; the next allocation makes it again.
    link->Delete();
    EXPECT_EQ(out->GetValueSlot(), nullptr);
  }
}

TEST(StreamPasses, BusMembersGetSlotsOfTheInputsOwn) {
  if (!wbtest::HaveObjdump()) GTEST_SKIP() << "objdump is not installed";
  wbtest::Schematic s;
  CProbe* reader = s.Probe({Bus}, {});
  CSource* a = s.Add(new CSource(s.root(), Bus, 2000));
  CSource* b = s.Add(new CSource(s.root(), Bus, 3000));
  a->names = {"x", "y"};
  b->names = {"x"};
  s.Link(a, 0, reader, 0);
  s.Link(b, 0, reader, 0);
  CConnectorIn* input = reader->GetInput(0);
  int counter = 1000;
  input->R2L_AllocateOffsets2(nullptr, 5, counter);
  input->R2L_AllocateOffsets2(nullptr, 5, counter);
  // Both sources first (16 each), then the merge area, then x and y.
  EXPECT_EQ(a->allocatedAt, std::vector<int>{1000});
  EXPECT_EQ(b->allocatedAt, std::vector<int>{1016});
  EXPECT_EQ(input->R2L_GetOffset2("x", 5), 1064);
  EXPECT_EQ(input->R2L_GetOffset2("y", 5), 1096);
  EXPECT_EQ(counter, 1128);
  // A member no source reported: the first link's answer, and no code.
  EXPECT_EQ(input->R2L_GetOffset2("z", 5), 2000);
  std::vector<BYTE> buffer(256, 0);
  int position = 0;
  input->R2L_Compile2("z", 5, 1, buffer.data(), position);
  EXPECT_EQ(position, 0);
  input->R2L_Compile2("y", 5, 1, buffer.data(), position);
  EXPECT_EQ(Disassemble(buffer, position),
            (Listing{"movaps xmm0,XMMWORD PTR " + At(2016), "addps xmm0,XMMWORD PTR " + At(3016),
                     "movaps XMMWORD PTR " + At(1096) + ",xmm0"}));
}

TEST(StreamPasses, ThePolyVisitCrossesEachLinkOnceAndStopsAtOtherTypes) {
  wbtest::Schematic s;
  CSource* a = s.Add(new CSource(s.root(), Poly, 0));
  CSource* b = s.Add(new CSource(s.root(), Poly, 0));
  b->AddInput(Poly, 0, 1);
  CSource* c = s.Add(new CSource(s.root(), Poly, 0));
  c->AddInput(Poly, 0, 1);
  CSource* d = s.Add(new CSource(s.root(), Float, 0));
  d->AddInput(Float, 0, 1);
  s.Link(a, 0, b, 0);
  s.Link(a, 0, c, 0);
  s.Link(c, 0, b, 0);
  s.Link(d, 0, c, 0);
  b->GetInput(0)->R2L_GetPolyStreamEndPoints(9, nullptr);
  // From b's input: a's output, then c's input (downstream of a), then c's output (the link c-b);
  // the link a-b is not crossed again, d's Float output stops the visit, and the start is not
  // an arrival.
  EXPECT_EQ(a->visits, 1);
  EXPECT_EQ(c->visits, 2);
  EXPECT_EQ(b->visits, 0);
  EXPECT_EQ(d->visits, 0);
  b->GetInput(0)->R2L_GetPolyStreamEndPoints(9, nullptr);
  EXPECT_EQ(a->visits + c->visits, 3);
  b->GetInput(0)->R2L_GetPolyStreamEndPoints(10, nullptr);
  EXPECT_EQ(a->visits + c->visits, 6);
}

// --- across a wireless link ---

struct WirelessNet {
  CSynth synth;
  std::unique_ptr<CInstCustom> root{new CInstCustom(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &synth)};
  CInstCustom* sub = nullptr;
  CInstWirelessIn* in = nullptr;
  std::vector<CSource*> sources;

  CInst* Place(CInstCustom* module, int typeId) {
    const float position[2] = {1, 1};
    CInst* component = wb::CreateComponentChecked(typeId, module, position);
    module->GetContents()->AddComponent(component);
    return component;
  }
  // `feeders` Int outputs named N in the root, each fed by a source; the input in a sub-module.
  WirelessNet(int feeders, int type) {
    sub = static_cast<CInstCustom*>(Place(root.get(), TypeIds::Custom));
    in = static_cast<CInstWirelessIn*>(Place(sub, TypeIds::WirelessInStatic));
    in->SetWirelessName("N");
    in->GetOutput(0)->SetType(type);
    for (int i = 0; i < feeders; ++i) {
      auto* out = static_cast<CInstWirelessOut*>(Place(root.get(), TypeIds::WirelessOutStaticInt));
      out->SetWirelessName("N");
      out->GetInput(0)->SetType(type);
      auto* source = new CSource(root.get(), type, 2000 + 1000 * i);
      root->GetContents()->AddComponent(source);
      root->CreateLink(source, 0, out, 0);
      sources.push_back(source);
      out->Relink();
    }
  }
};

TEST(WirelessStreams, SeveralFeedingOutputsSumIntoTheInputsOwnSlot) {
  WirelessNet n(2, Mono);
  ASSERT_EQ(n.in->GetFeedingOutputs().size(), 2u);
  int counter = 64;
  n.in->R2L_AllocateOffsets(3, counter, 0);
  EXPECT_EQ(n.in->R2L_GetOffset(3, 0), 64);
  EXPECT_EQ(n.sources[0]->allocatedAt, std::vector<int>{80});
  EXPECT_EQ(n.sources[1]->allocatedAt, std::vector<int>{96});
  EXPECT_EQ(counter, 112);
  n.in->R2L_AllocateOffsets(3, counter, 0);
  EXPECT_EQ(counter, 112);
  if (wbtest::HaveObjdump()) {
    std::vector<BYTE> buffer(256, 0);
    int position = 0;
    n.in->R2L_Compile(3, 1, buffer.data(), position, 0);
    n.in->R2L_Compile(3, 1, buffer.data(), position, 0);
    EXPECT_EQ(Disassemble(buffer, position),
              (Listing{"movaps xmm0,XMMWORD PTR " + At(2000), "addps xmm0,XMMWORD PTR " + At(3000),
                       "movaps XMMWORD PTR " + At(64) + ",xmm0"}));
  }
  for (CSource* source : n.sources) EXPECT_EQ(source->compiles, 1);
  n.in->R2L_InitData(3, nullptr, 0);
  n.in->R2L_InitData(3, nullptr, 0);
  for (CSource* source : n.sources) EXPECT_EQ(source->inits, 1);
}

TEST(WirelessStreams, OneFeedingOutputPassesStraightThroughAndNoneAnswersZero) {
  WirelessNet one(1, Mono);
  int counter = 64;
  one.in->R2L_AllocateOffsets(3, counter, 0);
  EXPECT_EQ(one.sources[0]->allocatedAt, std::vector<int>{64});
  EXPECT_EQ(one.in->R2L_GetOffset(3, 0), 2000);
  EXPECT_EQ(one.in->GetStreamCache(), nullptr);
  WirelessNet none(0, Mono);
  none.in->R2L_AllocateOffsets(3, counter, 0);
  EXPECT_EQ(counter, 80);
  EXPECT_EQ(none.in->R2L_GetOffset(3, 0), 0);
  // A wireless link that carries no stream takes no part.
  WirelessNet floats(2, Float);
  floats.in->R2L_AllocateOffsets(3, counter, 0);
  EXPECT_EQ(counter, 80);
  EXPECT_EQ(floats.in->R2L_GetOffset(3, 0), 0);
}

// Four doubles do not fit in 16 bytes: the sum of double streams gets 32.
TEST(WirelessStreams, ADoubleStreamSlotHoldsFourDoubles) {
  WirelessNet n(2, MonoDouble);
  int counter = 64;
  n.in->R2L_AllocateOffsets(3, counter, 0);
  EXPECT_EQ(n.sources[0]->allocatedAt, std::vector<int>{96});
}

TEST(WirelessStreams, MemberNamesGetSlotsOnceInTheOrderReported) {
  WirelessNet n(2, Mono);
  n.sources[0]->names = {"x", "y"};
  n.sources[1]->names = {"x"};
  n.sources[0]->size = n.sources[1]->size = 8;
  int counter = 100;
  n.in->R2L_AllocateOffsets2(nullptr, 4, counter, 0);
  n.in->R2L_AllocateOffsets2(nullptr, 4, counter, 0);
  // The sources first (the counter then stands at 116), then the input's area, x and y.
  const int n0 = 116;
  EXPECT_EQ(n.in->GetStreamCache()->bus.busOffset, n0);
  EXPECT_EQ(n.in->R2L_GetOffset2("x", 4, 0), n0 + 32);
  EXPECT_EQ(n.in->R2L_GetOffset2("y", 4, 0), n0 + 64);
  EXPECT_EQ(counter, n0 + 96);
  EXPECT_EQ(n.in->R2L_GetOffset2("z", 4, 0), 2000);  // the first feeding output's answer
}

}  // namespace
