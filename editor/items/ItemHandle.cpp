/*
 * Answers the editor's questions about one schematic item and passes simple changes on to it. A
 * handle may be empty or hold something other than a module, so methods test for that before they
 * use the item, and module-only work goes through AsModule, with panel matters handed on to
 * wb::ModulePanels(). Places are kept in grid units: rectangles are multiplied by the zoom z for
 * the window, while most hit tests divide the window point by z. Connectors share one numbering,
 * inputs first and outputs after them, and the link functions rely on its range checks. The free
 * functions at the end find, order and retarget handles.
 */
#include "editor/items/ItemHandle.h"

#include <cmath>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "components/stream/InstStreamCode.h"
#include "engine/EditorSessionFace.h"
#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/ItemPath.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "model/ModulePanels.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The long label when there is one, else the label; an explicitly empty long label (the marker
// "<0>") counts as none, so that the marker itself never shows as a connector's name.
template <typename Io>
CString InnerLabel(const Io* inner) {
  if (!inner) return CString();
  const CString& longLabel = inner->GetLongLabel();
  return longLabel.IsEmpty() || longLabel == "<0>" ? inner->GetLabel() : longLabel;
}
}  // namespace

// For the two component types with a long label, the text is the label, a backslash and the letter
// n as two characters, then the long label. The type test also justifies the static casts below.
CString CItemHandle::GetEditLabel() const {
  if (!m_item) return CString();
  const int type = m_item->GetTypeId();
  if (type != TypeIds::AllIn && type != TypeIds::AllOut) return m_item->GetLabel();
  const CString& longLabel = type == TypeIds::AllIn ? static_cast<CInstAllIn*>(m_item)->GetLongLabel()
                                                    : static_cast<CInstAllOut*>(m_item)->GetLongLabel();
  // The marker gives the label and the separator with nothing after it, so an explicitly empty
  // long label stays distinct from a missing one, which gives the label alone.
  if (longLabel == "<0>") return m_item->GetLabel() + "\\n";
  if (!longLabel.IsEmpty()) return m_item->GetLabel() + "\\n" + longLabel;
  return m_item->GetLabel();
}

// Builds the name and the description in steps, where later steps win: module texts replace the
// item's own, the superseded notice replaces any description so far, and the error warning is
// added to whatever is there.
CString CItemHandle::GetInfoText() const {
  if (!m_item) return CString();
  CString name = m_item->GetName();
  CString description = m_item->GetDescription();
  if (CInstCustom* module = AsModule()) {
    // A module with a help component shows that text alone; its label and the general module
    // description are then not used.
    if (module->FindHelpComponent()) {
      name = module->GetHelpText();
      description = CString();
    } else {
      if (!module->GetLabel().IsEmpty()) name = module->GetLabel();
      if (module->GetContents() && !module->GetContents()->GetComponents().empty())
        description = "Module component - these are built from low-level primitives and other modules. Double-click "
                      "to go inside";
    }
  }
  if (m_item->IsSuperseded())
    description = "SUPERCEDED\nThis component is either no longer supported or has been replaced by an updated version.";
  // Appended rather than assigned, so a superseded module with an error shows both notices.
  if (IsModule() && m_item->HasError())
    description += "\nWARNING: module contains one or more errors. Navigate inside and look for any Ruby components with "
                   "errors, infinite loops (dotted red links) or sub modules which themselves show an error";
  return description.IsEmpty() ? name : name + "\n" + description;
}

bool CItemHandle::IsProperty() const { return m_item && m_item->IsPropertyEnabled(); }

bool CItemHandle::CanBeProperty() const { return m_item && m_item->CanMakeProperty(); }

bool CItemHandle::HasInPlaceEditor() const { return m_item && m_item->IsEditField(); }

bool CItemHandle::HasError() const { return m_item && m_item->HasError(); }

// A module qualifies with at least one input, one output and a regular panel, and with no
// connector outside the three types tested below. A single connector of another type, on either
// side, rules it out.
bool CItemHandle::IsPluginCandidate() const {
  if (!IsModule() || Connectors().GetInputCount() == 0 || Connectors().GetOutputCount() == 0 ||
      !Panels().HasRegularPanel())
    return false;
  for (int i = 0; i < Connectors().GetConnectorCount(); ++i) {
    const int type = Connectors().GetConnectorType(i);
    if (type != ConnectorTypes::Mono && type != ConnectorTypes::Stream && type != ConnectorTypes::Midi) return false;
  }
  return true;
}

namespace {
// Shared by all handles. An export whose command is unset does nothing.
wb::ModuleExportCommands g_exportCommands;
}

// After the swap the parameter holds the previous commands, so the caller gets them back and can
// reinstall them later.
wb::ModuleExportCommands wb::SetModuleExportCommands(ModuleExportCommands commands) {
  std::swap(g_exportCommands, commands);
  return commands;
}

void CItemHandle::ExportExecutable(const RECT& view) const {
  if (CInstCustom* module = AsModule(); module && g_exportCommands.executable) g_exportCommands.executable(*module, view);
}

void CItemHandle::ExportPlugin(const RECT& view) const {
  if (CInstCustom* module = AsModule(); module && g_exportCommands.plugin) g_exportCommands.plugin(*module, view);
}

int CItemSync::GetSyncGroupSize() const { return IsModule() ? AsModule()->GetSyncGroupSize() : 0; }

bool CItemHandle::IsModule() const { return m_item && m_item->IsInstCustom(); }

// The cast has no runtime check of its own and rests on IsInstCustom. Null for other items lets
// callers test and fetch in one step.
CInstCustom* CItemHandle::AsModule() const { return IsModule() ? static_cast<CInstCustom*>(m_item) : nullptr; }

WORD CItemHandle::GetTypeId() const { return m_item ? static_cast<WORD>(m_item->GetTypeId()) : 0; }

// An item without a parent gives an empty handle, not a failure.
CItemHandle CItemHandle::GetParent() const { return CItemHandle(m_item ? m_item->GetParent() : nullptr); }

bool CItemHandle::IsContainer() const { return m_item && m_item->IsContainer(); }

CString CItemHandle::GetTypeHelp() const { return m_item ? m_item->GetDescription() : CString(); }

CString CItemHandle::GetPathText() const { return wb::ItemPathText(m_item); }

CString CItemHandle::GetLabel() const { return m_item ? m_item->GetLabel() : CString(); }

void CItemHandle::SetLabel(const CString& label) const {
  if (m_item) m_item->SetLabel(label);
}

// Rounding happens in grid units, before scaling, so edges fall on whole multiples of z: an X of
// 2.6 at zoom 8 gives 3 * 8 = 24, not 20.8.
RectF CItemHandle::GetRect(float z) const {
  if (!m_item) return RectF();
  const RectF r = m_item->GetRect(1.0f);
  return RectF(std::round(r.X) * z, std::round(r.Y) * z, std::round(r.Width) * z, std::round(r.Height) * z);
}

// Gives the window box for editing the label, measured with a font scaled by the zoom. Its height
// comes from a fixed sample text, so it is the same for short, long and empty labels.
RectF CItemHandle::GetLabelEditRect(float z) const {
  if (!m_item) return RectF();
  // The one-pixel bitmap is never shown; it only supplies a Graphics to measure text with.
  Gdiplus::Bitmap scratch(1, 1, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&scratch);
  CSmoothingOnScope smoothing(&g, true);
  const std::unique_ptr<Gdiplus::Font> font(CreateEditorFont(7, z * 1.1f));
  const float h = MeasureTextInWidth(&g, CString("Dummy"), font.get(), 1000).Height;
  const RectF l = m_item->GetLabelRect(PointF(m_item->GetX(), m_item->GetY()));
  // With a text height of 10 the box starts 3 above the label's place and is 14 high.
  RectF r(l.X * z, l.Y * z - h * 0.3f, l.Width * z, h * 1.4f);
  // A label wider than its place widens the box around the same centre.
  if (!GetLabel().IsEmpty()) {
    const RectF text = MeasureTextInWidth(&g, GetLabel(), font.get(), 1000);
    // Any label sets the width to its own plus 0.6 of its height, but only one wider than its
    // place moves the left edge. In a place 40 wide, a text 60 wide and 10 high gives width 66 and
    // moves X left by 10; a text 20 wide gives width 26 and leaves X alone.
    const float extra = text.Width > r.Width ? text.Width - r.Width : 0.0f;
    r.Width = text.Width + text.Height * 0.6f;
    r.X -= extra * 0.5f;
  }
  return r;
}

bool CItemPointer::IsOnLabel(float z, PointF window) const {
  // The cheap tests come first, so the font is created and text measured only in run mode 0 and
  // for a real item.
  return RunMode() == 0 && m_item && GetLabelEditRect(z).Contains(window);
}

// Items that are not modules have no view of their own and answer a fixed 8.
float CItemHandle::GetZoom() const { return IsModule() ? AsModule()->GetViewZoom() : 8.0f; }

void CItemHandle::SetZoom(float z) const {
  // Zooms below 1 are raised to 1, so 0.25 is stored as 1. This also keeps zero and negative
  // values, which the hit tests refuse, out of the module's view.
  if (IsModule()) AsModule()->SetViewZoom(std::max(z, 1.0f));
}

PointF CItemHandle::GetScroll() const { return IsModule() ? AsModule()->GetViewScroll() : PointF(0, 0); }

void CItemHandle::SetScroll(PointF scroll) const {
  if (IsModule()) AsModule()->SetViewScroll(scroll);
}

// The session is reached through the module's synth, so a module without one cannot be opened and
// gives false.
bool CItemHandle::OpenModule() const {
  CInstCustom* module = AsModule();
  if (!module || !module->GetSynth()) return false;
  SessionOf(*module->GetSynth()).SetCurrentModule(module);
  return true;
}

bool CItemHandle::HasResizeHandle() const { return m_item && m_item->IsResizable(); }

bool CItemPointer::IsOnResizeHandle(PointF window, float z) const {
  if (!HasResizeHandle()) return false;
  const RectF r = GetRect(z);
  const float right = r.X + r.Width, bottom = r.Y + r.Height;
  // The handle is the last grid unit before the lower right corner, plus less than one pixel
  // beyond it. With the right edge at 200 and zoom 8, x counts from 192 up to but not including
  // 201.
  return right - z <= window.X && window.X < right + 1 && bottom - z <= window.Y && window.Y < bottom + 1;
}

bool CItemHandle::Move(PointF delta) const { return m_item && m_item->Move(delta.X, delta.Y); }

bool CItemHandle::Resize(Gdiplus::SizeF size) const { return m_item && m_item->Resize(size); }

void CItemHandle::DrawAt(Gdiplus::Graphics* g, PointF at, float z, const RectF* clip, int flags) const {
  if (!m_item || !g) return;
  CSmoothingOnScope smoothing(g, false);
  // Shifts the drawing so that the point at falls on the origin. Both translations are prepended,
  // so the opposite one after drawing cancels this one exactly and the caller's transform is back
  // as it was.
  g->TranslateTransform(-at.X, -at.Y, Gdiplus::MatrixOrderPrepend);
  m_item->Draw(g, z, clip, flags);
  g->TranslateTransform(at.X, at.Y, Gdiplus::MatrixOrderPrepend);
}

RectF CItemPanels::GetGuiRect(float z) const {
  CInstCustom* module = AsModule();
  if (!module) return RectF();
  // Unlike GetRect, this scales the rectangle without rounding it first.
  const RectF r = wb::ModulePanels().GetGuiRect(*module);
  return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z);
}

bool CItemPointer::IsOnPanelSwitch(PointF window, float z) const {
  if (RunMode() != 0 || !Panels().ListHasSupersededGui()) return false;
  const RectF r = GetRect(z);
  // A square of two by two grid units at the bottom, ending one unit short of the right edge,
  // where the resize handle begins. For an item at 0, 0 of 20 by 10 units at zoom 8 it spans x 136
  // to 152 and y 64 to 80.
  return RectF(r.X + r.Width - 3 * z, r.Y + r.Height - 2 * z, 2 * z, 2 * z).Contains(window);
}

namespace {
// A window point as grid units relative to the item's position.
PointF ItemRelative(CInst* item, PointF window, float z) {
  // Window point 100, 60 at zoom 10 for an item at 4, 2 gives 10 - 4 = 6 and 6 - 2 = 4. Callers
  // must rule out a zoom of zero first, as the three below do.
  return PointF(window.X / z - static_cast<float>(item->GetX()), window.Y / z - static_cast<float>(item->GetY()));
}
}  // namespace

CInst* CItemPointer::HitTestGuiElement(PointF window, float z) const {
  if (!m_item || z <= 0) return nullptr;
  const PointF at = ItemRelative(m_item, window, z);
  // A module answers the element of its front panel; an interactive component answers itself.
  if (CInstCustom* module = AsModule()) return wb::ModulePanels().HitTestGuiElement(*module, at);
  // GetItemAt serves only as a yes or no here; GetMousePositionInfo returns its result itself.
  return m_item->GetItemAt(at) ? m_item : nullptr;
}

CMousePositionInfo* CItemPointer::GetMousePositionInfo(PointF window, float z) const {
  return m_item && z > 0 ? m_item->GetItemAt(ItemRelative(m_item, window, z)) : nullptr;
}

bool CItemPointer::IsInPanelView(PointF window, float z) const {
  CInstCustom* module = AsModule();
  if (RunMode() != 0 || !module || z <= 0) return false;
  return wb::ModulePanels().IsInPanelView(*module, ItemRelative(m_item, window, z));
}

// IsModule has to come first here and in the similar tests below, because AsModule gives null for
// other items and the call dereferences it.
bool CItemPanels::HasFrontPanel() const { return IsModule() && wb::ModulePanels().HasFrontPanel(*AsModule()); }

bool CItemPanels::HasRegularPanel() const {
  return IsModule() && wb::ModulePanels().CountRegularPanels(*AsModule()) > 0;
}

// Not the opposite of HasRegularPanel: for an item that is not a module both are false.
bool CItemPanels::LacksRegularPanel() const { return IsModule() && wb::ModulePanels().LacksRegularPanel(*AsModule()); }

bool CItemPanels::LacksSupersededPanel() const {
  return IsModule() && wb::ModulePanels().LacksSupersededPanel(*AsModule());
}

bool CItemPanels::HasSupersededGui() const { return IsModule() && wb::ModulePanels().HasSupersededGui(*AsModule()); }

bool CItemPanels::ListHasSupersededGui() const {
  return IsModule() && wb::ModulePanels().ListHasSupersededGui(*AsModule());
}

// What counts as lacking depends on the kind of GUI. A module with a superseded GUI lacks one when
// it does not keep its regular panel object; any other module lacks one when no panel is shown.
bool CItemPanels::LacksModuleGui() const {
  CInstCustom* module = AsModule();
  if (!module) return false;
  IModulePanels& panels = wb::ModulePanels();
  return panels.HasSupersededGui(*module) ? !panels.KeepsRegularPanelObject(*module) : !panels.HasShownPanel(*module);
}

bool CItemPanels::ShowsPropertyPanel() const {
  // LacksRegularPanel is true only for modules, so it also guards the dereference after it. The
  // old-panel methods rely on LacksSupersededPanel in the same way.
  return LacksRegularPanel() && wb::ModulePanels().HasPropertyPanel(*AsModule());
}

bool CItemPanels::ShowsOldPropertyPanel() const {
  return LacksSupersededPanel() && wb::ModulePanels().HasOldPropertyPanel(*AsModule());
}

void CItemPanels::TogglePropertyPanel() const {
  // The property panel can be switched only while the regular panel is lacking, the same condition
  // under which ShowsPropertyPanel can be true.
  if (!LacksRegularPanel()) return;
  IModulePanels& panels = wb::ModulePanels();
  panels.SetPropertyPanel(*AsModule(), !panels.HasPropertyPanel(*AsModule()));
}

void CItemPanels::ToggleOldPropertyPanel() const {
  if (!LacksSupersededPanel()) return;
  IModulePanels& panels = wb::ModulePanels();
  panels.SetOldPropertyPanel(*AsModule(), !panels.HasOldPropertyPanel(*AsModule()));
}

void CItemPanels::ShowRegularPanel() const {
  if (IsModule()) wb::ModulePanels().SwitchToRegularPanel(*AsModule());
}

void CItemPanels::ShowSupersededPanel() const {
  if (ListHasSupersededGui()) wb::ModulePanels().SwitchToSupersededPanel(*AsModule());
}

bool CItemPanels::IsPanelEnabled() const { return IsModule() && wb::ModulePanels().IsPanelEnabled(*AsModule()); }

void CItemPanels::SetPanelEnabled(bool on) const {
  if (IsModule()) wb::ModulePanels().SetPanelEnabled(*AsModule(), on);
}

bool CItemPanels::PanelHasFrame() const { return IsModule() && wb::ModulePanels().PanelHasFrame(*AsModule()); }

bool CItemPanels::HasPanelFlag(int bit) const {
  return IsModule() && wb::ModulePanels().HasPanelFlag(*AsModule(), bit);
}

// Takes a window rectangle and divides by z where GetGuiRect multiplies; a zoom of zero or less is
// refused before the division.
void CItemPanels::SetPanelRect(const RectF& window, float z) const {
  if (!IsModule() || z <= 0) return;
  wb::ModulePanels().SetPanelRect(*AsModule(), RectF(window.X / z, window.Y / z, window.Width / z, window.Height / z));
}

// False only for a module that has a front panel and its edit toggle on. Other items, empty
// handles included, answer true.
bool CItemPanels::IsPanelShown() const { return !(HasFrontPanel() && AsModule()->IsEditToggleOn()); }

// The toggle flips on any module, but without a front panel IsPanelShown stays true either way.
void CItemPanels::TogglePanelShown() const {
  if (IsModule()) AsModule()->FlipEditToggle();
}

bool CItemPanels::GetLegacyPanelFlag() const { return IsModule() && AsModule()->ArePropertiesPinned(); }

void CItemPanels::SetLegacyPanelFlag(bool on) const {
  // Setting is stricter than reading: GetLegacyPanelFlag answers for any module, while the flag
  // changes only where ListHasSupersededGui holds.
  if (ListHasSupersededGui()) AsModule()->SetPropertiesPinned(on);
}

void CItemSync::HideSyncMark() const {
  if (IsModule()) AsModule()->SetSyncMarkHidden(true);
}

void CItemSync::ShowSyncMark() const {
  if (IsModule()) AsModule()->SetSyncMarkHidden(false);
}

int CItemConnectors::GetInputCount() const { return m_item ? m_item->GetInputCount() : 0; }

int CItemConnectors::GetOutputCount() const { return m_item ? m_item->GetOutputCount() : 0; }

// With two inputs and three outputs, numbers 0 and 1 are the inputs and 2 to 4 the outputs, so 3
// means output 1. Numbers outside the range and empty items give null, which the methods below use
// as their validity test.
CConnectorBase* CItemConnectors::GetConnector(int i) const {
  if (!m_item || i < 0 || i >= GetConnectorCount()) return nullptr;
  const int n = GetInputCount();
  return i < n ? static_cast<CConnectorBase*>(m_item->GetInput(i)) : static_cast<CConnectorBase*>(m_item->GetOutput(i - n));
}

int CItemConnectors::GetConnectorType(int i) const {
  const CConnectorBase* c = GetConnector(i);
  // A type of 0 is also the answer when there is no such connector.
  return c ? c->GetType() : 0;
}

CString CItemConnectors::GetConnectorLabel(int i) const {
  CConnectorBase* c = GetConnector(i);
  if (!c) return CString();
  if (CInstCustom* module = AsModule()) {
    const int n = GetInputCount();
    const auto& ins = module->GetInnerInputs();
    const auto& outs = module->GetInnerOutputs();
    // The inner lists are checked separately from the connector count; a connector without an
    // inner component at its position has an empty label.
    if (i < n) return static_cast<size_t>(i) < ins.size() ? InnerLabel(ins[static_cast<size_t>(i)]) : CString();
    return static_cast<size_t>(i - n) < outs.size() ? InnerLabel(outs[static_cast<size_t>(i - n)]) : CString();
  }
  return c->GetShownLabel();
}

CString CItemConnectors::GetStoredConnectorLabel(int i) const {
  CConnectorBase* c = GetConnector(i);
  if (!c) return CString();
  return IsModule() ? GetConnectorLabel(i) : c->GetStoredLabel();
}

CString CItemConnectors::GetConnectorDefaultLabel(int i) const {
  CConnectorBase* c = GetConnector(i);
  if (!c) return CString();
  return IsModule() ? GetConnectorLabel(i) : c->GetShownDefaultLabel();
}

// Puts together up to three parts: the name, the type with the side, and the help text. Without a
// name the type line comes first and the help follows on a line of its own.
CString CItemConnectors::GetConnectorHint(int i) const {
  CConnectorBase* c = GetConnector(i);
  if (!c) return CString();
  const CString kind = GetConnectorTypeName(c->GetType()) + (c->IsInput() ? " input" : " output");
  // A module's connector gets no help text, as its label already serves as the name.
  CString name = GetConnectorDefaultLabel(i), help = IsModule() ? CString() : c->GetShownLabel();
  // A long label's first part names the connector; the rest says what it is.
  const int split = name.Find("\\n");
  // The separator is a backslash and an n as two characters, not a line break. Only the part
  // before it stays in the name.
  if (split >= 0) name = name.Left(split);
  // The first output of a stream code component has a fixed name and its own help, replacing
  // whatever the labels gave.
  const auto* code = dynamic_cast<const CInstStreamCode*>(m_item);
  if (code && !c->IsInput() && c->GetIndex() == 0) {
    name = "Listing";
    help = code->GetListingHelp();
  }
  // Help that merely repeats the name is dropped, so the same words do not appear twice.
  if (help == name) help.Empty();
  if (name.IsEmpty()) return help.IsEmpty() ? kind : kind + "\n" + help;
  return name + "\n" + kind + (help.IsEmpty() ? CString() : ": " + help);
}

// The item keeps its types per side, so an output number is turned into a side position first. No
// such connector gives an empty list.
std::vector<int> CItemConnectors::GetConnectorTypes(int i) const {
  if (!GetConnector(i)) return {};
  const auto types = IsInputIndex(i) ? m_item->GetInputTypes(i) : m_item->GetOutputTypes(i - GetInputCount());
  return std::vector<int>(types.begin(), types.end());
}

// Numbers on neither side give false; a number that passes either test also proves that m_item is
// set.
bool CItemConnectors::CanRetypeConnector(int i) const {
  if (IsInputIndex(i)) return m_item->CanRetypeInput(i);
  return IsOutputNumber(i) && m_item->CanRetypeOutput(i - GetInputCount());
}

bool CItemConnectors::CanRenameConnector(int i) const {
  if (!GetConnector(i)) return false;
  return IsInputIndex(i) ? m_item->IsInputEditable(i) : m_item->IsOutputEditable(i - GetInputCount());
}

bool CItemConnectors::HasEditableConnectors() const {
  // Each call gives a position, so 0 counts as found and a negative value means none.
  return m_item && (m_item->GetFirstEditableInput() >= 0 || m_item->GetFirstEditableOutput() >= 0);
}

// Neighbours are looked for on the same side only. With two inputs and three outputs, number 2 is
// the first output and cannot move up, although number 1 exists.
bool CItemConnectors::CanMoveConnector(int i, bool up) const {
  if (!GetConnector(i)) return false;
  const bool input = IsInputIndex(i);
  const int j = input ? i : i - GetInputCount();
  const int n = input ? GetInputCount() : GetOutputCount();
  return up ? j > 0 : j < n - 1;
}

// Here i is a connector number on either side and n a position in that connector's own links.
bool CItemLinks::IsValidLinkIndex(int i, int n) const {
  const CConnectorBase* c = Connectors().GetConnector(i);
  return c && n >= 0 && n < c->GetLinkCount();
}

// MoveInputLink takes the link it moves from here. Null stands for both a bad index and an input
// without links.
CLink* CItemLinks::GetLastInputLink(int i) const {
  if (!Connectors().IsInputIndex(i)) return nullptr;
  const auto& links = m_item->GetInput(i)->GetLinks();
  return links.empty() ? nullptr : links.back();
}

// A missing connector gives 0, 0, which a real one could have too, so callers that need to tell
// them apart must check the number first.
PointF CItemConnectors::GetConnectorPosition(int i, float z) const {
  const CConnectorBase* c = GetConnector(i);
  if (!c) return PointF(0, 0);
  const PointF p = c->GetPosition();
  return PointF(p.X * z, p.Y * z);
}

RectF CItemConnectors::GetConnectorHotRect(int i, float z) const {
  const CConnectorBase* c = GetConnector(i);
  if (!c) return RectF();
  const RectF r = c->GetHotRect();
  return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z);
}

int CItemConnectors::HitTestConnector(PointF window, float z) const {
  if (!m_item || z <= 0) return -1;
  // Converting the point once lets it be compared with the unscaled hot rectangles.
  const PointF grid(window.X / z, window.Y / z);
  for (int i = 0; i < GetConnectorCount(); ++i) {
    const CConnectorBase* c = GetConnector(i);
    if (!c->GetHotRect().Contains(grid)) continue;
    // The search ends at the first hit even when that connector is invisible, so it also covers a
    // visible one with a higher number at the same point.
    return c->GetType() == ConnectorTypes::Invisible ? -1 : i;
  }
  return -1;
}

bool CItemLinks::IsInputLinked(int i) const {
  if (!Connectors().IsInputIndex(i)) return false;
  return m_item->GetInput(i)->GetLinkCount() > 0;
}

// The result is a position in the input's list of links. If the same output is linked to this
// input twice, the first of the two is found.
int CItemLinks::FindInputLinkPosition(int i, const CItemHandle& source, int n) const {
  if (!Connectors().IsInputIndex(i) || !source.Connectors().IsOutputNumber(n)) return -1;
  const CConnectorBase* output = source.Connectors().GetConnector(n);
  const auto& links = m_item->GetInput(i)->GetLinks();
  for (size_t k = 0; k < links.size(); ++k)
    if (links[k]->GetOutput() == output) return static_cast<int>(k);
  return -1;
}

// Links output number n of this item to input i of the target. A bad number on either end gives
// null before anything is created. An existing link between the same two ends is not looked for,
// so a second call makes a second link.
CLink* CItemLinks::AddLink(int n, const CItemHandle& target, int i, bool notify, int outPos, int inPos) const {
  if (!Connectors().IsOutputNumber(n) || !target.Connectors().IsInputIndex(i)) return nullptr;
  CInstCustom* module = m_item->GetParent();
  CConnectorOut* output = m_item->GetOutput(n - Connectors().GetInputCount());
  CConnectorIn* input = target.GetItem()->GetInput(i);
  auto* link = new CLink(module);
  // A negative position leaves the place to SetOutput or SetInput; otherwise the link joins at the
  // given one, which must fit in a BYTE, 0 to 255.
  if (outPos < 0)
    link->SetOutput(output);
  else
    link->JoinOutputAt(output, static_cast<BYTE>(outPos));
  if (inPos < 0)
    link->SetInput(input);
  else
    link->JoinInputAt(input, static_cast<BYTE>(inPos));
  // The link is listed in the module that holds this item; without a parent it is joined at both
  // ends but entered in no module's list.
  if (module) module->GetContents()->AddLink(link);
  // The notice comes last, when both ends are joined and the module knows the link.
  if (notify) NotifyNewLink(link, true, true);
  return link;
}

// The input is told before and after the output, so its second turn takes in whatever the output's
// notice changed. The flags leave out an end, and an end the link lacks is skipped.
void CItemLinks::NotifyNewLink(CLink* link, bool input, bool output) {
  CConnectorIn* in = input ? link->GetInput() : nullptr;
  CConnectorOut* out = output ? link->GetOutput() : nullptr;
  if (in) in->OnLinksChanged();
  if (out) out->OnLinksChanged();
  if (in) in->OnLinksChanged();
}

// Gives the first match, or -1 when the item is not listed; the group functions use it both as a
// membership test and to pair items with clones.
int IndexOfItem(const CItemHandle& item, const std::vector<CItemHandle>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) return static_cast<int>(i);
  return -1;
}

// Orders from left to right and, within one column, from top to bottom: 3, 9 comes before 4, 1 but
// after 3, 2. GetRect rounds, so X values of 2.6 and 3.2 count as the same column. Two items at
// the same place are not less than each other, as sorting requires.
bool LessByPosition(const CItemHandle& a, const CItemHandle& b) {
  const RectF ra = a.GetRect(1), rb = b.GetRect(1);
  return ra.X < rb.X || (ra.X == rb.X && ra.Y < rb.Y);
}

// Finds the item in target that corresponds to item in source. If either is not a module there is
// nothing inside to search, so only source itself has a counterpart, target, and any other item
// gives an empty handle.
CItemHandle RetargetItemHandle(const CItemHandle& item, const CItemHandle& source, const CItemHandle& target) {
  if (!source.IsModule() || !target.IsModule()) return item == source ? target : CItemHandle();
  return CItemHandle(wb::RetargetItem(item.GetItem(), source.AsModule(), target.AsModule()));
}
