// CSchematicWnd: the window that shows one schematic. It owns the view (open module, zoom,
// scroll, selection), paints through two off-screen buffers (the static picture of the module,
// and the finished window picture that the screen is painted from), runs its timers (101: the
// engine's due events and queued redraws every 10 ms; 100: the 20 ms animation tick of the info
// panels and the engine's UI tasks; 5: the 100 ms poll for faults of compiled code in the editor;
// 1: the countdown of an auto-link proposal) and answers the engine's redraw requests
// (ISchematicView). It also owns its tooltip, drop target and in-place rename edit.
//
// Its parts, each with a face of its own that others reach it through (wnd.Painting(), ...):
//   the programs' face        ISchematicWindow (SchematicWindow.h), with the toolbox's
//                             ISchematicInsertTarget (SchematicToolbox.h)
//   view and painter          ISchematicPainting (SchematicPainting.h)
//   input and gestures        ISchematicGestures (SchematicGestures.h)
//   overlays and hints        ISchematicOverlays (SchematicOverlays.h), ISchematicAutoLink
//                             (SchematicAutoLink.h)
//   commands and action bar   ISchematicCommands (SchematicCommands.h)
//   drops and the clipboard   ISchematicDrops (SchematicDrops.h)
//   panel editing             ISchematicPanelEditing (SchematicPanelEditing.h)
// The window implements every face; its public functions are the programs' face and the parts.
//
// Input: every mouse, key and link-command message reaches a virtual handler of its own
// (OnMouseMove, OnLButtonDown, ... OnDeleteLink); this class keeps the pointer and the mouse
// capture in order and ends component captures on a release. The gestures, keys and commands
// are built on those handlers.
//
// Threads: the window lives on the UI loop's thread. Rendering holds the engine's GUI lock. A
// redraw that the engine asks for on another thread (a script or device thread calling
// CSynth::RedrawImmediately) is not painted there: it is queued, and the 10 ms timer paints it.
//
// Lifetime: the engine keeps a borrowed pointer to its window. AttachSynth(nullptr) and the
// destructor (in every run mode) clear it, so an engine never calls a window that is gone; the
// owner detaches the window before it deletes the engine.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "editor/actions/Actions.h"
#include "editor/controls/DragImage.h"
#include "editor/controls/EditAutoClose.h"
#include "editor/controls/GuiEditLayer.h"
#include "editor/controls/ToolTip.h"
#include "editor/items/ItemHandle.h"
#include "editor/view/SchematicView.h"
#include "editor/window/SchematicAutoLink.h"
#include "editor/window/SchematicCommands.h"
#include "editor/window/SchematicDropTarget.h"
#include "editor/window/SchematicDrops.h"
#include "editor/window/SchematicGestures.h"
#include "editor/window/SchematicOverlays.h"
#include "editor/window/SchematicPainting.h"
#include "editor/window/SchematicPanelEditing.h"
#include "editor/window/SchematicToolbox.h"
#include "editor/window/SchematicWindow.h"
#include "editor/items/QuickShortcuts.h"
#include "editor/items/ToolboxItemKey.h"
#include "engine/SchematicViewFace.h"
#include "look/DrawingHelpers.h"
#include "model/SchematicControlArea.h"
#include "platform/Menu.h"
#include "platform/Window.h"

class CConnectorBase;
class CLink;
class CSchematicAction;
class CStateData;
class CSynth;
class CUndoHistory;

class CSchematicWnd : public CWnd,
                      public ISchematicControlParent,
                      public IEditorOwner,
                      public ISchematicView,
                      public ISchematicWindow,
                      public ISchematicPainting,
                      public ISchematicGestures,
                      public ISchematicOverlays,
                      public ISchematicAutoLink,
                      public ISchematicCommands,
                      public ISchematicDrops,
                      public ISchematicPanelEditing {
 public:
  // Timers and their periods (ms).
  static constexpr UINT_PTR kAnimTimer = 100, kFlushTimer = 101, kPollTimer = 5, kAutoLinkTimer = 1;
  static constexpr UINT kAnimPeriod = 20, kFlushPeriod = 10, kPollPeriod = 100, kAutoLinkPeriod = 100;
  // The link commands of the context menu.
  static constexpr UINT kCmdAddLinkPoint = 10017, kCmdToggleLinkStraight = 10018, kCmdDeleteLink = 10019,
                        kCmdRemoveLinkPoint = 10020, kCmdClearLinkPoints = 10021, kCmdToggleLinkTriggers = 10022;
  // The component menu's "Create Standalone" (offered when the program template was there at
  // start-up).
  static constexpr UINT kCmdCreateStandalone = 10041;
  // What the window sends the application's main window: "Focus Mode" for the single selected
  // module, and Space when neither the toolbox's search nor the window used the key.
  static constexpr UINT kMainCmdFocusMode = 10083, kMainCmdSpace = 10115;
  // The background menu's toolbox items: recently used ones from 10200, favourites from 10300.
  static constexpr UINT kCmdFirstRecent = 10200, kCmdFirstFavourite = 10300, kMaxToolboxMenuItems = 99;
  // The running gesture (m_dragMode).
  enum DragMode {
    kIdle = 0, kPanning = 1, kMovingItems = 2, kNewLink = 3, kMovingLinkPoint = 4, kRubberBand = 5,
    kResizingItem = 6, kPanelRubberBand = 7, kResizingPanel = 8, kPanelUnit = 9, kPanelAlignment = 10,
    kResizingPanelItem = 11, kMovingPanelItems = 12, kSyncPick = 13,
  };
  // The pictures drawn over the schematic (DrawOverlays picks them by the gesture).
  enum class Overlay { kNewLink, kLinkPoints, kRubberBand, kPanelRubberBand, kConnectorInfo, kLinkInfo, kEditMark,
                       kAutoLinks };

  CSchematicWnd();
  ~CSchematicWnd() override;

  // --- the programs' face (ISchematicWindow, ISchematicInsertTarget) ---
  void AttachSynth(CSynth* synth) override;
  // The module the window edits as its document (may be null). With the root module above it
  // open it is an item there, but neither Delete nor Make Module takes it: its owner holds it.
  void SetDocumentModule(const CInstCustom* module) { m_documentModule = module; }
  CSynth* GetSynth() const override { return m_view.GetSynth(); }
  CSchematicView& GetView() override { return m_view; }
  void SetToolbox(ISchematicToolbox* toolbox) override;
  ISchematicToolbox* GetToolbox() const { return m_toolbox; }
  // Inserts from the toolbox (its search's Return, the quick selector, a quick-shortcut key, the
  // background menu's lists): at the pointer, or, when the last insert was one of these and the
  // pointer has not moved since, one unit below the single selected component and one unit right
  // of its left edge (two for a module).
  bool InsertToolboxItem(const CToolboxItemKey& key) override;
  bool InsertToolboxItemAt(const CToolboxItemKey& key, Gdiplus::PointF at) override;
  // The quick-shortcut key in the editor: one bound item is inserted; true when the key was used.
  bool HandleQuickShortcutKey(UINT vk);
  CWnd* GetWnd() override { return this; }
  void StartTimer() override;
  void StopTimer() override;
  bool IsFlushTimerRunning() const { return m_flushTimer != 0; }
  void FlushSynthEvents();
  void Repaint(int drawFlag) override;
  void RenderAll() override;
  void SetBufferStale() override { m_bufferStale = true; }
  bool HasHandledOwnKeys() const override { return !m_noOwnKeys; }
  bool IsEditable() const { return m_editable; }

  // --- the parts, each behind its face ---
  ISchematicPainting& Painting() { return *this; }
  ISchematicGestures& Gestures() { return *this; }
  ISchematicOverlays& Overlays() { return *this; }
  ISchematicAutoLink& AutoLink() { return *this; }
  ISchematicCommands& Commands() { return *this; }
  ISchematicDrops& Drops() { return *this; }
  ISchematicPanelEditing& PanelEditing() { return *this; }

  bool PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The window that last took the keyboard focus (it runs the poll timer).
  static CSchematicWnd* GetFocusedWnd();

  using CHints = CSchematicHints;

 protected:
  // --- ISchematicPainting (SchematicWnd.cpp) ---
  void Render(Gdiplus::Graphics* g, const Gdiplus::RectF* clip, int drawFlag) override;
  void RedrawRect(int x, int y, int width, int height, int drawFlag, bool schematic) override;
  void RedrawSelectionArea(int drawFlag) override;
  void RedrawEditMark() override;
  void RedrawClientArea(const Gdiplus::RectF& area) override;
  void GetItemRectInPixels(Gdiplus::RectF& rect, bool withLinks) const override;
  void DrawOverlays(Gdiplus::Graphics* g) override;
  void DrawPanSnapshot(Gdiplus::Graphics* g, const Gdiplus::RectF& client) override;
  const CPixelRect& GetLastItemRect() const override { return m_lastItemRect; }
  bool IsBufferStale() const override { return m_bufferStale; }
  void SetFreezeItemRedraw(bool freeze) override { m_freezeItemRedraw = freeze; }
  void ShowFrame(const Gdiplus::RectF& frame, float zoom) override;

  // --- ISchematicGestures (SchematicWndInput.cpp, SchematicWndGestures.cpp) ---
  int GetDragMode() const override { return m_dragMode; }
  void SetDragMode(int mode) override { m_dragMode = mode; }
  void SetResizeHandles(int panelEdge, int itemCorner) override {
    m_guiHandleKind = panelEdge;
    m_guiItemHandleKind = itemCorner;
  }
  void SetPanSnapshot(std::unique_ptr<Gdiplus::Bitmap> snapshot) override {
    m_panSnapshot = std::move(snapshot);
    m_panSnapshotOrigin = Gdiplus::PointF(0, 0);
  }
  bool HasPanSnapshot() const override { return m_panSnapshot != nullptr; }
  void BeginPan(int modeBefore) override;
  void EndPan() override;
  void BeginPointerPan() override;
  void SetPointerSettings(bool wheelScrolls, bool middleResetsView) override {
    m_wheelScrolls = wheelScrolls;
    m_middleResetsView = middleResetsView;
  }
  void FlushMouseWheelMessages() override;
  bool BeginRename() override;
  CEditAutoClose& GetRenameEdit() override { return m_renameEdit; }
  bool BeginSyncPick(const CItemHandle& source) override;
  void ApplySyncPick() override;
  void ResetHover() override;
  void ResendMouseMove() override;
  bool IsPointOverToolbox(POINT client) const override;
  bool OpenConnectorPopupAt(POINT client) override;
  const CItemHandle& GetGuiCapture() const override { return m_guiCapture; }
  void SetGuiCapture(const CItemHandle& item) override;
  POINT GetPointerPoint() const override { return m_pointerPoint; }
  HCURSOR GetWindowCursor() const override { return m_cursor; }
  void SetWindowCursor(HCURSOR cursor) override { m_cursor = cursor; }
  CToolTip& GetToolTip() override { return m_toolTip; }

  // --- ISchematicOverlays (SchematicWndOverlays.cpp, SchematicWndHints.cpp) ---
  void ShowLinkInfo(CLink* link) override;
  void ShowConnectorInfo(const CItemHandle& item, int connector) override;
  void HideInfoPanels() override;
  bool IsLinkInfoShown() const override { return m_showLinkInfo; }
  bool IsConnectorInfoShown() const override { return m_showConnectorInfo; }
  float GetLinkInfoPhase() const override { return m_linkInfoPhase; }
  float GetConnectorInfoPhase() const override { return m_connectorInfoPhase; }
  void SetInfoPhases(float link, float connector) override {
    m_linkInfoPhase = link;
    m_connectorInfoPhase = connector;
  }
  Gdiplus::RectF GetHoverLinkRect() const override;
  Gdiplus::RectF GetConnectorInfoRect() const override;
  CConnectorBase* GetHoverConnector() const override;
  Gdiplus::RectF GetHoverConnectorRect() const override;
  Gdiplus::RectF GetConnectorPanelRect() const override;
  Gdiplus::RectF GetLinkPanelRect() const override;
  void SetHoverConnectorLinkable(bool linkable) override { m_hoverConnectorLinkable = linkable; }
  void SetHoverActionButton(int button, const Gdiplus::RectF& rect) override {
    m_hoverActionButton = button;
    m_hoverRect = rect;
  }
  void SetEditMark(const CItemHandle& item, int connector, bool shown) override;
  const CItemHandle& GetEditItem() const override { return m_editItem; }
  int GetEditConnectorIndex() const override { return m_editConnectorIndex; }
  CHints DecideHints(POINT point) const override;
  void UpdateCursorAndHints(POINT point) override;
  void RefreshStatusLines() override;
  const CHints& GetLastHints() const override { return m_lastHints; }
  // Each decision once shown, with the status lines as posted (a tool prints them).
  virtual void OnHintsShown(const CHints& shown) { (void)shown; }

  // --- ISchematicAutoLink (SchematicWnd.cpp, SchematicWndGestures.cpp) ---
  void StartAutoLink(const std::vector<CAutoLinkLine>& lines, int ticks) override;
  void StartAutoLink(const CItemHandle& item) override;
  void SetAutoLinkSettings(bool enabled, int proximity, bool complete, int delayMs) override {
    m_autoLinkEnabled = enabled;
    m_autoLinkProximity = proximity;
    m_autoComplete = complete;
    m_completeDelay = delayMs;
  }
  const std::vector<CLinkRecord>& GetAutoLinkProposals() const override { return m_autoLinkProposals; }
  void StopAutoLink() override;
  bool IsAutoLinkOn() const override { return m_autoLinkOn; }
  int GetAutoLinkCount() const override { return m_autoLinkCount; }
  Gdiplus::RectF GetAutoLinkRect() const override;

  // --- ISchematicCommands (SchematicWndEdits.cpp, SchematicWndCommands.cpp, SchematicWndKeys.cpp) ---
  void ExecuteAction(CSchematicAction* action) override;
  void SetUndoHistory(CUndoHistory* history) override { m_undoHistory = history; }
  CUndoHistory* GetUndoHistory() const override { return m_undoHistory; }
  bool Undo() override;
  bool Redo() override;
  bool HandleUndoKey(UINT vk) override;
  void ForgetRemovedItems(const std::vector<CItemHandle>& removed) override;
  void CommitInsertedItems(std::vector<CItemHandle> items) override;
  void DeleteSelection() override;
  bool OnActionBarClick(int index) override;
  void MakeModuleFromSelection() override;
  void TogglePropertyPanelState() override;
  void ToggleFrontPanelState() override;
  void TabForward() override { TabStep(false); }
  void TabBackward() override { TabStep(true); }
  void UseRegularPanel() override;
  void ExportSelectedModule() override;
  bool IsDocumentModule(const CItemHandle& item) const;
  void ReleaseSynchronisation() override;
  RECT GetClientScreenRect() const override;
  int GetKeyboardTarget() const override;
  bool HandleEditorKey(UINT vk, UINT repeat, UINT flags) override;
  void NudgeSelection(UINT vk) override;
  bool WasLastKeyUsed() const override { return m_lastKeyUsed; }

  // --- ISchematicDrops (SchematicWndDrop.cpp, SchematicWndClipping.cpp) ---
  DWORD OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) override;
  DWORD OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client) override;
  void OnDragLeave() override;
  bool OnDrop(const wb::CDragData& data, DWORD effect, POINT client) override;
  bool InsertDroppedData(const wb::CDragData& data, Gdiplus::PointF view) override;
  void CopySelectionPicture(UINT vk) override;
  const CItemHandle& GetDragOverItem() const override { return m_dragOverItem; }
  const std::vector<CString>& GetDragFileNames() const override { return m_dragFileNames; }
  const CSchematicDropTarget& GetDropTarget() const override { return m_dropTarget; }

  // --- ISchematicPanelEditing (SchematicWndPanel.cpp, SchematicWndKeys.cpp) ---
  CGuiEditLayer& GetEditLayer() override { return m_panelEditLayers.GetLayer(); }
  CPanelEditLayers& GetPanelEditLayers() override { return m_panelEditLayers; }
  CItemHandle GetPanelEditFocus() override { return GetEditLayer().GetFocus(); }
  void NudgeGuiSelection(UINT vk) override;
  bool IsGuiNudgeTarget() override;

  // --- what the engine, the child controls and the rename edit call (through their interfaces) ---
  void RedrawItem(CInst* item) override;
  void RedrawItemRect(CInst* item, const CPixelRect& rect) override;
  void RedrawItemWithMarks(CInst* item, int extraWidth) override;
  // A component's data change as a "Change Data" edit (the data taken over), then a repaint; only
  // in the editor (run mode 0).
  bool PushChangeData(CInst* item, CStateData* data) override;
  bool ExecuteConnectorCommand(CInst* item, int connector, const CString& command) override;
  void OnEditChanged(const CString& text) override;
  void OnEditFinished(const CString& initialText, const CString& finalText, bool tabbed, bool clicked) override;
  int TrackContextMenu(POINT client, const CMenu& menu) override;

  // --- ISchematicView (the engine's calls) ---
  bool IsViewVisible() const override { return IsWindowVisible(); }
  bool IsPaintingBlocked() const override { return (m_dragMode >= 1 && m_dragMode <= 6) || m_freezeItemRedraw; }
  float GetViewZoom() const override { return m_view.GetZoom(); }
  Gdiplus::PointF GetViewOffset() const override { return m_view.GetScroll(); }
  Gdiplus::SizeF GetClientSize() const override;
  void Repaint(bool render) override { Repaint(render ? 1 : 0); }
  void SetFocusToView() override { SetFocus(); }
  void SetViewCapture(bool capture) override;
  void* GetWindowHandle() const override { return GetSafeHwnd(); }
  // The top-level window that shows the schematic covers the screen.
  bool IsFullScreen() const override {
    const CWnd* top = GetTopLevelParent();
    return top && top->IsFullScreen();
  }

  int OnCreate() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  void OnCaptureChanged(HWND gaining);
  bool OnSetCursor(HWND under);
  void OnHScroll(UINT code, UINT position);
  void OnVScroll(UINT code, UINT position);

  // Input, each message to its handler; points are client pixels, flags the MK_* keys.
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnMouseLeave();
  virtual void OnMouseWheel(UINT flags, short delta, POINT screen);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonUp(UINT flags, POINT point);
  virtual void OnLButtonDblClk(UINT flags, POINT point);
  virtual void OnMButtonDown(UINT flags, POINT point);
  virtual void OnMButtonUp(UINT flags, POINT point);
  virtual void OnRButtonDown(UINT flags, POINT point);
  virtual void OnRButtonUp(UINT flags, POINT point);
  virtual void OnRButtonDblClk(UINT flags, POINT point);
  // In an exported executable (run mode 1) a right press that no component took goes on to the
  // parent window, in its client pixels.
  void ForwardRightPress(UINT flags, POINT point);
  // The context menus by resource id (103 background, 104 component, 105 link, 106 front-panel
  // item): the application that hosts the window supplies them; false when it has none.
  virtual bool LoadContextMenu(int resourceId, CMenu& menu) {
    (void)resourceId, (void)menu;
    return false;
  }
  // A command chosen in a context menu other than the link menu: the application's.
  virtual void OnContextMenuCommand(UINT id) { (void)id; }
  virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
  // The pointer logic of a move (hover, gestures); ResendMouseMove runs it too.
  virtual void DispatchMouseMove(POINT point, UINT flags);
  // The link commands (10017-10022) on the hovered link.
  virtual void OnLinkCommand(UINT id);
  // What component editors report (WM_NOTIFY, model/StateEditNotify.h); true when handled, with
  // the message's result: 99000 and 99001 make a changed state one undoable edit (99000 with Tab
  // moves on to the next editable component), 99003 (the tooltip) renders the window again.
  virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Draws one overlay picture; the pictures themselves are the gestures' and panels'.
  // (the rubber band, the new link and the dragged bend points are drawn here).
  virtual void DrawOverlay(Gdiplus::Graphics* g, Overlay overlay);
  // --- the overlays (SchematicWndOverlays.cpp), in client pixels ---
  // A rubber band stored in view pixels with its signed width: sharp and short dashes when drawn
  // rightwards, the unsharp colour and longer dashes when drawn leftwards.
  void DrawSelectionBand(Gdiplus::Graphics* g, const Gdiplus::RectF& stored);
  // The proposed automatic links: solid in the link's colour on odd counts, dashed in the flash
  // colour on even ones, so that they blink before they are made.
  void DrawAutoLinkProposal(Gdiplus::Graphics* g);
  // The mark around the label (or connector long label) that the pointer can rename.
  void DrawEditMark(Gdiplus::Graphics* g);
  // The hovered connector: its pulsing ring when linkable, and its readout after 0.3 s.
  void DrawConnectorInfo(Gdiplus::Graphics* g);
  // The hovered link highlighted, then by the keys held: the straightening preview (Shift), its
  // bend points and readout (no key), or the mark of a Ctrl-click (delete, or with Shift the
  // blocking of triggers).
  void DrawLinkInfo(Gdiplus::Graphics* g);
  // The readout of the hovered link's source connector (link) or of the hovered connector, faded
  // by t.
  void DrawValuePanel(Gdiplus::Graphics* g, bool link, float t);
  // Commits the proposed auto links (the proposal is over).
  // During a move the links run at once and the move's release puts them in the history after it.
  virtual void CommitAutoLinks();

  // --- gestures (SchematicWndGestures.cpp); points are client pixels ---
  // The pointer made legal: on the grid when `snap`, within the schematic and the client area.
  Gdiplus::PointF SnapDragPoint(POINT client, bool snap) const;
  // Moving the selection (drag mode 2): the anchor is the grid point the selection's corner
  // follows, kept so that the selection stays inside the schematic.
  void BeginMoveItems(POINT press);
  Gdiplus::PointF GetMoveAnchor(POINT point) const;
  void DragMoveItems(POINT previous, POINT point);
  // While the moved selection holds a module and the pointer is over the toolbox's list, the
  // components wait where the move started and a picture of the modules follows the pointer
  // (over the application's main window); true then, and the move does nothing more.
  bool DragOverToolbox(POINT previous, POINT point);
  CWnd* GetDragImageWindow();
  POINT ToDragImageWindow(POINT client);
  void EndDragImage();
  // The release of a move: the live move becomes one action (none for a move of nothing).
  void EndMoveByRelease(POINT release);
  // The moved components go back to where the move found them and one action moves them by how
  // far they went, whatever pressed or scrolled during the move.
  void EndMoveItems();
  // A bend point of a link (drag mode 4); the release commits the new points and straightness.
  void BeginLinkPointDrag(CLink* link, POINT press);
  void DragLinkPoint(POINT point);
  void CommitLinkPointDrag();
  // The rubber band (drag mode 5): right-drawn bands select what lies inside, left-drawn ones
  // what they touch; with Shift against the selection the band started with.
  void BeginRubberBand(bool shift);
  void DragRubberBand(POINT point);
  void EndRubberBand();
  // Resizing the single selected component by its square (drag mode 6).
  void BeginResizeItem();
  void DragResizeItem(POINT previous, POINT point);
  void EndResizeItem();
  // A new link from an output or a lifted link from an input (drag mode 3).
  void BeginNewLink(Gdiplus::PointF start, POINT press);
  void DragNewLink(POINT previous, POINT point);
  void EndNewLink(POINT press, POINT release);
  // The link under a view point (the hovered one first), or null.
  CLink* HitTestLink(Gdiplus::PointF view) const;
  // Whether the point lies on the text of a component that holds code (DSP, assembler, Ruby, a
  // multi-line edit): that text takes the press and the hover before any link drawn across it.
  bool IsOnCodeText(const CItemHandle& item, Gdiplus::PointF view) const;
  // The link clicks: Ctrl+Shift toggles the blocking of triggers on a link of triggered values,
  // Ctrl deletes it, Shift removes its bend points; each one action.
  bool LinkCanBlockTriggers(CLink* link) const;
  // --- the hovered link's edits (SchematicWndLinkCommands.cpp), each one action ---
  // The link menu's commands at the press point: add a bend point on the curve under it, toggle
  // the link forced straight, delete it, remove the bend point there, remove every bend point,
  // toggle the blocking of triggers; a command that changed something repaints the window anew.
  void OnAddLinkPoint();
  void OnToggleLinkStraight();
  void OnDeleteLink();
  void OnRemoveLinkPoint();
  void OnClearLinkPoints();
  void OnToggleLinkTriggers();
  // Ctrl+click and Ctrl+Shift+click: the link's readout goes, and a link with both ends on
  // components is deleted, or its blocking of triggers toggled.
  void DeleteHoverLink();
  void ToggleHoverLinkTriggers();
  // The link menu's items enabled and checked as the hovered link and the press point allow.
  void SetLinkMenuStates(CMenu& menu) const;
  // The press on a link: the clicks above by the modifiers, else a bend-point drag.
  void PressLink(CLink* link, UINT flags, POINT point);
  // The properties button of a module with a properties panel (the two units left of its
  // bottom-right corner): the selected modules switch between their front and properties
  // panels; with Ctrl their properties-pinned marks are set (or, when the clicked one shows its
  // properties, set to the opposite of its mark).
  bool IsOnPropertiesButton(const CItemHandle& item, Gdiplus::PointF view) const;
  void PressPropertiesButton(const CItemHandle& item, bool ctrl);
  // Module navigation: into the selected module, out to the parent; true when the view changed.
  bool OpenSelectedModule();
  bool OpenParentModule();
  void ClearSelection();
  // --- front-panel gestures (SchematicWndPanel.cpp) on a selected module whose front panel is
  // unlocked for editing: a press on an alignment handle, the panel's edge (drag mode 8), the
  // coordinates label with Ctrl (9), a corner of the single selected item (11), an item (12) or
  // empty panel area (7, the band). Each returns true when it took the input. ---
  bool IsPanelEditTarget(const CItemHandle& item) const;
  bool FrontPanelButtonDown(const CItemHandle& item, UINT flags, POINT point);
  bool FrontPanelDoubleClick(const CItemHandle& item, UINT flags, POINT point);
  // How both presses start: not the edit target (not taken), a press on an alignment handle
  // (taken: the alignment changes), or on to the press's own steps with the layer focused on the
  // item and `view` the point in view coordinates.
  enum class PanelPressStart { kNotTarget, kTaken, kGoOn };
  PanelPressStart StartPanelPress(const CItemHandle& item, POINT point, Gdiplus::PointF& view);
  void FrontPanelDrag(UINT flags, POINT previous, POINT point);
  void FrontPanelButtonUp(UINT flags, POINT point);
  void ChangeGuiAlignment(int handleKind);
  // The panel's rectangle (view pixels) for the pointer of an edge drag.
  Gdiplus::RectF GetPanelResizeRect(POINT point) const;
  // The item's rectangle (grid units) for the pointer of a corner drag: never under one unit.
  Gdiplus::RectF GetGuiItemResizeRect(POINT point, float z) const;
  void DragGuiItems(UINT flags, POINT point, float z);
  void DragGuiRubberBand(UINT flags, POINT previous, POINT point, float z);
  // The band's selection against the base selection: inside for a band drawn rightwards,
  // touching for one drawn leftwards, toggled against the base with Shift.
  void SelectInGuiBand(bool shift, float z);
  // The layer's selection repaint rectangle in client pixels.
  Gdiplus::RectF GetGuiRepaintRect(float z) const;
  // Redraws a client rectangle (rounded) over the edit layer's root module.
  void RedrawOverPanelRoot(const Gdiplus::RectF& area);
  // Whether the point lies on the coordinates label (measured as the label is drawn).
  bool IsOnGuiCoordinates(Gdiplus::PointF view, float z) const;
  void ToggleGuiMeasurementUnit();
  // The layer takes the module as its root and keeps its focus panel.
  void FocusEditLayer(const CItemHandle& module);

  // The hover state at a client point (drag mode 0 or 3): the connector, the link and the label
  // under the pointer, each redrawn when it changes.
  void UpdateActionBarHover(POINT point);
  void TabStep(bool reverse);
  void UpdateConnectorHover(POINT point);
  void UpdateLinkHover(POINT point);
  void UpdateLabelHover(POINT point);

  // Gesture state the input handlers keep.
  POINT m_pressPoint{}, m_pointerPoint{}, m_prevPointerPoint{};
  // The last client point this window's move handling ran at: a move to it again changes nothing.
  // Each window keeps its own, so a new window hears its first move wherever an earlier one left
  // the pointer.
  POINT m_lastDispatched{-32768, -32768};
  std::vector<CItemHandle> m_movedItems;
  // The selection a move took and each one's place (grid units) when it started.
  std::vector<std::pair<CItemHandle, POINT>> m_moveStarts;
  Gdiplus::PointF m_moveGrabOffset;
  std::vector<CSchematicAction*> m_pendingActions;  // run during a move, replayed after it
  bool m_movedItemsInserted = false;
  CLink* m_dragLink = nullptr;
  std::vector<Gdiplus::PointF> m_dragLinkPoints;
  bool m_dragLinkStraight = false;
  int m_dragPointIndex = -1;
  std::vector<CItemHandle> m_bandBaseSelection;
  Gdiplus::RectF m_bandRect;  // view pixels from the press, signed width and height
  bool m_bandShift = false;
  Gdiplus::RectF m_resizeStartRect;
  CModulePlace m_resizeBefore;  // the resized module's place (its panels' layouts) at the start
  Gdiplus::PointF m_linkStart, m_linkPressPoint, m_linkEnd;  // client pixels
  bool m_linkTargetValid = false;
  // The suggestion of a new-link drag: the components the last key stroke names (its quick
  // shortcuts), the one shown, and which of its inputs that can take the link hangs on the link
  // end, drawn into an image (bounds and anchor at the zoom, as placed at the origin).
  // A key (not Tab or Space) during the drag names the suggestions; the same key again shows the
  // next one; Tab or Space the next usable input; a release on empty space makes it and links it.
  void SuggestionKey(UINT vk);
  void UpdateSuggestion();
  void ResetSuggestion();
  Gdiplus::RectF GetSuggestionRect() const;
  // The shown suggestion made at a client point of the release; its usable input at
  // m_suggestionConnector, or -1 when nothing was made.
  int MakeSuggestion(POINT release, CItemHandle& made);
  // The inputs of a trial component that can take a link from the drag's start output.
  std::vector<int> UsableInputs(const CItemHandle& item) const;
  CShortcutKey m_suggestionKey;
  std::vector<CToolboxItemKey> m_suggestions;
  size_t m_suggestionIndex = 0, m_suggestionConnector = 0;
  std::unique_ptr<Gdiplus::Bitmap> m_suggestionImage;
  Gdiplus::PointF m_suggestionBounds, m_suggestionAnchor;
  // The front-panel gestures' state: the band (its start in client pixels, the band in view
  // pixels with signed width and height, the layer's selection when it started), the panel edge
  // drag, the item corner drag (the item, its corner, its rectangle in grid units and the
  // selection's in client pixels when it started), and the item move (the selection's rectangle
  // in view pixels at the start and now, and the press point's offset from its corner).
  POINT m_guiBandStart{};
  Gdiplus::RectF m_guiBandRect;
  std::vector<COwnerItemList> m_guiBandBaseSelection;
  POINT m_panelResizeStart{};
  Gdiplus::RectF m_panelResizeRect;
  CModulePlace m_panelResizeBefore;  // the module and its panel layouts when the edge drag started
  int m_guiHandleKind = 1;
  COwnerItemList m_guiResizeItem;
  int m_guiItemHandleKind = 0;
  Gdiplus::RectF m_guiItemStartRect, m_guiItemStartScreenRect;
  Gdiplus::RectF m_guiMoveStartRect, m_guiMoveRect;
  Gdiplus::PointF m_guiMoveOffset;
  bool m_overToolbox = false;
  std::unique_ptr<Gdiplus::Bitmap> m_dragBitmap;
  std::unique_ptr<CDragImage> m_dragImage;
  bool m_captured = false;
  bool m_actionPressArmed = true, m_ignoreNextDblClk = false, m_ignoreNextUp = false, m_menuOpen = false;

 private:
  bool OnUiThread() const;
  // After Undo or Redo: the strips' thumbnails and the view drawn again.
  void AfterHistoryStep();
  // True when an item redraw is not painted now: no item or window, a drag or a freeze (when
  // `guarded`), or a call from another thread (then queued for the UI thread).
  bool DeferItemRedraw(CInst* item, bool guarded);
  void PaintItemArea(CInst* item, const Gdiplus::RectF& client, const Gdiplus::RectF* clip);
  Gdiplus::RectF ClientRectF() const;
  void AnimateInfoPanels();
  void PollCodeFault();
  void TickAutoLink();
  // Routes a file drag to the item under a view point (kinds 11 and 12 of the item's events).
  void UpdateDragOverItem(const wb::CDragData& data, Gdiplus::PointF view);
  void SendDragLeaveAtCursor();
  bool InsertPicture(const CString* path, const std::vector<BYTE>* bytes, Gdiplus::PointF view);
  // A text box (the multi-line text component) holding the text at the point, 70 by 30 grid
  // units, as one edit.
  bool InsertText(const CString& text, Gdiplus::PointF view);

  CToolTip m_toolTip;
  ISchematicToolbox* m_toolbox = nullptr;
  COffscreenBitmap m_backBuffer;
  COffscreenBitmap m_schematicBuffer;
  CSchematicView m_view;
  // The front-panel edit layers the view draws (editor/controls/GuiEditLayer.h).
  CPanelEditLayers m_panelEditLayers{m_view};
  CSchematicDropTarget m_dropTarget;
  // The file drag: its files, the item it is routed to, whether that item took the last event.
  std::vector<CString> m_dragFileNames;
  CItemHandle m_dragOverItem;
  bool m_dragOverAccepted = false;
  UINT_PTR m_animTimer = 0, m_flushTimer = 0, m_pollTimer = 0;
  bool m_bufferStale = false;
  int m_dragMode = kIdle;
  bool m_editable;
  Gdiplus::PointF m_panStartScroll;
  POINT m_panPressPoint{};  // where the button that pans went down
  int m_modeBeforePan = kIdle;
  bool m_wheelScrolls = false, m_middleResetsView = false;
  // Ends panning at a button release: the mode before it returns and the view is shown anew.
  void EndPanByRelease();
  // The scroll of a panning move; true when the view moved.
  bool PanTo(POINT point);
  std::unique_ptr<Gdiplus::Bitmap> m_panSnapshot;
  Gdiplus::PointF m_panSnapshotOrigin{0, 0};  // the view pixel at the snapshot's top-left corner
  CEditAutoClose m_renameEdit;
  bool m_freezeItemRedraw = false;
  bool m_forcePaint = false;
  CItemHandle m_guiCapture;
  HCURSOR m_cursor = 0;
  CItemHandle m_syncSource;
  CItemHandle m_editItem;
  int m_editConnectorIndex = -1;
  CItemHandle m_hoverItem;
  // The info panels of the hovered connector and link, and the edit mark.
  bool m_showConnectorInfo = false, m_showLinkInfo = false, m_showEditMark = false;
  CItemHandle m_hoverConnectorItem;
  int m_hoverConnector = -1;
  CLink* m_hoverLink = nullptr;
  // The point of the hovered link nearest the pointer (view pixels) and the link's unit
  // direction there.
  Gdiplus::PointF m_hoverLinkPoint, m_hoverLinkDirection{1, 0};
  bool m_hoverConnectorLinkable = false;
  float m_connectorInfoPhase = 0, m_linkInfoPhase = 0;
  Gdiplus::RectF m_hoverRect;
  int m_hoverActionButton = -1;
  // The auto-link proposal.
  bool m_autoLinkOn = false;
  UINT_PTR m_autoLinkTimer = 0;
  int m_autoLinkCount = 0;
  std::vector<CAutoLinkLine> m_autoLinks;
  std::vector<CLinkRecord> m_autoLinkProposals;
  CLink* m_autoLinkReplaced = nullptr;
  bool m_autoLinkConfirmed = false;
  bool m_autoLinkEnabled = true, m_autoComplete = true;
  int m_autoLinkProximity = 8, m_completeDelay = 350;
  // The proposal's lines, from its records.
  void SetAutoLinkLines();
  bool m_noOwnKeys = true;  // cleared once the window handled a key itself
  bool m_lastKeyUsed = false;
  bool m_insertedOnce = false;  // the last insert was a quick one and the pointer stayed
  // Hides the tooltip and paints what that uncovered (only paints, nothing else is dispatched).
  void HideToolTipAndPaint();
  // The status lines of the selection where the place under the pointer gives no text.
  void AddSelectionStatus(CHints& h) const;
  // After a navigation: repaint, hover at the cursor, the toolbox list.
  void RefreshAfterNavigation();
  // After a link menu command that changed the link: repaint, the strips laid out again.
  void RefreshAfterLinkCommand();
  // The hovered link's highlight and readout go from the screen; the link stays the hovered one,
  // which the link commands act on.
  void HideLinkInfo();
  CPixelRect m_lastItemRect;
  CHints m_lastHints;
  CUndoHistory* m_undoHistory = nullptr;
  const CInstCustom* m_documentModule = nullptr;
};

// Only in the editor (run mode 0), while the left Alt key is down.
bool IsLeftAltHeld();
// Each value rounded to the nearest whole number.
Gdiplus::RectF RoundRectF(const Gdiplus::RectF& rect);
