// The item handle's wireless queries and relinks, its mouse forwarding to components, the
// lifetime commands (clone, delete, remove and restore) and the properties wireless.
#include <algorithm>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "editor/items/ItemHandle.h"
#include "engine/EnginePhases.h"
#include "engine/RedrawQueue.h"
#include "engine/TimedEvents.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/KeepTypes.h"
#include "model/ModuleContents.h"
#include "model/ModulePanels.h"
#include "model/PropertyEditor.h"

namespace {

DWORD WirelessKind(CInst* item) { return item ? item->GetWirelessKind() : 0; }

// The partners of a wireless component: the outputs that feed a wireless input, the inputs any
// other wireless component feeds. A module exposing an Ext output answers wireless bits without
// being either end, and so has none.
std::vector<CInst*> WirelessPartners(CInst* item) {
  std::vector<CInst*> partners;
  if (!(WirelessKind(item) & wb::kWireless)) return partners;
  if (CInstWirelessIn* input = wb::AsWirelessInput(item)) {
    for (CInstWirelessOut* out : input->GetFeedingOutputs()) partners.push_back(out);
  } else if (CInstWirelessOut* output = wb::AsWirelessOutput(item)) {
    for (CInstWirelessIn* in : output->GetPartners()) partners.push_back(in);
  }
  return partners;
}

// Every static and then every dynamic wireless input of the module's tree.
void CollectWirelessInputs(CInstCustom* module, int typeId, std::vector<CInstWirelessIn*>& inputs) {
  if (!module || !module->GetContents()) return;
  for (CInst* c : module->GetContents()->GetComponents()) {
    if (!c) continue;
    if (c->GetTypeId() == typeId)
      if (CInstWirelessIn* input = wb::AsWirelessInput(c)) inputs.push_back(input);
    if (c->IsInstCustom()) CollectWirelessInputs(static_cast<CInstCustom*>(c), typeId, inputs);
  }
}

std::vector<CInstWirelessIn*> WirelessInputsOf(CInstCustom* module) {
  std::vector<CInstWirelessIn*> inputs;
  CollectWirelessInputs(module, TypeIds::WirelessInStatic, inputs);
  CollectWirelessInputs(module, TypeIds::WirelessInDynamic, inputs);
  return inputs;
}

// The module holding the item that lies directly in `scope`; null when the item is not below it.
CInstCustom* ChildOfScopeHolding(CInst* item, CInstCustom* scope) {
  for (CInstCustom* m = item ? item->GetParent() : nullptr; m; m = m->GetParent())
    if (m->GetParent() == scope) return m;
  return nullptr;
}

// The input is one the output reaches: the same type and name, inside a module below the
// output's scope (an internal output serves its module's sub-modules, an external one the
// modules beside its own). A nearer output of the same name that takes a sub-tree over is not
// considered: such an input is then refreshed once more than needed.
bool AcceptsOutput(CInstWirelessIn* input, CInstWirelessOut* output) {
  if (!output->Matches(input)) return false;
  CInstCustom* holder = ChildOfScopeHolding(input, output->GetScopeModule());
  return holder && !(wb::IsExtWirelessOutputKind(output->GetWirelessKind()) && holder == output->GetParent());
}

// The "Properties" wireless outputs held in the module's contents.
std::vector<CInstWirelessOut*> PropertiesOutputs(CInstCustom* module) {
  std::vector<CInstWirelessOut*> outputs;
  if (!module || !module->GetContents()) return outputs;
  for (CInst* c : module->GetContents()->GetComponents())
    if (CInstWirelessOut* w = wb::AsWirelessOutput(c); w && w->GetLabel() == "Properties") outputs.push_back(w);
  return outputs;
}

}  // namespace

// --- wireless ---

CItemHandle CItemWireless::GetNextWirelessPartner(const CItemHandle& current, bool reverse) const {
  if (!(WirelessKind(m_item) & wb::kWireless)) return CItemHandle();
  std::vector<CInst*> partners = WirelessPartners(m_item);
  if (reverse) std::reverse(partners.begin(), partners.end());
  if (partners.empty()) return *this;
  if (current.GetItem() == m_item) return CItemHandle(partners.front());
  const auto at = std::find(partners.begin(), partners.end(), current.GetItem());
  if (at == partners.end() || at + 1 == partners.end()) return *this;
  return CItemHandle(*(at + 1));
}

int CItemWireless::GetWirelessPartnerPosition(const CItemHandle& current, int* count, bool* isInput) const {
  if (count) *count = 0;
  if (isInput) *isInput = false;
  if (!(WirelessKind(m_item) & wb::kWireless)) return -1;
  const std::vector<CInst*> partners = WirelessPartners(m_item);
  if (count) *count = static_cast<int>(partners.size());
  if (isInput) *isInput = wb::IsWirelessInputKind(WirelessKind(m_item));
  if (current.GetItem() == m_item) return 0;
  const auto at = std::find(partners.begin(), partners.end(), current.GetItem());
  return at == partners.end() ? -1 : static_cast<int>(at - partners.begin()) + 1;
}

void CItemWireless::RelinkAllWireless() const {
  if (CInstCustom* module = AsModule()) module->RelinkAllWireless();
}

void CItemWireless::ResendWirelessInput() const {
  if (!wb::IsWirelessInputKind(WirelessKind(m_item)) || m_item->GetOutputCount() == 0) return;
  CConnectorOut* out = m_item->GetOutput(0);
  if (out->GetLinkCount() > 0) out->SendTrigger(m_item->NewTriggerId());
}

void CItemWireless::RetriggerWirelessOutput() const {
  if (!wb::IsIntWirelessOutputKind(WirelessKind(m_item)) || m_item->GetInputCount() == 0) return;
  if (m_item->GetInput(0)->GetLinkCount() > 0) m_item->L2R_TriggerId(m_item->NewTriggerId(), 0);
}

void CItemWireless::RelinkOldWirelessGroup() const {
  // A locked component (taken out of the schematic, or inside a module that is) relinks nothing.
  if (!m_item || !m_item->GetParent() || m_item->IsLocked(false)) return;
  // A module without connectors still relinks: the wireless inputs inside it (its panel chain's
  // among them) find their outputs around it.
  int previous = 0;
  if (Connectors().GetConnectorCount() > 0) {
    const CConnectorBase* first = Connectors().GetConnector(0);
    if (first->GetPreviousType() != first->GetType()) previous = first->GetPreviousType();
  }
  m_item->GetParent()->RelinkNameGroup(m_item, previous, GetEditLabel());
}

void CItemWireless::RelinkWirelessGroupNamed(const CString& name) const {
  if (!m_item || !m_item->GetParent()) return;
  m_item->GetParent()->RelinkNameGroup(m_item, Connectors().GetConnectorType(0), name);
}

void CItemWireless::RelinkWirelessGroupTyped(int type) const {
  if (!m_item || !m_item->GetParent()) return;
  m_item->GetParent()->RelinkNameGroup(m_item, type, GetEditLabel());
}

void CollectFedWirelessInputs(const CItemHandle& m, const std::vector<CItemHandle>& items,
                              std::vector<CItemHandle>& inputs) {
  CInstCustom* module = m.AsModule();
  if (!module) return;
  std::vector<CInstWirelessIn*> candidates = WirelessInputsOf(module);
  if (!candidates.empty()) {
    std::vector<CInstWirelessOut*> outputs;
    for (const CItemHandle& h : items) {
      const DWORD kind = WirelessKind(h.GetItem());
      if ((kind & 0x22) == 0x22 && h.IsContainer()) {
        std::vector<CInstWirelessOut*> ext;
        h.AsModule()->CollectExternalWirelessOutputs(ext);
        outputs.insert(outputs.end(), ext.rbegin(), ext.rend());
      } else if (wb::IsIntWirelessOutputKind(kind)) {
        outputs.push_back(wb::AsWirelessOutput(h.GetItem()));
      }
    }
    for (CInstWirelessOut* out : outputs)
      for (CInstWirelessIn* in : candidates)
        if (out && AcceptsOutput(in, out)) inputs.emplace_back(in);
  }
  if (!module->GetParent()) return;
  candidates = WirelessInputsOf(module->GetParent());
  for (const CItemHandle& h : items) {
    if (!wb::IsExtWirelessOutputKind(WirelessKind(h.GetItem()))) continue;
    CInstWirelessOut* out = wb::AsWirelessOutput(h.GetItem());
    for (CInstWirelessIn* in : candidates)
      if (out && AcceptsOutput(in, out)) inputs.emplace_back(in);
  }
}

// --- properties ---

void CItemPanels::ApplyProperties() const {
  CInstCustom* module = AsModule();
  if (!module) return;
  wb::ModulePanels().ApplyPropertiesTree(*module);
  for (CInstWirelessOut* w : PropertiesOutputs(module)) w->Relink();
  wb::ModulePanels().TriggerPropertiesTree(*module);
}

void CItemPanels::UnlinkPropertyWireless() const {
  for (CInstWirelessOut* w : PropertiesOutputs(AsModule())) w->UnlinkAll();
}

bool CItemHandle::KeepEnclosingEditorOpen() const {
  if (!m_item || !m_item->GetParent()) return false;
  CInstCustom* top = m_item->GetParent();
  while (top->GetParent()) top = top->GetParent();
  CPropertyEditor* editor = wb::EditorOfModule(top);
  if (!editor) return false;
  editor->KeepOpen();
  return true;
}

// --- mouse forwarding ---

namespace {
bool ItemHandleCommandsSend(CInst* item, int kind, Gdiplus::PointF window, float z, float wheel = 0.0f,
          const std::vector<CString>* files = nullptr) {
  if (!item || z <= 0) return false;
  CGuiMouseEvent event;
  event.m_kind = kind;
  event.m_x = window.X / z;
  event.m_y = window.Y / z;
  event.m_zoom = z;
  event.m_wheel = wheel;
  if (files) event.m_files = *files;
  item->OnMouse(&event);
  return event.m_handled;
}
}  // namespace

bool CItemPointer::SendLButtonDown(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::LeftDown, p, z);
}
bool CItemPointer::SendLButtonUp(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::LeftUp, p, z);
}
bool CItemPointer::SendCaptureLost(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::LeftUpCaptured, p, z);
}
bool CItemPointer::SendMouseMove(Gdiplus::PointF p, float z) const { return ItemHandleCommandsSend(m_item, CGuiMouseEvent::Move, p, z); }
bool CItemPointer::SendCapturedMouseMove(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::MoveCaptured, p, z);
}
bool CItemPointer::SendRButtonDown(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::RightDown, p, z);
}
bool CItemPointer::SendRButtonUp(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::RightUp, p, z);
}
bool CItemPointer::SendLButtonDblClk(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::LeftDoubleClick, p, z);
}
bool CItemPointer::SendRButtonDblClk(Gdiplus::PointF p, float z) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::RightDoubleClick, p, z);
}
bool CItemPointer::SendMouseWheel(Gdiplus::PointF p, float z, float wheel) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::Wheel, p, z, wheel);
}
bool CItemPointer::SendCapturedMouseWheel(Gdiplus::PointF p, float z, float wheel) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::WheelCaptured, p, z, wheel);
}
bool CItemPointer::SendDragOver(Gdiplus::PointF p, float z, const std::vector<CString>& files) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::DragOver, p, z, 0.0f, &files);
}
bool CItemPointer::SendDrop(Gdiplus::PointF p, float z, const std::vector<CString>& files) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::Drop, p, z, 0.0f, &files);
}
bool CItemPointer::SendDragLeave(Gdiplus::PointF p, float z, const std::vector<CString>& files) const {
  return ItemHandleCommandsSend(m_item, CGuiMouseEvent::DragLeave, p, z, 0.0f, &files);
}

// --- lifetime and component commands ---

CItemHandle CItemHandle::Clone(const CItemHandle& target) const {
  CInstCustom* module = target.AsModule();
  if (!m_item || !module) return CItemHandle();
  CSynth* synth = module->GetSynth();
  if (synth) RedrawsOf(*synth).SuspendRedraw();
  CInst* copy = CloneComponent(m_item, module);
  if (synth) RedrawsOf(*synth).ResumeRedraw();
  return CItemHandle(copy);
}

void CItemHandle::DeleteItem() const {
  if (!m_item) return;
  // Normally the item was removed from its module before (an undo action kept it); one still
  // listed there leaves first, so that neither the module nor a link far end keeps a pointer to
  // it. The engine forgets it here because the destructor skips that while closing is set.
  CInstCustom* parent = m_item->GetParent();
  if (parent && parent->GetContents()) {
    const auto& listed = parent->GetContents()->GetComponents();
    if (std::find(listed.begin(), listed.end(), m_item) != listed.end()) parent->GetContents()->RemoveComponent(m_item);
  }
  CSynth* synth = m_item->GetSynth();
  if (synth) {
    // Nothing queued for the item or for anything inside it may reach it after it goes: the
    // destructors skip that during the quiet deletion below.
    std::vector<CInst*> tree;
    CollectComponentTree(m_item, tree);
    RedrawsOf(*synth).ForgetComponent(tree);
    for (CInst* component : tree) CancelTimedEventsOf(*synth, component, true, {});
  }
  m_item->RemoveFromParentRegisterList();
  // A Ruby component's own destructor hands its script object to the interpreter for release.
  if (!synth) {
    delete m_item;
    return;
  }
  const CQuietDeletion quiet(PhasesOf(*synth));
  delete m_item;
}

namespace {
// The module's outline follows its connectors again.
void RefitModule(CInstCustom* module) {
  module->RebuildConnectors();
  // By the outline: a module showing a panel has the panel's size, not its own.
  module->Resize(
      Gdiplus::SizeF(static_cast<float>(module->GetOutlineWidth()) + 2.0f, static_cast<float>(module->GetOutlineHeight())));
}

// Takes the item out of its parent module's contents or puts it back (`change`), its connector
// types kept, and refits the module both ways, so that a module input or output coming back
// gives the module the height it had.
void ItemHandleChangeParentContents(CInst* item, void (CModuleContents::*change)(CInst*)) {
  CInstCustom* parent = item ? item->GetParent() : nullptr;
  if (!parent || !parent->GetContents()) return;
  {
    const CKeepTypes kept(item);
    (parent->GetContents()->*change)(item);
  }
  RefitModule(parent);
}
}  // namespace

void CItemHandle::RemoveFromModule() const {
  ItemHandleChangeParentContents(m_item, &CModuleContents::RemoveComponent);
}

void CItemHandle::RestoreToModule() const {
  ItemHandleChangeParentContents(m_item, &CModuleContents::InsertComponent);
}

void CItemHandle::RunAfterLoadTree() const {
  CSynth* synth = m_item ? m_item->GetSynth() : nullptr;
  if (!synth) return;
  RedrawsOf(*synth).SuspendRedraw();
  m_item->AfterLoadTree();
  RedrawsOf(*synth).ResumeRedraw();
}

void CItemHandle::OpenInPlaceEditor() const {
  if (m_item) m_item->BeginInPlaceEdit();
}

void CItemHandle::ToggleProperty() const {
  if (m_item) m_item->ToggleMakeProperty();
}
