// The standard drawing tables: once registered, connectors colour their links from their type's
// symbol, and a connector without a type descriptor has no colour; the static wireless kinds
// draw their symbol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "look/ConnectorSymbol.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "look/StyleTable.h"
#include "model/InstWireless.h"
#include "platform/RunMode.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

TEST(SchematicDrawing, ConnectorsColourTheirLinksFromTheirTypesSymbol) {
  wb::RegisterSchematicDrawing();
  wbtest::CProbe probe(nullptr, {Midi}, {Float});
  for (CConnectorBase* connector : {static_cast<CConnectorBase*>(probe.GetOutput(0)),
                                    static_cast<CConnectorBase*>(probe.GetInput(0))}) {
    const CGOConnectorSymbol* symbol = GetConnectorTypeSymbol(connector->GetType());
    ASSERT_NE(symbol, nullptr);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      EXPECT_EQ(connector->GetColourAt(t), symbol->GetColourAt(t)) << t;
      EXPECT_EQ(connector->GetColourAt2(t), symbol->GetColourAt2(t)) << t;
    }
    EXPECT_NE(connector->GetColourAt(0), 0u);
    EXPECT_NE(connector->GetColourAt(1), connector->GetColourAt2(1));
  }
  probe.GetOutput(0)->SetType(999);  // no such type: no descriptor
  EXPECT_EQ(probe.GetOutput(0)->GetTypeDescriptor(), nullptr);
  EXPECT_EQ(probe.GetOutput(0)->GetColourAt(0.5f), 0u);
}

// The static kinds draw two arcs and a dot: an input on its left edge opening to the right, an
// output on its right edge opening to the left, in the wireless symbol colour until linked and
// the active one after.
TEST(SchematicDrawing, StaticWirelessKindsDrawArcsAndADotBrighterOnceLinked) {
  wb::ScopedRunMode mode(0);
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  CSynth synth(false);
  std::unique_ptr<CInstCustom> root(new CInstCustom(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &synth));
  auto place = [](CInstCustom* module, int typeId) {
    CInst* component = wb::CreateComponentChecked(typeId, module, nullptr);
    module->GetContents()->AddComponent(component);
    return component;
  };
  auto* a = static_cast<CInstCustom*>(place(root.get(), TypeIds::Custom));
  auto* out = static_cast<CInstWirelessOut*>(place(a, TypeIds::WirelessOutStaticInt));
  out->SetWirelessName("N");
  out->GetInput(0)->SetType(Float);
  auto* b = static_cast<CInstCustom*>(place(a, TypeIds::Custom));
  auto* in = static_cast<CInstWirelessIn*>(place(b, TypeIds::WirelessInStatic));
  in->SetWirelessName("N");
  in->GetOutput(0)->SetType(Float);

  constexpr float kZoom = 20;
  // The colour drawn at a point given in grid units from the component, drawn at (2, 2).
  auto colourAt = [&](CInst* component, float x, float y) {
    Gdiplus::Bitmap picture(240, 100, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&picture);
    g.Clear(0xFF000000);
    component->DrawBody(&g, Gdiplus::PointF(2, 2), kZoom, nullptr, 0);
    Gdiplus::ARGB pixel = 0;
    picture.GetPixel(static_cast<INT>((2 + x) * kZoom), static_cast<INT>((2 + y) * kZoom), &pixel);
    return pixel;
  };
  auto near = [](Gdiplus::ARGB p, Gdiplus::ARGB q) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  struct Point {
    const char* what;
    CInst* component;
    float x, y;
  };
  const Point ink[] = {{"input's dot", in, 0.275f, 1.0f}, {"input's outer arc", in, -0.5f, 1.0f},
                       {"output's dot", out, 5.725f, 1.0f}, {"output's outer arc", out, 6.5f, 1.0f}};
  for (bool linked : {false, true}) {
    if (linked) out->Relink();
    const Gdiplus::ARGB colour =
        GetSchematicStyle(linked ? StyleIds::ColorWirelessPrimitiveSymbolActive : StyleIds::ColorWirelessPrimitiveSymbol)
            .GetColour();
    for (const Point& p : ink)
      EXPECT_TRUE(near(colourAt(p.component, p.x, p.y), colour)) << p.what << (linked ? ", linked" : "");
  }
  // The arcs open away from the edge: nothing of the symbol's colour where the outer one would
  // close (30 degrees below the middle of its open side), while the closed side is inked at the
  // same height.
  const Gdiplus::ARGB active = GetSchematicStyle(StyleIds::ColorWirelessPrimitiveSymbolActive).GetColour();
  EXPECT_FALSE(near(colourAt(in, 0.433f, 1.375f), active));
  EXPECT_FALSE(near(colourAt(out, 5.567f, 1.375f), active));
  EXPECT_TRUE(near(colourAt(in, -0.433f, 1.375f), active));
  EXPECT_TRUE(near(colourAt(out, 6.433f, 1.375f), active));
}

}  // namespace

namespace {

// A component made a property of its module (an index selector: its editor shown) shows the
// property mark below its body: its outline reaches further down, and back when the property is
// switched off.
TEST(SchematicDrawing, PropertyComponentsShowThePropertyMark) {
  wb::ScopedRunMode mode(0);
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  for (const int kind : {TypeIds::ButtonTrigger, TypeIds::IndexSelector}) {
    SCOPED_TRACE(kind);
    wbtest::Schematic s;
    const float at[2] = {2, 2};
    CInst* component = wb::CreateComponentChecked(kind, s.root(), at);
    s.root()->GetContents()->AddComponent(component);
    auto bottom = [&] {
      Gdiplus::GraphicsPath path;
      component->GetOutline(&path, Gdiplus::PointF(2, 2), 8.0f);
      Gdiplus::RectF bounds;
      path.GetBounds(&bounds);
      return bounds.Y + bounds.Height;
    };
    const float plain = bottom();
    component->ToggleMakeProperty();
    EXPECT_TRUE(component->IsPropertyEnabled());
    EXPECT_GT(bottom(), plain);
    component->ToggleMakeProperty();
    EXPECT_EQ(bottom(), plain);
  }
}

}  // namespace
