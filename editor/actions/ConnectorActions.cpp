// The actions on one connector of an item: add, delete, move, rename, retype.
#include "catalogue/ConnectorTypes.h"
#include "editor/actions/Actions.h"
#include "editor/view/SchematicView.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstWireless.h"

namespace {

bool IsWireless(const CItemHandle& item) { return !item.IsEmpty() && (item.GetItem()->GetWirelessKind() & wb::kWireless); }

// A change from or to one of these types makes NeedsRelink true; other changes do without it.
bool NeedsCompile(int type) {
  return IsConnectorTypeInClass(type, ConnectorTypes::ClassStream) || type == ConnectorTypes::Bus;
}

// The type flags of a wireless component; -1 for other items.
int WirelessTypeFlags(const CItemHandle& item) {
  CInst* component = item.IsEmpty() ? nullptr : item.GetItem();
  if (CInstWirelessOut* out = wb::AsWirelessOutput(component)) return out->GetTypeFlags();
  if (CInstWirelessIn* in = wb::AsWirelessInput(component)) return in->GetTypeFlags();
  return -1;
}

// Takes what WirelessTypeFlags gave, so the -1 of an item that is not wireless arrives here too
// and must change nothing.
void SetWirelessTypeFlags(const CItemHandle& item, int flags) {
  if (flags < 0) return;
  CInst* component = item.IsEmpty() ? nullptr : item.GetItem();
  if (CInstWirelessOut* out = wb::AsWirelessOutput(component)) out->SetTypeFlags(static_cast<BYTE>(flags));
  if (CInstWirelessIn* in = wb::AsWirelessInput(component)) in->SetTypeFlags(static_cast<BYTE>(flags));
}

}  // namespace

// --- Add Connector ---

CSchematicActionAddConnector::CSchematicActionAddConnector(CSchematicView* view, const CItemHandle& item, int number)
    : CActionOf(view), m_item(item), m_number(number) {}

// Once undone, the connector belongs to this action and goes with it. While the action is applied
// the item owns the connector and nothing is held here.
CSchematicActionAddConnector::~CSchematicActionAddConnector() {
  if (!m_applied) DeleteTaken();
}

// Clearing the pointers lets both Do and the destructor call this without deleting a connector
// twice.
void CSchematicActionAddConnector::DeleteTaken() {
  delete m_takenInput;
  delete m_takenOutput;
  m_takenInput = nullptr;
  m_takenOutput = nullptr;
}

void CSchematicActionAddConnector::Do(int, int) {
  // A redo makes a new connector; the one an undo took out is no longer needed.
  DeleteTaken();
  // The number names the connector after which the new one goes, and -1 asks for a first input.
  // With inputs 0 and 1, number 1 adds input 2; number -1 adds the input that Undo looks for at 0.
  if (m_number == -1 || m_item.Connectors().IsInputIndex(m_number))
    m_item.Connectors().InsertInput(m_number);
  else
    m_item.Connectors().InsertOutput(m_number);
}

void CSchematicActionAddConnector::Undo(int, int) {
  const int added = m_number + 1;
  // The side is asked while the added connector is still in place, so an input added behind the
  // last one counts as an input. With inputs 0 and 1 and number 1, index 2 is an input only
  // because the Do made it one.
  if (m_number == -1 || m_item.Connectors().IsInputIndex(added))
    m_takenInput = m_item.Connectors().RemoveInput(added);
  else
    m_takenOutput = m_item.Connectors().RemoveOutput(m_number == -2 ? -1 : added);
}

CSchematicAction* CSchematicActionAddConnector::CloneForSyncCopy(const CItemHandle& source,
                                                                 const CItemHandle& target) const {
  return InCopy(new CSchematicActionAddConnector(m_view, RetargetItemHandle(m_item, source, target), m_number), source,
                target);
}

// --- Delete Connector ---

CSchematicActionDeleteConnector::CSchematicActionDeleteConnector(CSchematicView* view, const CItemHandle& item,
                                                                 int number)
    : CActionOf(view), m_item(item), m_number(number) {}

CSchematicActionDeleteConnector::~CSchematicActionDeleteConnector() {
  // The reverse of the add action: the connector is held here while the delete is applied, and
  // after an undo the item has it back.
  if (!m_applied) return;
  delete m_takenInput;
  delete m_takenOutput;
}

// The connector is kept rather than deleted, so that Undo can put back the same object. Which of
// the two pointers is filled tells Undo the side.
void CSchematicActionDeleteConnector::Do(int, int) {
  if (m_item.Connectors().IsInputIndex(m_number))
    m_takenInput = m_item.Connectors().RemoveInput(m_number);
  else
    m_takenOutput = m_item.Connectors().RemoveOutput(m_number);
}

void CSchematicActionDeleteConnector::Undo(int, int) {
  if (m_takenInput)
    m_item.Connectors().RestoreInput(m_takenInput);
  else if (m_takenOutput)
    m_item.Connectors().RestoreOutput(m_takenOutput);
  // From here the item owns the connector, so the action lets go of it.
  m_takenInput = nullptr;
  m_takenOutput = nullptr;
}

CSchematicAction* CSchematicActionDeleteConnector::CloneForSyncCopy(const CItemHandle& source,
                                                                    const CItemHandle& target) const {
  return InCopy(new CSchematicActionDeleteConnector(m_view, RetargetItemHandle(m_item, source, target), m_number),
                source, target);
}

// --- Move Connector ---

CSchematicActionMoveConnector::CSchematicActionMoveConnector(CSchematicView* view, const CItemHandle& item, int number,
                                                             bool up)
    : CActionOf(view), m_item(item), m_number(number), m_up(up) {}

// The number follows the connector, so that the opposite step starts from where it now stands:
// connector 3 moved up becomes 2, and Undo moves 2 down to 3 again. A refused move leaves the
// number as it was.
void CSchematicActionMoveConnector::Do(int, int) {
  if (!m_item.Connectors().CanMoveConnector(m_number, m_up)) return;
  m_item.Connectors().MoveConnector(m_number, m_up);
  m_number += m_up ? -1 : 1;
}

void CSchematicActionMoveConnector::Undo(int, int) {
  if (!m_item.Connectors().CanMoveConnector(m_number, !m_up)) return;
  m_item.Connectors().MoveConnector(m_number, !m_up);
  m_number += m_up ? 1 : -1;
}

CSchematicAction* CSchematicActionMoveConnector::CloneForSyncCopy(const CItemHandle& source,
                                                                  const CItemHandle& target) const {
  return InCopy(new CSchematicActionMoveConnector(m_view, RetargetItemHandle(m_item, source, target), m_number, m_up),
                source, target);
}

// --- Rename Connector ---

CSchematicActionRenameConnector::CSchematicActionRenameConnector(CSchematicView* view, const CItemHandle& item,
                                                                 int number, const CString& label)
    : CActionOf(view),
      m_item(item),
      m_number(number),
      m_newLabel(label),
      m_oldLabel(item.Connectors().GetStoredConnectorLabel(number)) {}

// Only the new label is handed on. The clone's constructor reads the old one from the connector in
// the copy, so an undo there brings back the copy's own label.
CSchematicAction* CSchematicActionRenameConnector::CloneForSyncCopy(const CItemHandle& source,
                                                                    const CItemHandle& target) const {
  return InCopy(
      new CSchematicActionRenameConnector(m_view, RetargetItemHandle(m_item, source, target), m_number, m_newLabel),
      source, target);
}

// --- Change Connector Type ---

CSchematicActionChangeConnectorType::CSchematicActionChangeConnectorType(CSchematicView* view, const CItemHandle& item,
                                                                         int number, int type)
    : CActionOf(view),
      m_item(item),
      m_number(number),
      m_oldType(item.Connectors().GetConnectorType(number)),
      m_newType(type) {
  // Do overwrites the view's template type for wireless items, so the template is kept here,
  // before the first Do, for Undo to put back.
  if (m_view && IsWireless(m_item)) {
    m_viewWirelessLabel = m_view->m_wirelessTemplateLabel;
    m_viewWirelessType = m_view->m_wirelessTemplateType;
  }
}

// Both types count because the change runs both ways: leaving a stream type needs the relink as
// much as taking one, and an undo swaps the two.
bool CSchematicActionChangeConnectorType::NeedsRelink() const { return NeedsCompile(m_oldType) || NeedsCompile(m_newType); }

void CSchematicActionChangeConnectorType::Do(int, int) {
  // The edge types and the wireless flags have to be read before the new type is set, since they
  // are what Undo writes back.
  m_typesBefore.Take(m_item.GetParent(), {m_item});
  m_wirelessFlagsBefore = WirelessTypeFlags(m_item);
  m_item.Connectors().SetConnectorType(m_number, m_newType);
  if (m_view && IsWireless(m_item)) m_view->m_wirelessTemplateType = m_newType;
}

// The connector's type goes back first and the kept edge types and flags after it, so that the
// kept values have the last word over whatever setting the type changed.
void CSchematicActionChangeConnectorType::Undo(int, int) {
  m_item.Connectors().SetConnectorType(m_number, m_oldType);
  m_typesBefore.Give();
  SetWirelessTypeFlags(m_item, m_wirelessFlagsBefore);
  if (m_view && IsWireless(m_item)) {
    m_view->m_wirelessTemplateLabel = m_viewWirelessLabel;
    m_view->m_wirelessTemplateType = m_viewWirelessType;
  }
}

// Direction 1 is an undo. The group relinked is that of the type the item has just left: the new
// type after an undo, the old type after a do.
void CSchematicActionChangeConnectorType::Phase1(int direction, int) {
  if (IsWireless(m_item)) m_item.Wireless().RelinkWirelessGroupTyped(direction == 1 ? m_newType : m_oldType);
}

// Phase1 dealt with the group left behind; this lets the wireless item itself link up under the
// type it has now.
void CSchematicActionChangeConnectorType::Phase2(int, int) {
  if (IsWireless(m_item)) m_item.RunAfterLoadTree();
}

CSchematicAction* CSchematicActionChangeConnectorType::CloneForSyncCopy(const CItemHandle& source,
                                                                        const CItemHandle& target) const {
  return InCopy(
      new CSchematicActionChangeConnectorType(m_view, RetargetItemHandle(m_item, source, target), m_number, m_newType),
      source, target);
}
