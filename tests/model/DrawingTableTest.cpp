// The drawing tables through which components draw: a kind's own table takes the drawing of that
// kind's components, every other kind keeps the standard table, and ids outside the table are
// refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DrawingTable.h"
#include "model/Inst.h"

using namespace Gdiplus;

namespace {

std::vector<std::string> g_calls;

void Record(const char* what, const CInst& inst) { g_calls.push_back(what + std::to_string(inst.GetTypeId())); }
void Outline(CInst& inst, GraphicsPath*, PointF, float) { Record("outline ", inst); }
void Body(CInst& inst, Graphics*, PointF, float, const RectF*, int) { Record("body ", inst); }
void Connectors(CInst& inst, Graphics*, PointF, float, bool) { Record("connectors ", inst); }
void Label(CInst& inst, Graphics*, PointF, float) { Record("label ", inst); }
void Superseded(CInst& inst, Graphics*, PointF, float) { Record("superseded ", inst); }
void Error(CInst& inst, Graphics*, PointF, float) { Record("error ", inst); }

constexpr wb::InstDrawingTable kRecording = {Outline, Body, Connectors, Label, Superseded, Error};

// Every drawing operation of a component, with nothing to draw on.
void DrawAll(CInst& c) {
  c.GetOutline(nullptr, PointF(), 1);
  c.DrawBody(nullptr, PointF(), 1, nullptr, 0);
  c.DrawConnectors(nullptr, PointF(), 1, false);
  c.DrawLabel(nullptr, PointF(), 1);
  c.DrawSupersededOutline(nullptr, PointF(), 1);
  c.DrawErrorOutline(nullptr, PointF(), 1);
}

TEST(DrawingTable, AKindsOwnTableDrawsItsComponentsUntilItIsTakenBack) {
  g_calls.clear();
  CInst own(11, nullptr, PointF(0, 0)), other(12, nullptr, PointF(0, 0));
  wb::RegisterKindDrawing(11, &kRecording);
  EXPECT_EQ(&wb::InstDrawing(11), &kRecording);
  EXPECT_EQ(&wb::InstDrawing(12), &wb::StandardInstDrawing());
  DrawAll(own);
  // Draw (the clip test, then the body) reaches the body through the table too.
  own.Draw(nullptr, 1, nullptr, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"outline 11", "body 11", "connectors 11", "label 11", "superseded 11",
                                                "error 11", "body 11"}));
  wb::RegisterKindDrawing(11, nullptr);
  EXPECT_EQ(&wb::InstDrawing(11), &wb::StandardInstDrawing());
}

TEST(DrawingTable, IdsOutsideTheTableAreRefused) {
  for (int id : {-1, 0, 1200, 5000}) {
    wb::RegisterKindDrawing(id, &kRecording);
    EXPECT_EQ(&wb::InstDrawing(id), &wb::StandardInstDrawing()) << id;
  }
}

}  // namespace
