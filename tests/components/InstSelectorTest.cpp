// The selector and the multiplexer inside a schematic: a free Template input that follows the
// links, the type adopted from the first link and given up when everything is unlinked, the
// spare never selected, an unselected multiplexer output answering neutral values, and damaged
// connector counts refused before anything is made.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "model/Link.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

std::vector<int> InputTypes(CInst* component) {
  std::vector<int> types;
  for (CConnectorIn* input : component->GetInputs()) types.push_back(input->GetType());
  return types;
}

}  // namespace

TEST(InstSelector, TheFreeInputFollowsTheLinksAndTheTypeTheFirstOne) {
  wbtest::Schematic s;
  CInst* selector = s.Add(wbtest::MakeKind(TypeIds::Selector, s.root()));
  EXPECT_EQ(selector->GetTypeId(), TypeIds::Selector);
  wbtest::CProbe* source = s.Probe({}, {Float, Float, Int});
  EXPECT_EQ(InputTypes(selector), (std::vector<int>{Int, Template}));
  CLink* first = wbtest::ConnectNotified(s.root(), source, 0, selector, 1);
  EXPECT_EQ(InputTypes(selector), (std::vector<int>{Int, Float, Template}));
  EXPECT_EQ(selector->GetOutput(0)->GetType(), Float);
  CLink* second = wbtest::ConnectNotified(s.root(), source, 1, selector, 2);
  EXPECT_EQ(InputTypes(selector), (std::vector<int>{Int, Float, Float, Template}));
  // The index past the end selects the last linked input, never the spare.
  source->number = 4.5f;
  wbtest::CProbe* index = s.Probe({}, {Int});
  index->integer = 9;
  wbtest::ConnectNotified(s.root(), index, 0, selector, 0);
  wbtest::CProbe* reader = s.Probe({Float}, {});
  s.Link(selector, 0, reader, 0);
  EXPECT_EQ(reader->GetInput(0)->GetFloat(selector->NewTriggerId()), 4.5f);
  second->Detach(true);
  delete second;
  first->Detach(true);
  delete first;
  // One free input again; the output, still linked, keeps the type.
  EXPECT_EQ(InputTypes(selector), (std::vector<int>{Int, Template}));
  EXPECT_EQ(selector->GetOutput(0)->GetType(), Float);
  s.root()->GetContents()->RemoveComponent(reader);
  delete reader;
  selector->AdaptOutputTypes(0);
  selector->AdaptInputTypes(1);
  EXPECT_EQ(selector->GetOutput(0)->GetType(), Template);
}

TEST(InstSelector, UnselectedMultiplexerOutputsAnswerNeutralValues) {
  wbtest::Schematic s;
  CInst* mux = s.Add(wbtest::MakeKind(TypeIds::Multiplexer, s.root()));
  wbtest::CProbe* source = s.Probe({}, {String, Int});
  source->text = "x";
  wbtest::ConnectNotified(s.root(), source, 0, mux, 1);
  wbtest::CProbe* reader = s.Probe({String, String}, {});
  wbtest::ConnectNotified(s.root(), mux, 0, reader, 0);
  wbtest::ConnectNotified(s.root(), mux, 1, reader, 1);
  ASSERT_EQ(mux->GetOutputCount(), 3);
  EXPECT_STREQ(reader->GetInput(0)->GetString(1).GetString(), "x");
  EXPECT_STREQ(reader->GetInput(1)->GetString(2).GetString(), "");
  source->integer = 1;
  wbtest::ConnectNotified(s.root(), source, 1, mux, 0);
  EXPECT_STREQ(reader->GetInput(0)->GetString(3).GetString(), "");
  EXPECT_STREQ(reader->GetInput(1)->GetString(4).GetString(), "x");
}

TEST(InstSelector, DamagedCountsAreRefused) {
  for (int typeId : {TypeIds::Selector, TypeIds::Multiplexer}) {
    for (int count : {-1, 1 << 30}) {
      SCOPED_TRACE(count);
      CMemFile file;
      {
        CArchive out(&file, CArchive::store);
        out << count << 2;
      }
      file.SeekToBegin();
      CArchive in(&file, CArchive::load);
      std::unique_ptr<CInst> router(wbtest::MakeKind(typeId, nullptr));
      const int before = router->GetInputCount() + router->GetOutputCount();
      EXPECT_THROW(router->LoadData(in, 200), std::runtime_error);
      EXPECT_EQ(router->GetInputCount() + router->GetOutputCount(), before);
    }
  }
}
