// The table of the editor's actions, made from their list (Actions.def): class name, display
// name, family (1 schematic action, 2 front-panel item action) and the answers that differ from
// the base's. The actions answer their names and families from it, and the tests read it.
#pragma once

#include <array>

namespace wb {

enum class ActionKind : int {
#define WB_ACTION(Kind, Class, Name, Family, Propagates, UsesSelectedModule) Kind,
#include "editor/actions/Actions.def"
#undef WB_ACTION
};

struct ActionRow {
  ActionKind kind;
  const char* className;
  const char* name;
  int family;
  bool propagates;           // repeated in synchronised copies
  bool usesSelectedModule;   // one selected item is the module whose copies get clones
};

inline constexpr int kActionCount = 0
#define WB_ACTION(Kind, Class, Name, Family, Propagates, UsesSelectedModule) +1
#include "editor/actions/Actions.def"
#undef WB_ACTION
    ;

inline constexpr std::array<ActionRow, kActionCount> kActionTable{{
#define WB_ACTION(Kind, Class, Name, Family, Propagates, UsesSelectedModule) \
  {ActionKind::Kind, #Class, Name, Family, Propagates, UsesSelectedModule},
#include "editor/actions/Actions.def"
#undef WB_ACTION
}};

constexpr const ActionRow& ActionRowOf(ActionKind kind) { return kActionTable[static_cast<int>(kind)]; }

}  // namespace wb
