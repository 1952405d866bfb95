// Input connectors: pulls that combine what several links give, the first-link and every-link
// requests of the operation list, the notifications into the owner and the stream passes.
#include <algorithm>
#include <memory>

#include "catalogue/ConnectorTypes.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/Link.h"
#include "model/SchematicControlArea.h"
#include "model/StreamMerge.h"
#include "model/ValueCombine.h"

// Implements the receiving end of links. Triggers, MIDI and events that arrive go on to the owner
// under this input's index, while pulls travel back through the links and their answers are
// combined or taken from the first link. For streams an input either reads its single source's
// output directly or owns a slot in the data block, and allocation, offset lookup and compiling
// follow that same choice. Allocation has to come first in a pass, since the later steps use the
// slot positions it stored. Stored pass ids make repeated visits of the plain stream passes return
// early.
CConnectorIn::CConnectorIn(CInst* owner, int index, int dx, int dy) : CConnectorBase(owner, index, dx, dy) {}

// The links are deleted while the object is still a CConnectorIn. In the base destructor, virtual
// calls made by a departing link could no longer reach this class's overrides, and some of them
// are pure in the base.
CConnectorIn::~CConnectorIn() { DeleteLinks(); }

// After a change of the links: the owner re-reads the input's new value, hears of the change,
// adapts its types and relinks what follows.
void CConnectorIn::OnLinksChanged() {
  if (!m_owner || !m_owner->GetSynth()) return;
  // The type is read before AdaptInputTypes runs below, so the trigger decision rests on the type
  // the input had when its links changed.
  const int type = GetType();
  const WORD index = static_cast<WORD>(m_index);
  // Stream inputs get no trigger here because their values are read from the data block, and
  // Template inputs are skipped as well. An input that the owner reports as unlinked sends none
  // either.
  if (wb::RelinkTriggerOn() && !IsConnectorTypeInClass(type, ConnectorTypes::ClassStream) &&
      type != ConnectorTypes::Template && m_owner->IsInputLinked(m_index)) {
    const DWORD id = NewTriggerId();
    // The owner is called directly instead of through SendTrigger, so the event has to be counted
    // here.
    CountEvent();
    m_owner->L2R_TriggerId(id, index);
  }
  m_owner->OnLinksChanged(m_index);
  m_owner->AdaptInputTypes(m_index);
  // The relink step runs after the types were adapted and takes a fresh id, so it is not mistaken
  // for a repeat of the trigger sent above.
  m_owner->L2R_ReLink2(NewTriggerId(), index);
}

bool CConnectorIn::IsOwnSoundProcess(CMonoSoundProcess* process, int extra) {
  return m_owner && m_owner->IsInputSoundProcess(process, m_index, extra);
}

// --- pushes arriving ---

void CConnectorIn::SendTrigger(DWORD triggerId) {
  CountEvent();
  if (m_owner) m_owner->L2R_TriggerId(triggerId, static_cast<WORD>(m_index));
}

void CConnectorIn::SendMidi(DWORD triggerId, const CMidiMessage& message) {
  RecordMidi(message);
  if (m_owner) m_owner->L2R_TriggerIdMidi(triggerId, message, static_cast<WORD>(m_index));
}

void CConnectorIn::SendEvent(CTimedEventBase* event) {
  CConnectorBase::SendEvent(event);
  if (m_owner) m_owner->T_Event(event, static_cast<WORD>(m_index));
}

// --- value pulls: each link's answer through its loop guard, combined in link order; one link's
// array as it is, several links' arrays combined into the input's own, valid until the next pull
// of that kind ---

template <typename Ret, typename Pull>
Ret CConnectorIn::Combined(Pull pull) {
  return wb::CombineAnswers<Ret>(m_links, m_combined, wb::ArrayCombineLock<Ret>(m_owner), pull);
}

// The getter has the same name on the connector and on the link, so one macro parameter serves
// both. The operation name is not needed, as the class already defines it inline as a call of the
// getter.
#define WB_CONN_IN_VALUE_Combine(Ret, Getter)                                                     \
  Ret CConnectorIn::Getter(DWORD triggerId) {                                                    \
    return Combined<Ret>([triggerId](CLink* link) { return link->Getter(triggerId); });         \
  }
// Expands to nothing: these getters are defined inline in the class and forward to their
// operation, so a body here would be a second definition.
#define WB_CONN_IN_VALUE_First(...)
#define WB_CONN_IN_VALUE(Ret, Getter, Operation, Links) WB_CONN_IN_VALUE_##Links(Ret, Getter)
WB_CONNECTOR_VALUES(WB_CONN_IN_VALUE)
#undef WB_CONN_IN_VALUE
#undef WB_CONN_IN_VALUE_Combine
#undef WB_CONN_IN_VALUE_First

#define WB_CONN_IN_BUS_VALUE(Ret, Operation)                                                        \
  Ret CConnectorIn::Operation(const CString& name, DWORD triggerId) {                              \
    return Combined<Ret>([&name, triggerId](CLink* link) { return link->Operation(name, triggerId); }); \
  }
WB_CONNECTOR_BUS_VALUES(WB_CONN_IN_BUS_VALUE)
#undef WB_CONN_IN_BUS_VALUE

// --- requests of the operation list: first link only, or every link ---

#define WB_CONN_IN_PullFirst(Ret, Name, Params, Args, Neutral) \
  Ret CConnectorIn::Name Params {                               \
    if (m_links.empty()) return Neutral;                        \
    return m_links.front()->Name Args;                          \
  }
#define WB_CONN_IN_PullEvery(Ret, Name, Params, Args, Neutral) \
  void CConnectorIn::Name Params {                              \
    for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->Name Args; \
  }
#define WB_CONN_IN_PullGuarded WB_CONN_IN_PullEvery
#define WB_CONN_IN_Skip(...)
#define WB_CONN_IN_Own WB_CONN_IN_Skip
#define WB_CONN_IN_PushEvery WB_CONN_IN_Skip
#define WB_CONN_IN_PushFirst WB_CONN_IN_Skip
#define WB_CONN_IN_PushSpecial WB_CONN_IN_Skip
#define WB_CONN_IN_PullSpecial WB_CONN_IN_Skip
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_CONN_IN_, Group)(Ret, Name, Params, Args, Neutral)
#include "model/InstOperations.def"
#undef WB_INST_OP

// --- requests with their own rules ---

CPaintTool* CConnectorIn::R2L_GetPaintTool(DWORD triggerId) {
  // The paint tool is asked of the output itself, not through the link, which is why the link's
  // output is tested for null first.
  if (m_links.empty() || !m_links.front()->GetOutput()) return nullptr;
  return m_links.front()->GetOutput()->GetPaintTool(triggerId);
}

CSchematicControlArea* CConnectorIn::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom) {
  // Links offer their areas in link order, and the loop ends at the first offer the choice accepts
  // as final. Without an owner the choice works with a null synth.
  wb::CWndAreaChoice choice(m_owner ? m_owner->GetSynth() : nullptr);
  for (size_t i = 0; i < m_links.size(); ++i)
    if (choice.Offer(m_links[i]->R2L_GetWndArea(triggerId, area, zoom))) break;
  return choice.Result();
}

void CConnectorIn::R2L_SetCapture(DWORD triggerId) {
  for (size_t i = 0; i < m_links.size(); ++i) {
    // The link's capture flag is set before the request goes upstream, so code reached by the
    // request already finds it set. The release below keeps the same order.
    m_links[i]->SetMouseCapture(true);
    m_links[i]->R2L_SetCapture(triggerId, m_links[i]);
  }
}

void CConnectorIn::R2L_ReleaseCapture(DWORD triggerId) {
  for (size_t i = 0; i < m_links.size(); ++i) {
    m_links[i]->SetMouseCapture(false);
    m_links[i]->R2L_ReleaseCapture(triggerId);
  }
}

void CConnectorIn::R2L_SetInOutType(DWORD passId, int type) {
  for (size_t i = 0; i < m_links.size(); ++i) {
    const CConnectorOut* output = m_links[i]->GetOutput();
    if (output && output->HasLinks()) m_links[i]->R2L_SetInOutType(passId, type);
  }
}

// --- stream passes ---

bool CConnectorIn::TakesStreamPasses() const {
  // Without a type descriptor the answer is false even for type 0, so an untyped input takes part
  // only while it has a descriptor.
  const int type = GetType();
  return m_typeDescriptor &&
         (type == 0 || type == ConnectorTypes::Template || IsConnectorTypeInClass(type, ConnectorTypes::ClassStream));
}

// True for no links, for two or more, for a link that joins poly and mono, and for a variant
// difference. False therefore guarantees exactly one link with a non-null output, which GetOffset
// relies on when it dereferences both without a test.
bool CConnectorIn::UsesOwnSlot() const {
  if (m_links.size() != 1 || m_links.front()->JoinsPolyAndMono()) return true;
  const CConnectorOut* source = m_links.front()->GetOutput();
  return !source || GetStreamTypeVariant(source->GetType()) != GetStreamTypeVariant(GetType());
}

// The pass id is stored before the links are visited, so a feedback loop that leads back here in
// the same pass ends at once. The input's slot is taken ahead of its sources' space: with position
// 128 and two links the slot is 128, and the sources allocate from 192.
void CConnectorIn::R2L_AllocateOffsets(DWORD passId, int& position) {
  if (passId == m_allocationPassId) return;
  m_allocationPassId = passId;
  // Forgets the slot of the previous pass, so that an input which now reads its source directly
  // does not keep an outdated position.
  m_ownSlot = -1;
  if (!m_typeDescriptor) return;
  if (m_links.empty()) {
    m_ownSlot = position;
    position += 64;
    return;
  }
  if (!TakesStreamPasses()) return;
  if (UsesOwnSlot()) {
    m_ownSlot = position;
    position += 64;
  }
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_AllocateOffsets(passId, position);
}

// The result is cached per pass id, so it must be asked for after allocation; an earlier call
// would fix the old slot for the whole pass. The cache holds 0 while the source is being asked, so
// a loop back to this input gets 0 instead of recursing without end.
int CConnectorIn::GetOffset(DWORD passId) {
  if (passId == m_offsetPassId) return m_cachedOffset;
  m_offsetPassId = passId;
  m_cachedOffset = 0;
  // An unlinked input of any type goes on, because it was given a slot to read zero from. A linked
  // input that carries no stream stops here with 0.
  if (!m_typeDescriptor || (!m_links.empty() && !TakesStreamPasses())) return 0;
  if (!UsesOwnSlot())
    m_cachedOffset = m_links.front()->GetOutput()->GetOffset(passId);
  else
    m_cachedOffset = std::max(m_ownSlot, 0);
  return m_cachedOffset;
}

// The stage range is tested before the stage indexes the array of pass ids. Each stage has its own
// id, so the four stages can run under one pass id while a repeat of the same stage is dropped.
void CConnectorIn::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position) {
  if (!TakesStreamPasses() || stage < 0 || stage > 3 || passId == m_compilePassIds[stage]) return;
  m_compilePassIds[stage] = passId;
  // Sources compile first, so their values are computed by the time the merging code after them
  // reads them.
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_Compile(passId, stage, buffer, position);
  // A single source of the same variant needs no code, since GetOffset already points readers at
  // that source's output.
  if (m_links.empty() || !UsesOwnSlot() || m_ownSlot < 0) return;
  // Load the first source, merge the others, store into the slot, with the scratch area after
  // the value. The conversions' code lies in stage slot 1, so the other stages add nothing.
  std::vector<wb::StreamSumSource> sources;
  for (size_t i = 0; i < m_links.size(); ++i)
    if (CConnectorOut* source = m_links[i]->GetOutput(); source && !m_links[i]->JoinsPolyAndMono())
      sources.push_back({GetStreamTypeVariant(source->GetType()), source->GetOffset(passId)});
  if (sources.empty()) return;  // the slot keeps the block's zero
  // With the slot at 128, the sum is stored at 128 and the scratch area begins at 160, inside the
  // 64 bytes reserved.
  wb::AppendStreamSum(sources, GetStreamTypeVariant(GetType()), m_ownSlot + 32, m_ownSlot, stage, buffer, position);
}

// Data and sound initialisation keep separate pass ids, so one does not suppress the other when
// both run under the same id.
void CConnectorIn::R2L_InitData(DWORD passId, CMonoSoundProcess* process) {
  if (!TakesStreamPasses() || passId == m_initPassId) return;
  m_initPassId = passId;
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_InitData(passId, process);
}

void CConnectorIn::R2L_InitSound(DWORD passId, CSoundObject* sound) {
  if (!TakesStreamPasses() || passId == m_initSoundPassId) return;
  m_initSoundPassId = passId;
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_InitSound(passId, sound);
}

// --- bus passes ---

const int* CConnectorIn::FindBusSlot(const CString& name) const { return m_busMerge ? m_busMerge->Find(name) : nullptr; }

// Uses its own pass id, apart from the plain allocation's. With several links the sources allocate
// and report their names first, because the number of merge slots is known only once all names are
// collected.
void CConnectorIn::R2L_AllocateOffsets2(void* callerData, DWORD passId, int& position) {
  if (passId == m_allocation2PassId) return;
  m_allocation2PassId = passId;
  if (m_links.size() == 1) {
    m_links.front()->R2L_AllocateOffsets2(callerData, passId, position);
    return;
  }
  if (m_links.empty()) return;
  if (!m_busMerge) m_busMerge = std::make_unique<wb::BusMergeSlots>();
  wb::StringArray names;
  for (size_t i = 0; i < m_links.size(); ++i) {
    m_links[i]->R2L_AllocateOffsets2(callerData, passId, position);
    m_links[i]->R2L_BusGetNames(passId, &names);
  }
  m_busMerge->Allocate(names, position);
}

// A member without a slot of its own (no source reported it) gets no code: its sum would land
// in the engine's reserved area at offset 0, which unfed inputs read as zero.
void CConnectorIn::R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position) {
  if (m_links.size() == 1) {
    m_links.front()->R2L_Compile2(name, passId, stage, buffer, position);
    return;
  }
  if (m_links.empty()) return;
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_Compile2(name, passId, stage, buffer, position);
  const int* slot = FindBusSlot(name);
  if (!slot || !m_owner) return;
  // The variant comes from the owner's answer for this member name, since the input's own type
  // describes the bus and not its members. All sources of the member are then read with that
  // variant.
  const int variant = GetStreamTypeVariant(m_owner->L2R_BusGetInputType(name, passId, static_cast<WORD>(m_index)));
  std::vector<wb::StreamSumSource> sources;
  for (size_t i = 0; i < m_links.size(); ++i) sources.push_back({variant, m_links[i]->R2L_GetOffset2(name, passId)});
  // The merge area at busOffset is shared by all member names, while the result goes to the slot
  // of this name.
  wb::AppendStreamSum(sources, variant, m_busMerge->busOffset, *slot, stage, buffer, position);
}

// The link count is tested as well as the slot, because the merge slots outlive a drop to one link
// and would then give an outdated offset. A name without a slot falls back to the first link's
// answer.
int CConnectorIn::R2L_GetOffset2(const CString& name, DWORD passId) {
  if (m_links.size() >= 2)
    if (const int* slot = FindBusSlot(name)) return *slot;
  return m_links.empty() ? 0 : m_links.front()->R2L_GetOffset2(name, passId);
}

void CConnectorIn::R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process) {
  if (m_links.size() >= 2) {
    // Initialisation may come before any allocation made the merge slots, so they are created here
    // too. Repeats are recognised by pass id and name together, as many members are initialised in
    // one pass.
    if (!m_busMerge) m_busMerge = std::make_unique<wb::BusMergeSlots>();
    if (m_busMerge->RepeatsInit(passId, name)) return;
  }
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_BusInitData(name, passId, process);
}

void CConnectorIn::R2L_BusInitSound(const CString& name, DWORD passId, CSoundObject* sound) {
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_BusInitSound(name, passId, sound);
}

void CConnectorIn::R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector) {
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_BusGetPolyStreamEndPoints(name, passId, collector);
}

// --- the poly stream visit ---

void CConnectorIn::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector) {
  // Only the stream class counts here; the allowance that TakesStreamPasses makes for Template and
  // untyped inputs does not apply.
  if (!IsConnectorTypeInClass(GetType(), ConnectorTypes::ClassStream)) return;
  for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->R2L_GetPolyStreamEndPoints(passId, collector);
}

void CConnectorIn::VisitPolyStream(DWORD passId, CStreamEndPoints* collector) {
  if (!m_owner || !IsConnectorTypeInClass(GetType(), ConnectorTypes::ClassStream)) return;
  m_owner->L2R_GetPolyStreamEndPoints(passId, collector, static_cast<WORD>(m_index));
  // The type is tested again inside this call, after the owner was asked, so the visit stops here
  // if the owner's answer changed the input to a type without a stream.
  R2L_GetPolyStreamEndPoints(passId, collector);
}
