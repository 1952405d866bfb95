// The mouse and keyboard components on a view chain: the areas' half-open event test against the
// closed cursor test, overlapping areas and the stop flag, held moves seen twice, the buttons'
// kinds, the wheel's whole steps, the hint's line breaks, the file filter and the drop sequence,
// the capture component's rewriting, the accumulating drag, and the key names and filters.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/KeyInput.h"
#include "components/gui/MouseDrag.h"
#include "components/gui/MouseInput.h"
#include "editor/session/EditorSession.h"
#include "engine/Synth.h"
#include "look/GdiplusNames.h"
#include "model/GuiMouseEvent.h"
#include "platform/Archive.h"
#include "platform/Window.h"
#include "tests/support/MakeKind.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using Kind = CGuiMouseEvent::Kind;
using wbtest::CProbe;

// The top of a chain; answers an area at its output 1 (Area) for the area inputs.
class CAbove : public wbtest::CPinned {
 public:
  explicit CAbove(CInstCustom* parent) : CPinned(parent, {}, {View, Area}) {}
  Gdiplus::RectF area{2, 2, 4, 3};
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD) override { return &area; }
  void Send(CInst* to, int kind, float x, float y, float wheel = 0) {
    last = CGuiMouseEvent();
    last.m_kind = kind;
    last.m_x = x;
    last.m_y = y;
    last.m_wheel = wheel;
    to->L2R_TriggerIdMouse(NewTriggerId(), &last, 0);
  }
  CGuiMouseEvent last;
};

// The end of a chain: records the kinds of the events, and captures the link above on asking.
class CBelow : public wbtest::CPinned {
 public:
  explicit CBelow(CInstCustom* parent) : CPinned(parent, {Mouse}, {}) {}
  std::vector<int> kinds;
  void L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* e, WORD) override { kinds.push_back(e->m_kind); }
  void Capture() { GetInput(0)->R2L_SetCapture(NewTriggerId()); }
};

struct MouseInputFixture {
  wbtest::Schematic s;
  CAbove* above = s.Add(new CAbove(s.root()));
  CInst* Make(int typeId) { return s.Add(wbtest::MakeKind(typeId, s.root())); }
  // A probe of one trigger input per output of the component.
  CProbe* Listen(CInst* c) {
    std::vector<int> ins(c->GetOutputCount(), Trigger);
    CProbe* p = s.Probe(ins, {});
    for (int i = 0; i < c->GetOutputCount(); ++i) s.Link(c, i, p, i);
    return p;
  }
  static std::vector<int> Outputs(const CProbe* p) {
    std::vector<int> v;
    for (const auto& t : p->triggers) v.push_back(t.index);
    return v;
  }
};

TEST(MouseInput, TheRectangleAreaTestsEventsHalfOpenAndPositionsClosed) {
  MouseInputFixture f;
  CInst* area = f.Make(TypeIds::MouseRectArea);
  auto* below = f.s.Add(new CBelow(f.s.root()));
  f.s.Link(f.above, 1, area, 1);
  f.s.Link(area, 0, below, 0);
  struct Case {
    float x, y;
    bool passed;
  } cases[] = {{2, 2, true}, {5.99f, 4.99f, true}, {6, 3, false}, {3, 5, false}, {1.99f, 3, false}, {NAN, 3, false}};
  for (const Case& c : cases) {
    below->kinds.clear();
    f.above->Send(area, Kind::LeftDown, c.x, c.y);
    EXPECT_EQ(below->kinds.size(), c.passed ? 1u : 0u) << c.x << "," << c.y;
  }
  // On the right edge the cursor question is still answered, with the area's default cursor.
  Gdiplus::PointF edge(6, 5);
  CMousePositionInfo* info = area->L2R_GetMousePositionInfo(1, &edge, 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_cursor, 0);
  Gdiplus::PointF outside(6.01f, 5);
  EXPECT_EQ(area->L2R_GetMousePositionInfo(2, &outside, 0), nullptr);

  // Moves pass wherever they are; a held move reaches a captured link as held and then plain.
  below->kinds.clear();
  f.above->Send(area, Kind::Move, 40, 40);
  below->Capture();
  f.above->Send(area, Kind::MoveCaptured, 40, 40);
  f.above->Send(area, Kind::Wheel, 40, 40);
  EXPECT_EQ(below->kinds, (std::vector<int>{Kind::Move, Kind::MoveCaptured, Kind::Move}));

  // Without an area nothing but moves and the end of a press passes.
  CInst* bare = f.Make(TypeIds::MouseRectArea);
  auto* after = f.s.Add(new CBelow(f.s.root()));
  f.s.Link(bare, 0, after, 0);
  f.above->Send(bare, Kind::LeftDown, 3, 3);
  f.above->Send(bare, Kind::Move, 3, 3);
  EXPECT_EQ(after->kinds, std::vector<int>{Kind::Move});
  EXPECT_EQ(bare->L2R_GetMousePositionInfo(3, &edge, 0), nullptr);
}

TEST(MouseInput, TheLaterOverlappingAreaTakesTheClickAndStopsTheEarlierOne) {
  MouseInputFixture f;
  CInst* earlier = f.Make(TypeIds::MouseRectArea);
  CInst* later = f.Make(TypeIds::MouseRectArea);
  CInst* earlierButton = f.Make(TypeIds::MouseButtonLdown);
  CInst* laterButton = f.Make(TypeIds::MouseButtonLdown);
  for (CInst* a : {earlier, later}) f.s.Link(f.above, 1, a, 1);
  f.s.Link(f.above, 0, earlier, 0);
  f.s.Link(f.above, 0, later, 0);
  f.s.Link(earlier, 0, earlierButton, 0);
  f.s.Link(later, 0, laterButton, 0);
  CProbe* early = f.Listen(earlierButton);
  CProbe* late = f.Listen(laterButton);
  CGuiMouseEvent e;
  e.m_kind = Kind::LeftDown;
  e.m_x = 3;
  e.m_y = 3;
  f.above->GetOutput(0)->L2R_TriggerIdMouse(f.above->NewTriggerId(), &e);
  EXPECT_EQ(late->triggers.size(), 1u);
  EXPECT_EQ(early->triggers.size(), 0u);
  EXPECT_TRUE(e.m_handled);
  EXPECT_TRUE(e.m_stop);
  EXPECT_FLOAT_EQ(laterButton->R2L_GetPoint(0, 0).X, 3);
}

TEST(MouseInput, PolygonAreaUsesTheEvenOddRule) {
  MouseInputFixture f;
  CInst* area = f.Make(TypeIds::MousePolygonArea);
  auto* below = f.s.Add(new CBelow(f.s.root()));
  CProbe* points = f.s.Probe({}, {PointArray});
  points->points = {{0, 0}, {10, 0}, {0, 10}};
  f.s.Link(points, 0, area, 1);
  f.s.Link(area, 0, below, 0);
  f.above->Send(area, Kind::LeftDown, 2, 2);
  f.above->Send(area, Kind::LeftDown, 8, 8);
  EXPECT_EQ(below->kinds.size(), 1u);
  points->points.resize(2);  // fewer than three points: no area
  f.above->Send(area, Kind::LeftDown, 2, 2);
  EXPECT_EQ(below->kinds.size(), 1u);
}

TEST(MouseInput, EachButtonFiresAtItsOwnKindOnly) {
  const int kinds[] = {Kind::LeftDown, Kind::LeftUp, Kind::LeftDoubleClick, Kind::RightDown, Kind::RightUp,
                       Kind::RightDoubleClick, Kind::Move, Kind::Wheel};
  const struct {
    int typeId, kind;
  } buttons[] = {{TypeIds::MouseButtonLdown, Kind::LeftDown},         {TypeIds::MouseButtonLup, Kind::LeftUp},
                 {TypeIds::MouseButtonLdblclk, Kind::LeftDoubleClick}, {TypeIds::MouseButtonRdown, Kind::RightDown},
                 {TypeIds::MouseButtonRup, Kind::RightUp},             {TypeIds::MouseButtonRdblclk, Kind::RightDoubleClick}};
  for (const auto& b : buttons) {
    MouseInputFixture f;
    CInst* button = f.Make(b.typeId);
    CProbe* p = f.Listen(button);
    for (int k : kinds) {
      f.above->Send(button, k, 1.5f, static_cast<float>(k));
      EXPECT_EQ(f.above->last.m_handled, k == b.kind) << b.typeId << " kind " << k;
    }
    ASSERT_EQ(p->triggers.size(), 1u) << b.typeId;
    EXPECT_FLOAT_EQ(button->R2L_GetPoint(0, 0).Y, static_cast<float>(b.kind));
  }
}

TEST(MouseInput, TheWheelGivesItsStepsAndTheirWholePart) {
  MouseInputFixture f;
  CInst* wheel = f.Make(TypeIds::MouseWheel);
  CProbe* p = f.Listen(wheel);
  f.above->Send(wheel, Kind::LeftDown, 0, 0);
  EXPECT_TRUE(p->triggers.empty());
  const float steps[][2] = {{-2.5f, -2}, {2.9f, 2}, {1, 1}, {-0.5f, 0}};
  for (const auto& s : steps) {
    f.above->Send(wheel, Kind::Wheel, 0, 0, s[0]);
    EXPECT_FLOAT_EQ(wheel->R2L_GetFloat(0, 0), s[0]);
    EXPECT_EQ(wheel->R2L_GetInt(0, 0), static_cast<int>(s[1]));
  }
  f.above->Send(wheel, Kind::WheelCaptured, 0, 0, 3);
  EXPECT_EQ(p->triggers.size(), 5u);
  EXPECT_TRUE(f.above->last.m_handled);
}

TEST(MouseInput, TheInformationGivesTheCursorAndABrokenHintAnywhere) {
  MouseInputFixture f;
  CInst* info = f.Make(TypeIds::MouseInfo);
  CProbe* cursor = f.s.Probe({}, {String});
  CProbe* hint = f.s.Probe({}, {String});
  cursor->text = " Hand ";
  hint->text = "two\\nlines";
  f.s.Link(cursor, 0, info, 1);
  f.s.Link(hint, 0, info, 2);
  Gdiplus::PointF far(-100, 1e6f);
  CMousePositionInfo* answer = info->L2R_GetMousePositionInfo(1, &far, 0);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->m_cursor, ParseCursorName("hand"));
  EXPECT_STREQ(answer->m_hint.GetString(), "two\nlines");
}

class DropFolder : public testing::Test {
 protected:
  void SetUp() override {
    root = testing::TempDir() + "/wb_drop_" + std::to_string(getpid());
    mkdir(root.c_str(), 0700);
    folder = root + "/a.b";
    mkdir(folder.c_str(), 0700);
  }
  void TearDown() override {
    rmdir(folder.c_str());
    rmdir(root.c_str());
  }
  std::string root, folder;
};

TEST_F(DropFolder, TheFilterTakesExtensionsFoldersAndTheCount) {
  const CString wav = (root + "/x.Wav").c_str(), mp3 = (root + "/y.mp3").c_str(), bak = (root + "/z.mp3.bak").c_str();
  const CString bare = (folder + "/noext").c_str(), dir = folder.c_str();
  const wb::StringArray all = {wav, mp3, bak, bare, dir};
  struct Case {
    const char* extensions;
    bool folders;
    int maximum;
    wb::StringArray expected;
  } cases[] = {
      {"WAV, *.mp3", false, 10, {wav, mp3}},
      {" WAV,<*.MP3>", true, 10, {wav, mp3, dir}},
      {"", false, 10, {wav, mp3, bak, bare}},
      {"", true, 10, {wav, mp3, bak, bare, dir}},
      {"", false, 0, {wav}},
      {"", false, 1, {wav}},
      {"mp3", false, 2, {mp3}},
      {"bak\r\nwav", false, 5, {wav, bak}},
      {"txt", false, 5, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CInstMouseDropFiles::Accept(all, c.extensions, c.folders, c.maximum), c.expected) << c.extensions;
}

TEST_F(DropFolder, DragsOverAndADropFireInOrderAndFoldersAloneFireNothing) {
  MouseInputFixture f;
  CInst* drop = f.Make(TypeIds::MouseDropFiles);
  f.s.Link(f.above, 1, drop, 1);
  CProbe* p = f.Listen(drop);
  auto send = [&](int kind, float x, wb::StringArray files) {
    f.above->last = CGuiMouseEvent();
    f.above->last.m_kind = kind;
    f.above->last.m_x = x;
    f.above->last.m_y = 3;
    f.above->last.m_files = std::move(files);
    drop->L2R_TriggerIdMouse(f.above->NewTriggerId(), &f.above->last, 0);
  };
  const CString file = (root + "/take.txt").c_str();
  // Only a folder, with folders refused: nothing fires, the flag stays clear.
  send(Kind::DragOver, 3, {folder.c_str()});
  send(Kind::DragOver, 4, {folder.c_str()});
  send(Kind::Drop, 4, {folder.c_str()});
  EXPECT_TRUE(p->triggers.empty());
  // First drag over: list, x, y, over; the next only x and y; the drop: list, x, y, dropped, over.
  send(Kind::DragOver, 3, {file});
  EXPECT_TRUE(drop->R2L_GetBoolean(0, 3));
  send(Kind::DragOver, 4, {file});
  send(Kind::Drop, 5, {file});
  EXPECT_EQ(MouseInputFixture::Outputs(p), (std::vector<int>{0, 1, 2, 3, 1, 2, 0, 1, 2, 4, 3}));
  EXPECT_FALSE(drop->R2L_GetBoolean(0, 3));
  EXPECT_FLOAT_EQ(drop->R2L_GetFloat(0, 1), 5);
  ASSERT_EQ(drop->R2L_GetStringArray(0, 0)->size(), 1u);
  // Over, then outside the area: the flag clears with one trigger at output 3.
  p->triggers.clear();
  send(Kind::DragOver, 3, {file});
  send(Kind::DragOver, 30, {file});
  send(Kind::DragLeave, 30, {});
  EXPECT_EQ(MouseInputFixture::Outputs(p), (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST(MouseDrag, TheCaptureComponentRewritesHeldEventsWhileCapturing) {
  MouseInputFixture f;
  CInst* capture = f.Make(TypeIds::MouseCapture);
  auto* below = f.s.Add(new CBelow(f.s.root()));
  f.s.Link(capture, 0, below, 0);
  f.above->Send(capture, Kind::MoveCaptured, 1, 1);
  capture->L2R_TriggerId(1, 1);
  f.above->Send(capture, Kind::MoveCaptured, 1, 1);
  f.above->Send(capture, Kind::LeftUpCaptured, 1, 1);
  EXPECT_EQ(f.above->last.m_kind, Kind::LeftUp);  // the sender sees the new kind
  capture->L2R_TriggerId(2, 2);
  f.above->Send(capture, Kind::MoveCaptured, 1, 1);
  // Held events pass only marked links: behind the capture they arrive as plain ones.
  EXPECT_EQ(below->kinds, (std::vector<int>{Kind::Move, Kind::LeftUp}));
}

// Only the capture component takes the window's mouse (the schematic window here), and it joins
// the capturers at each capture, again when it is there; the drags join them and take no window's
// mouse, which the window of their press holds. A capture request from behind stops at the
// capture component: an accumulating drag behind one that does not capture hears no held moves
// (the link above it is not marked), and the value stays; linked directly it moves.
TEST(MouseDrag, OnlyTheCaptureComponentTakesTheWindowAndRequestsFromBehindStopThere) {
  for (const bool between : {false, true}) {
    MouseInputFixture f;
    wb::test::CRecordingView view;
    CEditorSession& session = EditorSessionOf(f.s.synth);
    session.SetSchematicView(&view);
    CInst* capture = f.Make(TypeIds::MouseCapture);
    auto* accu = static_cast<CInstMouseDragAccu*>(f.Make(TypeIds::MouseDragAccu));
    accu->SetPosition(0.5f, 0.5f);
    if (between) {
      f.s.Link(f.above, 0, capture, 0);
      f.s.Link(capture, 0, accu, 0);
    } else {
      f.s.Link(f.above, 0, accu, 0);
    }
    const auto send = [&](int kind, float x) {
      CGuiMouseEvent e;
      e.m_kind = kind;
      e.m_x = x;
      e.m_y = 20;
      f.above->GetOutput(0)->L2R_TriggerIdMouse(f.above->NewTriggerId(), &e);
    };
    send(Kind::LeftDown, 24);
    EXPECT_FALSE(view.captured) << between;
    EXPECT_EQ(session.GetMouseCapturers(), (std::vector<CInst*>{accu})) << between;
    send(Kind::MoveCaptured, 28);
    EXPECT_NEAR(accu->R2L_GetPoint(0, 1).X, between ? 0.5f : 0.7f, 1e-6) << between;
    send(Kind::LeftUpCaptured, 28);
    session.ReleaseMouseCaptures();
    if (!between) continue;
    capture->L2R_TriggerId(1, 1);
    capture->L2R_TriggerId(2, 1);
    EXPECT_TRUE(view.captured);
    EXPECT_EQ(session.GetMouseCapturers(), (std::vector<CInst*>{capture, capture}));
    EXPECT_EQ(session.GetMouseCaptureOwner(), capture);
    capture->L2R_TriggerId(3, 2);
    EXPECT_FALSE(view.captured);
    EXPECT_EQ(session.GetMouseCapturers(), (std::vector<CInst*>{capture}));
    EXPECT_EQ(session.GetMouseCaptureOwner(), nullptr);
    session.SetSchematicView(nullptr);
  }
}

TEST(MouseDrag, TheDragReportsStartCurrentAndEnd) {
  MouseInputFixture f;
  CInst* drag = f.Make(TypeIds::MouseDrag);
  CProbe* p = f.Listen(drag);
  f.above->Send(drag, Kind::MoveCaptured, 9, 9);  // not dragging: ignored
  f.above->Send(drag, Kind::LeftDown, 1, 2);
  EXPECT_TRUE(drag->R2L_GetBoolean(0, 3));
  f.above->Send(drag, Kind::LeftDown, 5, 5);  // a press while dragging: ignored
  f.above->Send(drag, Kind::MoveCaptured, 3, 4);
  f.above->Send(drag, Kind::LeftUpCaptured, 6, 7);
  EXPECT_EQ(MouseInputFixture::Outputs(p), (std::vector<int>{3, 0, 1, 1, 2, 3}));
  EXPECT_FLOAT_EQ(drag->R2L_GetPoint(0, 0).Y, 2);
  EXPECT_FLOAT_EQ(drag->R2L_GetPoint(0, 1).X, 3);
  EXPECT_FLOAT_EQ(drag->R2L_GetPoint(0, 2).X, 6);
  EXPECT_FALSE(drag->R2L_GetBoolean(0, 3));
}

TEST(MouseDrag, TheAccumulatorKeepsItsValueInTheUnitSquare) {
  MouseInputFixture f;
  auto* accu = static_cast<CInstMouseDragAccu*>(f.Make(TypeIds::MouseDragAccu));
  CProbe* p = f.Listen(accu);
  CProbe* set = f.s.Probe({}, {Point});
  f.s.Link(set, 0, accu, 4);
  set->point = {0.5f, 0.5f};
  accu->L2R_TriggerId(1, 4);
  EXPECT_TRUE(p->triggers.empty());
  f.above->Send(accu, Kind::LeftDown, 10, 10);
  struct Step {
    float x, y, vx, vy;
  } steps[] = {{14, 10, 0.7f, 0.5f}, {-10, 10, 0, 0.5f}, {10, 0, 0.5f, 0}, {10, 30, 0.5f, 1}};
  for (const Step& s : steps) {
    f.above->Send(accu, Kind::MoveCaptured, s.x, s.y);
    EXPECT_NEAR(accu->R2L_GetPoint(0, 1).X, s.vx, 1e-6) << s.x;
    EXPECT_NEAR(accu->R2L_GetPoint(0, 1).Y, s.vy, 1e-6) << s.y;
  }
  set->point = {0.1f, 0.1f};
  accu->L2R_TriggerId(2, 4);  // ignored during a drag
  f.above->Send(accu, Kind::LeftUpCaptured, 10, 30);
  EXPECT_EQ(MouseInputFixture::Outputs(p), (std::vector<int>{3, 0, 1, 1, 1, 1, 1, 2, 3}));
  EXPECT_NEAR(accu->R2L_GetPoint(0, 0).X, 0.5f, 1e-6);
  EXPECT_NEAR(accu->R2L_GetPoint(0, 2).Y, 1, 1e-6);
  set->point = {1.5f, -3};
  accu->L2R_TriggerId(3, 4);
  EXPECT_FLOAT_EQ(accu->R2L_GetPoint(0, 1).X, 1);
  EXPECT_FLOAT_EQ(accu->R2L_GetPoint(0, 1).Y, 0);

  // A changed scale re-bases the value where the pointer is: no jump.
  CProbe* scale = f.s.Probe({}, {Point});
  scale->point = {0.05f, 0.05f};
  f.s.Link(scale, 0, accu, 3);
  accu->SetPosition(0.5f, 0.5f);
  f.above->Send(accu, Kind::LeftDown, 0, 0);
  f.above->Send(accu, Kind::MoveCaptured, 2, 0);  // 0.6
  scale->point = {0.1f, 0.1f};
  f.above->Send(accu, Kind::MoveCaptured, 2, 0);  // re-based: still 0.6
  EXPECT_NEAR(accu->R2L_GetPoint(0, 1).X, 0.6f, 1e-6);
  f.above->Send(accu, Kind::MoveCaptured, 3, 0);  // 0.6 + 0.1
  EXPECT_NEAR(accu->R2L_GetPoint(0, 1).X, 0.7f, 1e-6);
  f.above->Send(accu, Kind::LeftUpCaptured, 3, 0);
}

TEST(MouseDrag, TheCursorGoesBackWhereThePressBeganWhenAsked) {
  for (const bool restore : {false, true}) {
    MouseInputFixture f;
    CInst* drag = f.Make(TypeIds::MouseDrag);
    CProbe* flag = f.s.Probe({}, {Boolean});
    flag->boolean = restore;
    f.s.Link(flag, 0, drag, 2);
    SetCursorPos(100, 120);
    f.above->Send(drag, Kind::LeftDown, 1, 1);
    SetCursorPos(300, 40);
    f.above->Send(drag, Kind::MoveCaptured, 9, 1);
    f.above->Send(drag, Kind::LeftUpCaptured, 9, 1);
    POINT at{0, 0};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, restore ? 100 : 300) << restore;
    EXPECT_EQ(at.y, restore ? 120 : 40) << restore;
  }
}

TEST(MouseDrag, AHiddenCursorLeavingTheWorkAreaIsPutBackAndTheValueGoesOn) {
  MouseInputFixture f;
  auto* accu = static_cast<CInstMouseDragAccu*>(f.Make(TypeIds::MouseDragAccu));
  CProbe* cursor = f.s.Probe({}, {String});
  cursor->text = "HIDDEN";
  f.s.Link(cursor, 0, accu, 1);
  Gdiplus::PointF none;
  EXPECT_EQ(accu->L2R_GetMousePositionInfo(1, &none, 0), nullptr);
  SetCursorPos(200, 200);
  f.above->Send(accu, Kind::LeftDown, 0, 0);
  ASSERT_NE(accu->L2R_GetMousePositionInfo(2, &none, 0), nullptr);
  EXPECT_EQ(accu->L2R_GetMousePositionInfo(3, &none, 0)->m_cursor, 14);
  // Inside the work area less 5 pixels nothing moves the cursor.
  SetCursorPos(5, 5);
  f.above->Send(accu, Kind::MoveCaptured, 2, 0);  // 0.1
  POINT at{0, 0};
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 5);
  // Beyond it: back to the start, and the next move counts from the value reached.
  SetCursorPos(4, 5);
  f.above->Send(accu, Kind::MoveCaptured, 4, 0);  // 0.2, the new reference
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 200);
  f.above->Send(accu, Kind::MoveCaptured, 6, 0);  // 0.2 + 0.05 * (6 - 0)
  EXPECT_NEAR(accu->R2L_GetPoint(0, 1).X, 0.5f, 1e-6);
  f.above->Send(accu, Kind::LeftUpCaptured, 6, 0);
  EXPECT_EQ(accu->L2R_GetMousePositionInfo(4, &none, 0), nullptr);
}

TEST(MouseDrag, TheAccumulatorSavesItsValueAndLoadsItUnclamped) {
  MouseInputFixture f;
  auto* accu = static_cast<CInstMouseDragAccu*>(f.Make(TypeIds::MouseDragAccu));
  CMemFile file;
  {
    CArchive out(&file, CArchive::store);
    out << 2.0f << 2.0f;
  }
  file.SeekToBegin();
  {
    CArchive in(&file, CArchive::load);
    accu->LoadData(in, 0);
  }
  EXPECT_FLOAT_EQ(accu->R2L_GetPoint(0, 1).X, 2);
  CMemFile again;
  {
    CArchive out(&again, CArchive::store);
    accu->SaveData(out);
  }
  EXPECT_EQ(again.GetLength(), 8u);
}

TEST(KeyInput, KeyNamesGiveTheirVirtualKeys) {
  const struct {
    const char* name;
    int key;
  } cases[] = {{"ctrl", 0x11},  {"Left Control", 0x11}, {"shift ctrl", 0x11}, {"Shift", 0x10}, {"alt", 0x12},
               {"a", 'A'},      {"Q", 'Q'},            {"1", 1},            {"65", 65},      {"0", 0},
               {",", 0},        {"-3", 0},             {"", 0},             {"!", '1'}};
  for (const auto& c : cases) EXPECT_EQ(CInstIsKeyPressed::KeyOfName(c.name), c.key) << c.name;
}

TEST(KeyInput, KeyDownFiresForFilteredKeysWhileEnabled) {
  MouseInputFixture f;
  CInst* down = f.Make(TypeIds::KeyDown);
  CInst* up = f.Make(TypeIds::KeyUp);
  CProbe* enabled = f.s.Probe({}, {Boolean});
  CProbe* filter = f.s.Probe({}, {IntArray});
  f.s.Link(enabled, 0, down, 0);
  f.s.Link(filter, 0, down, 1);
  CProbe* p = f.Listen(down);
  CProbe* q = f.Listen(up);
  filter->ints = {65, 66};
  EXPECT_FALSE(f.s.synth.OnKeyDown('A', 1, 0));  // disabled
  enabled->boolean = true;
  down->L2R_TriggerId(f.above->NewTriggerId(), 0);
  EXPECT_TRUE(f.s.synth.OnKeyDown('A', 3, 0x8001));
  EXPECT_EQ(MouseInputFixture::Outputs(p), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(down->R2L_GetInt(0, 0), 65);
  EXPECT_EQ(down->R2L_GetInt(0, 1), 3);
  EXPECT_EQ(down->R2L_GetInt(0, 2), 1);
  EXPECT_EQ(down->R2L_GetString(0, 3), CString("a"));
  EXPECT_FALSE(f.s.synth.OnKeyDown('C', 1, 0));  // not in the filter
  EXPECT_FALSE(f.s.synth.OnKeyUp('A', 1, 0));    // the key-up component is not enabled
  EXPECT_EQ(p->triggers.size(), 4u);
  EXPECT_TRUE(q->triggers.empty());
  // A key without a character gives a one-character text holding 0.
  filter->ints.clear();
  down->L2R_TriggerId(f.above->NewTriggerId(), 1);
  EXPECT_TRUE(f.s.synth.OnKeyDown(0x70, 1, 0));
  EXPECT_EQ(down->R2L_GetString(0, 3).GetLength(), 1);
  EXPECT_EQ(down->R2L_GetString(0, 3)[0], '\0');
}

}  // namespace
