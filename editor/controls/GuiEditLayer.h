// The front-panel edit layer of the schematic window: which module's front panel is edited (the
// root, or a sub-module's panel inside it, edited in place: the focus), the panel items on it
// (the panels of sub-modules, each with the view transforms between it and the edited panel),
// which of them are selected; it answers the hit tests on which the window's panel gestures
// decide, changes the selection, and draws the editing marks (item outlines, the selection,
// the alignment handles, the panel's edges and the coordinates label) over the panel. It makes
// no edits itself: the window turns gestures into actions.
//
// Units: panel geometry is in grid units; every operation takes the zoom z (pixels a grid
// square). Points and rectangles "in drawing coordinates" are the view's pixels (grid x z, before
// the scroll); "panel coordinates" are those pixels less the panel origin.
#pragma once

#include <vector>

#include "editor/items/ItemHandle.h"
#include "editor/view/SchematicView.h"
#include "model/GuiItems.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CInstWirelessIn;
class CInstWirelessOut;

// One item group of the edited panel: a wireless input whose output reaches front panels of the
// panel (the group object), with the wireless output that feeds it from the panel's view (its
// owner). Rectangles are grid units of the edited panel.
class CGuiItemGroup {
 public:
  CGuiItemGroup(CInstWirelessIn* group, CInstWirelessOut* owner) : m_group(group), m_owner(owner) {}
  CInstWirelessIn* GetGroup() const { return m_group; }
  CInstWirelessOut* GetOwner() const { return m_owner; }
  // The point lies in one of the view rectangles of the panels the group reaches.
  bool HitTest(Gdiplus::PointF point) const;
  Gdiplus::RectF GetBounds() const;
  // The group reaches the item's panel.
  bool Contains(const COwnerItemList& item) const;
  // The group reaches two panels or more; only such groups are drawn and repainted.
  bool HasSeveralPanels() const;

 private:
  CInstWirelessIn* m_group;
  CInstWirelessOut* m_owner;
};

class CGuiEditLayer {
 public:
  CGuiEditLayer() = default;
  explicit CGuiEditLayer(const CItemHandle& module);

  // --- focus ---
  void SetModule(const CItemHandle& module);
  void SetFocus(const CItemHandle& module);
  void FocusBack();
  const CItemHandle& GetRoot() const { return m_root; }
  const CItemHandle& GetFocus() const { return m_focus; }
  const std::vector<CItemHandle>& GetFocusStack() const { return m_stack; }
  bool IsHidden() const { return m_hidden; }
  void SetHidden(bool hidden) { m_hidden = hidden; }

  // --- items and selection ---
  const std::vector<COwnerItemList>& GetItems() const { return m_items; }
  // Replaces the focus panel's items (SetFocus collects them from the panel); the selection keeps
  // the entries found among them.
  void SetItems(std::vector<COwnerItemList> items);
  const std::vector<COwnerItemList>& GetSelection() const { return m_selection; }
  bool IsSelected(const COwnerItemList& item) const;
  bool SelectOnlyAt(Gdiplus::PointF point, float z);
  bool ClickSelect(Gdiplus::PointF point, float z);
  bool SelectInside(const Gdiplus::RectF& rect, float z, bool add);
  bool SelectTouching(const Gdiplus::RectF& rect, float z, bool add);
  void ClearSelection() { m_selection.clear(); }
  // The selection as given (a copy taken earlier), each entry kept only while it is an item.
  void SetSelection(const std::vector<COwnerItemList>& selection);
  void MoveSelection(Gdiplus::PointF delta, float z);
  // The group under the point (drawing coordinates), the last listed first: it becomes the active
  // group and its items, in item order, the selection. False (no active group) when none.
  bool SelectGroupAt(Gdiplus::PointF point, float z);
  const std::vector<CGuiItemGroup>& GetGroups() const { return m_groups; }
  // The group SelectGroupAt chose; null when none.
  const CGuiItemGroup* GetActiveGroup() const;
  // The one selected item when it is its module's own front panel: a handle of that module.
  CItemHandle GetSingleSelectedItemHandle() const;

  // --- geometry ---
  // A module's front panel x z in drawing coordinates; with `inSchematic` placed where the
  // module's panel shows in the schematic (beside the module). Empty for no panel.
  Gdiplus::RectF GetPanelRect(const CItemHandle& module, float z, bool inSchematic) const;
  Gdiplus::PointF GetNestedOffset() const;
  Gdiplus::PointF GetPanelOrigin(float z) const;
  // An item's rectangle x z in panel coordinates.
  static Gdiplus::RectF ItemRect(const COwnerItemList& item, float z);
  Gdiplus::RectF GetSelectionRect(float z) const;
  Gdiplus::RectF GetSelectionScreenRect(float z) const;
  Gdiplus::RectF GetCoordinatesRect(float z) const;
  // The focus panel x z in panel coordinates.
  Gdiplus::RectF GetFocusPanelRect(float z) const;

  // --- hit tests (drawing coordinates) ---
  bool HitItem(Gdiplus::PointF point, float z) const;
  bool HitItemBelow(Gdiplus::PointF point, float z, const COwnerItemList& start, COwnerItemList& found) const;
  bool HitPanel(Gdiplus::PointF point, float z) const;
  // Edge bits: 1 left, 2 top, 4 right, 8 bottom; 0 when none.
  int HitPanelEdge(Gdiplus::PointF point, float z) const;
  int HitAlignHandle(Gdiplus::PointF point, float z) const;
  int HitSelectionCorner(Gdiplus::PointF point, float z) const;
  bool HitCoordinates(Gdiplus::PointF point, float z, Gdiplus::Graphics* measuring) const;

  // --- text and repaint ---
  // The labels and origin of the selection: "(x,y) sqr", or with `pixels` "(x,y) pxl" (8 pixels
  // a grid square), each value to two decimals, halves away from zero.
  CString FormatCoordinates(float z, bool pixels) const;
  // What a change of the selection makes to repaint, in drawing coordinates less `origin`.
  Gdiplus::RectF GetSelectionRepaintRect(Gdiplus::PointF origin, float z) const;

  // --- drawing ---
  void Draw(Gdiplus::Graphics* g, float z, Gdiplus::PointF viewOrigin, bool pixels) const;
  // The marks on the edge band for the items lying wholly outside the focus panel (panel
  // coordinates): a strip on the band beside each edge the item lies beyond (two beyond a corner).
  std::vector<Gdiplus::RectF> GetOutOfBoundMarks(float z) const;
  // The alignment handle squares of the single selected item (panel coordinates), by edge bit;
  // an empty rectangle where the item is too small for one.
  std::vector<std::pair<int, Gdiplus::RectF>> GetAlignHandles(float z) const;

 private:
  // The topmost item under a point (drawing coordinates), searching downwards from index `from`
  // (exclusive; -1: from the top); -1 when none.
  int ItemAt(Gdiplus::PointF point, float z, int from = -1) const;
  int IndexOf(const COwnerItemList& item) const;
  void Select(const COwnerItemList& item);
  void Deselect(const COwnerItemList& item);
  void SelectIn(Gdiplus::RectF rect, float z, bool add, bool inside);
  void DrawItemOutlines(Gdiplus::Graphics* g, float z) const;
  void DrawPanelEdges(Gdiplus::Graphics* g, float z) const;
  void DrawCoordinates(Gdiplus::Graphics* g, float z, bool pixels) const;
  void DrawAlignHandles(Gdiplus::Graphics* g, float z) const;

  CItemHandle m_root, m_focus;
  std::vector<CItemHandle> m_stack;
  bool m_hidden = false;
  std::vector<COwnerItemList> m_items;
  std::vector<COwnerItemList> m_selection;
  std::vector<CGuiItemGroup> m_groups;
  CInstWirelessIn* m_activeGroup = nullptr;
};

// The schematic view's panel edit layers: the window's active layer (the panel its gestures
// edit), drawn over the overlay while its module is selected with its panel hidden for editing,
// and a temporary layer for any other such module.
class CPanelEditLayers : public IPanelEditLayers {
 public:
  explicit CPanelEditLayers(CSchematicView& view) : m_view(view) {}
  CGuiEditLayer& GetLayer() { return m_layer; }
  const CGuiEditLayer& GetLayer() const { return m_layer; }
  // "Show Measurements in Pixels": the coordinates label in panel pixels (on by default).
  void SetPixels(bool on) { *(m_setting ? m_setting : &m_pixels) = on; }
  bool GetPixels() const { return m_setting ? *m_setting : m_pixels; }
  // The application's setting that holds the unit (null: the layers keep their own).
  void BindPixelsSetting(bool* setting) { m_setting = setting; }

  CInstCustom* GetActiveModule() override { return m_layer.GetRoot().AsModule(); }
  void PaintActive(Gdiplus::Graphics* g) override;
  void PaintTemporary(Gdiplus::Graphics* g, CInstCustom* module) override;
  void ResetActive() override;

 private:
  CSchematicView& m_view;
  CGuiEditLayer m_layer;
  bool m_pixels = true;
  bool* m_setting = nullptr;
};
