// The bus creator and extractor inside a schematic: element inputs following the names text with
// the same connectors coming back from the spares, surplus linked inputs kept as "*not
// applicable", a bus pull for a name listed twice answered by the first, a trigger reaching an
// extractor output twice in one wave sent once, and no more element connectors than the record's
// one-byte count can bring back; the extractor's block of stream slots.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/logic/InstBus.h"
#include "model/Link.h"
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
