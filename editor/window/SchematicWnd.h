// CSchematicWnd: the window that shows one schematic. It owns the view (open module, zoom,
// scroll, selection), paints through two off-screen buffers (the static picture of the module,
// and the finished window picture that the screen is painted from), runs its timers (101: the
// engine's due events and queued redraws every 10 ms; 100: the 20 ms animation tick of the info
// panels and the engine's UI tasks; 5: the 100 ms poll for faults of compiled code in the editor;
// 1: the countdown of an auto-link proposal) and answers the engine's redraw requests
// (ISchematicView). It also owns its tooltip, drop target and in-place rename edit.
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
#include <vector>

#include "editor/controls/DragImage.h"
#include "editor/controls/EditAutoClose.h"
#include "editor/controls/GuiEditLayer.h"
#include "editor/controls/Menu.h"
#include "editor/controls/ToolTip.h"
#include "editor/items/ItemHandle.h"
#include "editor/view/SchematicView.h"
#include "editor/window/SchematicDropTarget.h"
#include "editor/window/SchematicToolbox.h"
#include "toolbox/QuickShortcuts.h"
#include "toolbox/ToolboxItemKey.h"
#include "engine/SchematicView.h"
#include "look/DrawingHelpers.h"
#include "platform/Window.h"

class CConnectorBase;
class CLink;
class CSchematicAction;
class CStateData;
class CSynth;
class CUndoHistory;

// What the window's child controls and pop-ups ask of it.
class ISchematicControlParent {
 public:
  virtual ~ISchematicControlParent() = default;
  // Shows a context menu at a client point; answers the chosen command id (0: none).
  virtual int TrackContextMenu(POINT client, const CMenu& menu) = 0;
  virtual CWnd* GetWnd() = 0;
};

class CSchematicWnd : public CWnd, public ISchematicControlParent, public IEditorOwner, public ISchematicView {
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

  // Binds the engine (null: unbinds): the engine's schematic window becomes this one.
  void AttachSynth(CSynth* synth);
  CSynth* GetSynth() const { return m_view.GetSynth(); }
  CSchematicView& GetView() { return m_view; }
  // Attaches the toolbox (null: forgets it without telling it).
  void SetToolbox(ISchematicToolbox* toolbox);
  ISchematicToolbox* GetToolbox() const { return m_toolbox; }
  // Inserts the toolbox item of the key (a component kind, or type id -1 and a module file) into
  // the open module at the view's insert point as one undoable edit, selects it and tells the
  // toolbox which kind was used; false when nothing was inserted.
  bool InsertToolboxItem(const CToolboxItemKey& key);
  // The same at a view point (rounded to the grid by the view).
  bool InsertToolboxItemAt(const CToolboxItemKey& key, Gdiplus::PointF at);
  // A quick-shortcut insert: at the pointer, or, when the last insert was one and the pointer
  // has not moved since, one unit below the single selected component and one unit right of its
  // left edge (two for a module).
  bool InsertQuickItem(const CToolboxItemKey& key);
  // The quick-shortcut key in the editor: one bound item is inserted; true when the key was used.
  bool HandleQuickShortcutKey(UINT vk);
  void StartTimer();
  void StopTimer();
  bool IsFlushTimerRunning() const { return m_flushTimer != 0; }
  void FlushSynthEvents();

  // --- painting (UI thread) ---
  // The whole window picture into the graphics (clip: client pixels, or all).
  void Render(Gdiplus::Graphics* g, const Gdiplus::RectF* clip, int drawFlag);
  // Renders and shows the whole window now; nothing without an engine.
  void Repaint(int drawFlag);
  // Drops both buffers and renders the window picture into a new back buffer, not shown.
  void RenderAll();
  // Renders one rectangle (client pixels) through the back buffer and shows it; with
  // `schematic` the static picture of that rectangle is painted again first.
  void RedrawRect(int x, int y, int width, int height, int drawFlag, bool schematic);
  void RedrawItem(CInst* item) override;
  void RedrawItemRect(CInst* item, const CPixelRect& rect) override;
  void RedrawItemWithMarks(CInst* item, int extraWidth) override;
  // The selection with its links and the auto-link lines, redrawn through RedrawRect.
  void RedrawSelectionArea(int drawFlag);
  // The label (or connector label) that shows the edit mark, grown by one zoom unit.
  void RedrawEditMark();
  // The selection (with or without its links) in client pixels.
  void GetItemRectInPixels(Gdiplus::RectF& rect, bool withLinks) const;
  // The pictures over the schematic for the running gesture (run mode 0).
  void DrawOverlays(Gdiplus::Graphics* g);
  // The panning snapshot at the view's scroll, the rest in the outside colour.
  void DrawPanSnapshot(Gdiplus::Graphics* g, const Gdiplus::RectF& client);
  // The rectangle RedrawItemRect grew its argument to (for tests).
  const CPixelRect& GetLastItemRect() const { return m_lastItemRect; }

  void SetBufferStale() { m_bufferStale = true; }
  bool IsBufferStale() const { return m_bufferStale; }
  int GetDragMode() const { return m_dragMode; }
  void SetDragMode(int mode) { m_dragMode = mode; }
  // The panel edge (1 left, 2 top, 4 right, 8 bottom) and the panel item's corner (1 top left, 2 top right,
  // 4 bottom left, 8 bottom right) a resize holds.
  void SetResizeHandles(int panelEdge, int itemCorner) {
    m_guiHandleKind = panelEdge;
    m_guiItemHandleKind = itemCorner;
  }
  void SetFreezeItemRedraw(bool freeze) { m_freezeItemRedraw = freeze; }
  bool IsEditable() const { return m_editable; }
  // The window has handled key messages of its own (the host's keys then go to it directly).
  bool HasHandledOwnKeys() const { return !m_noOwnKeys; }
  // Opens the view on a frame of view pixels: zoom, scroll to its corner, the window sized to it.
  void ShowFrame(const Gdiplus::RectF& frame, float zoom);

  // --- panning (the gesture itself is the input's) ---
  // Takes the picture of the whole module that panning at low zoom shows (the window owns it).
  void SetPanSnapshot(std::unique_ptr<Gdiplus::Bitmap> snapshot) { m_panSnapshot = std::move(snapshot); }
  bool HasPanSnapshot() const { return m_panSnapshot != nullptr; }
  // Starts panning from drag mode `modeBefore`; EndPan returns to it and drops the snapshot.
  void BeginPan(int modeBefore);
  void EndPan();
  // Panning from the pointer (middle press, Alt + left press): at zoom 4 or less the whole module
  // is drawn once into the snapshot that panning shows; then BeginPan from the running mode.
  void BeginPointerPan();
  // The settings "Mouse-Wheel Scroll" (the plain wheel scrolls, Ctrl + wheel zooms) and
  // "Middle-click ResetView" (the middle button resets the view instead of panning).
  void SetPointerSettings(bool wheelScrolls, bool middleResetsView) {
    m_wheelScrolls = wheelScrolls;
    m_middleResetsView = middleResetsView;
  }
  // Drops every wheel message queued for the window.
  void FlushMouseWheelMessages();

  // --- info panels, hover and the edit mark ---
  void ShowLinkInfo(CLink* link);
  void ShowConnectorInfo(const CItemHandle& item, int connector);
  void HideInfoPanels();
  bool IsLinkInfoShown() const { return m_showLinkInfo; }
  bool IsConnectorInfoShown() const { return m_showConnectorInfo; }
  float GetLinkInfoPhase() const { return m_linkInfoPhase; }
  float GetConnectorInfoPhase() const { return m_connectorInfoPhase; }
  void SetInfoPhases(float link, float connector) {
    m_linkInfoPhase = link;
    m_connectorInfoPhase = connector;
  }
  // The hovered link's redraw rectangle (client pixels); empty without one.
  Gdiplus::RectF GetHoverLinkRect() const;
  // The connector overlay's redraw rectangle: the hovered connector's hit rectangle joined with
  // its panel area, grown by one zoom unit and truncated (client pixels); empty while no
  // connector is hovered.
  Gdiplus::RectF GetConnectorInfoRect() const;
  // The hovered connector (null while none is hovered) and its hit rectangle (client pixels).
  CConnectorBase* GetHoverConnector() const;
  Gdiplus::RectF GetHoverConnectorRect() const;
  // The areas (client pixels) in which the readout of the hovered connector and of the hovered
  // link are placed: 24 x 16 units beside the connector, on its outer side, or beside the link's
  // point under the pointer, ahead along the link.
  Gdiplus::RectF GetConnectorPanelRect() const;
  Gdiplus::RectF GetLinkPanelRect() const;
  // Whether the hovered connector shows the ring of a connector that can be linked.
  void SetHoverConnectorLinkable(bool linkable) { m_hoverConnectorLinkable = linkable; }
  void SetHoverActionButton(int button, const Gdiplus::RectF& rect) {
    m_hoverActionButton = button;
    m_hoverRect = rect;
  }
  // Which label shows the edit mark (connector -1: the item's own label).
  void SetEditMark(const CItemHandle& item, int connector, bool shown);
  const CItemHandle& GetEditItem() const { return m_editItem; }
  int GetEditConnectorIndex() const { return m_editConnectorIndex; }

  // --- the auto-link proposal (links proposed between the items near the pointer) ---
  struct CAutoLinkLine {
    Gdiplus::PointF from, to;  // view pixels
  };
  // Proposes the lines and counts `ticks` of timer 1 down before committing them.
  void StartAutoLink(const std::vector<CAutoLinkLine>& lines, int ticks);
  // The proposal for one component (with "Enable Auto Link"): links to its level neighbours
  // within the proximity, else a splice into the link under it; with "Auto Complete" the links
  // are made 5 ticks of 100 ms after the complete delay.
  void StartAutoLink(const CItemHandle& item);
  // "Enable Auto Link", "Auto Link Proximity" (grid units), "Auto Complete", "Complete Delay" (ms).
  void SetAutoLinkSettings(bool enabled, int proximity, bool complete, int delayMs) {
    m_autoLinkEnabled = enabled;
    m_autoLinkProximity = proximity;
    m_autoComplete = complete;
    m_completeDelay = delayMs;
  }
  const std::vector<CLinkRecord>& GetAutoLinkProposals() const { return m_autoLinkProposals; }
  void StopAutoLink();
  bool IsAutoLinkOn() const { return m_autoLinkOn; }
  int GetAutoLinkCount() const { return m_autoLinkCount; }
  // The lines' bounds in client pixels; empty without lines.
  Gdiplus::RectF GetAutoLinkRect() const;

  // --- renaming ---
  // Opens the in-place edit over the edit item's label (or its connector's long label).
  bool BeginRename();
  // Starts handing out the sync group of a module (drag mode 13, until Escape): each click on
  // another module then applies the pick to it. Only in the editor, for a module.
  bool BeginSyncPick(const CItemHandle& source);
  // The click of the pick: the one selected module leaves the source's group when it is in it,
  // else joins it when the two can be kept in sync; one edit either way.
  void ApplySyncPick();
  CEditAutoClose& GetRenameEdit() { return m_renameEdit; }
  void OnEditChanged(const CString& text) override;
  void OnEditFinished(const CString& initialText, const CString& finalText, bool tabbed, bool clicked) override;

  // --- edits ---
  // Takes the action: it and its clones for the synchronised copies of its module run as one
  // edit, through the undo history when one is attached, else at once (and are deleted then).
  // A null action only clears the hover and edit items.
  void ExecuteAction(CSchematicAction* action);
  // The editing environment's history (not owned; null: edits run once and are gone). While one
  // is attached, Ctrl+Z undoes and Ctrl+Y or Ctrl+Shift+Z redoes before the window's own keys.
  void SetUndoHistory(CUndoHistory* history) { m_undoHistory = history; }
  CUndoHistory* GetUndoHistory() const { return m_undoHistory; }
  bool Undo();
  bool Redo();
  // A component's data change as a "Change Data" edit (the data taken over), then a repaint; only
  // in the editor (run mode 0).
  bool PushChangeData(CInst* item, CStateData* data) override;
  bool ExecuteConnectorCommand(CInst* item, int connector, const CString& command) override;
  // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z while a history is attached; true when the key was one of
  // them. Only in the editor.
  bool HandleUndoKey(UINT vk);
  // The selection taken out as one edit (an empty one too), the hover forgotten.
  void DeleteSelection();
  // The action bar's button at an index of the current bar runs its command; true when the view
  // must be repainted. Only the editor runs commands.
  bool OnActionBarClick(int index);
  // The selected items into a new module (one edit); nothing without a selection.
  void MakeModuleFromSelection();
  // With exactly one selected item: a module switches its property panel (the superseded one
  // for "Enable Property"), another component becomes a property; one edit each.
  void TogglePropertyPanelState();
  void ToggleFrontPanelState();
  // Tab and Shift+Tab: the next (previous) partner of a followed or selected wireless component,
  // else the next (previous) copy of the selected synchronised module or in-place editor.
  void TabForward() { TabStep(false); }
  void TabBackward() { TabStep(true); }
  // The first selected module with a regular panel switches between it and its minimised form.
  void UseRegularPanel();
  // The one selected module exported as a program, its dialogs beside the window; only when the
  // program template was found at start-up.
  void ExportSelectedModule();
  // After a question, every synchronised copy forgets its group (Ctrl+Shift+S in the window).
  void ReleaseSynchronisation();
  // The client area in screen pixels (empty without a window): where dialogs of the window's
  // commands are placed beside.
  RECT GetClientScreenRect() const;

  // --- keys (SchematicWndKeys.cpp) ---
  // Who hears the keys: 0 the editor, 1 the PC keyboard as MIDI input (then the editor), 2 the
  // components of a product.
  int GetKeyboardTarget() const;
  // The editor's own keys; true when the key was used. Only in the editor.
  bool HandleEditorKey(UINT vk, UINT repeat, UINT flags);
  // The arrow keys move the selection one grid unit, scrolling towards a selection outside the
  // window; an axis that would leave the schematic does not move.
  void NudgeSelection(UINT vk);
  // Whether the last key-down was used by the window.
  bool WasLastKeyUsed() const { return m_lastKeyUsed; }
  // The front-panel nudge: the arrow keys move the selected items of an edited front panel one
  // grid unit, an eighth with Ctrl, to the next whole unit with Shift; one edit.
  void NudgeGuiSelection(UINT vk);
  // Whether the arrow keys move front-panel items: the edit layer has a selection, and its root
  // module is selected with its front panel unlocked for editing.
  bool IsGuiNudgeTarget();
  // The module whose front panel is edited in the schematic (the edit layer's focus).
  CItemHandle GetPanelEditFocus() { return GetEditLayer().GetFocus(); }

  // --- drops and picture clippings (SchematicWndDrop.cpp); points are client pixels ---
  // A drag of files over a component that takes them goes to that component (drag-over, leave
  // and drop events); otherwise, in the editor, a drop inserts what it carries at the drop point:
  // module files (".hom", ".rmo") as modules, pictures (".bmp", ".gif", ".png", ".jpg", ".jpeg",
  // or a dropped picture) as the toolbox's "Bitmap.hom" module showing them; each insertion one
  // undoable edit. The answers are the drop effect, and whether the drop did something.
  DWORD OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client);
  DWORD OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client);
  void OnDragLeave();
  bool OnDrop(const wb::CDragData& data, DWORD effect, POINT client);
  // True when at least one item was made.
  bool InsertDroppedData(const wb::CDragData& data, Gdiplus::PointF view);
  // Items leave the schematic (deleted, or taken out by an edit): the window forgets every state
  // that names one of them or an item inside one (capture, sync pick, file drag, hover, rename,
  // hovered and replaced links), the rename edit closes without renaming, and following stops
  // where it shows or started at or below them.
  void ForgetRemovedItems(const std::vector<CItemHandle>& removed);
  // New items become one edit, selected alone; the toolbox counts the components among them.
  void CommitInsertedItems(std::vector<CItemHandle> items);
  // A picture module takes the picture's size: 1/8 grid unit a pixel, at most 64 wide and then
  // 43 high (the ratio kept), plus its frame of 6 by 2. False for an empty picture.
  static bool FitItemToBitmap(const CItemHandle& item, UINT width, UINT height);
  // Shift+C, D, F or X with a selection: its picture as the window shows it goes to the
  // clipboard (over white). C and F take the selected items with their labels and links (Ctrl:
  // without links) after clearing the selection; X and D everything the selection overlay
  // touches, the selection kept. D and F save the picture in the clippings folder too, named
  // after the schematic ("NAME clip.png", then "NAME clip-1.png", ...; "clip.png" unsaved).
  void CopySelectionPicture(UINT vk);
  const CItemHandle& GetDragOverItem() const { return m_dragOverItem; }
  const std::vector<CString>& GetDragFileNames() const { return m_dragFileNames; }

  // --- cursor and hints (SchematicWndHints.cpp) ---
  // What the pointer's place shows: the cursor, the tooltip over its rectangle (client pixels;
  // none when empty) and the status title and text.
  struct CHints {
    HCURSOR cursor = 0;
    CString tip;
    Gdiplus::RectF tipRect;
    CString title, text;
  };
  // Decides them for a client point (by the gesture under way, else by what lies there), and
  // shows them: the cursor, the tooltip, and the status lines posted to the main window (99002;
  // the selection's summary when the place gives no text).
  CHints DecideHints(POINT point) const;
  void UpdateCursorAndHints(POINT point);
  const CHints& GetLastHints() const { return m_lastHints; }
  // Each decision once shown, with the status lines as posted (a tool prints them).
  virtual void OnHintsShown(const CHints& shown) { (void)shown; }

  // --- other services ---
  // Opens the connector pop-up (editor/controls/ConnectorPopup.h) on the connector under a client
  // point when it may change its type, in the editor and with no gesture under way; true when
  // it opened.
  bool OpenConnectorPopupAt(POINT client);
  int TrackContextMenu(POINT client, const CMenu& menu) override;
  CWnd* GetWnd() override { return this; }
  // Leaves the sync pick (drag mode 13) and forgets its source.
  void ResetHover();
  // Runs the pointer logic at the pointer's place, so that hover follows a change made without
  // mouse movement.
  void ResendMouseMove();
  bool IsPointOverToolbox(POINT client) const;
  CToolTip& GetToolTip() { return m_toolTip; }
  // The front-panel edit layer that panel gestures edit through, and the view's layers.
  CGuiEditLayer& GetEditLayer() { return m_panelEditLayers.GetLayer(); }
  CPanelEditLayers& GetPanelEditLayers() { return m_panelEditLayers; }
  const CSchematicDropTarget& GetDropTarget() const { return m_dropTarget; }
  const CItemHandle& GetGuiCapture() const { return m_guiCapture; }
  void SetGuiCapture(const CItemHandle& item);
  POINT GetPointerPoint() const { return m_pointerPoint; }
  HCURSOR GetWindowCursor() const { return m_cursor; }
  void SetWindowCursor(HCURSOR cursor) { m_cursor = cursor; }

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

  bool PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The window that last took the keyboard focus (it runs the poll timer).
  static CSchematicWnd* GetFocusedWnd();

 protected:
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
  void EndMoveItems(Gdiplus::PointF offset);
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
  // Renders and shows a client rectangle, rounded outwards to whole pixels.
  void RedrawClientArea(const Gdiplus::RectF& area);

  // Gesture state the input handlers keep.
  POINT m_pressPoint{}, m_pointerPoint{}, m_prevPointerPoint{};
  // The last client point this window's move handling ran at: a move to it again changes nothing.
  // Each window keeps its own, so a new window hears its first move wherever an earlier one left
  // the pointer.
  POINT m_lastDispatched{-32768, -32768};
  std::vector<CItemHandle> m_movedItems;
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
  int m_modeBeforePan = kIdle;
  bool m_wheelScrolls = false, m_middleResetsView = false;
  // Ends panning at a button release: the mode before it returns and the view is shown anew.
  void EndPanByRelease();
  // The scroll of a panning move; true when the view moved.
  bool PanTo(POINT point);
  std::unique_ptr<Gdiplus::Bitmap> m_panSnapshot;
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
};

// The clippings folder (the documents folder's "Wirebench/Clippings") and the file name of a
// clipping of the schematic at the path, before it is made unique there.
CString ClippingsFolder();
CString ClippingFileName(const CString& schematicPath);
// Only in the editor (run mode 0), while the left Alt key is down.
bool IsLeftAltHeld();
// Each value rounded to the nearest whole number.
Gdiplus::RectF RoundRectF(const Gdiplus::RectF& rect);
