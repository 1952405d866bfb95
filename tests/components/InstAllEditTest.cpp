// The value box: text to value through the expression evaluator and back, retyping, MIDI shown as
// text, the String value read as areas, points, fonts and lists, the record, resizing, and the
// mouse: a Boolean click and Float and Int drags.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/generic/InstAllEdit.h"
#include "model/GuiMouseEvent.h"
#include "model/ModelSettings.h"
#include "model/values/MidiMessage.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wb::test::Bytes;

const float kAllEditAt[2] = {0, 0};

struct Box {
  explicit Box(int id) : edit(dynamic_cast<CInstAllEdit*>(CreateComponent(id, s.root(), kAllEditAt))) {
    s.Add(edit);
    probe = s.Probe({edit->GetValueType()}, {});
    s.Link(edit, 0, probe, 0);
  }
  ULONGLONG Triggers() const { return probe->GetInput(0)->GetEventCount(); }
  // A left press on the first pixel of the drag area, sent to the edit; the event as sent.
  CGuiMouseEvent PressDragArea() {
    const Gdiplus::RectF area = edit->DragAreaRect();
    CGuiMouseEvent press;
    press.m_kind = CGuiMouseEvent::LeftDown;
    press.m_x = area.X + 0.5f;
    press.m_y = area.Y + 0.5f;
    edit->OnMouse(&press);
    return press;
  }
  wbtest::Schematic s;
  CInstAllEdit* edit;
  wbtest::CProbe* probe;
};

TEST(InstAllEdit, TypedTextBecomesTheValue) {
  struct Case {
    int id;
    const char* text;
    const char* shown;
  };
  const bool exact = wb::DisplayExactFloats();
  wb::SetDisplayExactFloats(false);
  for (const Case& k : {Case{TypeIds::AllEdit_11, "2*pi", "6.28319"}, Case{TypeIds::AllEdit_11, "0x10", "16"},
                        Case{TypeIds::AllEdit_11, "1+(2", "0"}, Case{TypeIds::AllEdit_11, "", "0"},
                        Case{TypeIds::AllEdit_11, "1/3", "0.333333"}, Case{TypeIds::AllEdit_29, "3.9", "3"},
                        Case{TypeIds::AllEdit_29, "-3.9", "-3"}, Case{TypeIds::AllEdit_406, "true", "False"},
                        Case{TypeIds::AllEdit_406, "True", "True"}, Case{TypeIds::AllEdit_88, "any text", "any text"}}) {
    SCOPED_TRACE(k.text);
    Box b(k.id);
    b.edit->OnEditorText(k.text);
    EXPECT_EQ(b.edit->GetText(), k.shown);
    EXPECT_EQ(b.Triggers(), 1u);
  }
  Box f(TypeIds::AllEdit_11);
  f.edit->OnEditorText("2*pi");
  EXPECT_EQ(f.edit->R2L_GetFloat(f.edit->NewTriggerId(), 0), 6.2831855f);
  wb::SetDisplayExactFloats(true);
  f.edit->OnEditorText("1/3");
  EXPECT_EQ(f.edit->GetText(), "0.33333334");
  f.edit->OnEditorText("0.1");
  EXPECT_EQ(f.edit->GetText(), "0.1");
  wb::SetDisplayExactFloats(exact);
}

TEST(InstAllEdit, RetypingReadsTheTextAgainWithoutATrigger) {
  Box b(TypeIds::AllEdit_11);
  b.edit->OnEditorText("2.5");
  const ULONGLONG before = b.Triggers();
  b.edit->SetOutputType(0, Int);
  EXPECT_EQ(b.edit->GetTypeId(), TypeIds::AllEdit_29);
  EXPECT_EQ(b.edit->GetOutput(0)->GetType(), Int);
  EXPECT_EQ(b.edit->GetText(), "2");
  EXPECT_EQ(b.edit->R2L_GetInt(b.edit->NewTriggerId(), 0), 2);
  b.edit->SetInputType(0, String);
  EXPECT_EQ(b.edit->GetTypeId(), TypeIds::AllEdit_88);
  EXPECT_EQ(b.edit->R2L_GetString(b.edit->NewTriggerId(), 0), "2");
  EXPECT_EQ(b.Triggers(), before);
  b.edit->SetInputType(0, Colour);  // not a value type
  EXPECT_EQ(b.edit->GetValueType(), String);
  std::unique_ptr<CInst> older(CreateComponent(TypeIds::AllEdit_118, nullptr, kAllEditAt));
  EXPECT_EQ(older->GetTypeId(), TypeIds::AllEdit_88);
}

TEST(InstAllEdit, MidiShowsAsText) {
  Box b(TypeIds::AllEdit_88);
  const struct {
    CMidiMessage message;
    const char* text;
  } cases[] = {{CMidiMessage(0x91, 0x3C, 0x64), "NOTEON note=60 vel=100 ch=2"},
               {CMidiMessage(0x80, 1, 2), "NOTEOFF note=1 vel=2 ch=1"},
               {CMidiMessage(0xBF, 7, 127), "CC data1=7 data2=127 ch=16"},
               {CMidiMessage(0xC3, 5, 0), "PROGCHG prog=5 ch=4"},
               {CMidiMessage(0xE0, 0x7F, 0x7F), "PBEND bend=16383 ch=1"},
               {CMidiMessage(0xF8, 0, 0), "PBEND bend=16383 ch=1"}};  // a system message is ignored
  for (const auto& k : cases) {
    b.edit->L2R_TriggerIdMidi(b.edit->NewTriggerId(), k.message, 0);
    EXPECT_EQ(b.edit->GetText(), k.text);
  }
  Box f(TypeIds::AllEdit_11);
  f.edit->L2R_TriggerIdMidi(f.edit->NewTriggerId(), CMidiMessage(0x90, 1, 1), 0);
  EXPECT_EQ(f.edit->GetText(), "0");
}

TEST(InstAllEdit, TheStringValueReadAsOtherTypes) {
  Box b(TypeIds::AllEdit_88);
  auto id = [&] { return b.edit->NewTriggerId(); };
  b.edit->OnEditorText("10, 20, 30, 40");
  const Gdiplus::RectF* area = b.edit->R2L_GetArea(id(), 0);
  EXPECT_EQ(*area, Gdiplus::RectF(10, 20, 30, 40));
  EXPECT_EQ(*b.edit->R2L_GetFloatArray(id(), 0), (wb::FloatArray{10, 20, 30, 40}));
  EXPECT_EQ(*b.edit->R2L_GetStringArray(id(), 0), (wb::StringArray{"10", "20", "30", "40"}));
  b.edit->OnEditorText("10");
  EXPECT_EQ(*b.edit->R2L_GetArea(id(), 0), Gdiplus::RectF(10, 0, 0, 0));
  EXPECT_EQ(*b.edit->R2L_GetIntArray(id(), 0), (wb::IntArray{10}));
  b.edit->OnEditorText("Arial,12,bold italic");
  const CFontInfo* font = b.edit->R2L_GetFont(id(), 2.0f, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetFamily(), "Arial");
  EXPECT_EQ(font->GetSize(), 24.0f);
  EXPECT_EQ(font->GetStyle(), 3);
  struct Format {
    const char* text;
    int flags, alignment, lineAlignment;
  };
  for (const Format& f : {Format{"0,centre,bottom", 0, 1, 2}, Format{"nowrap,far", 0x1000, 2, 0},
                          Format{"", 0, 0, 0}, Format{"RightToLeft vertical,right,down", 3, 2, 2},
                          Format{"4099,2,1", 4099, 2, 1}, Format{"x,near,top", 0, 0, 0}}) {
    SCOPED_TRACE(f.text);
    b.edit->OnEditorText(f.text);
    const CStringFormatInfo* format = b.edit->R2L_GetStringFormat(id(), 0);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(static_cast<int>(format->GetFormatFlags()), f.flags);
    EXPECT_EQ(static_cast<int>(format->GetAlignment()), f.alignment);
    EXPECT_EQ(static_cast<int>(format->GetLineAlignment()), f.lineAlignment);
  }
  b.edit->OnEditorText("1,2;3,4");
  EXPECT_EQ(*b.edit->R2L_GetPointArray(id(), 0), (wb::PointArray{{1, 2}, {3, 4}}));
  EXPECT_EQ(b.edit->R2L_GetPoint(id(), 0), Gdiplus::PointF(1, 2));
  b.edit->OnEditorText("");
  EXPECT_EQ(b.edit->R2L_GetFloatArray(id(), 0), nullptr);
  EXPECT_EQ(b.edit->R2L_GetPointArray(id(), 0), nullptr);
}

TEST(InstAllEdit, TheRecord) {
  Box b(TypeIds::AllEdit_29);
  b.edit->OnEditorText("-7");
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { b.edit->SaveData(ar); }),
            (Bytes().u32f(10).u8(0).u8(0).i32(-7).data));
  Box again(TypeIds::AllEdit_29);
  EXPECT_EQ(wb::test::ReadThrough(Bytes().u32f(0.4f).u8(1).u8(0).i32(42).data,
                                  [&](CArchive& ar) { again.edit->LoadData(ar, 175); }),
            0u);
  EXPECT_EQ(again.edit->GetText(), "42");
  EXPECT_EQ(again.edit->GetWidth(), 1.0f);
  // A damaged width (NaN, or one no connector position could reach) keeps within 1 and 1000.
  for (float width : {std::nanf(""), 4.8e30f, -3.0f}) {
    EXPECT_EQ(wb::test::ReadThrough(Bytes().u32f(width).u8(0).u8(0).i32(1).data,
                                    [&](CArchive& ar) { again.edit->LoadData(ar, 175); }),
              0u);
    EXPECT_GE(again.edit->GetWidth(), 1.0f);
    EXPECT_LE(again.edit->GetWidth(), 1000.0f);
  }
  // A property editor's layout (one panel with its extra rectangle, two order values) is kept
  // and saved back as it was read.
  const std::vector<BYTE> withEditor = Bytes()
                                           .u32f(12).u8(1).u8(1)
                                           .i32(1).u32f(1.5f).u32f(2).i32(9).i32(4).u32f(9).u32f(4)
                                           .u8(1).u8(0).u8(1).u8(0).u8(1).u32f(1).u32f(2).u32f(3).u32f(4)
                                           .i32(2).u16(7).u16(0xFFFF)
                                           .i32(5)
                                           .data;
  EXPECT_EQ(wb::test::ReadThrough(withEditor, [&](CArchive& ar) { again.edit->LoadData(ar, 175); }), 0u);
  EXPECT_EQ(again.edit->GetText(), "5");
  EXPECT_EQ(wb::test::StoreBytes([&](CArchive& ar) { again.edit->SaveData(ar); }), withEditor);
  // A layout whose panel count is negative is refused as damaged.
  EXPECT_ANY_THROW(wb::test::ReadThrough(Bytes().u32f(10).u8(1).u8(1).i32(-1).data,
                                         [&](CArchive& ar) { again.edit->LoadData(ar, 175); }));
  EXPECT_TRUE(again.edit->Resize(Gdiplus::SizeF(3, 4)));
  EXPECT_EQ(again.edit->GetWidth(), 1.0f);
  EXPECT_TRUE(again.edit->Resize(Gdiplus::SizeF(20.4f, 4)));
  EXPECT_EQ(again.edit->GetWidth(), 16.0f);
  EXPECT_FALSE(again.edit->Resize(Gdiplus::SizeF(20.4f, 4)));
}

TEST(InstAllEdit, WhatLiesUnderTheMouse) {
  // Float and Int boxes: the drag handle (id 0) right of the edit area (id 1); a Boolean box has
  // no handle.
  for (int id : {TypeIds::AllEdit_11, TypeIds::AllEdit_29, TypeIds::AllEdit_406}) {
    SCOPED_TRACE(id);
    Box b(id);
    const Gdiplus::RectF edit = b.edit->EditAreaRect(), drag = b.edit->DragAreaRect();
    ASSERT_GT(edit.Width, 0.0f);
    const CMousePositionInfo* inEdit = b.edit->GetItemAt(Gdiplus::PointF(edit.X, edit.Y));
    ASSERT_NE(inEdit, nullptr);
    EXPECT_EQ(inEdit->m_cursor, 1);
    if (id == TypeIds::AllEdit_406) {
      EXPECT_EQ(drag.Width, 0.0f);
    } else {
      const CMousePositionInfo* inDrag = b.edit->GetItemAt(Gdiplus::PointF(drag.X, drag.Y + 1));
      ASSERT_NE(inDrag, nullptr);
      EXPECT_EQ(inDrag->m_cursor, 0);
      // The right and bottom edges lie outside.
      EXPECT_EQ(b.edit->GetItemAt(Gdiplus::PointF(drag.X + drag.Width, drag.Y)), nullptr);
    }
    EXPECT_EQ(b.edit->GetItemAt(Gdiplus::PointF(edit.X, edit.Y + edit.Height)), nullptr);
    EXPECT_EQ(b.edit->GetItemAt(Gdiplus::PointF(-5, 0)), nullptr);
  }
}

TEST(InstAllEdit, TheInPlaceEditBoxSitsOverTheEditArea) {
  // A Float box at (10, 4) in a view of zoom 8 scrolled by (3, 5): the edit area (1.25, 0,
  // W - 1.75 = 8.25, 2) is at left 87, top 27, 66 by 16 pixels; the box is one pixel in.
  Box b(TypeIds::AllEdit_11);
  b.edit->SetPosition(10, 4);
  b.s.root()->SetViewZoom(8.0f);
  b.s.root()->SetViewScroll(Gdiplus::PointF(3, 5));
  EXPECT_EQ(b.edit->InPlaceEditRect(), (CInstAllEdit::PixelBox{88, 28, 152, 42}));
  // A Boolean box has no drag handle: its edit area is W - 0.5 = 5.5 wide.
  Box flag(TypeIds::AllEdit_406);
  flag.s.root()->SetViewZoom(4.0f);
  EXPECT_EQ(flag.edit->InPlaceEditRect(), (CInstAllEdit::PixelBox{6, 1, 26, 7}));
}

TEST(InstAllEdit, TheKeysHeldDuringADragChooseTheStep) {
  // From 0: 8 units right and 3 up with Ctrl gives the step 10^(8/4) = 100; then Shift keeps
  // that step 30 units further right; the release ends the drag.
  Box b(TypeIds::AllEdit_11);
  CGuiMouseEvent e = b.PressDragArea();
  ASSERT_TRUE(b.edit->IsDragging());
  e.m_kind = CGuiMouseEvent::MoveCaptured;
  e.m_x += 8;
  e.m_y -= 3;
  e.m_ctrl = true;
  b.edit->OnMouse(&e);
  EXPECT_EQ(b.edit->GetText(), "300");
  e.m_kind = CGuiMouseEvent::LeftUpCaptured;
  e.m_x += 30;
  e.m_ctrl = false;
  e.m_shift = true;
  b.edit->OnMouse(&e);
  EXPECT_EQ(b.edit->GetText(), "300");
  EXPECT_FALSE(b.edit->IsDragging());
}

TEST(InstAllEdit, ClicksAndDrags) {
  Box flag(TypeIds::AllEdit_406);
  CGuiMouseEvent click;
  click.m_kind = CGuiMouseEvent::LeftDown;
  flag.edit->OnMouse(&click);
  EXPECT_EQ(flag.edit->GetText(), "True");
  EXPECT_EQ(flag.Triggers(), 1u);

  struct Drag {
    int id;
    float dx, dy;
    bool ctrl;
    const char* shown;
  };
  // From 0 at view zoom 8 (one grid unit per unit of u and v).
  for (const Drag& d : {Drag{TypeIds::AllEdit_11, 2, -3, false, "6"}, Drag{TypeIds::AllEdit_11, 8, -3, true, "300"},
                        Drag{TypeIds::AllEdit_11, 5, -1, false, "0"}, Drag{TypeIds::AllEdit_29, -2, -3, false, "3"},
                        Drag{TypeIds::AllEdit_29, -2, 3, false, "-2"}}) {
    SCOPED_TRACE(d.shown);
    Box b(d.id);
    CGuiMouseEvent to = b.PressDragArea();
    to.m_kind = CGuiMouseEvent::MoveCaptured;
    to.m_x += d.dx;
    to.m_y += d.dy;
    b.edit->ApplyDrag(to, d.ctrl, false);
    EXPECT_EQ(b.edit->GetText(), d.shown);
    // Shift keeps the step whatever the horizontal distance.
    to.m_x += 30;
    b.edit->ApplyDrag(to, d.ctrl, true);
    EXPECT_EQ(b.edit->GetText(), d.shown);
  }
}

}  // namespace
