// The stream component base: placement of outputs, variables and inputs in the offset pass,
// one contribution per pass and stage, retyping of adaptable pins, and the error mark.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "model/ModuleContents.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CTestStream;

struct Net {
  wbtest::Schematic s;
  CTestStream* Add(const char* text, std::vector<int> inputs, std::vector<int> outputs) {
    return s.Add(new CTestStream(s.root(), text, std::move(inputs), std::move(outputs)));
  }
};

TEST(InstStreamBase, OutputsThenSourcesThenVariablesThenInputVariables) {
  Net n;
  CTestStream* c = n.Add("streamout out0; streamdoubleout out1; float in; float out; float in3; float x;"
                         "streamin in0;",
                         {Stream}, {Stream, StreamDouble, Float});
  int position = 12864;
  c->R2L_AllocateOffsets(7, position, 0);
  // Stream 16 bytes, StreamDouble 32, a non-stream output is bound but takes no room.
  EXPECT_EQ(c->GetOutputOffsets(), (std::vector<int>{12864, 12880, 12912}));
  // The unlinked input's own slot (64 bytes), then "in", "out" and "x" as ordinary variables;
  // "in3" is an input variable and takes no place of its own.
  EXPECT_EQ(c->GetInputOffsets(), (std::vector<int>{12912}));
  const CCompiledCode* code = c->GetCode();
  EXPECT_EQ(code->FindVar("out0")->GetOffset(), 12864);
  EXPECT_EQ(code->FindVar("out1")->GetOffset(), 12880);
  EXPECT_EQ(code->FindVar("in0")->GetOffset(), 12912);
  EXPECT_EQ(code->FindVar("in")->GetOffset(), 12976);
  EXPECT_EQ(code->FindVar("out")->GetOffset(), 12992);
  EXPECT_EQ(code->FindVar("x")->GetOffset(), 13008);
  EXPECT_EQ(position, 13024);
  // A second visit in the same pass changes nothing.
  c->R2L_AllocateOffsets(7, position, 0);
  EXPECT_EQ(position, 13024);
  EXPECT_EQ(c->R2L_GetOffset(7, 5), 0);  // beyond the outputs
}

TEST(InstStreamBase, EachStageOncePerPassSourcesFirst) {
  Net n;
  CTestStream* a = n.Add("streamout out0; stage0; cdq; stage1; rdtsc; stage3; fldz;", {}, {Stream});
  CTestStream* b = n.Add("streamin in0; streamout out0; stage1; ret;", {Stream}, {Stream});
  n.s.Link(a, 0, b, 0);
  std::vector<BYTE> buffer(64, 0);
  int position = 0;
  for (int stage : {2, 1, 3, 0}) b->R2L_Compile(9, stage, buffer.data(), position, 0);
  b->R2L_Compile(9, 2, buffer.data(), position, 0);
  // Slot 2 (the text's stage 1) of a then b, then slot 3, then slot 0; the repeat adds nothing.
  EXPECT_EQ(position, 6);
  EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 6),
            (std::vector<BYTE>{0x0F, 0x31, 0xC3, 0xD9, 0xEE, 0x99}));
}

// Kind StreamEnvelope has inputs StreamBoolean and Boolean and outputs Stream and StreamBoolean.
TEST(InstStreamBase, AdaptablePinsFollowTheConnectedStream) {
  struct Case {
    int incoming;
    int stream, streamBoolean;
  };
  const Case cases[] = {
      {Float, Stream, StreamBoolean},  // not a stream: no change
      {PolyDouble, Poly, PolyBoolean},
      {Mono, Mono, MonoBoolean},
      {Mono4, Mono4, MonoBoolean},
      {StreamDouble, Stream, StreamBoolean},
  };
  DWORD pass = 100;
  for (const Case& c : cases) {
    Net n;
    auto* s = n.s.Add(new CInstStreamBase(TypeIds::StreamEnvelope, n.s.root(), Gdiplus::PointF(0, 0)));
    s->R2L_SetInOutType(++pass, c.incoming, 0);
    EXPECT_EQ(s->GetOutput(0)->GetType(), c.stream) << c.incoming;
    EXPECT_EQ(s->GetOutput(1)->GetType(), c.streamBoolean) << c.incoming;
    EXPECT_EQ(s->GetInput(0)->GetType(), c.streamBoolean) << c.incoming;
    EXPECT_EQ(s->GetInput(1)->GetType(), Boolean) << c.incoming;
    // A StreamDouble pin (declared type given) follows the same families.
    s->RetypeOutput(0, c.incoming, StreamDouble);
    const int expected = c.stream == Poly ? PolyDouble : c.stream == Mono ? MonoDouble : c.stream == Mono4 ? Mono4Double
                                                                                                            : c.stream;
    if (c.incoming != Float) {
      EXPECT_EQ(s->GetOutput(0)->GetType(), expected == Stream ? StreamDouble : expected);
    }
  }
}

TEST(InstStreamBase, CachedCodeNeedsAnEngineAndErrorsMarkTheModuleOnce) {
  CTestStream lone(nullptr, "streamout out0;");
  EXPECT_FALSE(lone.UseCachedCode("CTestStream:streamout out0;"));
  EXPECT_EQ(lone.GetCode(), nullptr);
  Net n;
  auto* module = n.s.Add(new CInstCustom(TypeIds::Custom, n.s.root(), Gdiplus::PointF(0, 0)));
  auto* c = new CTestStream(module, "streamout out0;");
  module->GetContents()->AddComponent(c);
  ASSERT_NE(c->GetCode(), nullptr);
  c->SetError();
  c->SetError();
  EXPECT_TRUE(c->HasError());
  EXPECT_TRUE(module->HasError());
  c->ClearError();
  EXPECT_FALSE(c->HasError());
  EXPECT_FALSE(module->HasError());
  c->ClearError();
}

}  // namespace
