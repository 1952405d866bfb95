// How modules draw: the error tab is 2.25 grid units wide below 15 units of body width and 13
// units from 15 up; outside the editor a module without a shown panel draws nothing at all; the
// wireless, sync and panel-state marks; the frame around a front panel; the contents with only
// the connectors of framed modules.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "look/ModuleDrawing.h"
#include "look/SchematicDrawing.h"
#include "look/SchematicPainter.h"
#include "look/StyleTable.h"
#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/ModelSettings.h"
#include "model/InstWireless.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace {

// The module drawn at zoom Z into a clear bitmap of WIDTH x HEIGHT pixels.
std::unique_ptr<Gdiplus::Bitmap> Drawn(CInstCustom* module, float z, int width, int height) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(bitmap.get());
  g.Clear(0);
  module->Draw(&g, z, nullptr, 0);
  return bitmap;
}

bool Painted(Gdiplus::Bitmap& bitmap, int x, int y) {
  Gdiplus::ARGB pixel = 0;
  bitmap.GetPixel(x, y, &pixel);
  return (pixel >> 24) != 0;
}

// A module in the root module at grid (3, 2), of the size given (else as made).
CInstCustom* ModuleDrawingAddModule(wbtest::Schematic& s, Gdiplus::SizeF size = Gdiplus::SizeF()) {
  auto* module = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
  module->SetPosition(3, 2);
  if (size.Width > 0) module->Resize(size);
  return module;
}

TEST(ModuleDrawing, ErrorTabWidthFollowsTheBodyWidth) {
  StartupGdiplus();
  const float z = 8;
  struct Case {
    float width;
    bool tabAtFiveUnits;  // the tab reaches 5 units right of the body's left edge
  };
  for (const Case& c : {Case{14, false}, Case{15, true}, Case{40, true}, Case{3, false}}) {
    Gdiplus::Bitmap bitmap(400, 64, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&bitmap);
      g.Clear(0);
      wb::DrawModuleErrorTab(&g, Gdiplus::RectF(1, 1, c.width, 5), z);
    }
    const int bottom = static_cast<int>(6 * z);
    EXPECT_TRUE(Painted(bitmap, static_cast<int>(1 * z + 1.5f * z), bottom - 4)) << c.width;  // inside every tab
    if (c.width > 6)
      EXPECT_EQ(Painted(bitmap, static_cast<int>(1 * z + 5 * z), bottom - 4), c.tabAtFiveUnits) << c.width;
  }
}

TEST(ModuleDrawing, OutsideTheEditorAModuleWithoutPanelDrawsNothing) {
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  wbtest::Schematic s;
  CInstCustom* module = ModuleDrawingAddModule(s, Gdiplus::SizeF(16, 6));
  for (int runMode : {0, 2, 3}) {
    wb::ScopedRunMode mode(runMode);
    Gdiplus::Bitmap bitmap(300, 120, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&bitmap);
      g.Clear(0);
      module->Draw(&g, 8, nullptr, 0);
    }
    // The middle of the body: the body colour in the editor, nothing in a product.
    const bool painted = Painted(bitmap, (3 - 1) * 8 + 7 * 8, 2 * 8 + 12);
    EXPECT_EQ(painted, runMode == 0) << "run mode " << runMode;
    if (runMode == 0) {
      Gdiplus::ARGB pixel = 0;
      bitmap.GetPixel((3 - 1) * 8 + 7 * 8, 2 * 8 + 12, &pixel);
      EXPECT_EQ(pixel, GetSchematicStyle(StyleIds::ColorModuleNoGuiBackground).GetColour());
    }
  }
}

Gdiplus::ARGB PixelAt(Gdiplus::Bitmap& bitmap, float x, float y) {
  Gdiplus::ARGB pixel = 0;
  bitmap.GetPixel(static_cast<int>(x), static_cast<int>(y), &pixel);
  return pixel;
}

// A module whose contents send wireless to the outside shows the mark at its bottom right, green
// once a receiver is linked; modules without such an output show none.
TEST(ModuleDrawing, WirelessMarkShowsAnExternalSender) {
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  wbtest::Schematic s;
  CInstCustom* module = ModuleDrawingAddModule(s, Gdiplus::SizeF(16, 6));
  const float z = 8;
  // The dot at the centre of the mark's square (px + W - 3, py + H - 2, 2 x 2 cells).
  const float cx = (3 + module->GetWidth() - 2) * z, cy = (2 + module->GetHeight() - 1) * z;
  auto draw = [&] { return Drawn(module, z, 300, 120); };
  const Gdiplus::ARGB idle = GetSchematicStyle(StyleIds::ColorModuleWirelessIcon).GetColour();
  EXPECT_NE(PixelAt(*draw(), cx, cy), idle);
  module->GetContents()->AddComponent(new CInstWirelessOutStaticExt(TypeIds::WirelessOutStaticExt, module, Gdiplus::PointF(0, 0)));
  EXPECT_EQ(PixelAt(*draw(), cx, cy), idle);
  // A module with a property panel keeps the bottom right for the panel-state mark: the wireless
  // mark moves to the top right (px + W - 3, py); while the property panel shows, none.
  const float at[2] = {1, 1};
  module->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::ModuleGui_1192, module, at));
  const float top = (2 + 1) * z;
  EXPECT_EQ(PixelAt(*draw(), cx, top), idle);
  EXPECT_NE(PixelAt(*draw(), cx, cy), idle);
  module->ChoosePanels(1);
  const float wide = (3 + module->GetOutlineWidth() - 2) * z;
  EXPECT_NE(PixelAt(*draw(), wide, top), idle);
}

TEST(ModuleDrawing, SyncMarkMovesClearOfTheErrorTab) {
  StartupGdiplus();
  const float z = 8;
  const Gdiplus::ARGB icon = GetSchematicStyle(StyleIds::ColorModuleSyncIcon).GetColour();
  struct Case {
    float width;
    bool error;
    float boxLeft;  // cells right of the body's left edge
  };
  for (const Case& c : {Case{10, false, 0.5f}, Case{10, true, 2.5f}, Case{20, true, 14.5f}, Case{2.5f, true, 1.0f}}) {
    Gdiplus::Bitmap bitmap(300, 80, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&bitmap);
      g.Clear(0);
      wb::DrawModuleSyncMark(&g, Gdiplus::RectF(1, 1, c.width, 6), z, c.error);
    }
    // The left arc crosses the box's middle row at its left edge.
    const float left = (1 + c.boxLeft) * z, row = (1 + 6 - 2) * z + z / 2 + z / 2;
    int found = 0;
    for (int x = static_cast<int>(left) - 1; x <= static_cast<int>(left) + 1; ++x) found += PixelAt(bitmap, x, row) == icon;
    EXPECT_GT(found, 0) << c.width << " " << c.error;
  }
}

// The panel-state mark of a module with a property panel (a circle of 1.4 cells at its bottom
// right): the property colours while the body or the front panel shows, the pin colours while the
// shown property panel is pinned or "Auto close properties" is off, else the close colours.
TEST(ModuleDrawing, PanelStateMarkFollowsThePropertyPanel) {
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  struct Case {
    BYTE mode;
    bool pinned, autoClose;
    int background;
  } cases[] = {
      {0, false, true, StyleIds::ColorModulePropertySymbolBackground},
      {254, false, true, StyleIds::ColorModulePropertySymbolBackground},
      {1, false, true, StyleIds::ColorModulePropertySymbolCloseBackground},
      {3, true, true, StyleIds::ColorModulePropertySymbolPinBackground},
      {1, false, false, StyleIds::ColorModulePropertySymbolPinBackground},
  };
  const float z = 16;
  // The built-in style gives these entries no colour: each state gets its own here.
  CStyleTable& style = GetSchematicStyleTable();
  const int entries[] = {StyleIds::ColorModulePropertySymbolBackground, StyleIds::ColorModulePropertySymbolPinBackground,
                         StyleIds::ColorModulePropertySymbolCloseBackground};
  for (int k = 0; k < 3; ++k) style.SetEntry(entries[k], CStyleEntry::Colour(0xFF102030u + 0x300000u * k));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " pinned " << c.pinned << " auto close " << c.autoClose);
    wbtest::Schematic s;
    CInstCustom* module = ModuleDrawingAddModule(s);
    for (int type : {TypeIds::ModuleGui_1191, TypeIds::ModuleGui_1192}) {
      const float at[2] = {1, 1};
      module->GetContents()->AddComponent(wb::CreateComponentChecked(type, module, at));
    }
    module->ChoosePanels(c.mode);
    module->SetPropertiesPinned(c.pinned);
    wb::SetAutoCloseProperties(c.autoClose);
    const float w = static_cast<float>(module->GetOutlineWidth()), h = static_cast<float>(module->GetOutlineHeight());
    Gdiplus::Bitmap bitmap(static_cast<int>((3 + w + 1) * z), static_cast<int>((2 + h + 1) * z), Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&bitmap);
      g.Clear(0);
      module->Draw(&g, z, nullptr, 0);
    }
    wb::SetAutoCloseProperties(true);
    // Left of the circle's centre, clear of every icon and of the outline.
    const float cx = (3 + w - 2.7f + 0.7f) * z, cy = (2 + h - 1.7f + 0.7f) * z;
    EXPECT_EQ(PixelAt(bitmap, cx - 0.45f * z, cy), GetSchematicStyle(c.background).GetColour());
  }
  for (int id : entries) style.SetEntry(id, CStyleEntry());
}

// A framed front panel: its frame colour fills the body around the content, not under it; a
// frameless panel whose view leads nowhere shows a dashed outline where its body is.
TEST(ModuleDrawing, FrameAroundTheFrontPanel) {
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  wbtest::Schematic s;
  CInstCustom* module = ModuleDrawingAddModule(s);
  const float at[2] = {1, 1};
  auto* panel = static_cast<CInstModuleGui*>(wb::CreateComponentChecked(TypeIds::ModuleGui_1191, module, at));
  module->GetContents()->AddComponent(panel);
  panel->SetOutlineSize(Gdiplus::SizeF(12, 8));
  module->RelayoutPanel();
  ASSERT_EQ(panel->GetLayout().content, Gdiplus::RectF(1, 1, 8, 6));
  const float z = 8;
  auto draw = [&] { return Drawn(module, z, 200, 120); };
  const Gdiplus::ARGB frame = GetSchematicStyle(StyleIds::ColorModuleGuiBackground).GetColour();
  std::unique_ptr<Gdiplus::Bitmap> framed = draw();
  // The body spans cells 2 to 14 across and 2 to 10 down; the content 3 to 11 and 3 to 9.
  EXPECT_EQ(PixelAt(*framed, 12.5f * z, 6 * z), frame);   // right of the content
  EXPECT_EQ(PixelAt(*framed, 7 * z, 9.5f * z), frame);    // below it
  EXPECT_NE(PixelAt(*framed, 7 * z, 6 * z), frame);       // inside it
  // Without its frame (the content fills the body) and with nothing linked below its view.
  auto* hide = new wbtest::CProbe(module, {}, {ConnectorTypes::Boolean});
  module->GetContents()->AddComponent(hide);
  hide->boolean = true;
  ASSERT_TRUE(module->CreateLink(hide, 0, panel, 2));
  panel->L2R_TriggerId(panel->NewTriggerId(), 2);
  ASSERT_FALSE(panel->HasFrame());
  std::unique_ptr<Gdiplus::Bitmap> frameless = draw();
  const Gdiplus::ARGB dash = GetSchematicStyle(StyleIds::ColorModuleEmptyGuiNoBorderOutline).GetColour();
  int dashes = 0, gaps = 0;
  for (int x = 4 * 8; x < 12 * 8; ++x) (PixelAt(*frameless, static_cast<float>(x), 2 * z) == dash ? dashes : gaps)++;
  EXPECT_GT(dashes, 0);
  EXPECT_GT(gaps, 0);
  EXPECT_NE(PixelAt(*frameless, 7 * z, 6 * z), frame);
}

// The contents drawn with the framed-connectors flag: a module whose panel has a frame, or that
// shows none, draws only its connectors; others draw whole.
TEST(ModuleDrawing, FramedConnectorsOnlyLeavesFramedBodiesOut) {
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  wbtest::Schematic s;
  ModuleDrawingAddModule(s);  // the plain module whose body is read below
  const Gdiplus::ARGB body = GetSchematicStyle(StyleIds::ColorModuleNoGuiBackground).GetColour();
  for (int flags : {0, static_cast<int>(wb::kContentsFramedConnectors)}) {
    Gdiplus::Bitmap bitmap(200, 100, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&bitmap);
      g.Clear(0);
      wb::DrawModuleContents(&g, *s.root(), 8, nullptr, flags, {}, {});
    }
    // The middle of the plain body: cells 2 to 8 across, 2 to 5 down.
    EXPECT_EQ(PixelAt(bitmap, 5 * 8, 3.5f * 8) == body, flags == 0) << flags;
  }
}

}  // namespace
