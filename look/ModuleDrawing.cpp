// How a module draws itself in a schematic: in the editor its body (a rounded rectangle with the
// labels of its inner inputs and outputs as pills) or the frame around its shown panel, the sync,
// wireless and panel-state marks, its label, the error tab or the outline of a module left out of
// an export, and its connectors; outside the editor only its shown panel.
#include "look/ModuleDrawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "catalogue/TypeIdNames.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "model/DrawingTable.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/ModelSettings.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace wb {

namespace {
std::atomic<bool> g_moduleLabels{true};
}  // namespace

bool ModuleLabelsOn() { return g_moduleLabels.load(std::memory_order_relaxed); }
void SetModuleLabels(bool on) { g_moduleLabels.store(on, std::memory_order_relaxed); }

namespace {

ARGB Style(int id) { return GetSchematicStyle(id).GetColour(); }
float StyleNumber(int id) { return GetSchematicStyle(id).GetNumber(); }

CString LabelText(const CInst* inner) {
  if (!inner) return CString();
  const CString& label = inner->GetLabel();
  return label == "<0>" ? CString() : label;
}

float TextWidth(Graphics* g, const CString& text, const Font* font) {
  return text.IsEmpty() ? 0.0f : MeasureTextInWidth(g, text, font, 1024).Width;
}

// The longest prefix that, followed by "..", is narrower than `room`; empty when none fits.
CString Shorten(Graphics* g, const CString& text, const Font* font, float room) {
  const std::string s = text.str();
  for (size_t n = s.size(); n > 0; --n) {
    const CString candidate(s.substr(0, n) + "..");
    if (TextWidth(g, candidate, font) < room) return candidate;
  }
  return CString();
}

// A pill: straight on one side, half-round on the other (diameter the height).
void FillPill(Graphics* g, const RectF& r, bool roundRight, ARGB colour) {
  GraphicsPath path;
  const float d = r.Height;
  if (roundRight) {
    path.AddLine(r.X, r.Y, r.GetRight() - d / 2, r.Y);
    path.AddArc(r.GetRight() - d, r.Y, d, d, 270, 180);
    path.AddLine(r.GetRight() - d / 2, r.GetBottom(), r.X, r.GetBottom());
  } else {
    path.AddArc(r.X, r.Y, d, d, 90, 180);
    path.AddLine(r.X + d / 2, r.Y, r.GetRight(), r.Y);
    path.AddLine(r.GetRight(), r.GetBottom(), r.X + d / 2, r.GetBottom());
  }
  path.CloseFigure();
  SolidBrush brush(colour);
  g->FillPath(&brush, &path);
}

}  // namespace

void DrawModuleConnectorLabels(Graphics* g, CInstCustom& module, float x, float y, float width, float zoom) {
  const auto& inputs = module.GetInnerInputs();
  const auto& outputs = module.GetInnerOutputs();
  const size_t rows = std::max(inputs.size(), outputs.size());
  if (rows == 0 || width < 2) return;
  std::unique_ptr<Font> font(CreateEditorFont(8, 1.1f * zoom));
  const float z = zoom;
  for (size_t i = 0; i < rows; ++i) {
    CString in = LabelText(i < inputs.size() ? inputs[i] : nullptr);
    CString out = LabelText(i < outputs.size() ? outputs[i] : nullptr);
    if (in.IsEmpty() && out.IsEmpty()) continue;
    const float left = (x + 0.7f) * z, top = (y + 1.2f + 2 * static_cast<float>(i)) * z, height = 1.6f * z;
    const float room = out.IsEmpty() ? (width - 1.5f) * z : (width - 2.5f) * z;
    float inWidth = TextWidth(g, in, font.get());
    float inPill = 0, outLeft = 0, outPill = 0, outShift = 0;
    const float limit = out.IsEmpty() ? room - 0.65f * z : room + 0.1f * z;
    if (!in.IsEmpty() && inWidth >= limit) {
      in = Shorten(g, in, font.get(), room - 0.65f * z);
      out = CString();
      inPill = room;
    } else {
      const float a = inWidth + 0.35f * z;
      if (room - a >= 1 && !out.IsEmpty()) {
        outLeft = left + (in.IsEmpty() ? a - 0.8f * z : a + 0.7f * z);
        outPill = in.IsEmpty() ? room - a + 0.7f * z : room - a - 0.8f * z;
        const float outWidth = TextWidth(g, out, font.get());
        if (outWidth >= outPill)
          out = Shorten(g, out, font.get(), outPill);
        else
          outShift = std::trunc((outPill - outWidth) * 8) / 8;  // right-aligned text
      } else if (room - a < 1) {
        out = CString();
      }
      inPill = a + 0.65f * z;
    }
    if (!in.IsEmpty()) {
      const RectF pill(left, top, inPill, height);
      FillPill(g, pill, true, Style(StyleIds::ColorModuleInputLabelBackground));
      DrawTextInRect(g, RectF(pill.X + 0.4f * z, pill.Y + 0.1f * z, pill.Width + 0.125f * z, pill.Height), in, font.get(),
                     Style(StyleIds::ColorModuleInputLabelText), 0, 1, false);
    }
    if (!out.IsEmpty()) {
      const RectF pill(outLeft, top, std::max(0.0f, outPill) + height, height);
      FillPill(g, pill, false, Style(StyleIds::ColorModuleOutputLabelBackground));
      DrawTextInRect(g, RectF(pill.X + 0.7f * z + outShift, pill.Y + 0.1f * z, pill.Width, pill.Height), out, font.get(),
                     Style(StyleIds::ColorModuleOutputLabelText), 0, 1, false);
    }
  }
}

void DrawModuleErrorTab(Graphics* g, const RectF& body, float zoom) {
  const float z = zoom;
  const RectF r(body.X * z, body.Y * z, body.Width * z, body.Height * z);
  const bool wide = body.Width >= 15;
  const float t = wide ? 13 * z : 2.25f * z;
  {
    CClipScope clip(g, r, CombineModeIntersect);
    GraphicsPath tab;
    const float top = r.GetBottom() - 2 * z;
    tab.AddLine(r.X, top, r.X, r.GetBottom() - z / 2);
    tab.AddArc(r.X, r.GetBottom() - z, z, z, 180, -90);
    tab.AddLine(r.X + z / 2, r.GetBottom(), r.X + t, r.GetBottom());
    tab.AddArc(r.X + t - 1.5f * z, top, 3 * z, 3 * z, 0, -90);
    tab.CloseFigure();
    SolidBrush fill(Style(StyleIds::ColorPrimitiveErrorBadgeBackground));
    g->FillPath(&fill, &tab);
    Pen border(Style(StyleIds::ColorPrimitiveErrorBadgeBorder), 0.2f * z);
    g->DrawPath(&border, &tab);
    std::unique_ptr<Font> font(CreateEditorFont(13, 1.1f * z));
    DrawTextInRect(g, RectF(r.X + 0.75f * z, top + 0.375f * z, t, 2 * z), CString(wide ? "! Error Inside Module" : "!"),
                   font.get(), Style(StyleIds::ColorPrimitiveErrorBadgeText), 0, 0, false);
  }
  std::unique_ptr<Pen> striped(CreateStripedPen(Style(StyleIds::ColorPrimitiveErrorOutline2),
                                                Style(StyleIds::ColorPrimitiveErrorOutline1), z / 8,
                                                StyleNumber(StyleIds::FloatPrimitiveOutlineSize) * z));
  striped->SetAlignment(PenAlignmentInset);
  DrawRoundRect(g, striped.get(), r, z);
}

void DrawModuleSyncMark(Graphics* g, const RectF& body, float zoom, bool error, bool frontPanelListed) {
  const float z = zoom;
  RectF box(body.X * z + z / 2, (body.GetBottom() - 2) * z + z / 2, z, z);
  // Clear of the error tab, which sits at the bottom left: up beside a front panel, else right.
  if (error && frontPanelListed)
    box.Y -= std::min(2 * z, std::max(0.0f, body.Height * z - 2 * z));
  else if (error)
    box.X += std::min(body.Width < 15 ? 2 * z : 14 * z, std::max(0.0f, body.Width * z - 2 * z));
  Pen arcs(Style(StyleIds::ColorModuleSyncIcon), 0.18f * z);
  g->DrawArc(&arcs, box, -20, 110);
  g->DrawArc(&arcs, box, 160, 110);
  Pen heads(Style(StyleIds::ColorModuleSyncIcon), 0.32f * z);
  heads.SetEndCap(LineCapArrowAnchor);
  g->DrawLine(&heads, box.X + z - 0.32f * z, box.Y, box.X + z, box.Y);
  g->DrawLine(&heads, box.X + 0.32f * z, box.Y + z, box.X, box.Y + z);
}

void DrawModulePanelStateMark(Graphics* g, const RectF& square, float zoom, PanelStateIcon icon) {
  const float z = zoom;
  const RectF s(square.X * z, square.Y * z, square.Width * z, square.Height * z);
  int background = StyleIds::ColorModulePropertySymbolBackground, border = StyleIds::ColorModulePropertySymbolBorder,
      iconColour = StyleIds::ColorModulePropertySymbolIcon;
  if (icon == PanelStateIcon::Pin) {
    background = StyleIds::ColorModulePropertySymbolPinBackground;
    border = StyleIds::ColorModulePropertySymbolPinBorder;
    iconColour = StyleIds::ColorModulePropertySymbolPinIcon;
  } else if (icon == PanelStateIcon::Close) {
    background = StyleIds::ColorModulePropertySymbolCloseBackground;
    border = StyleIds::ColorModulePropertySymbolCloseBorder;
    iconColour = StyleIds::ColorModulePropertySymbolCloseIcon;
  }
  SolidBrush fill(Style(background));
  g->FillEllipse(&fill, s);
  Pen outline(Style(border), 0.18f * z);
  g->DrawEllipse(&outline, s);
  const float cx = s.X + s.Width / 2, cy = s.Y + s.Height / 2, u = s.Width / 4;
  switch (icon) {
    case PanelStateIcon::Pin: {
      // A pin: its needle and three bars (the head, the collar and the point's shoulder).
      Pen needle(Style(iconColour), z / 8);
      g->DrawLine(&needle, cx, cy - 1.3f * u, cx, cy + 1.4f * u);
      SolidBrush bars(Style(iconColour));
      g->FillRectangle(&bars, RectF(cx - 0.5f * u, cy - 1.3f * u, u, 0.35f * u));
      g->FillRectangle(&bars, RectF(cx - 0.35f * u, cy - 0.9f * u, 0.7f * u, 0.9f * u));
      g->FillRectangle(&bars, RectF(cx - 0.9f * u, cy, 1.8f * u, 0.3f * u));
      break;
    }
    case PanelStateIcon::Close: {
      Pen cross(Style(iconColour), 0.18f * z);
      g->DrawLine(&cross, cx - u, cy - u, cx + u, cy + u);
      g->DrawLine(&cross, cx - u, cy + u, cx + u, cy - u);
      break;
    }
    case PanelStateIcon::Properties: {
      // A letter-like sign: a stroke with a half-round bowl at its top right.
      Pen pen(Style(iconColour), 0.18f * z);
      GraphicsPath letter;
      letter.AddLine(cx - 0.6f * u, cy + 1.2f * u, cx - 0.6f * u, cy - 1.1f * u);
      letter.AddArc(cx - 0.6f * u - 0.6f * u, cy - 1.1f * u, 1.2f * u * 1.5f, 1.2f * u, 270, 180);
      g->DrawPath(&pen, &letter);
      break;
    }
  }
}

void DrawModuleWirelessMark(Graphics* g, const RectF& square, float zoom, bool active) {
  const float z = zoom;
  const RectF s(square.X * z, square.Y * z, square.Width * z, square.Height * z);
  Pen pen(Style(active ? StyleIds::ColorModuleWirelessIconActive : StyleIds::ColorModuleWirelessIcon), 0.2f * z);
  // Two arcs around the square's centre, opening to the left, and a dot at the centre.
  const float cx = s.X + s.Width / 2, cy = s.Y + s.Height / 2;
  const float outer = s.Width * 0.4f, inner = s.Width * 0.22f;
  g->DrawArc(&pen, RectF(cx - outer, cy - outer, 2 * outer, 2 * outer), 280, 160);
  g->DrawArc(&pen, RectF(cx - inner, cy - inner, 2 * inner, 2 * inner), 275, 170);
  SolidBrush dot(Style(active ? StyleIds::ColorModuleWirelessIconActive : StyleIds::ColorModuleWirelessIcon));
  const float r = 0.15f * z;
  g->FillEllipse(&dot, RectF(cx - r, cy - r, 2 * r, 2 * r));
}

namespace {

// The shown panel on the module's body, at its content rectangle, within the part of the content
// that the clip (graphics pixels, when given) leaves.
void DrawShownPanel(CInstModuleGui* panel, Graphics* g, PointF position, float z, const RectF* clip, int flags) {
  const RectF& c = panel->GetLayout().content;
  const PointF at(position.X + c.X, position.Y + c.Y);
  if (!clip) {
    panel->DrawPanel(at, g, z, nullptr, flags);
    return;
  }
  const RectF relative(clip->X - at.X * z, clip->Y - at.Y * z, clip->Width, clip->Height);
  panel->DrawPanel(at, g, z, &relative, flags);
}

void DrawModuleBody(CInst& inst, Graphics* g, PointF position, float zoom, const RectF* clip, int flags) {
  auto* module = dynamic_cast<CInstCustom*>(&inst);
  if (!module || zoom == 0.0f) return;
  CInstModuleGui* panel = module->GetShownPanel();
  // Outside the editor a module shows only its panel.
  if (RunMode() != 0) {
    if (panel) DrawShownPanel(panel, g, position, zoom, clip, flags);
    return;
  }
  const float z = zoom;
  const RectF body(position.X - 1, position.Y, static_cast<float>(module->GetOutlineWidth()),
                   static_cast<float>(module->GetOutlineHeight()));
  const RectF b(body.X * z, body.Y * z, body.Width * z, body.Height * z);
  if (HighlightPassOn()) inst.DrawConnectors(g, position, zoom, true);
  // The frame: the body behind the panel (or without one), its sync mark and its label.
  if (!panel) {
    SolidBrush fill(Style(StyleIds::ColorModuleNoGuiBackground));
    FillRoundRect(g, &fill, b, z);
    DrawModuleConnectorLabels(g, *module, body.X, body.Y, body.Width, z);
  } else if (panel->IsPropertyPanel()) {
    SolidBrush fill(Style(StyleIds::ColorModulePropertiesBackground));
    FillRoundRect(g, &fill, b, z);
  } else if (panel->HasFrame()) {
    const RectF& c = panel->GetLayout().content;
    CClipScope around(g, RectF((position.X + c.X) * z, (position.Y + c.Y) * z, c.Width * z, c.Height * z),
                      CombineModeExclude);
    SolidBrush fill(Style(StyleIds::ColorModuleGuiBackground));
    FillRoundRect(g, &fill, b, z);
  } else if (panel->IsViewUnlinked() && body.Width > 2) {
    // A frameless panel with nothing below its view: only a dashed outline shows where it is.
    Pen dashed(Style(StyleIds::ColorModuleEmptyGuiNoBorderOutline), z / 8);
    const REAL dashes[] = {4, 1};
    dashed.SetDashPattern(dashes, 2);
    // Edge by edge: the back end strokes a figure with curves solid whatever its dash pattern.
    const float c = z, r = z / 2;
    g->DrawLine(&dashed, b.X + r, b.Y, b.GetRight() - r, b.Y);
    g->DrawLine(&dashed, b.GetRight(), b.Y + r, b.GetRight(), b.GetBottom() - r);
    g->DrawLine(&dashed, b.GetRight() - r, b.GetBottom(), b.X + r, b.GetBottom());
    g->DrawLine(&dashed, b.X, b.GetBottom() - r, b.X, b.Y + r);
    g->DrawArc(&dashed, RectF(b.X, b.Y, c, c), 180, 90);
    g->DrawArc(&dashed, RectF(b.GetRight() - c, b.Y, c, c), 270, 90);
    g->DrawArc(&dashed, RectF(b.GetRight() - c, b.GetBottom() - c, c, c), 0, 90);
    g->DrawArc(&dashed, RectF(b.X, b.GetBottom() - c, c, c), 90, 90);
  }
  // A module that shares its sync id with another copy (not while it is being pressed).
  if (!module->IsSyncMarkHidden() && module->GetSyncGroupSize() > 1)
    DrawModuleSyncMark(g, body, z, module->HasError(), module->HasFrontPanel());
  if (ModuleLabelsOn()) inst.DrawLabel(g, position, zoom);
  if (panel) DrawShownPanel(panel, g, position, z, clip, flags);
  // A module whose contents send wireless to the outside (active once a receiver is linked): the
  // mark sits at the bottom right, or at the top right above a property panel's mark.
  const bool propertyListed = module->HasPropertyPanelEntry();
  if (!panel || !panel->IsPropertyPanel()) {
    std::vector<CInstWirelessOut*> wireless;
    module->CollectExternalWirelessOutputs(wireless);
    if (!wireless.empty()) {
      const bool active = std::any_of(wireless.begin(), wireless.end(),
                                      [](const CInstWirelessOut* out) { return !out->GetPartners().empty(); });
      const float top = propertyListed ? position.Y : position.Y + body.Height - 2;
      DrawModuleWirelessMark(g, RectF(position.X + body.Width - 3, top, 2, 2), z, active);
    }
  }
  // The panel-state mark of a module with a property panel: a pin or a cross while it shows.
  if (propertyListed) {
    PanelStateIcon icon = PanelStateIcon::Properties;
    if (module->IsShowingPropertyPanel())
      icon = module->ArePropertiesPinned() || !AutoCloseProperties() ? PanelStateIcon::Pin : PanelStateIcon::Close;
    DrawModulePanelStateMark(g, RectF(position.X + body.Width - 2.7f, position.Y + body.Height - 1.7f, 1.4f, 1.4f), z, icon);
  }
  if (module->HasError()) {
    DrawModuleErrorTab(g, body, z);
  } else if (module->IsExcludedFromExport()) {
    std::unique_ptr<Pen> striped(CreateStripedPen(Style(StyleIds::ColorPrimitivePurgeableOutline2),
                                                  Style(StyleIds::ColorPrimitivePurgeableOutline1), z / 8,
                                                  StyleNumber(StyleIds::FloatPrimitiveOutlineSize) * z));
    striped->SetAlignment(PenAlignmentInset);
    DrawRoundRect(g, striped.get(), b, z);
  }
  inst.DrawConnectors(g, position, zoom, false);
}

void ModuleOutline(CInst& inst, GraphicsPath* path, PointF position, float zoom) {
  auto* module = dynamic_cast<CInstCustom*>(&inst);
  if (!module) return;
  AddRoundRectToPath(path,
                     RectF((position.X - 1) * zoom, position.Y * zoom, static_cast<float>(module->GetOutlineWidth()) * zoom,
                           static_cast<float>(module->GetOutlineHeight()) * zoom),
                     zoom, zoom, zoom, zoom);
}

void ModuleDrawingNoOutline(CInst&, Graphics*, PointF, float) {}

InstDrawingTable g_moduleDrawing{};

}  // namespace

void RegisterModuleDrawing() {
  const InstDrawingTable& standard = StandardInstDrawing();
  g_moduleDrawing = standard;
  g_moduleDrawing.getOutline = ModuleOutline;
  g_moduleDrawing.drawBody = DrawModuleBody;
  // The body draws the error tab itself.
  g_moduleDrawing.drawErrorOutline = ModuleDrawingNoOutline;
  RegisterKindDrawing(TypeIds::Custom, &g_moduleDrawing);
}

}  // namespace wb
