// The modulation matrix's connectors inside a schematic: a free stream input and output that
// follow the links, the same connectors back after an undone unlink, Template again when nothing
// is linked, the routes of a text, and damaged connector counts refused.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/logic/InstModMatrix.h"
#include "model/Link.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

}  // namespace

TEST(InstModMatrix, FreeConnectorsFollowTheLinksAndTheTextMakesTheRoutes) {
  wbtest::Schematic s;
  CInstModMatrix* matrix = s.Add(wbtest::MakeKind<CInstModMatrix>(TypeIds::ModMatrix, s.root()));
  wbtest::CProbe* streams = s.Probe({}, {Mono, Mono, String});
  CLink* first = wbtest::ConnectNotified(s.root(), streams, 0, matrix, 1);
  ASSERT_EQ(matrix->GetInputCount(), 3);
  EXPECT_EQ(matrix->GetInput(1)->GetType(), Mono);
  EXPECT_EQ(matrix->GetInput(2)->GetType(), Template);
  EXPECT_EQ(matrix->GetOutputCount(), 1);  // the free output
  CLink* second = wbtest::ConnectNotified(s.root(), streams, 1, matrix, 2);
  CConnectorIn* const input2 = matrix->GetInput(2);
  ASSERT_EQ(matrix->GetInputCount(), 4);
  second->Detach(true);
  EXPECT_EQ(matrix->GetInputCount(), 3);
  second->Attach(true);  // an undone unlink: the same connector again
  ASSERT_EQ(matrix->GetInputCount(), 4);
  EXPECT_EQ(matrix->GetInput(2), input2);
  wbtest::CProbe* reader = s.Probe({Mono, Mono}, {});
  wbtest::ConnectNotified(s.root(), matrix, 0, reader, 0);
  wbtest::ConnectNotified(s.root(), matrix, 1, reader, 1);
  ASSERT_EQ(matrix->GetOutputCount(), 3);
  EXPECT_EQ(matrix->GetOutput(1)->GetType(), Mono);
  EXPECT_EQ(matrix->GetOutput(2)->GetType(), Template);
  // Out-of-range and negative pairs dropped, a lone last token ignored, "x" read as 0.
  streams->text = "1,0, 0,1, 5,1, 1,0, 0,9, -1,0, x,1, 7";
  wbtest::ConnectNotified(s.root(), streams, 2, matrix, 0);
  matrix->L2R_TriggerId(matrix->NewTriggerId(), 0);
  EXPECT_EQ(matrix->GetRoutesByOutput(), (std::vector<std::vector<int>>{{1, 1}, {0, 0}}));
  second->Detach(true);
  delete second;
  first->Detach(true);
  delete first;
  for (CLink* link : std::vector<CLink*>(matrix->GetOutput(0)->GetLinks())) {
    link->Detach(true);
    delete link;
  }
  for (CLink* link : std::vector<CLink*>(matrix->GetOutput(1)->GetLinks())) {
    link->Detach(true);
    delete link;
  }
  matrix->AdaptOutputTypes(0);
  EXPECT_EQ(matrix->GetInputCount(), 2);
  EXPECT_EQ(matrix->GetOutputCount(), 1);
  EXPECT_EQ(matrix->GetOutput(0)->GetType(), Template);
}

TEST(InstModMatrix, DamagedCountsAreRefused) {
  for (auto [inputs, outputs] : {std::pair{-1, 0}, {0, -3}, {1 << 30, 0}}) {
    CMemFile file;
    {
      CArchive out(&file, CArchive::store);
      out << 6 << inputs << outputs << CString("0,0");
    }
    file.SeekToBegin();
    CArchive in(&file, CArchive::load);
    std::unique_ptr<CInstModMatrix> matrix(wbtest::MakeKind<CInstModMatrix>(TypeIds::ModMatrix, nullptr));
    EXPECT_THROW(matrix->LoadData(in, 200), std::runtime_error);
    EXPECT_EQ(matrix->GetInputCount(), 2);
  }
}
