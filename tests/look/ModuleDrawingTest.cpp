// How modules draw: the error tab is 2.25 grid units wide below 15 units of body width and 13
// units from 15 up; outside the editor a module without a shown panel draws nothing at all.
#include <gtest/gtest.h>

#include <memory>

#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "look/ModuleDrawing.h"
#include "look/SchematicDrawing.h"
#include "look/StyleTable.h"
#include "model/InstCustom.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace {

bool Painted(Gdiplus::Bitmap& bitmap, int x, int y) {
  Gdiplus::ARGB pixel = 0;
  bitmap.GetPixel(x, y, &pixel);
  return (pixel >> 24) != 0;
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
  auto* module = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
  module->SetPosition(3, 2);
  module->Resize(Gdiplus::SizeF(16, 6));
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

}  // namespace
