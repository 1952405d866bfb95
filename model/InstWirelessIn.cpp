// The wireless input: its record with the order value, its feeding outputs, the type of output 0
// and the pulls it takes back to the feeding outputs, combining their answers.
#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/GuiItems.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleIoTypes.h"
#include "model/SchematicControlArea.h"
#include "model/StreamMerge.h"
#include "model/ValueCombine.h"
#include "platform/Archive.h"

using namespace ConnectorTypes;

// Relays between the links at output 0 and the wireless outputs listed in m_partners. Pulls
// arriving at the output go back to the input connectors of those outputs. For streams a single
// source is passed straight through, while two or more are summed into a slot owned by this input.
// The slots and the pass ids that stop repeated work live in a cache, and the allocation pass has
// to run before compiling, because the compiled sum writes to the slot chosen there. Type changes
// travel the same way back, guarded by a pass id of their own.
CInstWirelessIn::CInstWirelessIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CWirelessIo(typeId, parent, position) {
  AddToParentRegisterList();
}

CInstWirelessIn::~CInstWirelessIn() {
  // A closing engine frees every component at once. A quiet deletion (the items an undo action
  // held out of the schematic) still leaves the outputs that live on: an input out of the
  // schematic is on their lists of inputs to take back, which must not name it once it is gone.
  if (m_synth && PhasesOf(*m_synth).IsEngineClosing()) return;
  // RemovePartner strikes the input off both the partner list and the dormant list of the output,
  // so this covers a registered input as well as an unregistered one.
  const std::vector<CInstWirelessOut*> feeding = m_partners;
  for (CInstWirelessOut* output : feeding) output->RemovePartner(this);
}

// --- record ---

void CInstWirelessIn::LoadData(CArchive& ar, int fileVersion) {
  LoadTypeRecord(ar, fileVersion);
  // Records before version 58 hold no order value, and the member keeps the value it had. The
  // value is used as an insert position in Register, where InsertPartnerIfMatch cuts it to the
  // list's length: a pasted 3 becomes 10003 and so lands at the end.
  if (fileVersion >= 58) ar >> m_orderValue;
  // Pasted or cloned into a running schematic: after the panels already there.
  if (m_synth && !PhasesOf(*m_synth).IsLoading()) m_orderValue = static_cast<short>(m_orderValue + 10000);
}

// The type record comes first and the order value second, the sequence in which LoadData reads
// them.
void CInstWirelessIn::SaveData(CArchive& ar) {
  SaveTypeRecord(ar);
  ar << m_orderValue;
}

// --- feeding outputs ---

bool CInstWirelessIn::AddOutput(CInstWirelessOut* output) {
  // While the engine loads, the output is taken without the match test. At other times, and also
  // without an engine, an output that does not match is refused and the list stays as it was.
  if (!(m_synth && PhasesOf(*m_synth).IsLoading()) && !Matches(output)) return false;
  m_partners.push_back(output);
  return true;
}

// Changes this side only and takes out every entry for the output. The output's own lists are left
// to the caller, as in UnlinkAll, which has already emptied its partner list.
void CInstWirelessIn::RemoveOutput(CInstWirelessOut* output) {
  m_partners.erase(std::remove(m_partners.begin(), m_partners.end(), output), m_partners.end());
}

// --- life in the schematic: unregistered, the input leaves its outputs' partner lists but keeps
// its own list, so that registering puts it back in place ---

void CInstWirelessIn::Unregister(CInst*) {
  // RemovePartner has to come first: it also clears the dormant entry, so the opposite order would
  // leave the output with no record of this input.
  for (CInstWirelessOut* output : m_partners) {
    output->RemovePartner(this);
    output->AddDormantInput(this);
  }
}

void CInstWirelessIn::Register(CInst*) {
  for (CInstWirelessOut* output : m_partners) {
    output->RemoveDormantInput(this);
    // If the two no longer match, the input goes back to the dormant list. The output stays in
    // m_partners, so its destructor must still find this input to have itself removed.
    if (!output->InsertPartnerIfMatch(this, m_orderValue)) output->AddDormantInput(this);
  }
}

void CInstWirelessIn::AfterLoadTree() {
  CConnectorOut* out = GetOutput(0);
  // Without a feeding output there is no source for a value, and without a link nobody to receive
  // it.
  if (!m_partners.empty() && out && out->HasLinks()) ResendValues({out});
}

// --- types ---

void CInstWirelessIn::AdaptOutputTypes(int) {
  CConnectorOut* out = GetOutput(0);
  if (!out) return;
  // The fixed flag marks a type that must not fall back to Template when the links are gone.
  const bool fixed = m_typeFlags & wb::kIoFixed;
  const int type = out->GetType();
  // An undecided output takes the type its links expect. An answer of 0 or Template decides
  // nothing, so the output stays Template.
  if (type == Template) {
    const int expected = out->L2R_GetInputType(NewTriggerId());
    if (expected != 0 && expected != Template) out->SetType(expected);
  } else if (fixed || out->HasLinks()) {
    // An adaptive float stream, or an unfixed output of a float stream kind, is negotiated afresh.
    // An unfixed Mono output with a link is first set to Stream. If the second relink leaves it at
    // Stream, that type is sent back from the first feeding output. If the relink changed it
    // through R2L_SetInOutType, the feeding outputs were already told there.
    if ((m_typeFlags & wb::kIoAdaptiveStream) ||
        (!fixed && (type == Poly || type == Mono || type == Mono4 || type == Stream))) {
      out->L2R_ReLink2(NewTriggerId());
      out->SetType(Stream);
      out->L2R_ReLink2(NewTriggerId());
      if (out->GetType() == Stream)
        if (CConnectorIn* in = FirstPartnerConnector()) in->R2L_SetInOutType(NewTriggerId(), Stream);
    }
  } else {
    // Neither fixed nor linked: the output becomes undecided again and can take its type from the
    // next link.
    out->SetType(Template);
  }
  NameAfterPanel();
}

void CInstWirelessIn::SetOutputType(int i, int type) {
  CConnectorOut* out = GetOutput(i);
  if (!out) return;
  // The flags are set before any relink, since R2L_SetInOutType reads them to decide whether a
  // returning type wave applies.
  m_typeFlags = wb::IoFlagsForChosenType(type);
  // Boolean and double streams relink once, before the new type is set, and skip the negotiation
  // that follows for Stream.
  if (type == StreamBoolean || type == StreamDouble) {
    out->L2R_ReLink2(NewTriggerId());
    out->SetType(type);
    return;
  }
  if (type == Stream) {
    out->L2R_ReLink2(NewTriggerId());
    out->SetType(type);
  } else {
    int result = type;
    // Choosing Template on output 0 takes the type the links expect, if there is one. With links
    // expecting Stream the result is Stream, so the code goes on to the relink below; with an
    // answer of 0 it stays Template and ends here.
    if (type == Template && i == 0)
      if (const int expected = out->L2R_GetInputType(NewTriggerId())) result = expected;
    out->SetType(result);
    if (result != Stream) return;
  }
  out->L2R_ReLink2(NewTriggerId());
  if (out->GetType() == Stream)
    if (CConnectorIn* in = FirstPartnerConnector()) in->R2L_SetInOutType(NewTriggerId(), Stream);
}

void CInstWirelessIn::R2L_SetInOutType(DWORD passId, int type, WORD outIndex) {
  // A wave that comes round again through a wireless loop ends here.
  if (passId == m_setTypePass) return;
  int result = type;
  // The present output type and the flags pick the family: 1 float, 2 boolean, 3 double. The
  // incoming type is then translated into that family, so a wave cannot move the output from one
  // to another.
  switch (wb::WirelessStreamCase(GetOutputType(), m_typeFlags)) {
    case 1:
      // Type 0 is dropped only for float streams. In the other two families it falls through to
      // the general stream type.
      if (type == 0) return;
      break;
    case 2:
      // For a boolean output Poly becomes PolyBoolean, and PolyBoolean passes unchanged. Types
      // without a counterpart, such as Mono4, become StreamBoolean.
      if (type == Poly) result = PolyBoolean;
      else if (type == Mono) result = MonoBoolean;
      else if (type != PolyBoolean && type != MonoBoolean) result = StreamBoolean;
      break;
    case 3:
      // The double family also has a four-channel counterpart, so here Mono4 becomes Mono4Double
      // instead of the general StreamDouble.
      if (type == Poly) result = PolyDouble;
      else if (type == Mono) result = MonoDouble;
      else if (type == Mono4) result = Mono4Double;
      else if (type != PolyDouble && type != MonoDouble && type != Mono4Double) result = StreamDouble;
      break;
    default: return;
  }
  // The pass is marked before anything is sent on, because a loop can bring the wave back while
  // the calls below are still running.
  m_setTypePass = passId;
  if (CConnectorOut* out = GetOutput(outIndex)) out->SetType(result);
  // The loop runs over a copy, so a change to m_partners during the wave cannot invalidate it.
  const std::vector<CInstWirelessOut*> feeding = m_partners;
  for (CInstWirelessOut* output : feeding) output->R2L_SetInOutType(passId, result, 0);
}

// --- pulls that combine ---

template <typename Ret, typename Pull>
Ret CInstWirelessIn::Combined(Pull pull) {
  // Ret appears in no parameter and cannot be deduced, so each use has to name it. The pull asks
  // one connector; m_combined and the lock go along for joining the answers.
  return wb::CombineAnswers<Ret>(PartnerConnectors(), m_combined, wb::CombineLockOf(this), pull);
}

// Generates one pull per table row. The output index is ignored, since the same sources are asked
// whichever output the pull came through.
#define WB_WIRELESS_IN_VALUE_Combine(Ret, Getter, Operation)                              \
  Ret CInstWirelessIn::Operation(DWORD triggerId, WORD) {                                 \
    return Combined<Ret>([triggerId](CConnectorIn* in) { return in->Getter(triggerId); }); \
  }
// Rows marked First expand to nothing, so no combining method is generated for them.
#define WB_WIRELESS_IN_VALUE_First(...)
// Pastes the row's Links word onto the macro name: a row with Combine calls
// WB_WIRELESS_IN_VALUE_Combine.
#define WB_WIRELESS_IN_VALUE(Ret, Getter, Operation, Links) WB_WIRELESS_IN_VALUE_##Links(Ret, Getter, Operation)
WB_CONNECTOR_VALUES(WB_WIRELESS_IN_VALUE)
#undef WB_WIRELESS_IN_VALUE
#undef WB_WIRELESS_IN_VALUE_Combine
#undef WB_WIRELESS_IN_VALUE_First

#define WB_WIRELESS_IN_BUS_VALUE(Ret, Operation)                                                    \
  Ret CInstWirelessIn::Operation(const CString& name, DWORD triggerId, WORD) {                      \
    return Combined<Ret>([&name, triggerId](CConnectorIn* in) { return in->Operation(name, triggerId); }); \
  }
WB_CONNECTOR_BUS_VALUES(WB_WIRELESS_IN_BUS_VALUE)
#undef WB_WIRELESS_IN_BUS_VALUE

void CInstWirelessIn::R2L_SetCapture(DWORD triggerId, CLink*, WORD) {
  for (CConnectorIn* in : PartnerConnectors()) in->R2L_SetCapture(triggerId);
}

CSchematicControlArea* CInstWirelessIn::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD) {
  wb::CWndAreaChoice choice(m_synth);
  // The sources are asked in partner order, all with the same area pointer, until Offer returns
  // true. Later sources are then not asked at all.
  for (CConnectorIn* in : PartnerConnectors())
    if (choice.Offer(in->R2L_GetWndArea(triggerId, area, zoom))) break;
  return choice.Result();
}

// --- stream passes ---

CInstWirelessIn::StreamCache& CInstWirelessIn::Streams() {
  // Created on first use. The passes get here only with two or more sources, so an input with a
  // single source does without a cache.
  if (!m_streams) m_streams = std::make_unique<StreamCache>();
  return *m_streams;
}

bool CInstWirelessIn::CarriesStream() const {
  const int type = GetOutputType();
  // An output with no type yet, 0 or Template, is let through like a stream, so an undecided type
  // does not cut the pass off from the sources.
  return type == 0 || type == Template || IsConnectorTypeInClass(type, ClassStream);
}

namespace {
// The sources summed in one variant, without a scratch area.
template <typename OffsetOf>
void AppendSum(const std::vector<CConnectorIn*>& sources, int variant, int target, int stage, BYTE* buffer,
               int& position, OffsetOf offsetOf) {
  // The offsets are fetched through offsetOf, which lets the main stream and the bus members share
  // this code.
  std::vector<wb::StreamSumSource> summed;
  for (CConnectorIn* in : sources) summed.push_back({variant, offsetOf(in)});
  wb::AppendStreamSum(summed, variant, -1, target, stage, buffer, position);
}
}  // namespace

void CInstWirelessIn::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  if (!CarriesStream()) return;
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (sources.size() == 1) {
    // A single source needs no slot here: R2L_GetOffset later hands out the source's own offset.
    sources.front()->R2L_AllocateOffsets(passId, nextOffset);
    return;
  }
  if (sources.empty()) return;
  StreamCache& cache = Streams();
  // A pass can arrive more than once. Allocating again would move the slot after others may have
  // read its offset.
  if (cache.allocationPassId == passId) return;
  cache.allocationPassId = passId;
  // The slot is claimed before the sources allocate theirs. With nextOffset at 64, the slot is 64
  // and the sources start at 80, or at 96 for a double stream.
  cache.ownOffset = nextOffset;
  // A double stream is four doubles: 16 bytes would let the sum overwrite the next slot.
  nextOffset += IsConnectorTypeInClass(GetOutputType(), ClassDoubleStream) ? 32 : 16;
  for (CConnectorIn* in : sources) in->R2L_AllocateOffsets(passId, nextOffset);
}

void CInstWirelessIn::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  // The stage is an index into compilePassIds, so values outside 0 to 3 must stop here.
  if (!CarriesStream() || stage < 0 || stage > 3) return;
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (sources.size() == 1) {
    sources.front()->R2L_Compile(passId, stage, buffer, position);
    return;
  }
  if (sources.empty()) return;
  StreamCache& cache = Streams();
  // Each stage keeps its own id, so one pass can compile stage 0 and then stage 1, while a repeat
  // of either adds no code.
  if (cache.compilePassIds[stage] == passId) return;
  cache.compilePassIds[stage] = passId;
  // The code of the sources has to stand before the sum, which reads the results they leave at
  // their offsets.
  for (CConnectorIn* in : sources) in->R2L_Compile(passId, stage, buffer, position);
  AppendSum(sources, GetStreamTypeVariant(GetOutputType()), cache.ownOffset, stage, buffer, position,
            [passId](CConnectorIn* in) { return in->GetOffset(passId); });
}

int CInstWirelessIn::R2L_GetOffset(DWORD passId, WORD) {
  if (!CarriesStream() || m_partners.empty()) return 0;
  // One source is read where it lies. With two or more the answer is the sum's slot, which is
  // valid only after R2L_AllocateOffsets; without a cache it is 0.
  if (m_partners.size() == 1) {
    CConnectorIn* in = FirstPartnerConnector();
    return in ? in->GetOffset(passId) : 0;
  }
  return m_streams ? m_streams->ownOffset : 0;
}

bool CInstWirelessIn::RepeatsInitPass(DWORD passId, size_t sources) {
  // A single source gets every call passed on unchecked. R2L_InitData and R2L_InitSound share the
  // one stored id, so they count as repeats of each other if given the same pass id.
  if (sources < 2) return false;
  StreamCache& cache = Streams();
  if (cache.initPassId == passId) return true;
  cache.initPassId = passId;
  return false;
}

void CInstWirelessIn::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  if (!CarriesStream()) return;
  // Stored ahead of the repeat test, so it is also set when there is no source.
  m_ownSoundProcess = process;
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (RepeatsInitPass(passId, sources.size())) return;
  for (CConnectorIn* in : sources) in->R2L_InitData(passId, process);
}

void CInstWirelessIn::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD) {
  if (!CarriesStream()) return;
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (RepeatsInitPass(passId, sources.size())) return;
  for (CConnectorIn* in : sources) in->R2L_InitSound(passId, sound);
}

const int* CInstWirelessIn::FindMemberSlot(const CString& name) const {
  // Null means no slot, either because nothing was allocated yet or because the name is unknown to
  // the bus.
  return m_streams ? m_streams->bus.Find(name) : nullptr;
}

void CInstWirelessIn::R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset, WORD) {
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (sources.size() == 1) {
    sources.front()->R2L_AllocateOffsets2(callerData, passId, nextOffset);
    return;
  }
  if (sources.empty()) return;
  StreamCache& cache = Streams();
  if (cache.allocation2PassId == passId) return;
  cache.allocation2PassId = passId;
  wb::StringArray names;
  for (CConnectorIn* in : sources) {
    // Unlike the main stream, the sources allocate first. Their names are gathered along the way,
    // and the slots for the sums follow behind the sources' own.
    in->R2L_AllocateOffsets2(callerData, passId, nextOffset);
    in->R2L_BusGetNames(passId, &names);
  }
  cache.bus.Allocate(names, nextOffset);
}

// A member name without a slot of its own gets no code: its sum would land in the engine's
// reserved area at offset 0, which unfed inputs read as zero.
void CInstWirelessIn::R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position,
                                   WORD outIndex) {
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (sources.size() == 1) {
    sources.front()->R2L_Compile2(name, passId, stage, buffer, position);
    return;
  }
  if (sources.empty()) return;
  for (CConnectorIn* in : sources) in->R2L_Compile2(name, passId, stage, buffer, position);
  // The sources have been compiled by now even if the name has no slot; only the sum is left out.
  const int* slot = FindMemberSlot(name);
  CConnectorOut* out = GetOutput(outIndex);
  if (!slot || !out) return;
  // The variant follows from the type the linked inputs expect for this member, not from the
  // output's own type.
  AppendSum(sources, GetStreamTypeVariant(out->L2R_BusGetInputType(name, passId)), *slot, stage, buffer, position,
            [&](CConnectorIn* in) { return in->R2L_GetOffset2(name, passId); });
}

int CInstWirelessIn::R2L_GetOffset2(const CString& name, DWORD passId, WORD) {
  if (m_partners.size() >= 2)
    if (const int* slot = FindMemberSlot(name)) return *slot;
  // Reached with a single source, and also when several sources have no slot for the name: the
  // first source's offset then stands in.
  CConnectorIn* in = FirstPartnerConnector();
  return in ? in->R2L_GetOffset2(name, passId) : 0;
}

void CInstWirelessIn::R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process, WORD) {
  const std::vector<CConnectorIn*> sources = PartnerConnectors();
  if (sources.size() >= 2) {
    // The check is by pass and name together, so different members can be initialised within the
    // same pass.
    if (Streams().bus.RepeatsInit(passId, name)) return;
  }
  for (CConnectorIn* in : sources) in->R2L_BusInitData(name, passId, process);
}

// --- the static kind ---

CInstWirelessInStatic::CInstWirelessInStatic(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstWirelessIn(TypeIds::WirelessInStatic, parent, position), m_creationTypeId(static_cast<short>(typeId)) {
  // The base class gets the general static id whatever id was asked for. Another id takes its
  // output type from the catalogue row, where a negative preset means none.
  if (typeId != TypeIds::WirelessInStatic) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
    if (row && row->presets.outputType0 >= 0 && GetOutput(0)) GetOutput(0)->SetType(row->presets.outputType0);
  }
}

// For the two ids below nothing is read from the archive, so the order value also stays as
// constructed.
void CInstWirelessInStatic::LoadData(CArchive& ar, int fileVersion) {
  // The type is the id's.
  if (m_creationTypeId == TypeIds::WirelessInStatic_188 || m_creationTypeId == TypeIds::WirelessInStatic_203) return;
  CInstWirelessIn::LoadData(ar, fileVersion);
}

std::vector<Gdiplus::RectF> CInstWirelessIn::GetLinkedPanelRects() {
  std::vector<Gdiplus::RectF> rects;
  wb::GuiItemLists reached;
  if (CConnectorOut* out = GetOutput(0)) out->L2R_GetGuiItems(NewTriggerId(), &reached);
  // Only owners that are module panels count; other items reached through the links are passed
  // over.
  for (const COwnerItemList& entry : reached)
    if (auto* panel = dynamic_cast<CInstModuleGui*>(entry.owner)) rects.push_back(panel->GetViewRect());
  return rects;
}

Gdiplus::RectF CInstWirelessIn::GetLinkedPanelsBounds() {
  const std::vector<Gdiplus::RectF> rects = GetLinkedPanelRects();
  // The next line reads rects[0], so an empty list has to leave here.
  if (rects.empty()) return Gdiplus::RectF(0, 0, 0, 0);
  float left = rects[0].X, top = rects[0].Y, right = left + rects[0].Width, bottom = top + rects[0].Height;
  for (const Gdiplus::RectF& r : rects) {
    left = std::min(left, r.X);
    top = std::min(top, r.Y);
    right = std::max(right, r.X + r.Width);
    bottom = std::max(bottom, r.Y + r.Height);
  }
  // Turns the edges back into a size. Panels at (10, 10) sized 20 by 20 and at (50, 0) sized 10 by
  // 40 give edges 10, 0, 60, 40 and thus a rectangle at (10, 0) sized 50 by 40.
  return Gdiplus::RectF(left, top, right - left, bottom - top);
}

bool CInstWirelessIn::FeedsPanel(const CInst* panel) {
  wb::GuiItemLists reached;
  if (CConnectorOut* out = GetOutput(0)) out->L2R_GetGuiItems(NewTriggerId(), &reached);
  // The owner is compared by address. A null panel gives false, even if an entry had no owner.
  return panel && std::any_of(reached.begin(), reached.end(), [panel](const COwnerItemList& e) { return e.owner == panel; });
}
