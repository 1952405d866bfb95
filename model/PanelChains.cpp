// The built-in front-panel and property-panel chains: building, enabling, disabling and their
// record parts.
#include "model/PanelChains.h"

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"

namespace {

// A link of the chain: made in the module, but kept out of its link list.
CLink* ChainLink(CInstCustom* module, CConnectorOut* from, CConnectorIn* to) {
  // Builds the fixed chains that carry a module's panel to a wireless output; the front-panel
  // chain also feeds the panel from a wireless input. Constructors create the components and
  // links, destructors free them, and in between enabling and disabling only move the components
  // into and out of the schematic and attach or detach the links. Load and Save handle the parts
  // in the same order, with the file version deciding which parts an older record holds.
  auto* link = new CLink(module);
  link->SetOutput(from);
  link->SetInput(to);
  return link;
}

void AttachOutsideContents(CInstCustom* module, CLink* link) {
  // The removal has to follow the attach, so that the link joins its connectors but ends up
  // outside the module's own links.
  link->Attach(true);
  module->GetContents()->RemoveLink(link);
}

// Detached links leave the connectors; they are freed without touching them again.
void FreeDetached(CLink* link) {
  if (!link) return;
  // Skipped when both ends are already free, as after Disable; a chain destroyed while enabled
  // still needs it.
  if (!link->IsDetachedAtInput() || !link->IsDetachedAtOutput()) link->Detach(false);
  delete link;
}

}  // namespace

// --- what both chains share ---

CPanelChain::CPanelChain(CInstCustom* module, int panelTypeId, const char* outputLabel) : m_module(module) {
  const Gdiplus::PointF origin(0.0f, 0.0f);
  m_panel = new CInstModuleGui(panelTypeId, module, origin, true);
  m_panel->SetInput1Default(true);
  m_output = new CInstWirelessOutStaticInt(TypeIds::WirelessOutStaticInt, module, origin);
  m_output->SetLabel(outputLabel);
  m_output->SetInputType(0, ConnectorTypes::View);
  // Only the ends are set here; the link is attached when the chain is enabled.
  m_outputLink = ChainLink(module, m_panel->GetOutput(0), m_output->GetInput(0));
}

CPanelChain::~CPanelChain() {
  // The link goes first, while the panel and the output whose connectors it joins still exist.
  FreeDetached(m_outputLink);
  delete m_panel;
  delete m_output;
}

// Repeating the current state changes nothing on the schematic, but any explicit call clears the
// suspended mark.
void CPanelChain::SetEnabled(bool on) {
  if (on && !m_enabled)
    Enable();
  else if (!on && m_enabled)
    Disable();
  m_suspended = false;
}

// Switches an enabled chain off and marks it, which tells a suspended chain from one that was
// switched off. A chain that is already off gets no mark.
void CPanelChain::Suspend() {
  if (!m_enabled) return;
  Disable();
  m_suspended = true;
}

void CPanelChain::Enable() {
  // The components return before the link between them is attached; Disable goes the opposite way
  // and detaches the link first.
  m_panel->ReturnToSchematic();
  m_output->ReturnToSchematic();
  AttachOutsideContents(m_module, m_outputLink);
  m_enabled = true;
}

void CPanelChain::Disable() {
  m_outputLink->Detach(true);
  m_panel->RemoveFromSchematic();
  m_output->RemoveFromSchematic();
  m_enabled = false;
}

void CPanelChain::ReadOutput(CArchive& ar, int fileVersion) {
  // The partners the record names replace those the chain found when it was made.
  m_output->UnlinkAll();
  m_output->LoadData(ar, fileVersion);
}

// --- the front-panel chain ---

CFrontPanelChain::CFrontPanelChain(CInstCustom* module) : CPanelChain(module, TypeIds::ModuleGui_1191, "") {
  m_input = new CInstWirelessInStatic(TypeIds::WirelessInStatic, module, Gdiplus::PointF(0.0f, 0.0f));
  m_input->SetOutputType(0, ConnectorTypes::View);
  m_inputLink = ChainLink(module, m_input->GetOutput(0), m_panel->GetInput(0));
}

CFrontPanelChain::~CFrontPanelChain() {
  // This destructor runs before the base one, so the panel at the other end of the link is still
  // alive here.
  FreeDetached(m_inputLink);
  delete m_input;
}

void CFrontPanelChain::Enable() {
  m_input->ReturnToSchematic();
  // The base call brings the panel back, which the input link needs before it is attached.
  // Relinking by name comes last, when both wireless ends are in place; the empty name matches the
  // empty label given to the output.
  CPanelChain::Enable();
  AttachOutsideContents(m_module, m_inputLink);
  m_module->RelinkNameGroup(m_input, ConnectorTypes::View, CString());
  m_module->RelinkNameGroup(m_output, ConnectorTypes::View, CString());
}

void CFrontPanelChain::Disable() {
  // Detached before the base call removes the panel this link ends at.
  m_inputLink->Detach(true);
  CPanelChain::Disable();
  m_input->RemoveFromSchematic();
}

// The parts depend on the version: 60 holds the panel only, 80 adds the order value, and 101 adds
// the output as well. A part that is absent leaves the state from construction unchanged. Save
// writes all three, so its order must stay in step with this one.
void CFrontPanelChain::Load(CArchive& ar, int fileVersion) {
  m_panel->LoadData(ar, fileVersion);
  if (fileVersion > 60) {
    short order = 0;
    ar >> order;
    m_input->SetOrderValue(order);
  }
  if (fileVersion > 100) ReadOutput(ar, fileVersion);
}

void CFrontPanelChain::Save(CArchive& ar) {
  m_panel->SaveData(ar);
  ar << m_input->GetOrderValue();
  m_output->SaveData(ar);
}

// --- the property-panel chain ---

CPropertyPanelChain::CPropertyPanelChain(CInstCustom* module)
    : CPanelChain(module, TypeIds::ModuleGui_1192, "Properties") {}

// This chain has no wireless input and so no order value: a version 80 record holds only the panel
// here.
void CPropertyPanelChain::Load(CArchive& ar, int fileVersion) {
  m_panel->LoadData(ar, fileVersion);
  if (fileVersion > 100) ReadOutput(ar, fileVersion);
}

void CPropertyPanelChain::Save(CArchive& ar) {
  m_panel->SaveData(ar);
  m_output->SaveData(ar);
}
