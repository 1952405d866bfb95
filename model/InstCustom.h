// CInstCustom: the module component, which holds other components and the links between them
// (its CModuleContents). The root of every schematic is a module, and modules nest. A module has
// no pins of its own design: its outer inputs and outputs mirror the module inputs (CInstAllIn)
// and module outputs (CInstAllOut) placed inside it, one outer connector per inner component,
// ordered by where they lie. Pulls that reach an outer output and pushes that reach an outer
// input cross the boundary to the matching inner component. The module reads and writes the
// module body record, which carries its whole contents.
//
// A module keeps the panels that registered with it and shows one of them (or none) as its face;
// its two built-in panel chains live outside its contents (model/ModulePanelList.cpp).
// Reading a module calls no host callback: nothing in this system supplies one.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/Connector.h"
#include "model/Inst.h"
#include "model/ModuleIo.h"

class CArchive;
class CInstAllIn;
class CInstAllOut;
class CModuleContents;
class CFrontPanelChain;
class CInstModuleGui;
class CPanelChain;
class CPropertyPanelChain;

// Whether module m (null or not a module: false), other than x, or any module inside it carries
// the sync id; false for ids below 1.
bool ModuleTreeHasSyncId(short id, CInst* m, const CInst* x);
// The component and, for a module, everything inside it, each module before its contents.
void CollectComponentTree(CInst* component, std::vector<CInst*>& tree);

class CInstCustom : public CInst {
 public:
  // Type ids Custom_542 and Custom_543 make a module of type Custom.
  CInstCustom(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  ~CInstCustom() override;

  // --- operations of CInst ---
  // The module body record (the type id before it is read by the creator of the module).
  void Load(CArchive& ar, int fileVersion) override;
  void Save(CArchive& ar) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  void AfterLoadTree() override;
  bool Resize(Gdiplus::SizeF size) override;
  bool IsResizable() override { return true; }
  Gdiplus::RectF GetRect(float zoom) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  bool IsContainer() override { return true; }
  bool IsInstCustom() override { return true; }
  bool HasError() override { return m_errorMark; }
  DWORD GetWirelessKind() override;
  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  void SetInputType(int i, int type) override;
  void SetOutputType(int i, int type) override;
  bool IsInputTemplate(int i) override;
  bool IsOutputTemplate(int i) override;
  bool IsInputStream(int i) override;
  bool IsOutputStream(int i) override;
  bool IsInputEditable(int) override { return true; }
  bool IsOutputEditable(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  bool CanRetypeInput(int) override { return true; }
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  bool IsInputSoundProcess(CMonoSoundProcess* process, int index, int extra) override;
  bool IsOutputSoundProcess(CMonoSoundProcess* process, int index, int extra) override;
  void RefreshRules() override;
  void VisitTree() override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;
  // The editor's mouse and hit tests on the body go to the shown panel (ModulePanelList.cpp):
  // events unchanged, points within its content rectangle relative to the content's corner.
  void OnMouse(CGuiMouseEvent* event) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  bool ContainsPoint(float x, float y) override;

  // Pulls at outer output i continue at inner output i's input connector 0 (through its links
  // inside the module); pushes at outer input i at inner input i's output connector 0.
#include "model/ModulePullSet.inc"
#include "model/ModulePushSet.inc"
#define WB_FWD_NOT_R2L_GetImage WB_PP_YES
#define WB_FWD_NOT_L2R_ReLink2 WB_PP_YES
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_MODULE_FORWARD_, Index)(Name, Args, Neutral)
#define WB_MODULE_FORWARD_Out(Name, Args, Neutral)                  \
  CConnectorIn* inside = InnerOutputConnector(outIndex);            \
  if (!inside) return Neutral;                                      \
  return inside->Name Args;
#define WB_MODULE_FORWARD_In(Name, Args, Neutral)                   \
  CConnectorOut* inside = InnerInputConnector(inIndex);             \
  if (!inside) return Neutral;                                      \
  return inside->Name Args;
#include "model/InstForwarders.inc"
#undef WB_MODULE_FORWARD_Out
#undef WB_MODULE_FORWARD_In
#undef WB_FORWARD_BODY
#undef WB_FWD_NOT_R2L_GetImage
#undef WB_FWD_NOT_L2R_ReLink2
#define WB_MODULE_SET_END
#include "model/ModulePullSet.inc"
#include "model/ModulePushSet.inc"
#undef WB_MODULE_SET_END

  // --- own operations ---
  virtual void RebuildConnectors();
  void UpdateInputTypes();
  int UpdateOutputTypes();
  // Creates a link from output i of the source to input j of the target, owned by this module;
  // null when an index is out of range.
  CLink* CreateLink(CInst* source, int outputIndex, CInst* target, int inputIndex);
  CConnectorIn* GetInputConnectorOf(const CInstAllIn* inner) const;
  CConnectorOut* GetOutputConnectorOf(const CInstAllOut* inner) const;
  // Sets the mark here and in every parent (stops at a module already marked).
  void MarkError();
  // Clears the mark unless a link inside is frozen or a component inside reports an error; with
  // alsoParents, the parents are re-evaluated in turn.
  void UnmarkError(bool alsoParents);
  void SetSyncId(short id);
  short GetSyncId() const { return m_syncId; }
  // 0 without a group; 1 without an engine; else the engine's reference count of the id.
  int GetSyncGroupSize() const;
  // With another module: whether that module's tree (this one excepted) carries the id; without,
  // whether another module of the engine holds it.
  bool IsSynced(CInstCustom* other);
  // Sets the sync id of this module and of every module inside to 0.
  void ReleaseSyncIdsTree();
  // The first module-help component (TypeIds::MHelp) directly inside; null when none.
  CInst* FindHelpComponent() const;
  // The first component of the type in the tree: depth first, each component tested before the
  // module it is is searched; null when none (ModuleSearch.cpp).
  CInst* FindComponentByType(int typeId) const;
  // The module's help: the text of its first help component; empty without one.
  CString GetHelpText() const;
  bool HasMidiInStereoOut() const;
  // The zoom at which the module's own view shows its contents (pixels per grid unit), and where
  // that view is scrolled to; the record keeps both.
  float GetViewZoom() const { return m_viewZoom; }
  void SetViewZoom(float zoom) { m_viewZoom = zoom; }
  Gdiplus::PointF GetViewScroll() const { return Gdiplus::PointF(m_viewScrollX, m_viewScrollY); }
  void SetViewScroll(Gdiplus::PointF scroll) { m_viewScrollX = scroll.X; m_viewScrollY = scroll.Y; }
  // The module's own width and height (its outline while no panel is shown).
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // Sets them as a record does, without the connectors' rules (a panel is shown).
  void SetOwnSize(int width, int height) { m_width = width; m_height = height; }
  // Cells by which the module moved left and up to make room for its property panel.
  std::pair<int, int> GetOpenShift() const { return {m_openShiftX, m_openShiftY}; }
  void SetOpenShift(int x, int y) { m_openShiftX = static_cast<BYTE>(x); m_openShiftY = static_cast<BYTE>(y); }
  bool IsExcludedFromExport() const { return m_excludedFromExport; }
  void SetExcludedFromExport(bool excluded) { m_excludedFromExport = excluded; }
  // The editor's own flags: the edit toggle (the panel-hidden toggle of the schematic) and the
  // sync-mark-hidden flag (set while the module is dragged); neither is saved.
  bool IsEditToggleOn() const { return m_editToggle; }
  void FlipEditToggle() { m_editToggle = !m_editToggle; }
  bool IsSyncMarkHidden() const { return m_syncMarkHidden; }
  void SetSyncMarkHidden(bool hidden) { m_syncMarkHidden = hidden; }
  bool ArePropertiesPinned() const { return m_propertiesPinned; }
  void SetPropertiesPinned(bool pinned) { m_propertiesPinned = pinned; }
  // Fills this (normally empty) module from the built-in "MODULE" resource of the id. Throws a
  // CString when the resource is missing, and the errors of the module record when it is damaged;
  // the engine's loading flag is restored on every way out.
  void LoadFromResource(UINT resourceId);

  CModuleContents* GetContents() const { return m_contents; }
  std::vector<CInst*>& GetRegisterList() { return m_registerList; }
  const std::vector<CInstAllIn*>& GetInnerInputs() const { return m_innerInputs; }
  const std::vector<CInstAllOut*>& GetInnerOutputs() const { return m_innerOutputs; }

  // --- wireless links (WirelessRelink.cpp) ---
  // After the name or type of a wireless component c in this module changed (old type and name
  // given), or after c (a wireless component or a module) was added, moved or removed: relinks
  // the wireless outputs whose partners may change.
  void RelinkNameGroup(CInst* changed, int oldType, const CString& oldName);
  // Relinks every wireless output of the tree, in contents order, depth first.
  void RelinkAllWireless();
  // Relinks the wireless outputs of the contents labelled exactly "Properties".
  void RelinkPropertiesOutputs();
  // Relinks the wireless outputs of that type and name that reach into this module: the Int
  // outputs (and chain outputs) of this module and the modules above it, and the Ext outputs of
  // their sub-modules.
  void RelinkVisibleOutputs(int type, const CString& name);
  // Appends the Ext wireless outputs held directly in the contents, in contents order.
  void CollectExternalWirelessOutputs(std::vector<CInstWirelessOut*>& list) const;
  // --- pairing with module inputs and outputs (called by CModuleIo) ---
  // A new module input or output: a new outer connector of its type at the next index.
  template <ModuleSide S>
  void AttachInner(CModuleIo<S>* inner, int type);
  // A module input or output going away: its outer connector (with its outer links) is deleted.
  template <ModuleSide S>
  void DetachInner(CModuleIo<S>* inner);
  // Unregister and Register of a module input or output: the outer connector leaves the lists
  // (kept by the caller, links detached at their far ends) and comes back at the index.
  template <ModuleSide S>
  typename CModuleIo<S>::Outer* ReleaseInner(CModuleIo<S>* inner);
  template <ModuleSide S>
  void RestoreInner(CModuleIo<S>* inner, typename CModuleIo<S>::Outer* outer, int index);
  // A property editor's variant takes the place of a module input or output, in the list of
  // its side and in the contents; the outer connector stays. The old one leaves the module
  // (the caller deletes it).
  template <ModuleSide S>
  void ReplaceInner(CModuleIo<S>* old, CModuleIo<S>* replacement);

  // The process-wide flag that Load raises around its two type updates.
  static bool IsModuleLoading();

  // --- panels (ModulePanelList.cpp). A property panel is one whose IsPropertyPanel answers
  // true; every other panel is a front panel. ---
  // A panel joins the list (a front panel becomes the shown panel and suspends an enabled
  // front-panel chain; a property panel suspends the property-panel chain); null hides any panel.
  void AddPanel(CInstModuleGui* panel);
  // The panel leaves the list; a suspended chain of its kind is enabled again.
  void RemovePanel(CInstModuleGui* panel);
  bool ListsPanel(const CInstModuleGui* panel) const;
  const std::vector<CInstModuleGui*>& GetPanels() const { return m_panels; }
  // The shown panel's margins, then the connectors.
  void RelayoutPanel();
  CInstModuleGui* GetFrontPanel() const;
  CInstModuleGui* GetPropertyPanel() const;
  bool HasFrontPanel() const { return GetFrontPanel() != nullptr; }
  bool HasPropertyPanelEntry() const { return GetPropertyPanel() != nullptr; }
  int CountFrontPanels() const;
  CInstModuleGui* GetShownPanel() const { return m_shownPanel; }
  // The front panel while it is switched on (also under a shown property panel).
  CInstModuleGui* GetFrontPanelField() const { return m_frontPanel; }
  bool IsShowingPropertyPanel() const;
  bool IsFrontPanelChainOn() const;
  bool IsPropertyPanelChainOn() const;
  bool CanToggleFrontPanelChain() const;
  bool CanTogglePropertyPanelChain() const;
  bool IsPanelEnabled() const;
  void SetPanelEnabled(bool on);
  bool PanelHasFrame() const;
  bool HasPanelFlag(int bit) const;
  void SetPanelRect(const Gdiplus::RectF& rect);
  // The chains (null until first used, enabled or not) and their members.
  CFrontPanelChain* GetFrontChain() const { return m_frontChain.get(); }
  CPropertyPanelChain* GetPropertyChain() const { return m_propertyChain.get(); }
  CInst* GetFrontChainPanel() const;
  CInst* GetFrontChainInput() const;
  CInst* GetFrontChainOutput() const;
  CInst* GetPropertyChainPanel() const;
  CInst* GetPropertyChainOutput() const;
  // The five chain members in the order item paths number them past the contents; null for a
  // member the module does not have.
  CInst* GetChainMember(int k) const;
  int ChainMemberIndex(const CInst* component) const;
  void EnableFrontPanelChain();
  void DisableFrontPanelChain();
  void EnablePropertyPanelChain();
  void DisablePropertyPanelChain();
  void ToggleFrontPanel();
  void TogglePropertyPanel();
  // Opens (closes) the property editors of the contents, descending into modules without a
  // property panel of their own; triggers them.
  void ApplyPropertiesTree();
  void ClosePropertiesTree();
  void TriggerPropertiesTree();
  // The panel mode byte of the body record: 0 nothing shown, 254 a front panel, 1 the property
  // panel with the front panel off, 3 the property panel over a front panel that is on.
  BYTE GetPanelMode() const;
  // Shows the panels a record's panel mode names (any value but 0, 1 and 3 a front panel).
  void ChoosePanels(BYTE mode);
  // The chains' record parts after their flags; reading a set flag enables the chain unless the
  // module lists a panel of that kind of its own.
  void LoadPanelChains(CArchive& ar, int fileVersion);
  void SavePanelChains(CArchive& ar);
  // The shown panel's content rectangle (grid cells, relative to the module); zeros without.
  Gdiplus::RectF GetGuiRect() const;
  // What a product's editor view shows of the module, in grid cells: its shown panel's size, or
  // its body while no panel is shown.
  Gdiplus::SizeF GetEditorCells() const;
  // The outline in grid cells: the shown panel's, else the module's own width and height.
  int GetOutlineWidth() const;
  int GetOutlineHeight() const;

 protected:
  CConnectorOut* InnerInputConnector(int i) const;
  CConnectorIn* InnerOutputConnector(int i) const;
  CInstAllIn* InnerInput(int i) const;
  CInstAllOut* InnerOutput(int i) const;
  // The module body record with the module's own Load (LoadFromResource calls it directly).
  void LoadBody(CArchive& ar, int fileVersion);
  // Whether any inner input carries a stream kind of its own (the module needs its after-load).
  bool AnyInnerInputOwnStream() const;
  // The outline moves from (w0, h0) towards the shown panel's (or the module's own) in steps,
  // width first, redrawing the window as it goes; with `openShifts` a property panel that opens
  // beyond the window's right or bottom edge moves the module into view, and a closing one moves
  // it back (ModulePanelList.cpp).
  void AnimateOutline(int w0, int h0, bool openShifts);
  // The shown panel changes to `next` at once; the window redraws what the module covered before
  // and after.
  void SwitchShownPanelAtOnce(CInstModuleGui* next);
  // The module's one reference to its sync id in the engine.
  void TakeSyncIdReference();
  void ReleaseSyncIdReference();

  // The module inputs (outer inputs) or outputs (outer outputs) of a side.
  template <ModuleSide S>
  auto& InnerList();
  template <ModuleSide S>
  auto& OuterList();

  std::vector<CInst*> m_registerList;
  int m_width = 6;
  int m_height = 3;
  std::vector<CInstAllOut*> m_innerOutputs;
  std::vector<CInstAllIn*> m_innerInputs;
  float m_viewScrollX = 0.0f;
  float m_viewScrollY = 0.0f;
  CModuleContents* m_contents;
  float m_viewZoom = 1.0f;  // the setting "Default Zoom" at construction
  bool m_editToggle = false;
  BYTE m_openShiftX = 0;
  BYTE m_openShiftY = 0;
  short m_syncId = 0;
  bool m_syncIdReferenced = false;  // the engine counts this module's reference to the id
  bool m_propertiesPinned = false;
  bool m_excludedFromExport = false;
  bool m_syncMarkHidden = false;
  bool m_errorMark = false;
  // Panels: registered ones (not owned), the shown one, the front panel while it is on, and the
  // two built-in chains.
  std::vector<CInstModuleGui*> m_panels;
  CInstModuleGui* m_shownPanel = nullptr;
  CInstModuleGui* m_frontPanel = nullptr;
  std::unique_ptr<CFrontPanelChain> m_frontChain;
  std::unique_ptr<CPropertyPanelChain> m_propertyChain;
};
