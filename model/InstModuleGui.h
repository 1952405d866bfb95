// CInstModuleGui (type ids ModuleGui_1191, the front panel, and ModuleGui_1192, the property
// panel): a module's panel. It is a viewport in the tree of views: input 0 receives the view of
// the surrounding panel (the parent module's panel or the plug-in's editor view), output 0 is the
// view the module's own GUI components draw into and take the mouse from. The panel keeps one
// rectangle, shown both in the parent view (at its view position) and on the module's body (the
// content rectangle), and the module's outline is sized around it. Panels register with their
// module, which keeps the list and chooses the panel it shows (model/ModulePanels.cpp).
#pragma once

#include <memory>
#include <vector>

#include "catalogue/TypeIds.h"
#include "model/Inst.h"
#include "model/PanelRecord.h"
#include "model/SchematicControlArea.h"

class CLink;
class CInstWirelessIn;
class CInstWirelessOut;
namespace Gdiplus {
class Bitmap;
}

class CInstModuleGui : public CInst {
 public:
  // With `registering`, the parent module adds the panel to its list of panels.
  CInstModuleGui(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool registering = true);
  ~CInstModuleGui() override;
  // The creator of both kinds: a panel that registers with its module.
  static CInst* Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position);

  // --- operations of CInst ---
  // The layout record (view position, outline, anchors, edges and frame, content, enabled).
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  bool ContainsPoint(float x, float y) override;
  // Input 2 (hide the frame): a changed value moves the content edges that lie on the margins.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Mouse events from the schematic editor on the module's body.
  void OnMouse(CGuiMouseEvent* event) override;

  // --- the view: the parent's messages at input 0 go on through output 0 relative to the view
  // rectangle (clipped to it); the requests of the chain below are answered or go on up ---
  void L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                         const Gdiplus::RectF* clip, int flags, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  void L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD inIndex) override;
  void L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD inIndex) override;
  void L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) override;
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;
  void R2L_ReleaseCapture(DWORD triggerId, WORD outIndex) override;
  Gdiplus::RectF* R2L_GetViewArea(DWORD triggerId, WORD outIndex) override;
  CInstModuleGui* R2L_GetViewObject(DWORD triggerId, WORD outIndex) override;
  void R2L_Redraw(DWORD triggerId, WORD outIndex) override;
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;

  // --- own operations ---
  virtual bool IsPropertyPanel() const { return m_propertyPanel; }
  // Input 1's boolean while it is linked, else the panel's default (mouse moves pass).
  virtual bool GetInput1Flag();
  // A property panel always has a frame; a front panel unless input 2 is true.
  virtual bool HasFrame();
  // Edges whose flags are set stay on the margins of the frame and outline as they are now; the
  // rectangle is clamped, and the view below is told that its area changed.
  virtual void ApplyFrameMargins();
  // Takes the rectangle rounded to whole cells and clamped to the margins; with updateFlags the
  // edge flags follow and the view below is told.
  virtual void SetContentRect(const Gdiplus::RectF& rect, bool updateFlags);
  // {view x, view y, content w, content h}; zeros without a parent module.
  Gdiplus::RectF GetViewRect() const;
  bool IsViewUnlinked() const;
  // Takes a new view rectangle: the outline follows the panel and the module re-lays itself out;
  // false when neither position nor size changed.
  bool SetViewRect(bool storeAnchorReference, const Gdiplus::RectF& rect);
  // The GUI items and wireless outputs of the view below (see the view messages).
  bool CollectGuiItems(wb::GuiItemLists& lists);
  // The item groups of the view below: when exactly one wireless output takes the view, it is
  // `owner` and its partners (each a group: the panels its output reaches) join `groups`.
  bool CollectGuiItemsTo(std::vector<CInstWirelessIn*>& groups, CInstWirelessOut*& owner);
  // What lies under a point of the content (grid cells from its top-left corner): the answer of
  // the view below, asked with a fresh trigger id.
  CMousePositionInfo* GetMousePositionInfo(Gdiplus::PointF point);
  // Draws the panel's view into a new picture of the given pixel size at `zoom` pixels per grid
  // unit, over transparency, with the view origin at pixel (0, 0).
  std::unique_ptr<Gdiplus::Bitmap> RenderPicture(int width, int height, float zoom, int flags);
  // The panel on its module's body: its view at `position` (grid cells, the content's corner) at
  // `zoom`, from the kept picture of the panel (made at the first draw and at each new size;
  // with flags bit 0x100 the part that `clip` names, in the panel's pixels, or the whole without
  // a clip, is drawn again into it). In an exported product only the panels of modules directly
  // in the shown module keep their picture between draws.
  void DrawPanel(Gdiplus::PointF position, Gdiplus::Graphics* g, float zoom, const Gdiplus::RectF* clip, int flags);
  void FreeCachedImages();

  const wb::PanelLayout& GetLayout() const { return m_layout; }
  wb::PanelLayout& Layout() { return m_layout; }
  // Takes a layout kept earlier back as it was (an undone edit); the view below is told when
  // the panel's rectangle differs from the one it had.
  void RestoreLayout(const wb::PanelLayout& layout);
  bool IsEnabled() const { return m_layout.enabled; }
  void SetEnabled(bool on) { m_layout.enabled = on; }
  Gdiplus::SizeF GetOutlineSize() const { return m_layout.outline; }
  void SetOutlineSize(Gdiplus::SizeF size) { m_layout.outline = size; }
  void SetInput1Default(bool on) { m_input1Default = on; }
  // A component below holds the mouse capture (moves and releases go to it alone).
  bool HoldsCapture() const { return m_captureLink != nullptr; }
  // The margins of the content rectangle inside the outline: {left, top, right, bottom} limits.
  Gdiplus::RectF MarginLimits();

 protected:
  // The front-panel kinds differ in which input hides the frame and passes mouse moves.
  virtual void OnTrigger(DWORD triggerId, WORD inIndex);
  void ClampContent();
  void UpdateEdgeFlags();
  void TellViewAreaChanged();
  // The engine is built and runs: not loading, its panels active.
  bool IsEngineReady() const;

  bool m_propertyPanel;
  bool m_input1Default = false;
  wb::PanelLayout m_layout;
  // Handled once per pass id: a repeat of the last id is dropped.
  bool FirstOfPass(DWORD triggerId);

  DWORD m_viewPass = 0xFFFFFFFFu;
  Gdiplus::RectF m_viewAreaAnswer;
  CLink* m_captureLink = nullptr;
  // The window area this panel answers for a control on the module's body.
  CSchematicControlArea m_controlArea;
  // The kept pictures: the main one, and the one that requests of kind 2 make when neither is kept.
  std::unique_ptr<Gdiplus::Bitmap> m_image;
  std::unique_ptr<Gdiplus::Bitmap> m_secondImage;

 private:
  Gdiplus::Bitmap* RenderToImage(float zoom, int width, int height, const Gdiplus::RectF& dirty, int flags);
  void DrawViewInto(Gdiplus::Bitmap* image, float zoom, const Gdiplus::RectF& dirty, int flags);
};
