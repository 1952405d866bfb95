// The Ruby component's View inputs: what arrives through the view chain is drawn by the script's
// `draw` into the area the chain gives it (the picture saved as PNG and compared with the same
// shapes drawn by python's PIL), a View the script keeps draws nothing afterwards, the draw
// passes on through View outputs whose pass-through bit is set, and `viewSize` hears the area.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/gui/PanelEdit.h"
#include "components/ruby/InstRubyEdit.h"
#include "editor/session/EditorSession.h"
#include "engine/RedrawQueue.h"
#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "look/GdiplusNames.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/SchematicControlArea.h"
#include "model/TimedEventQueue.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/FakePanelControls.h"
#include "tests/support/RecordingView.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

// A view of the size it is given, as a panel's view chain offers one; it counts the draws that
// reach it.
class CViewProbe : public wbtest::CProbe {
 public:
  CViewProbe(CInstCustom* parent, std::vector<int> inputs, std::vector<int> outputs)
      : CProbe(parent, std::move(inputs), std::move(outputs)) {}
  Gdiplus::RectF area{0, 0, 5, 3};
  int draws = 0;
  int redraws = 0;
  std::vector<DWORD> redrawIds;
  std::vector<Gdiplus::RectF> redrawnAreas;
  Gdiplus::RectF* R2L_GetViewArea(DWORD, WORD) override { return &area; }
  void R2L_Redraw(DWORD id, WORD) override {
    ++redraws;
    redrawIds.push_back(id);
  }
  void R2L_RedrawArea(DWORD, Gdiplus::RectF* part, WORD) override { redrawnAreas.push_back(*part); }
  void L2R_TriggerIdDraw(DWORD, Gdiplus::Graphics*, Gdiplus::PointF*, float, const Gdiplus::RectF*, int, WORD) override {
    ++draws;
  }
  // The window that shows the view, 8 pixels per grid unit.
  CSchematicControlArea* R2L_GetWndArea(DWORD, Gdiplus::RectF* a, float zoom, WORD) override {
    wndArea.window = &window;
    wndArea.area = Gdiplus::RectF(a->X * 8, a->Y * 8, a->Width * 8, a->Height * 8);
    wndArea.zoom = zoom;
    return &wndArea;
  }
  void R2L_SetCapture(DWORD, CLink*, WORD) override { ++captures; }
  void R2L_ReleaseCapture(DWORD, WORD) override { --captures; }
  CWnd window;
  CSchematicControlArea wndArea;
  int captures = 0;
};

struct ViewChain {
  explicit ViewChain(wbtest::Schematic& s) {
    const float at[2] = {0, 0};
    ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
    source = s.Add(new CViewProbe(s.root(), {}, {View}));
    sink = s.Add(new CViewProbe(s.root(), {View}, {}));
    if (!ruby) return;
    ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}});
    s.Link(source, 0, ruby, 0);
    s.Link(ruby, 0, sink, 0);
  }
  // The panel draws at `zoom` with the view's corner at `corner` pixels.
  void Draw(Gdiplus::Graphics& g, Gdiplus::PointF corner, float zoom) {
    Gdiplus::PointF offset(-corner.X, -corner.Y);
    source->GetOutput(0)->L2R_TriggerIdDraw(source->NewTriggerId(), &g, &offset, zoom, nullptr, 0);
  }
  CInstRubyEdit* ruby = nullptr;
  CViewProbe* source = nullptr;
  CViewProbe* sink = nullptr;
};

bool SavePng(Gdiplus::Bitmap& image, const std::string& path) {
  CLSID clsid{};
  return Gdiplus::FindImageEncoder(u"image/png", &clsid) >= 0 && image.Save(path.c_str(), clsid) == Gdiplus::Ok;
}

}  // namespace

TEST(InstRubyEditViews, TheScriptDrawsIntoTheAreaOfItsViewAsPilDoes) {
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetScript(
      "def draw(v)\n"
      "  @kept = v\n"
      "  v.fill(Color.new(0, 0, 255))\n"
      "  v.drawEllipse(Color.new(255, 0, 0), [1, 1, 2, 1])\n"
      "  v.drawRectangle(Color.new(0, 255, 0), [3.5, 0.5, 1, 2])\n"
      "end\n"
      "def event(*args)\n  @kept.fill(Color.new(0, 0, 0)) if @kept\nend\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  // A 64 x 48 panel at zoom 8 whose view starts at (16, 8) pixels: 5 x 3 grid units.
  Gdiplus::Bitmap picture(64, 48, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&picture);
    g.Clear(0xFFFFFFFF);
    chain.Draw(g, Gdiplus::PointF(16, 8), 8);
    // The surface's transform is back as it was.
    Gdiplus::Matrix m;
    g.GetTransform(&m);
    float e[6] = {};
    m.GetElements(e);
    EXPECT_FLOAT_EQ(e[0], 1);
    EXPECT_FLOAT_EQ(e[3], 1);
    EXPECT_FLOAT_EQ(e[4], 0);
    EXPECT_FLOAT_EQ(e[5], 0);
    // A View kept by the script draws nothing once its draw has ended.
    chain.ruby->CallEventMethod("event", {});
    g.Flush();
  }
  EXPECT_EQ(chain.ruby->GetErrorText(), "");
  EXPECT_EQ(chain.sink->draws, 1);
  wb::test::TempFolder work;
  const std::string png = work.Path() + "/view.png";
  ASSERT_TRUE(SavePng(picture, png));
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/check_view_draw.py " + png);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(InstRubyEditViews, DrawsPassOnOnlyThroughOutputsThatPassViews) {
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}, {String, "said"}});
  chain.ruby->SetScript("def draw(c, v)\n  @seen = [c.index, c.name, v.size]\nend\n"
                        "def viewSize(c, x, y, w, h)\n  @area = [c.index, x, y, w, h]\nend\n"
                        "def event(*args)\n  output 'said', [@seen, @area].inspect\nend\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  Gdiplus::Bitmap picture(16, 16, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&picture);
  chain.Draw(g, Gdiplus::PointF(0, 0), 16);
  chain.source->area = Gdiplus::RectF(1, 2, 7, 4);
  chain.ruby->L2R_ViewAreaChanged(1, 0);
  chain.ruby->CallEventMethod("event", {});
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "[[0, \"panel\", [5.0, 3.0]], [0, 1.0, 2.0, 7.0, 4.0]]");
  EXPECT_EQ(chain.sink->draws, 1);
  EXPECT_EQ(chain.ruby->R2L_GetViewArea(1, 0), &chain.source->area);
  EXPECT_EQ(chain.ruby->R2L_GetViewArea(1, 1), nullptr);  // not a View output

  // Output 0 stops passing views on.
  chain.ruby->SetScript("setViewPassthrough 0, false");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  chain.Draw(g, Gdiplus::PointF(0, 0), 16);
  EXPECT_EQ(chain.sink->draws, 1);
  EXPECT_EQ(chain.ruby->R2L_GetViewArea(1, 0), nullptr);
}

TEST(InstRubyEditViews, AScriptAsksForRedrawsAndReadsItsViewArea) {
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}, {String, "said"}});
  chain.source->area = Gdiplus::RectF(2, 3, 7, 4);
  chain.ruby->SetScript("def event(*args)\n"
                        "  redraw\n"
                        "  redraw 'panel', [1, 2, 3, 4]\n"
                        "  redraw 5\n"  // no such input
                        "  output 'said', [getViewSize, getViewPos('panel'), getViewSize(1), getViewSize(7)].inspect\n"
                        "end\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  chain.source->redraws = 0;  // the new script's own redraw
  chain.ruby->CallEventMethod("event", {});
  EXPECT_EQ(chain.ruby->GetErrorText(), "");
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "[[7.0, 4.0], [2.0, 3.0], nil, nil]");
  // The requests reach the view from the UI thread's queue.
  EXPECT_EQ(chain.source->redraws, 0);
  CTimedEventQueue* queue = s.synth.Phases().GetEventQueue();
  queue->AdvanceTo(queue->GetCurrentTime() + 0.01);
  queue->FlushDue();
  EXPECT_EQ(chain.source->redraws, 1);
  ASSERT_EQ(chain.source->redrawnAreas.size(), 1u);
  EXPECT_EQ(chain.source->redrawnAreas[0].X, 1);
  EXPECT_EQ(chain.source->redrawnAreas[0].Height, 4);
}

// A script edited (or handed over by an undo) is drawn at once: each new text sends a redraw with
// a fresh trigger id through the View inputs to what shows them, a failing one as well, and queues
// the message pane for the window.
TEST(InstRubyEditViews, ANewScriptRedrawsItsViewsAndItsMessagePane) {
  wbtest::Schematic s;
  wb::test::CRecordingView view;
  EditorSessionOf(s.synth).SetSchematicView(&view);
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  ASSERT_GT(chain.ruby->GetMessagePaneHeight(), 0.5f);
  chain.source->redrawIds.clear();
  const char* const scripts[] = {"def draw(v)\n  v.fill(Color.new(0, 0, 255))\nend\n",
                                 "def draw(v)\n  v.fill(Color.new(255, 0, 0))\nend\n", "def draw(v)\n  x = (\nend\n"};
  for (const char* script : scripts) {
    chain.source->redraws = 0;
    chain.sink->redraws = 0;
    s.synth.Redraws().ForgetComponent({chain.ruby});
    chain.ruby->SetScript(script);
    EXPECT_EQ(chain.source->redraws, 1) << script;
    EXPECT_EQ(chain.sink->redraws, 0) << script;  // the outputs are not the script's to redraw
    EXPECT_TRUE(s.synth.Redraws().HasPendingRedraw(chain.ruby)) << script;
  }
  ASSERT_EQ(chain.source->redrawIds.size(), 3u);
  EXPECT_NE(chain.source->redrawIds[0], chain.source->redrawIds[1]);
  EXPECT_NE(chain.source->redrawIds[1], chain.source->redrawIds[2]);
  EXPECT_NE(chain.ruby->GetErrorText(), "");
  EditorSessionOf(s.synth).SetSchematicView(nullptr);
}

namespace {

// Sends one mouse event into the Ruby component's View input; answers whether it was used.
bool SendMouse(CInstRubyEdit* ruby, int kind, float x, float y, float wheel = 0) {
  CGuiMouseEvent e;
  e.m_kind = kind;
  e.m_x = x;
  e.m_y = y;
  e.m_wheel = wheel;
  ruby->L2R_TriggerIdMouse(ruby->NewTriggerId(), &e, 0);
  return e.m_handled;
}

}  // namespace

TEST(InstRubyEditViews, TheMouseMethodsHearThePointsTheScriptClaimsAndTheHeldPress) {
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}, {String, "said"}});
  chain.ruby->SetScript("@log = []\n"
                        "def isInMousePoint(c, x, y)\n  x < 2\nend\n"
                        "def mouseCursor(c, x, y)\n  'hand'\nend\n"
                        "def mouseTooltip(c, x, y)\n  'tip'\nend\n"
                        "def mouseEnter(c)\n  @log << 'enter'\nend\n"
                        "def mouseLeave(c)\n  @log << 'leave'\nend\n"
                        "def mouseLDown(c, x, y)\n  @log << \"down #{x}\"\n  true\nend\n"
                        "def mouseMoveCaptured(c, x, y)\n  @log << \"held #{x}\"\nend\n"
                        "def mouseWheel(c, x, y, d)\n  @log << \"wheel #{d}\"\n  1\nend\n"
                        "def event(*args)\n  output 'said', @log.join(',')\nend\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  Gdiplus::PointF claimed(1, 1), other(3, 1);
  CMousePositionInfo* info = chain.ruby->L2R_GetMousePositionInfo(1, &claimed, 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_cursor, ParseCursorName("hand"));
  EXPECT_EQ(info->m_hint, CString("tip"));
  EXPECT_EQ(chain.ruby->L2R_GetMousePositionInfo(2, &other, 0), nullptr);
  EXPECT_TRUE(SendMouse(chain.ruby, CGuiMouseEvent::LeftDown, 1, 1));
  EXPECT_FALSE(SendMouse(chain.ruby, CGuiMouseEvent::LeftDown, 3, 1));  // not claimed: not called
  EXPECT_FALSE(SendMouse(chain.ruby, CGuiMouseEvent::Move, 4, 1));      // inside the 5 x 3 view
  EXPECT_FALSE(SendMouse(chain.ruby, CGuiMouseEvent::MoveCaptured, 9, 1));  // held: called anywhere, no leave
  EXPECT_FALSE(SendMouse(chain.ruby, CGuiMouseEvent::Move, 4, 1));
  EXPECT_FALSE(SendMouse(chain.ruby, CGuiMouseEvent::Move, 6, 1));      // outside
  EXPECT_TRUE(SendMouse(chain.ruby, CGuiMouseEvent::Wheel, 0.5f, 1, -2));
  chain.ruby->CallEventMethod("event", {});
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "down 1.0,enter,held 9.0,enter,leave,wheel -2.0");
}

TEST(InstRubyEditViews, DraggedFilesReachTheScriptInsideItsView) {
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}, {String, "said"}});
  chain.ruby->SetScript("@log = []\n"
                        "def mouseDragOver(c, x, y, f)\n  @log << \"over #{f.size}\"\n  x < 2\nend\n"
                        "def mouseDragLeave(c, x, y, f)\n  @log << 'leave'\nend\n"
                        "def mouseDrop(c, x, y, f)\n  @log << \"drop #{f.join('|')}\"\n  true\nend\n"
                        "def event(*args)\n  output 'said', @log.join(',')\nend\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  auto drag = [&](int kind, float x) {
    CGuiMouseEvent e;
    e.m_kind = kind;
    e.m_x = x;
    e.m_y = 1;
    e.m_files = {"/a.wav", "/b.txt"};
    chain.ruby->L2R_TriggerIdMouse(chain.ruby->NewTriggerId(), &e, 0);
    return e.m_handled;
  };
  EXPECT_FALSE(drag(CGuiMouseEvent::DragOver, 3));  // inside, refused: not over
  EXPECT_FALSE(drag(CGuiMouseEvent::DragOver, 9));  // outside, not over: nothing
  EXPECT_TRUE(drag(CGuiMouseEvent::DragOver, 1));   // taken: over
  EXPECT_FALSE(drag(CGuiMouseEvent::DragOver, 9));  // out of the view while over: leave
  EXPECT_FALSE(drag(CGuiMouseEvent::Drop, 9));      // dropped outside: not told
  EXPECT_TRUE(drag(CGuiMouseEvent::Drop, 1));
  chain.ruby->CallEventMethod("event", {});
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "over 2,over 2,leave,drop /a.wav|/b.txt");
}

TEST(InstRubyEditViews, KeysReachTheScriptWhileItsModuleIsRegistered) {
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}, {String, "said"}});
  chain.ruby->SetScript("@log = []\n"
                        "def keyDown(c, k, r, f)\n  @log << [c, k, r, f].inspect\n  k == 65\nend\n"
                        "def event(*args)\n  output 'said', @log.join(',')\nend\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  EXPECT_TRUE(s.synth.OnKeyDown('A', 2, 0));
  EXPECT_FALSE(s.synth.OnKeyDown(' ', 1, 0));
  EXPECT_FALSE(s.synth.OnKeyUp('A', 1, 0));  // no keyUp
  chain.ruby->Unregister(nullptr);
  EXPECT_FALSE(s.synth.OnKeyDown('A', 1, 0));
  chain.ruby->CallEventMethod("event", {});
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "[\"a\", 65, 2, 0],[\" \", 32, 1, 0]");
}

// The script's pop-ups and mouse capture, each carried out from the UI thread's queue: a drop list
// with a sub-menu, a check mark and a greyed item reports the pick by id and name, a dismissal
// calls dropListCanceled; the edit box reports every change and its end; the capture is the
// engine's and the view's until released.
TEST(InstRubyEditViews, DropListsEditBoxesAndTheCaptureComeFromTheQueue) {
  wbtest::CFakeControls controls;
  wbtest::Schematic s;
  ViewChain chain(s);
  ASSERT_TRUE(chain.ruby);
  chain.ruby->SetConnectors({{View, "panel"}, {Float, "x"}}, {{View, "next"}, {String, "said"}});
  chain.ruby->SetScript("def event(v)\n"
                        "  case v\n"
                        "  when 1 then createDropList 'panel', 7, [1, 2], 'a,b,<<,c,d,>>,e', 1, '', [2]\n"
                        "  when 2 then output 'said', createEdit(0, 8, [1, 1, 4, 2], 'hi').inspect\n"
                        "  when 3 then captureMouse 'panel'\n"
                        "  when 4 then releaseMouse 'panel'\n"
                        "  when 5 then output 'said', [createDropList(9, 1, [0, 0], 'a'), createEdit(0, 1, [1, 2])].inspect\n"
                        "  end\n"
                        "end\n"
                        "def dropListFinished(id, index, name) output 'said', \"#{id} #{index} #{name}\" end\n"
                        "def dropListCanceled(id) output 'said', \"cancel #{id}\" end\n"
                        "def editChanged(id, text) output 'said', \"changed #{id} #{text}\" end\n"
                        "def editFinished(id, text) output 'said', \"finished #{id} #{text}\" end\n");
  ASSERT_EQ(chain.ruby->GetErrorText(), "");
  CTimedEventQueue* queue = s.synth.Phases().GetEventQueue();
  const auto call = [&](float v) {
    RubyEventValue b;
    b.kind = Float;
    b.number = v;
    chain.ruby->CallEventMethod("event", {b});
    queue->AdvanceTo(queue->GetCurrentTime() + 0.01);
    queue->FlushDue();
  };
  controls.pick = wb::kFirstDropListCommand + 2;  // d
  call(1);
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "7 2 d");
  ASSERT_EQ(controls.menu.size(), 3u);
  ASSERT_EQ(controls.menu[1].sub.size(), 2u);
  EXPECT_TRUE(controls.menu[1].sub[0].checked);  // c has the id 1
  EXPECT_TRUE(controls.menu[1].sub[1].greyed);
  EXPECT_EQ(controls.point.x, 8);
  EXPECT_EQ(controls.point.y, 16);
  controls.pick = 0;
  call(1);
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "cancel 7");
  call(2);
  ASSERT_TRUE(controls.IsEditOpen(*chain.ruby));
  EXPECT_EQ(controls.rect.left, 9);  // (8, 8, 32, 16) one pixel in
  EXPECT_EQ(controls.rect.right, 39);
  controls.Type(*chain.ruby, "!");
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "changed 8 hi!");
  controls.Close(*chain.ruby, false);
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "finished 8 hi!");
  call(3);
  EXPECT_EQ(SessionOf(s.synth).GetMouseCaptureOwner(), chain.ruby);
  EXPECT_EQ(chain.source->captures, 1);
  call(4);
  EXPECT_EQ(SessionOf(s.synth).GetMouseCaptureOwner(), nullptr);
  EXPECT_EQ(chain.source->captures, 0);
  // An input that does not exist, or an area that is not four numbers: nothing.
  call(5);
  EXPECT_EQ(chain.ruby->R2L_GetString(0, 1), "[false, false]");
  EXPECT_EQ(chain.ruby->GetErrorText(), "");
}
