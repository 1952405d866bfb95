// The wireless output: its record with the partner paths, the engine's list of outputs, the
// partner list, the type of input 0 and the pushes it sends on from its partners' outputs.
#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/EnginePhases.h"
#include "engine/WirelessOutputs.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/ItemPath.h"
#include "model/Link.h"
#include "model/ModuleIoTypes.h"
#include "platform/Archive.h"

using namespace ConnectorTypes;

namespace wb {

// Sends pushes that arrive at input 0 on to the output connectors of the partner inputs, and
// carries type changes back to whatever feeds input 0. Partners are linked on both sides, so the
// code that drops an output also takes it off the lists of its inputs, including dormant ones that
// are out of the schematic. Loading only stores the partner paths, and saving writes them back as
// they are while they remain unresolved. Relinks and type waves can run in circles through
// wireless pairs, so each kind remembers the last pass id it handled.
CInstWirelessOut* AsWirelessOutput(CInst* component) {
  if (!component || !IsWirelessOutputKind(component->GetWirelessKind())) return nullptr;
  return dynamic_cast<CInstWirelessOut*>(component);
}

CInstWirelessIn* AsWirelessInput(CInst* component) {
  if (!component || !IsWirelessInputKind(component->GetWirelessKind())) return nullptr;
  // Null comes back for a null component, for another kind and for a failed cast, so the result
  // must be tested before use.
  return dynamic_cast<CInstWirelessIn*>(component);
}

}  // namespace wb

CInstWirelessOut::CInstWirelessOut(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CWirelessIo(typeId, parent, position) {
  // Without an engine there is no list to enter, as for a module read on its own.
  if (m_synth) WirelessOutputsOf(*m_synth).Add(this);
  AddToParentRegisterList();
}

CInstWirelessOut::~CInstWirelessOut() {
  // As the input's: only a closing engine skips this; a quietly deleted output still leaves the
  // inputs that live on (and those out of the schematic that list it).
  if (!(m_synth && PhasesOf(*m_synth).IsEngineClosing())) {
    if (m_synth) WirelessOutputsOf(*m_synth).Remove(this);
    UnlinkAll();
    // Dormant inputs are not in m_partners, so UnlinkAll does not reach them. They still list this
    // output and would keep a dangling pointer.
    const std::vector<CInstWirelessIn*> dormant = std::move(m_dormantInputs);
    for (CInstWirelessIn* input : dormant) input->RemoveOutput(this);
  }
}

// When true, L2R_ReLink2 stops at this output and answers with its own type instead of going on to
// the partners.
bool CInstWirelessOut::HasOwnStream() const { return wb::IoHasOwnStream(GetInputType(), m_typeFlags); }

// --- record ---

void CInstWirelessOut::LoadData(CArchive& ar, int fileVersion) {
  LoadTypeRecord(ar, fileVersion);
  // Older records hold no paths and leave m_storedPaths untouched.
  if (fileVersion >= 101) {
    int count = 0;
    ar >> count;
    std::vector<std::vector<int>> paths;
    for (int k = 0; k < count; ++k) {
      std::vector<int> path = wb::ReadItemPath(ar);
      // SaveData writes an empty path for a partner it could not locate; such entries are dropped
      // here.
      if (!path.empty()) paths.push_back(std::move(path));
    }
    m_storedPaths = std::move(paths);
  }
  // The type negotiation waits for AfterLoad instead of running in the middle of reading.
  if (m_synth && HasOwnStream()) QueueForAfterLoad();
}

void CInstWirelessOut::SaveData(CArchive& ar) {
  std::vector<std::vector<int>> paths;
  if (m_storedPaths) {
    // Read but not resolved yet (a module read without an engine, written again): the partners
    // as the record named them.
    paths = *m_storedPaths;
  } else {
    CInstCustom* scope = GetScopeModule();
    for (CInstWirelessIn* partner : m_partners) {
      std::vector<int>& path = paths.emplace_back();
      // A partner without a path keeps an empty entry, so a half-built path never reaches the
      // record.
      if (!scope || !wb::BuildItemPath(scope, partner, path)) path.clear();
    }
  }
  SaveTypeRecord(ar);
  // The number of paths, then each path as its length and indices. The paths {2, 5} and {} are
  // written as 2, 2, 2, 5, 0.
  ar << static_cast<int>(paths.size());
  for (const std::vector<int>& path : paths) {
    ar << static_cast<int>(path.size());
    for (int index : path) ar << index;
  }
}

// --- life in the schematic ---

void CInstWirelessOut::Unregister(CInst*) {
  if (m_synth) WirelessOutputsOf(*m_synth).Remove(this);
  // An output does not keep its partners while unregistered, unlike an input: the links go on both
  // sides. The dormant list stays, so the destructor can still reach those inputs.
  UnlinkAll();
}

void CInstWirelessOut::Register(CInst*) {
  if (m_synth) WirelessOutputsOf(*m_synth).Add(this);
}

void CInstWirelessOut::AfterLoad() {
  // Since the output has its own stream, this relink sends the loaded type back towards the source
  // at input 0.
  if (m_synth && HasOwnStream()) L2R_ReLink2(NewTriggerId(), 0);
}

void CInstWirelessOut::AfterLoadTree() { ResendValues(PartnerConnectors()); }

// --- types ---

void CInstWirelessOut::AdaptInputTypes(int) {
  CConnectorIn* in = GetInput(0);
  if (!in) return;
  // Only the first link is looked at, and front() needs the HasLinks test before it.
  const CConnectorOut* far = in->HasLinks() ? in->GetLinks().front()->GetOutput() : nullptr;
  const int farType = far ? far->GetType() : 0;
  // A Template input takes a decided type from the far end. An unfixed input without links returns
  // to Template. In other cases, such as a linked input that already has a type, nothing changes.
  if (in->GetType() == Template && farType != 0 && farType != Template)
    in->SetType(farType);
  else if (!(m_typeFlags & wb::kIoFixed) && !in->HasLinks())
    in->SetType(Template);
  NameAfterPanel();
}

void CInstWirelessOut::SetInputType(int i, int type) {
  CConnectorIn* in = GetInput(i);
  if (!in) return;
  m_typeFlags = wb::IoFlagsForChosenType(type);
  int result = type;
  // A linked input set to Template takes the far end's type as it stands, even if that is Template
  // too.
  if (type == Template && in->HasLinks())
    if (const CConnectorOut* far = in->GetLinks().front()->GetOutput()) result = far->GetType();
  in->SetType(result);
  if (result == Stream || result == StreamBoolean || result == StreamDouble) {
    // All partners get the same id, so a component reached through two of them can recognise the
    // second arrival.
    const DWORD id = NewTriggerId();
    for (CConnectorOut* out : PartnerConnectors()) out->L2R_ReLink2(id);
  } else if (HasOwnStream()) {
    // Other types that still count as an own stream are reported back to the source, not on to the
    // partners.
    in->R2L_SetInOutType(NewTriggerId(), result);
  }
}

namespace wb {
// Whether the stream-kind negotiation applies to a wireless component with this own type and
// flags: 1 float streams, 2 boolean streams, 3 double streams, 0 not at all.
int WirelessStreamCase(int own, BYTE flags) {
  // A general stream type counts even when fixed. The narrower types count only if free or flagged
  // adaptive: an unfixed Mono gives 1, a fixed Mono without kIoAdaptiveStream gives 0.
  const bool free = !(flags & kIoFixed);
  if (own == Stream || ((free || (flags & kIoAdaptiveStream)) && (own == Poly || own == Mono || own == Mono4)))
    return 1;
  if (own == StreamBoolean || ((free || (flags & kIoAdaptiveStreamBoolean)) && (own == PolyBoolean || own == MonoBoolean)))
    return 2;
  if (own == StreamDouble ||
      ((free || (flags & kIoAdaptiveStreamDouble)) && (own == PolyDouble || own == MonoDouble || own == Mono4Double)))
    return 3;
  return 0;
}
}  // namespace wb

void CInstWirelessOut::R2L_SetInOutType(DWORD passId, int type, WORD) {
  // A wave that comes round again through a wireless loop ends here.
  if (passId == m_setTypePass) return;
  if (!wb::WirelessStreamCase(GetInputType(), m_typeFlags)) return;
  // Marked before the wave goes on, so that one returning through a loop finds its id. The type is
  // passed on without conversion; CInstWirelessIn fits it to its own family before sending.
  m_setTypePass = passId;
  if (CConnectorIn* in = GetInput(0)) {
    in->SetType(type);
    in->R2L_SetInOutType(passId, type);
  }
}

// --- pushes with rules of their own ---

CMousePositionInfo* CInstWirelessOut::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD) {
  const std::vector<CConnectorOut*> outputs = PartnerConnectors();
  // The partners are asked from last to first, and the first one with an answer wins.
  for (auto it = outputs.rbegin(); it != outputs.rend(); ++it)
    if (CMousePositionInfo* info = (*it)->L2R_GetMousePositionInfo(triggerId, point)) return info;
  return nullptr;
}

void CInstWirelessOut::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD) {
  const std::vector<CConnectorOut*> outputs = PartnerConnectors();
  // Same reverse order as for the position, but here every partner gets the event.
  for (auto it = outputs.rbegin(); it != outputs.rend(); ++it) (*it)->L2R_TriggerIdMouse(triggerId, event);
}

CRuleSlot* CInstWirelessOut::L2R_GetRule(DWORD triggerId, WORD) {
  // A rule comes from one place only, so the first partner alone is asked.
  CConnectorOut* out = FirstPartnerConnector();
  return out ? out->L2R_GetRule(triggerId) : nullptr;
}

bool CInstWirelessOut::L2R_StreamIsActive(DWORD passId, WORD) {
  for (CConnectorOut* out : PartnerConnectors())
    if (out->L2R_StreamIsActive(passId)) return true;
  return false;
}

int CInstWirelessOut::L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD) {
  // The voices of all partners add up, and an output without partners reports 0.
  int sum = 0;
  for (CConnectorOut* out : PartnerConnectors()) sum += out->L2R_Voices(passId, event, kind);
  return sum;
}

int CInstWirelessOut::L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind, WORD) {
  int sum = 0;
  for (CConnectorOut* out : PartnerConnectors()) sum += out->L2R_BusVoices(name, passId, event, kind);
  return sum;
}

void CInstWirelessOut::L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD) {
  // Enters the list once per pass. m_pass is also used by L2R_ReLink2 for outputs with their own
  // stream, so the two need different ids.
  if (triggerId == m_pass) return;
  m_pass = triggerId;
  if (outputs) outputs->push_back(this);
}

void CInstWirelessOut::L2R_ReLink2(DWORD passId, WORD) {
  if (HasOwnStream()) {
    if (passId == m_pass) return;
    m_pass = passId;
    // The answer runs the other way under a new id, so it cannot be mistaken for a wave already
    // handled.
    if (CConnectorIn* in = GetInput(0)) in->R2L_SetInOutType(NewTriggerId(), in->GetType());
    return;
  }
  // A relink that comes round again through a wireless loop ends here.
  if (passId == m_forwardPass) return;
  m_forwardPass = passId;
  for (CConnectorOut* out : PartnerConnectors()) out->L2R_ReLink2(passId);
}

// --- partners ---

bool CInstWirelessOut::AddPartnerIfMatch(CInstWirelessIn* input) {
  // Fills this side only; the input's own list is filled by its AddOutput.
  if (!Matches(input)) return false;
  m_partners.push_back(input);
  return true;
}

bool CInstWirelessOut::InsertPartnerIfMatch(CInstWirelessIn* input, int position) {
  if (!Matches(input)) return false;
  // Cuts the position to the list: with 3 partners, -2 becomes 0, 1 stays 1 and 10003 becomes 3,
  // the end.
  const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), m_partners.size());
  m_partners.insert(m_partners.begin() + static_cast<std::ptrdiff_t>(at), input);
  return true;
}

void CInstWirelessOut::RemovePartner(CInstWirelessIn* input) {
  auto it = std::find(m_partners.begin(), m_partners.end(), input);
  if (it != m_partners.end()) m_partners.erase(it);
  // The dormant entry goes too, so after this call the output no longer knows an input that is
  // being destroyed. An input in neither list changes nothing.
  RemoveDormantInput(input);
}

void CInstWirelessOut::RemoveDormantInput(CInstWirelessIn* input) {
  m_dormantInputs.erase(std::remove(m_dormantInputs.begin(), m_dormantInputs.end(), input), m_dormantInputs.end());
}

void CInstWirelessOut::UnlinkAll() {
  const std::vector<CInstWirelessIn*> partners = std::move(m_partners);
  // A moved-from vector has no guaranteed content, so it is cleared before the partners are told.
  m_partners.clear();
  for (CInstWirelessIn* partner : partners) partner->RemoveOutput(this);
}

// --- static kinds ---

CInstWirelessOutStaticInt::CInstWirelessOutStaticInt(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstWirelessOutStatic(TypeIds::WirelessOutStaticInt, parent, position),
      m_creationTypeId(static_cast<short>(typeId)) {}

CInst* CInstWirelessOutStaticInt::Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position) {
  auto* component = new CInstWirelessOutStaticInt(typeId, parent, position);
  // The constructor passes on the general static id, so the input type belonging to another id is
  // set here from its catalogue row. A negative preset leaves the type alone.
  if (typeId != TypeIds::WirelessOutStaticInt) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
    if (row && row->presets.inputType[0] >= 0 && component->GetInput(0))
      component->GetInput(0)->SetType(row->presets.inputType[0]);
  }
  return component;
}

// For the two ids below the archive is not touched, so neither a type nor partner paths are taken
// from it.
void CInstWirelessOutStaticInt::LoadData(CArchive& ar, int fileVersion) {
  // The type is the id's.
  if (m_creationTypeId == TypeIds::WirelessOutStaticInt_187 || m_creationTypeId == TypeIds::WirelessOutStaticInt_202)
    return;
  CInstWirelessOut::LoadData(ar, fileVersion);
}

CInstWirelessOutStaticExt::CInstWirelessOutStaticExt(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstWirelessOutStatic(typeId, parent, position) {}

// The scope lies one level above the module that holds the output, and SaveData builds the partner
// paths from there. Without such a level it is null, and the paths are written empty.
CInstCustom* CInstWirelessOutStaticExt::GetScopeModule() { return m_parent ? m_parent->GetParent() : nullptr; }
