// The 29 actions of the schematic editor (their list: Actions.def; each class's base CActionOf
// gives its kind, family, name and table answers, and a redo that does the edit again). Each
// takes the window's view first; made without a view an action does nothing. Items that an
// action has taken out of the schematic (items, links, connectors, a module made by Make Module
// after an undo) belong to it while they are out, and its destructor deletes them.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "editor/actions/Action.h"
#include "editor/items/LinkHandle.h"
#include "model/GuiItems.h"
#include "model/PanelRecord.h"
#include "model/StateData.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CConnectorIn;
class CConnectorOut;
class CInstModuleGui;
class CLink;

// The parts of the skeleton that the actions share, one line each in a class: the edit done and
// undone (the action's own), the clone for a synchronised copy, both (the most), and the two
// phases after the edit.
#define WB_ACTION_DO_UNDO      \
  void Do(int, int) override; \
  void Undo(int, int) override
#define WB_ACTION_EDIT \
  WB_ACTION_DO_UNDO;   \
  WB_ACTION_CLONE
#define WB_ACTION_PHASES                     \
  void Phase1(int direction, int) override; \
  void Phase2(int direction, int) override
#define WB_ACTION_CLONE CSchematicAction* CloneForSyncCopy(const CItemHandle& source, const CItemHandle& target) const override

// --- items ---

// What an edit of a module or of its contents may change of the module besides what it edits:
// its place (an opening property panel shifts it to fit the window), its own size, the shift it
// keeps, its properties-pinned mark (a switch away from the property panel clears it) and the
// layouts of its panels (the outline and content rectangle of the panels in its contents and of
// its built-in chains, which a resize clamps and new connectors grow); an undo gives them back.
struct CModulePlace {
  bool taken = false;
  int x = 0, y = 0, width = 0, height = 0, shiftX = 0, shiftY = 0;
  bool pinned = false;
  std::vector<std::pair<CInstModuleGui*, wb::PanelLayout>> panels;
  void Take(const CItemHandle& module);
  // Only the panels the module still has take their layouts back.
  void Give(const CItemHandle& module) const;
};

// The connector types at a module's edge: its own connectors' and those of its module inputs
// and outputs, with their type flags. Links taken away retype a template edge; once an undo has
// put them back the edge takes the types it had again.
struct CModuleEdgeTypes {
  CItemHandle module;
  std::vector<int> outer, inner;  // the inputs, then the outputs
  std::vector<BYTE> flags;
  void Take(const CItemHandle& item);
  void Give() const;
};

// The edges of the module an edit happens in and of every module inside it, the items' own among
// them: a link taken away or put back retypes a template edge, and the retyping runs on through
// template links into modules the edit never touched.
struct CEdgeTypesAround {
  std::vector<CModuleEdgeTypes> edges;
  void Take(const CItemHandle& parent, const std::vector<CItemHandle>& items);
  void Give() const;
};

// The data (CInst::GetData) of every component that keeps any in the module tree an edit happens
// in. A link's trigger or retyping runs on to components that the edit never names, wherever
// they lie (a goal progress's reset clears every teaching goal, a preset manager sends its
// programs to every preset component), and a new label starts a teaching goal again. Taken before the edit; after a do's or redo's phase 4 only
// the components whose data the edit changed stay, and after an undo's phase 4 (its own notices
// run) they get it back (AfterPhase).
struct CTreeStates {
  struct Kept {
    CItemHandle item;
    std::unique_ptr<CStateData> data;
  };
  std::vector<Kept> kept;
  // The tree of the item's topmost module.
  void Take(const CItemHandle& item);
  void KeepChanged();
  // Every kept component whose data differs from what was taken gets it back, in rounds while
  // any still differs (a component given its data may send it on to others).
  void Give() const;
  void AfterPhase(int direction, int phase);
};

// What items taken out of a module change in it besides the items: a front panel component taken
// out shrinks the module to its box, and the links they take along retype template edges. Taken
// before the items go; an undo gives it back once they are in again.
struct CItemsLeaving {
  CItemHandle parent;
  CModulePlace place;
  CEdgeTypesAround types;
  void Take(const std::vector<CItemHandle>& items);
  void Give() const;
};

class CSchematicActionDeleteItems : public CActionOf<wb::ActionKind::DeleteItems> {
 public:
  CSchematicActionDeleteItems(CSchematicView* view, std::vector<CItemHandle>& items);
  ~CSchematicActionDeleteItems() override;
  bool NeedsRelink() const override { return true; }
  WB_ACTION_EDIT;
  WB_ACTION_PHASES;
  const std::vector<CItemHandle>& GetItems() const { return m_items; }

 protected:
  std::vector<CItemHandle> m_items;
  CItemsLeaving m_before;
};

// The items were just inserted by the caller; the constructor takes them out again so that Do
// puts them in. `parentBefore` is their module's place as the caller took it before it inserted
// them (a module input or output grows the module's panel to hold its new connector); the undo
// gives it back. Without it, the module's place once the items are out again is kept.
class CSchematicActionAddItems : public CActionOf<wb::ActionKind::AddItems> {
 public:
  CSchematicActionAddItems(CSchematicView* view, std::vector<CItemHandle>& items,
                           const CModulePlace& parentBefore = {});
  ~CSchematicActionAddItems() override;
  bool NeedsRelink() const override;
  WB_ACTION_EDIT;
  void Redo(int, int) override;
  WB_ACTION_PHASES;

 private:
  std::vector<CItemHandle> m_items;
  CItemHandle m_parent;
  CModulePlace m_parentBefore;
};

class CSchematicActionMakeModule : public CActionOf<wb::ActionKind::MakeModule> {
 public:
  // The items are the view's selection.
  explicit CSchematicActionMakeModule(CSchematicView* view);
  ~CSchematicActionMakeModule() override;
  bool NeedsRelink() const override { return true; }
  WB_ACTION_EDIT;
  void Redo(int, int) override;
  WB_ACTION_PHASES;
  const std::vector<CItemHandle>& GetNewModules() const { return m_newModules; }

 private:
  std::vector<CItemHandle> m_items;
  std::vector<CItemHandle> m_newModules;
  CItemsLeaving m_before;
};

class CSchematicActionMoveItems : public CActionOf<wb::ActionKind::MoveItems> {
 public:
  // The offset in view pixels of the open module at its zoom now; the action keeps it in grid
  // units, so that a zoom changed before an undo or redo moves the items by the same units.
  CSchematicActionMoveItems(CSchematicView* view, std::vector<CItemHandle>& items, Gdiplus::PointF offset);
  WB_ACTION_EDIT;

 private:
  std::vector<CItemHandle> m_items;
  Gdiplus::PointF m_grid;
};

// A module resized clamps its shown panel's content rectangle to the new outline, and a size
// given back does not widen it again: the action keeps the module's place (its panels' layouts)
// before the resize and after it, and gives each back. `before` is the one the caller took when
// a live resize began; without it the first Do takes it.
class CSchematicActionResizeItem : public CActionOf<wb::ActionKind::ResizeItem> {
 public:
  CSchematicActionResizeItem(CSchematicView* view, const CItemHandle& item, Gdiplus::SizeF oldSize,
                             Gdiplus::SizeF newSize, const CModulePlace& before = {});
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  Gdiplus::SizeF m_oldSize, m_newSize;
  CModulePlace m_before, m_after;
};

// Both labels are the rename box's texts (CItemHandle::GetEditLabel): a module input's or
// output's long label comes back with its label. A new label starts a teaching goal again; the
// undo gives back the data the rename changed (a completed goal stays completed).
class CSchematicActionRenameItem : public CActionOf<wb::ActionKind::RenameItem> {
 public:
  CSchematicActionRenameItem(CSchematicView* view, const CItemHandle& item, const CString& label);
  void Run(int direction, int phase) override;
  WB_ACTION_EDIT;
  WB_ACTION_PHASES;

 private:
  CItemHandle m_item;
  CString m_newLabel, m_oldLabel;
  CString m_viewWirelessLabel;
  int m_viewWirelessType = 20;
  CTreeStates m_states;
};

// A component first made a property makes its property editor and keeps it when toggled back;
// the undo lets go of an editor that the toggle made, so that the component's record is as it was.
class CSchematicActionMakeProperty : public CActionOf<wb::ActionKind::MakeProperty> {
 public:
  CSchematicActionMakeProperty(CSchematicView* view, const CItemHandle& item);
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  bool m_hadEditor = true;
};

// --- links ---

class CSchematicActionAddLink : public CActionOf<wb::ActionKind::AddLink> {
 public:
  // Quiet for the links an accepted auto-link proposal makes (no refresh of their own).
  CSchematicActionAddLink(CSchematicView* view, const CLinkRecord& record, bool quiet);
  ~CSchematicActionAddLink() override;
  bool SkipRefresh() const override { return CSchematicAction::SkipRefresh() || m_quiet; }
  bool NeedsRelink() const override;
  void Run(int direction, int phase) override;
  WB_ACTION_EDIT;
  void Redo(int, int) override;
  WB_ACTION_PHASES;

 private:
  // A link from a front panel's view to a control: the control's panels that would lie on the
  // panel's items move beside the last of them, and the panel grows to hold every item.
  void PlaceOnPanel(const std::vector<COwnerItemList>& before);
  void ApplyPlacement(bool placed);

  struct Moved {
    COwnerItemList item;
    Gdiplus::RectF before, after;
  };
  CLinkRecord m_record;
  bool m_quiet;
  int m_inputTypeBefore = 0, m_inputTypeAfter = 0, m_outputTypeBefore = 0, m_outputTypeAfter = 0;
  CLink* m_keptLink = nullptr;
  // The data the link changes for good, and the template edges its retyping changes.
  CTreeStates m_states;
  CEdgeTypesAround m_typesBefore;
  std::vector<Moved> m_moved;
  bool m_panelGrown = false;
  Gdiplus::RectF m_panelBefore, m_panelAfter;
};

class CSchematicActionDeleteLink : public CActionOf<wb::ActionKind::DeleteLink> {
 public:
  CSchematicActionDeleteLink(CSchematicView* view, const CLinkRecord& record);
  ~CSchematicActionDeleteLink() override;
  bool NeedsRelink() const override;
  void Run(int direction, int phase) override;
  WB_ACTION_EDIT;
  WB_ACTION_PHASES;

 private:
  CLinkRecord m_record;
  CLink* m_keptLink = nullptr;
  int m_inputTypeBefore = 0, m_outputTypeBefore = 0, m_inputTypeAfter = 0, m_outputTypeAfter = 0;
  CTreeStates m_states;
  CEdgeTypesAround m_typesBefore;
};

// Moves the most recent link of input a of item A to input b of item B; on one input, the last
// link becomes the first.
class CSchematicActionMoveLink : public CActionOf<wb::ActionKind::MoveLink> {
 public:
  CSchematicActionMoveLink(CSchematicView* view, const CItemHandle& a, int inputA, const CItemHandle& b, int inputB);
  bool NeedsRelink() const override;
  void Run(int direction, int phase) override;
  WB_ACTION_EDIT;
  WB_ACTION_PHASES;

 private:
  CItemHandle m_a, m_b;
  int m_inputA, m_inputB;
  CTreeStates m_states;
  CEdgeTypesAround m_typesBefore;
};

// The link found again in a synchronised copy: the same ends translated.
CLink* RetargetLink(CLink* link, const CItemHandle& source, const CItemHandle& target);

class CSchematicActionChangeLinkPoints : public CActionOf<wb::ActionKind::ChangeLinkPoints> {
 public:
  // Points in view pixels of the open module's zoom.
  CSchematicActionChangeLinkPoints(CSchematicView* view, const CLinkHandle& link,
                                   const std::vector<Gdiplus::PointF>& oldPoints,
                                   const std::vector<Gdiplus::PointF>& newPoints);
  void Do(int, int) override { m_link.SetBendPoints(m_newPoints, m_zoom); }
  void Undo(int, int) override { m_link.SetBendPoints(m_oldPoints, m_zoom); }
  WB_ACTION_CLONE;

 private:
  CLinkHandle m_link;
  std::vector<Gdiplus::PointF> m_oldPoints, m_newPoints;
  float m_zoom;
};

// A flag of a link switched (forced straight, blocking triggers): done, the link takes the state;
// undone, the other one.
template <wb::ActionKind Kind, void (CLinkHandle::*Set)(bool) const>
class CSchematicActionLinkFlag : public CActionOf<Kind> {
 public:
  CSchematicActionLinkFlag(CSchematicView* view, const CLinkHandle& link, bool state)
      : CActionOf<Kind>(view), m_link(link), m_state(state) {}
  void Do(int, int) override { (m_link.*Set)(m_state); }
  void Undo(int, int) override { (m_link.*Set)(!m_state); }
  CSchematicAction* CloneForSyncCopy(const CItemHandle& source, const CItemHandle& target) const override {
    const CLinkHandle link(RetargetLink(m_link.GetLink(), source, target));
    return this->InCopy(new CSchematicActionLinkFlag(this->m_view, link, m_state), source, target);
  }

 private:
  CLinkHandle m_link;
  bool m_state;
};

using CSchematicActionChangeLinkForcedStraight =
    CSchematicActionLinkFlag<wb::ActionKind::ChangeLinkForcedStraight, &CLinkHandle::SetForcedStraight>;
using CSchematicActionChangeLinkBlockingTriggers =
    CSchematicActionLinkFlag<wb::ActionKind::ChangeLinkBlockingTriggers, &CLinkHandle::SetBlockingTriggers>;

// --- connectors (numbers count the inputs first) ---

class CSchematicActionAddConnector : public CActionOf<wb::ActionKind::AddConnector> {
 public:
  // The new connector comes after `number` (-1: a new first input, -2: a new first output).
  CSchematicActionAddConnector(CSchematicView* view, const CItemHandle& item, int number);
  ~CSchematicActionAddConnector() override;
  WB_ACTION_EDIT;

 private:
  void DeleteTaken();
  CItemHandle m_item;
  int m_number;
  CConnectorIn* m_takenInput = nullptr;
  CConnectorOut* m_takenOutput = nullptr;
};

class CSchematicActionDeleteConnector : public CActionOf<wb::ActionKind::DeleteConnector> {
 public:
  CSchematicActionDeleteConnector(CSchematicView* view, const CItemHandle& item, int number);
  ~CSchematicActionDeleteConnector() override;
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  int m_number;
  CConnectorIn* m_takenInput = nullptr;
  CConnectorOut* m_takenOutput = nullptr;
};

class CSchematicActionMoveConnector : public CActionOf<wb::ActionKind::MoveConnector> {
 public:
  CSchematicActionMoveConnector(CSchematicView* view, const CItemHandle& item, int number, bool up);
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  int m_number;
  bool m_up;
};

class CSchematicActionRenameConnector : public CActionOf<wb::ActionKind::RenameConnector> {
 public:
  CSchematicActionRenameConnector(CSchematicView* view, const CItemHandle& item, int number, const CString& label);
  void Do(int, int) override { m_item.Connectors().SetConnectorLabel(m_number, m_newLabel); }
  void Undo(int, int) override { m_item.Connectors().SetConnectorLabel(m_number, m_oldLabel); }
  WB_ACTION_CLONE;

 private:
  CItemHandle m_item;
  int m_number;
  CString m_newLabel, m_oldLabel;
};

class CSchematicActionChangeConnectorType : public CActionOf<wb::ActionKind::ChangeConnectorType> {
 public:
  CSchematicActionChangeConnectorType(CSchematicView* view, const CItemHandle& item, int number, int type);
  bool NeedsRelink() const override;
  WB_ACTION_EDIT;
  WB_ACTION_PHASES;

 private:
  CItemHandle m_item;
  int m_number;
  int m_oldType, m_newType;
  CString m_viewWirelessLabel;
  int m_viewWirelessType = 20;
  // A chosen type also fixes a module input or output or a wireless component (its type flags):
  // the undo gives back the edge types and type flags of the module retyped and of the module
  // around the item, and a wireless component's flags (-1: none).
  CEdgeTypesAround m_typesBefore;
  int m_wirelessFlagsBefore = -1;
};

// --- module state and front panels ---

class CSchematicActionChangeSync : public CActionOf<wb::ActionKind::ChangeSync> {
 public:
  CSchematicActionChangeSync(CSchematicView* view, const std::vector<CItemHandle>& modules, short id,
                             bool skipWindowRefresh);
  bool SkipWindowRefresh() const override { return m_skipWindowRefresh; }
  WB_ACTION_DO_UNDO;

 private:
  std::vector<CItemHandle> m_modules;
  short m_newId;
  bool m_skipWindowRefresh;
  std::vector<int> m_oldIds;
};

class CSchematicActionChangeData : public CActionOf<wb::ActionKind::ChangeData> {
 public:
  // Takes both data objects.
  CSchematicActionChangeData(CSchematicView* view, const CItemHandle& item, CStateData* oldData, CStateData* newData,
                             bool needsRelink);
  ~CSchematicActionChangeData() override;
  bool NeedsRelink() const override { return m_needsRelink; }
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  std::unique_ptr<CStateData> m_oldData, m_newData;
  bool m_needsRelink;
};

class CSchematicActionChangeFrontPanelState : public CActionOf<wb::ActionKind::ChangeFrontPanelState> {
 public:
  CSchematicActionChangeFrontPanelState(CSchematicView* view, const CItemHandle& module, int oldState, int newState);
  WB_ACTION_EDIT;
  void Phase1(int, int) override;

 private:
  CItemHandle m_item;
  int m_oldState, m_newState;
  int m_ownWidth = 0, m_ownHeight = 0;  // the module's own size before the switch
};

class CSchematicActionChangePropertyPanelState : public CActionOf<wb::ActionKind::ChangePropertyPanelState> {
 public:
  CSchematicActionChangePropertyPanelState(CSchematicView* view, const CItemHandle& module, int oldState, int newState);
  WB_ACTION_DO_UNDO;
  void Phase1(int, int) override { m_item.Wireless().RelinkAllWireless(); }
  WB_ACTION_CLONE;

 private:
  CItemHandle m_item;
  int m_oldState, m_newState;
  CModulePlace m_before;
};

// The properties button: the selected modules whose panel list holds a property panel switch
// between it and their front panel (`switchPanels`), and each one's properties-pinned mark is
// set to `pin` (unless -1). The undo shows the panels they showed, at the places they had.
class CSchematicActionSwitchProperties : public CActionOf<wb::ActionKind::SwitchProperties> {
 public:
  CSchematicActionSwitchProperties(CSchematicView* view, const std::vector<CItemHandle>& modules, bool switchPanels,
                                   int pin);
  WB_ACTION_DO_UNDO;

 private:
  struct Before {
    CItemHandle module;
    int panelMode = 0;
    bool switched = false;
    CModulePlace place{};  // with the properties-pinned mark
  };
  std::vector<Before> m_modules;
  bool m_switch;
  int m_pin;
};

// "Toggle Minimize": a module between its regular front panel shown in the schematic and its
// minimised box; the undo shows the panel it showed, at the size and place it had.
class CSchematicActionToggleMinimize : public CActionOf<wb::ActionKind::ToggleMinimize> {
 public:
  CSchematicActionToggleMinimize(CSchematicView* view, const CItemHandle& module);
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  int m_panelMode = 0;
  CModulePlace m_before;
};

// "Toggle Show in Parent": the modules with a regular panel whose panel is shown in the parent
// as `shown` is not are switched to it (their panel-enabled flag, kept in the file).
class CSchematicActionChangeShowInParent : public CActionOf<wb::ActionKind::ChangeShowInParent> {
 public:
  CSchematicActionChangeShowInParent(CSchematicView* view, const std::vector<CItemHandle>& modules, bool shown);
  WB_ACTION_DO_UNDO;
  bool ChangesAnything() const { return !m_modules.empty(); }

 private:
  std::vector<CItemHandle> m_modules;
  bool m_shown;
};

class CSchematicActionResizeFrontPanel : public CActionOf<wb::ActionKind::ResizeFrontPanel> {
 public:
  // The new rectangle in view pixels of the open module's zoom now (kept with that zoom, so that a
  // zoom changed before a redo gives the same units). The module is as before the resize: the
  // undo gives back its place and whole panel layouts as taken here (the edge flags and content
  // rectangle, which no rectangle alone gives back).
  CSchematicActionResizeFrontPanel(CSchematicView* view, const CItemHandle& module, const Gdiplus::RectF& newRect);
  WB_ACTION_EDIT;

 private:
  CItemHandle m_item;
  Gdiplus::RectF m_newRect;
  float m_zoom;
  CModulePlace m_before;
};

class CSchematicGuiActionMoveItems : public CActionOf<wb::ActionKind::GuiMoveItems> {
 public:
  // The offset in view pixels of the open module at its zoom now (kept with that zoom).
  CSchematicGuiActionMoveItems(CSchematicView* view, std::vector<COwnerItemList>& items, Gdiplus::PointF offset);
  WB_ACTION_EDIT;

 private:
  std::vector<COwnerItemList> m_items;
  Gdiplus::PointF m_offset;
  float m_zoom;
};

class CSchematicGuiActionResizeItem : public CActionOf<wb::ActionKind::GuiResizeItem> {
 public:
  CSchematicGuiActionResizeItem(CSchematicView* view, const COwnerItemList& item, const Gdiplus::RectF& newRect);
  WB_ACTION_EDIT;

 private:
  COwnerItemList m_item;
  Gdiplus::RectF m_newRect, m_oldRect;
};

class CSchematicGuiActionChangeItemAlignment : public CActionOf<wb::ActionKind::GuiChangeItemAlignment> {
 public:
  // The flag is one of the panel's edge bits 1, 2, 4 and 8.
  CSchematicGuiActionChangeItemAlignment(CSchematicView* view, const COwnerItemList& item, int flag, bool value);
  WB_ACTION_EDIT;

 private:
  COwnerItemList m_item;
  int m_flag;
  bool m_newValue, m_oldValue;
};

// Every class takes the base of its own line of the list.
#define WB_ACTION(Kind, Class, Name, Family, Propagates, UsesSelectedModule) \
  static_assert(std::is_base_of_v<CActionOf<wb::ActionKind::Kind>, Class>, #Class " is not the " Name " action");
#include "editor/actions/Actions.def"
#undef WB_ACTION

#undef WB_ACTION_DO_UNDO
#undef WB_ACTION_EDIT
#undef WB_ACTION_PHASES
#undef WB_ACTION_CLONE
