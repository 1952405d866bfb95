// The maths bases: list and area results computed once per trigger wave (a repeated trigger id
// gets the same list without pulling again), the validity flags past the end of the shorter list,
// and boolean mode. The members' values against python: tests/tools/check_maths.py (maths).
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllMaths3.h"
#include "model/Connector.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A two-operand member that records what its float operation was given.
class CRecordingMaths3 : public CInstAllMaths3 {
 public:
  CRecordingMaths3(CInstCustom* parent, bool booleanMode)
      : CInstAllMaths3(TypeIds::AllSubtract, TypeIds::AllSubtract, parent, Gdiplus::PointF(0, 0)) {
    m_booleanMode = booleanMode;
  }
  const wb::SignatureTable& GetSignatureTable() const override {
    static const wb::SignatureTable rows{{Template, Template, Template}, {FloatArray, FloatArray, FloatArray},
                                         {Float, Boolean, Float}, {Int, Boolean, Int}};
    return rows;
  }
  bool CanRetypeInput(int) override { return true; }
  float ComputeFloat(float a, float b, bool av, bool bv) override {
    calls.emplace_back(a, b, av, bv);
    return a + b;
  }
  int ComputeInt(int a, int b, bool, bool) override { return a + 100 * b; }
  std::vector<std::tuple<float, float, bool, bool>> calls;
};

struct Rig {
  wbtest::Schematic s;
  CRecordingMaths3* m;
  wbtest::CProbe* in[2];
  Rig(int type0, int type1, bool booleanMode = false) {
    m = s.Add(new CRecordingMaths3(s.root(), booleanMode));
    const int types[2] = {type0, type1};
    for (int i = 0; i < 2; ++i) {
      in[i] = s.Probe({}, {types[i]});
      in[i]->haveArrays = true;
      s.Link(in[i], 0, m, i);
      m->SetInputType(i, types[i]);
    }
  }
};

TEST(InstAllMaths3, ListsAreComputedOncePerWaveWithFlagsPastTheShorterList) {
  Rig r(FloatArray, FloatArray);
  ASSERT_EQ(r.m->GetOutput(0)->GetType(), FloatArray);
  r.in[0]->floats = {1, 2, 3};
  r.in[1]->floats = {10, 20};
  wb::FloatArray* first = r.m->R2L_GetFloatArray(500, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, (wb::FloatArray{11, 22, 3}));
  ASSERT_EQ(r.m->calls.size(), 3u);
  EXPECT_EQ(r.m->calls[2], std::make_tuple(3.0f, 0.0f, true, false));
  EXPECT_EQ(r.m->calls[1], std::make_tuple(2.0f, 20.0f, true, true));
  // The same wave: the same list, nothing pulled or computed again.
  r.in[0]->floats = {5};
  EXPECT_EQ(r.m->R2L_GetFloatArray(500, 0), first);
  EXPECT_EQ(r.m->calls.size(), 3u);
  // A new wave computes again, in the same storage.
  EXPECT_EQ(*r.m->R2L_GetFloatArray(501, 0), (wb::FloatArray{15, 20}));
  EXPECT_EQ(r.m->R2L_GetFloatArray(501, 0), first);
  // A pull of another type answers nothing.
  EXPECT_EQ(r.m->R2L_GetIntArray(502, 0), nullptr);
  EXPECT_EQ(r.m->R2L_GetFloat(502, 0), 0.0f);
  // An input that delivers no list is an empty list.
  r.in[0]->haveArrays = false;
  r.in[1]->haveArrays = false;
  EXPECT_TRUE(r.m->R2L_GetFloatArray(503, 0)->empty());
}

TEST(InstAllMaths3, BooleanModeMakesTrueAllBitsSet) {
  for (bool mode : {false, true}) {
    Rig r(Float, Boolean, mode);
    ASSERT_EQ(r.m->GetOutput(0)->GetType(), Float);
    r.in[0]->number = 2;
    r.in[1]->boolean = true;
    r.m->R2L_GetFloat(600, 0);
    unsigned bits;
    std::memcpy(&bits, &std::get<1>(r.m->calls.back()), 4);
    EXPECT_EQ(bits, mode ? 0xFFFFFFFFu : 0x3F800000u) << mode;
    Rig n(Int, Boolean, mode);
    n.in[0]->integer = 5;
    n.in[1]->boolean = true;
    EXPECT_EQ(n.m->R2L_GetInt(601, 0), mode ? 5 - 100 : 5 + 100) << mode;
  }
}

}  // namespace
