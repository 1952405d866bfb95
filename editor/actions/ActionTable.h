// The table of the editor's 27 actions: class name, display name, family (1 schematic action,
// 2 front-panel item action) and the answers that differ from the base's. The actions answer
// their names from it, and the tests read it.
#pragma once

#include <array>

namespace wb {

enum class ActionKind : int {
  AddItems, DeleteItems, MakeModule, MoveItems, ResizeItem, RenameItem, MakeProperty,
  AddLink, DeleteLink, MoveLink, ChangeLinkPoints, ChangeLinkForcedStraight, ChangeLinkBlockingTriggers,
  AddConnector, DeleteConnector, MoveConnector, RenameConnector, ChangeConnectorType,
  ChangeSync, ChangeData, ChangeFrontPanelState, ChangePropertyPanelState, ResizeFrontPanel,
  GuiMoveItems, GuiResizeItem, GuiChangeItemAlignment, ChangeShowInParent,
};

struct ActionRow {
  ActionKind kind;
  const char* className;
  const char* name;
  int family;
  bool propagates;           // repeated in synchronised copies
  bool usesSelectedModule;   // one selected item is the module whose copies get clones
};

inline constexpr std::array<ActionRow, 27> kActionTable{{
    {ActionKind::AddItems, "CSchematicActionAddItems", "Add Items", 1, true, false},
    {ActionKind::DeleteItems, "CSchematicActionDeleteItems", "Delete Items", 1, true, false},
    {ActionKind::MakeModule, "CSchematicActionMakeModule", "Make Module", 1, true, false},
    {ActionKind::MoveItems, "CSchematicActionMoveItems", "Move Items", 1, true, false},
    {ActionKind::ResizeItem, "CSchematicActionResizeItem", "Resize Item", 1, true, false},
    {ActionKind::RenameItem, "CSchematicActionRenameItem", "Rename Item", 1, true, false},
    {ActionKind::MakeProperty, "CSchematicActionMakeProperty", "Make Property", 1, true, false},
    {ActionKind::AddLink, "CSchematicActionAddLink", "Add Link", 1, true, false},
    {ActionKind::DeleteLink, "CSchematicActionDeleteLink", "Delete Link", 1, true, false},
    {ActionKind::MoveLink, "CSchematicActionMoveLink", "Move Link", 1, true, false},
    {ActionKind::ChangeLinkPoints, "CSchematicActionChangeLinkPoints", "Change Link Points", 1, true, false},
    {ActionKind::ChangeLinkForcedStraight, "CSchematicActionChangeLinkForcedStraight", "Change Link Curved state", 1,
     true, false},
    {ActionKind::ChangeLinkBlockingTriggers, "CSchematicActionChangeLinkBlockingTriggers",
     "Change Link Trigger Blocking", 1, true, false},
    {ActionKind::AddConnector, "CSchematicActionAddConnector", "Add Connector", 1, true, false},
    {ActionKind::DeleteConnector, "CSchematicActionDeleteConnector", "Delete Connector", 1, true, false},
    {ActionKind::MoveConnector, "CSchematicActionMoveConnector", "Move Connector", 1, true, false},
    {ActionKind::RenameConnector, "CSchematicActionRenameConnector", "Rename Connector", 1, true, false},
    {ActionKind::ChangeConnectorType, "CSchematicActionChangeConnectorType", "Change Connector Type", 1, true, false},
    {ActionKind::ChangeSync, "CSchematicActionChangeSync", "Change Sync", 1, false, false},
    {ActionKind::ChangeData, "CSchematicActionChangeData", "Change Data", 1, true, false},
    {ActionKind::ChangeFrontPanelState, "CSchematicActionChangeFrontPanelState", "Change Front-Panel State", 1, true,
     true},
    {ActionKind::ChangePropertyPanelState, "CSchematicActionChangePropertyPanelState", "Change Property-Panel State", 1,
     true, true},
    {ActionKind::ResizeFrontPanel, "CSchematicActionResizeFrontPanel", "Resize Front Panel", 1, true, false},
    {ActionKind::GuiMoveItems, "CSchematicGuiActionMoveItems", "Move GUI Items", 2, true, false},
    {ActionKind::GuiResizeItem, "CSchematicGuiActionResizeItem", "Resize GUI-Item", 2, true, false},
    {ActionKind::GuiChangeItemAlignment, "CSchematicGuiActionChangeItemAlignment", "Change GUI-Item Alignment", 2, true,
     false},
    {ActionKind::ChangeShowInParent, "CSchematicActionChangeShowInParent", "Change Show in Parent", 1, false, false},
}};

constexpr const ActionRow& ActionRowOf(ActionKind kind) { return kActionTable[static_cast<int>(kind)]; }

}  // namespace wb
