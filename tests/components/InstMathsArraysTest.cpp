// The math evaluator's variable inputs (made, labelled in name order, taken off the end only while
// unlinked, restored with their identity, at most 255) and recompiling; the float-array kinds'
// saved records (damaged counts refused before anything is allocated), the FFT routine's own
// cases and the biquad response computed once per trigger wave. Values against python:
// tests/tools/check_maths.py.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/generic/Fft.h"
#include "components/generic/InstAllStreamToGreen.h"
#include "components/generic/InstAllTSwitch.h"
#include "components/logic/InstMathEvaluator.h"
#include "model/Connector.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

struct MathsArraysEvaluator {
  wbtest::Schematic s;
  CInstMathEvaluator* m;
  wbtest::CProbe* text;
  wbtest::CProbe* out;
  MathsArraysEvaluator() {
    const float at[2] = {0, 0};
    m = static_cast<CInstMathEvaluator*>(s.Add(CreateComponent(TypeIds::MathEvaluator, s.root(), at)));
    text = s.Probe({}, {String, Float, Float, Float});
    out = s.Probe({Float}, {});
    s.Link(text, 0, m, 0);
    s.Link(m, 0, out, 0);
  }
  float Set(const char* expression) {
    text->text = expression;
    m->L2R_TriggerId(m->NewTriggerId(), 0);
    return m->R2L_GetFloat(0, 0);
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int i = 1; i < m->GetInputCount(); ++i) labels.push_back(m->GetInput(i)->GetLabel().GetString());
    return labels;
  }
};

TEST(InstMathEvaluator, InputsFollowTheNamesAndKeepTheirIdentity) {
  MathsArraysEvaluator e;
  e.Set("b*a+c");
  EXPECT_EQ(e.Labels(), (std::vector<std::string>{"a", "b", "c"}));
  e.Set("X+x+pi+e");
  EXPECT_EQ(e.Labels(), (std::vector<std::string>{"x"}));
  EXPECT_EQ(e.m->GetSpareCount(), 2u);

  e.Set("a+b");
  CConnectorIn* b = e.m->GetInput(2);
  e.Set("a");
  EXPECT_EQ(e.m->GetInputCount(), 2);
  e.Set("a+b");
  EXPECT_EQ(e.m->GetInput(2), b) << "the removed input comes back for b";

  // A linked input stays, labelled "*n/a", and its value is not used.
  e.text->number = 4;
  e.s.Link(e.text, 1, e.m, 1);
  e.s.Link(e.text, 2, e.m, 2);
  EXPECT_EQ(e.Set("a+b"), 8);
  EXPECT_EQ(e.Set("a*10"), 40);
  EXPECT_EQ(e.Labels(), (std::vector<std::string>{"a", "*n/a"}));
}

TEST(InstMathEvaluator, AFailedTextGivesZeroAndRecompilesOnEveryTrigger) {
  MathsArraysEvaluator e;
  EXPECT_EQ(e.Set("1+(2*3"), 0) << "never the value of the part before the fault";
  EXPECT_FALSE(e.m->IsCompiled());
  e.text->text = "6*7";  // no trigger on input 0: a trigger on a variable input compiles again
  e.m->L2R_TriggerId(e.m->NewTriggerId(), 1);
  EXPECT_EQ(e.m->R2L_GetFloat(0, 0), 42);
  EXPECT_TRUE(e.m->IsCompiled());
  e.text->text = "1";  // compiled: a variable trigger does not recompile
  e.m->L2R_TriggerId(e.m->NewTriggerId(), 1);
  EXPECT_EQ(e.m->R2L_GetFloat(0, 0), 42);
  EXPECT_EQ(e.Set(""), 0);
}

TEST(InstMathEvaluator, NoMoreVariableInputsThanTheRecordCounts) {
  MathsArraysEvaluator e;
  std::string text = "v0";
  for (int i = 1; i < 256; ++i) text += "+v" + std::to_string(i);
  EXPECT_EQ(e.Set(text.c_str()), 0);
  EXPECT_FALSE(e.m->IsCompiled());
  EXPECT_EQ(e.m->GetInputCount(), 1);
  text.resize(text.rfind('+'));  // 255 names
  e.Set(text.c_str());
  EXPECT_TRUE(e.m->IsCompiled());
  EXPECT_EQ(e.m->GetInputCount(), 256);
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { e.m->SaveData(ar); });
  ASSERT_EQ(saved.size(), 9u);
  EXPECT_EQ(saved[0], 255);
}

TEST(InstMathEvaluator, WidthAndLoadedRecord) {
  MathsArraysEvaluator e;
  EXPECT_EQ(e.m->GetWidth(), 9);
  EXPECT_FALSE(e.m->Resize(Gdiplus::SizeF(3, 0)));  // never below the kind's default
  EXPECT_TRUE(e.m->Resize(Gdiplus::SizeF(15.4f, 0)));
  EXPECT_EQ(e.m->GetWidth(), 13);
  EXPECT_EQ(e.m->GetOutput(0)->GetPosition().X, 13);
  wb::test::ArchiveOver over(wb::test::Bytes().u8(3).u32f(2).u32f(1.5f).data);
  e.m->LoadData(over.ar, 175);
  EXPECT_EQ(e.m->GetInputCount(), 4);
  EXPECT_EQ(e.m->GetWidth(), 9);
  EXPECT_EQ(e.m->R2L_GetFloat(0, 0), 1.5f);
}

TEST(FloatArrayRecords, DamagedCountsAreRefused) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  for (int type : {TypeIds::FloatArrayFFT, TypeIds::FloatArrayToMagPhase, TypeIds::FloatArrayNorm}) {
    CInst* c = s.Add(CreateComponent(type, s.root(), at));
    // A good record reads back and saves the same bytes.
    const std::vector<BYTE> good = type == TypeIds::FloatArrayNorm
                                       ? wb::test::Bytes().i32(2).u32f(1).u32f(-0.5f).data
                                       : wb::test::Bytes().i32(2).u32f(1).u32f(-0.5f).i32(0).data;
    {
      wb::test::ArchiveOver over(good);
      c->LoadData(over.ar, 175);
    }
    EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { c->SaveData(ar); }), good) << type;
    for (const std::vector<BYTE>& bad : {wb::test::Bytes().i32(-1).data, wb::test::Bytes().i32(0x7FFFFFFF).u32f(1).data,
                                         wb::test::Bytes().i32(3).u32f(1).data}) {
      wb::test::ArchiveOver over(bad);
      EXPECT_THROW(c->LoadData(over.ar, 175), CArchiveException) << type;
    }
  }
}

TEST(Fft, TheRoutinesOwnCases) {
  std::vector<double> re(8, 0.0), im(8, 0.0);
  re[0] = 1;
  wb::FFT(1, 8, re.data(), im.data());
  for (int k = 0; k < 8; ++k) {
    EXPECT_DOUBLE_EQ(re[k], 0.125);
    EXPECT_DOUBLE_EQ(im[k], 0);
  }
  wb::FFT(-1, 8, re.data(), im.data());
  EXPECT_DOUBLE_EQ(re[0], 1);
  for (int k = 1; k < 8; ++k) EXPECT_NEAR(re[k], 0, 1e-15);
  for (int k = 0; k < 8; ++k) {
    re[k] = std::sin(2 * M_PI * k / 8);
    im[k] = 0;
  }
  wb::FFT(1, 8, re.data(), im.data());
  EXPECT_NEAR(im[1], -0.5, 1e-15);
  EXPECT_NEAR(im[7], 0.5, 1e-15);
  for (auto [n, p] : std::vector<std::pair<unsigned, unsigned>>{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {1000, 512}, {1048576, 1048576}})
    EXPECT_EQ(wb::FloorPowerOfTwo(n), p) << n;
}

// The transform against the sums that define it, taken in long double with exact factors, for
// every kind of length the routine meets (1, 2, the lengths whose first passes differ, long
// ones), both directions: within 1e-15 of the largest value (exact factors keep it near 5e-16;
// factors advanced by a recurrence drift to 4e-13 at 1024).
TEST(Fft, MatchesTheDefiningSumsInBothDirections) {
  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  for (const int n : {1, 2, 4, 8, 16, 32, 64, 512, 1024}) {
    std::vector<long double> cosine(static_cast<size_t>(n)), sine(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const long double angle = 2.0L * 3.141592653589793238462643383279502884L * k / n;
      cosine[static_cast<size_t>(k)] = std::cos(angle);
      sine[static_cast<size_t>(k)] = std::sin(angle);
    }
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      x[static_cast<size_t>(k)] = normal(random);
      y[static_cast<size_t>(k)] = normal(random);
    }
    for (const int direction : {1, -1}) {
      std::vector<double> re = x, im = y;
      wb::FFT(static_cast<int16_t>(direction), n, re.data(), im.data());
      double worst = 0, largest = 0;
      for (int k = 0; k < n; ++k) {
        long double sr = 0, si = 0;
        for (int j = 0; j < n; ++j) {
          const size_t at = static_cast<size_t>(static_cast<int64_t>(j) * k % n);
          const long double c = cosine[at], s = direction == 1 ? -sine[at] : sine[at];
          sr += x[static_cast<size_t>(j)] * c - y[static_cast<size_t>(j)] * s;
          si += x[static_cast<size_t>(j)] * s + y[static_cast<size_t>(j)] * c;
        }
        if (direction == 1) {
          sr /= n;
          si /= n;
        }
        worst = std::max({worst, static_cast<double>(std::fabs(sr - re[static_cast<size_t>(k)])),
                          static_cast<double>(std::fabs(si - im[static_cast<size_t>(k)]))});
        largest = std::max({largest, static_cast<double>(std::fabs(sr)), static_cast<double>(std::fabs(si))});
      }
      EXPECT_LE(worst, 1e-15 * largest) << "n " << n << " direction " << direction;
    }
  }
}

TEST(BiquadResponse, ComputesOncePerTriggerWave) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  CInst* c = s.Add(CreateComponent(TypeIds::BiquadFreq, s.root(), at));
  wbtest::CProbe* in = s.Probe({}, {Int});
  in->integer = 3;
  s.Link(in, 0, c, 8);
  c->R2L_GetFloatArray(77, 0);
  c->R2L_GetFloatArray(77, 0);
  EXPECT_EQ(in->intAsks, 1);
  EXPECT_EQ(c->R2L_GetFloatArray(78, 0)->size(), 3u);
  EXPECT_EQ(in->intAsks, 2);
}

TEST(InstAllStreamToGreen, SavedStreamTypesAndOlderIds) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  struct Case {
    std::vector<BYTE> record;
    int streamType, outputType;
  } cases[] = {
      {wb::test::Bytes().i32(46).data, PolyDouble, FloatArray},
      {wb::test::Bytes().i32(6).data, Mono, Float},
      {wb::test::Bytes().i32(31).data, MonoBoolean, Boolean},
      {wb::test::Bytes().i32(26).data, Poly, FloatArray},  // a retired number of the poly type
      {wb::test::Bytes().i32(1).data, Template, Template},  // no stream: adapts to its link
  };
  for (const Case& c : cases) {
    auto* sampler = static_cast<CInstAllStreamToGreen*>(s.Add(CreateComponent(TypeIds::AllStreamToGreen, s.root(), at)));
    wb::test::ArchiveOver over(c.record);
    sampler->LoadData(over.ar, 175);
    sampler->AfterLoad();
    EXPECT_EQ(sampler->GetInput(0)->GetType(), c.streamType);
    EXPECT_EQ(sampler->GetOutput(0)->GetType(), c.outputType);
    EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { sampler->SaveData(ar); }),
              wb::test::Bytes().i32(c.streamType).data);
  }
  // Created as the older id: Mono, and it reads no type from its record.
  CInst* old = s.Add(CreateComponent(TypeIds::AllStreamToGreen_227, s.root(), at));
  old->AfterLoad();
  EXPECT_EQ(old->GetInput(0)->GetType(), Mono);
  EXPECT_EQ(old->GetTypeId(), TypeIds::AllStreamToGreen);
  // Unbound, a trigger sends nothing.
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(old, 0, probe, 0);
  old->L2R_TriggerId(old->NewTriggerId(), 1);
  old->L2R_TriggerId(old->NewTriggerId(), 0);
  EXPECT_TRUE(probe->triggers.empty());
}

TEST(InstAllTSwitch, OlderRecords) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  // Versions 148 to 150 hold the base record in its one-type form: a pin flag and a type.
  auto* a = static_cast<CInstAllTSwitch*>(s.Add(CreateComponent(TypeIds::AllTSwitch, s.root(), at)));
  {
    wb::test::ArchiveOver over(wb::test::Bytes().u8(1).i32(Float).u32f(2.5f).data);
    a->LoadData(over.ar, 149);
  }
  EXPECT_EQ(a->GetInput(0)->GetType(), Float);
  EXPECT_EQ(a->GetOutput(0)->GetType(), Float);
  EXPECT_EQ(a->R2L_GetFloat(1, 0), 2.5f);
  // Below 128 an area holds no value: nothing is read, the area stays zero.
  auto* b = static_cast<CInstAllTSwitch*>(s.Add(CreateComponent(TypeIds::AllTSwitch_129, s.root(), at)));
  EXPECT_EQ(wb::test::ReadThrough(wb::test::Bytes().data, [&](CArchive& ar) { b->LoadData(ar, 120); }), 0u);
  ASSERT_NE(b->R2L_GetArea(1, 0), nullptr);
  EXPECT_EQ(b->R2L_GetArea(1, 0)->Width, 0);
  // A negative or oversize list count is a damaged record.
  auto* c = static_cast<CInstAllTSwitch*>(s.Add(CreateComponent(TypeIds::AllTSwitch_496, s.root(), at)));
  for (int count : {-1, 1000}) {
    wb::test::ArchiveOver over(wb::test::Bytes().i32(count).u32f(1).data);
    EXPECT_THROW(c->LoadData(over.ar, 120), CArchiveException) << count;
  }
  // Retyped without a new sample: neutral answers, and the type's default is saved.
  a->SetInputType(0, Int);
  EXPECT_EQ(a->R2L_GetInt(2, 0), 0);
  const std::vector<BYTE> saved = wb::test::StoreBytes([&](CArchive& ar) { a->SaveData(ar); });
  ASSERT_GE(saved.size(), 4u);
  EXPECT_EQ(std::vector<BYTE>(saved.end() - 4, saved.end()), (std::vector<BYTE>{0, 0, 0, 0}));
}

}  // namespace
