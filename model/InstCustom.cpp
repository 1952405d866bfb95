// The module component: construction and destruction, pairing with module inputs and outputs,
// the outer connectors and their types, forwarding across the boundary, the error mark, the sync
// id, the module body record and the built-in modules loaded from "MODULE" resources.
#include "model/InstCustom.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "engine/RedrawQueue.h"
#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "engine/ModuleExportOptions.h"
#include "engine/SyncIds.h"
#include "model/Connector.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstMHelp.h"
#include "model/KeepTypes.h"
#include "model/InstModuleGui.h"
#include "model/RecordScope.h"
#include "model/Link.h"
#include "model/LoadProgress.h"
#include "model/ModelSettings.h"
#include "model/ModuleContents.h"
#include "model/ModuleRetired.h"
#include "model/PanelChains.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"

namespace {

// The widest module body: a width from a damaged record stays far from int overflow.
constexpr int kMaxModuleWidth = 1000000000 - 2;

int ModuleTypeId(int typeId) {
  return typeId == TypeIds::Custom_542 || typeId == TypeIds::Custom_543 ? TypeIds::Custom : typeId;
}

bool g_moduleLoading = false;

bool CustomStopFlagSet(const CSynth* synth) {
  return synth && PhasesOf(*synth).IsLoadStopped();
}

// The stream flags an adopted type earns: Stream for float streams, StreamBoolean for boolean
// streams, StreamDouble for double streams.
BYTE AdaptiveBitFor(int type) {
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassFloatStream)) return 2;
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassBooleanStream)) return 4;
  if (IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream)) return 8;
  return 0;
}

int OrTemplate(int type) { return type == 0 ? ConnectorTypes::Template : type; }

// Orders inner components and their outer connectors together by the components' rectangles:
// top edge first, then left edge; equal places keep their previous order.
template <class Inner, class Outer>
void SortByPlace(std::vector<Inner*>& inner, std::vector<Outer*>& outer) {
  std::vector<std::pair<Inner*, Outer*>> placed;
  for (size_t i = 0; i < inner.size(); ++i) {
    Outer* connector = i < outer.size() ? outer[i] : nullptr;
    const Gdiplus::RectF r = inner[i]->GetRect(1.0f);
    auto at = std::find_if(placed.begin(), placed.end(), [&](const auto& p) {
      const Gdiplus::RectF q = p.first->GetRect(1.0f);
      return q.Y > r.Y || (q.Y == r.Y && q.X > r.X);
    });
    placed.insert(at, {inner[i], connector});
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    inner[i] = placed[i].first;
    if (i < outer.size()) outer[i] = placed[i].second;
  }
}

}  // namespace

// --- life ---

CInstCustom::CInstCustom(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInst(ModuleTypeId(typeId), parent, position, engine), m_contents(new CModuleContents(this)) {
  m_kindTypeId = TypeIds::Custom;  // a module's texts whatever the id (the engine's root is made with 0)
  m_viewZoom = wb::DefaultZoom();
  m_x = static_cast<WORD>(static_cast<int>(position.X));
  m_y = static_cast<WORD>(static_cast<int>(position.Y));
  AddToParentRegisterList();
}

CInstCustom::~CInstCustom() {
  // The export options the engine remembers for the module go with it.
  if (m_synth && !IsSynthClosing()) ExportOptionsOf(*m_synth).EraseModule(this);
  ReleaseSyncIdReference();
  if (RunMode() == 0 && !IsSynthClosing() && m_synth && SessionOf(*m_synth).GetCurrentModule() == this)
    SessionOf(*m_synth).SetCurrentModule(nullptr);
  // The module inputs and outputs need not give their outer connectors back one by one: the
  // connectors go with this component.
  m_innerInputs.clear();
  m_innerOutputs.clear();
  // The chains' panels and the panels of the contents leave the list as they go.
  m_frontChain.reset();
  m_propertyChain.reset();
  delete m_contents;
  m_contents = nullptr;
}

// --- pairing with module inputs and outputs ---

CInstAllIn* CInstCustom::InnerInput(int i) const {
  return i >= 0 && i < static_cast<int>(m_innerInputs.size()) ? m_innerInputs[static_cast<size_t>(i)] : nullptr;
}

CInstAllOut* CInstCustom::InnerOutput(int i) const {
  return i >= 0 && i < static_cast<int>(m_innerOutputs.size()) ? m_innerOutputs[static_cast<size_t>(i)] : nullptr;
}

CConnectorOut* CInstCustom::InnerInputConnector(int i) const {
  CInstAllIn* inner = InnerInput(i);
  return inner ? inner->GetOutput(0) : nullptr;
}

CConnectorIn* CInstCustom::InnerOutputConnector(int i) const {
  CInstAllOut* inner = InnerOutput(i);
  return inner ? inner->GetInput(0) : nullptr;
}

CConnectorIn* CInstCustom::GetInputConnectorOf(const CInstAllIn* inner) const {
  auto it = std::find(m_innerInputs.begin(), m_innerInputs.end(), inner);
  return it == m_innerInputs.end() ? nullptr : GetInput(static_cast<int>(it - m_innerInputs.begin()));
}

CConnectorOut* CInstCustom::GetOutputConnectorOf(const CInstAllOut* inner) const {
  auto it = std::find(m_innerOutputs.begin(), m_innerOutputs.end(), inner);
  return it == m_innerOutputs.end() ? nullptr : GetOutput(static_cast<int>(it - m_innerOutputs.begin()));
}

template <ModuleSide S>
auto& CInstCustom::InnerList() {
  if constexpr (S == ModuleSide::Input)
    return m_innerInputs;
  else
    return m_innerOutputs;
}

template <ModuleSide S>
auto& CInstCustom::OuterList() {
  if constexpr (S == ModuleSide::Input)
    return m_inputs;
  else
    return m_outputs;
}

template <ModuleSide S>
void CInstCustom::AttachInner(CModuleIo<S>* inner, int type) {
  using Outer = typename CModuleIo<S>::Outer;
  auto& inners = InnerList<S>();
  const int index = static_cast<int>(inners.size());
  // Outer inputs stand left of the body, outer outputs at its right edge (of the first width).
  constexpr int kX = S == ModuleSide::Input ? -1 : 5;
  if constexpr (S == ModuleSide::Input)
    inner->SetInIndex(index);
  else
    inner->SetOutIndex(index);
  auto* outer = new Outer(this, index, kX, 2 * index + 2);
  outer->SetType(type);
  OuterList<S>().push_back(outer);
  inners.push_back(static_cast<typename CModuleIo<S>::Inner*>(inner));
}

template <ModuleSide S>
void CInstCustom::DetachInner(CModuleIo<S>* inner) {
  auto& inners = InnerList<S>();
  auto& outers = OuterList<S>();
  auto it = std::find(inners.begin(), inners.end(), inner);
  if (it == inners.end()) return;
  const size_t i = static_cast<size_t>(it - inners.begin());
  inners.erase(it);
  if (i < outers.size()) {
    auto* outer = outers[i];
    outers.erase(outers.begin() + static_cast<long>(i));
    delete outer;
  }
  RebuildConnectors();
}

template <ModuleSide S>
typename CModuleIo<S>::Outer* CInstCustom::ReleaseInner(CModuleIo<S>* inner) {
  auto& inners = InnerList<S>();
  auto& outers = OuterList<S>();
  auto it = std::find(inners.begin(), inners.end(), inner);
  if (it == inners.end()) return nullptr;
  const size_t i = static_cast<size_t>(it - inners.begin());
  typename CModuleIo<S>::Outer* outer = i < outers.size() ? outers[i] : nullptr;
  if (outer) {
    outer->DetachLinks();
    outers.erase(outers.begin() + static_cast<long>(i));
  }
  inners.erase(it);
  RebuildConnectors();
  return outer;
}

template <ModuleSide S>
void CInstCustom::RestoreInner(CModuleIo<S>* inner, typename CModuleIo<S>::Outer* outer, int index) {
  auto& inners = InnerList<S>();
  auto& outers = OuterList<S>();
  const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), inners.size());
  outers.insert(outers.begin() + static_cast<long>(std::min(at, outers.size())), outer);
  inners.insert(inners.begin() + static_cast<long>(at), static_cast<typename CModuleIo<S>::Inner*>(inner));
  RebuildConnectors();
  outer->ReattachLinks();
}

template <ModuleSide S>
void CInstCustom::ReplaceInner(CModuleIo<S>* old, CModuleIo<S>* replacement) {
  auto& inners = InnerList<S>();
  auto it = std::find(inners.begin(), inners.end(), old);
  if (it != inners.end()) *it = static_cast<typename CModuleIo<S>::Inner*>(replacement);
  auto& components = m_contents->GetComponents();
  auto at = std::find(components.begin(), components.end(), old);
  if (at != components.end()) {
    *at = replacement;
    replacement->SetIndex(old->GetIndex());
  } else {
    m_contents->AddComponent(replacement);
  }
}

template void CInstCustom::AttachInner(CModuleIo<ModuleSide::Input>*, int);
template void CInstCustom::AttachInner(CModuleIo<ModuleSide::Output>*, int);
template void CInstCustom::DetachInner(CModuleIo<ModuleSide::Input>*);
template void CInstCustom::DetachInner(CModuleIo<ModuleSide::Output>*);
template CConnectorIn* CInstCustom::ReleaseInner(CModuleIo<ModuleSide::Input>*);
template CConnectorOut* CInstCustom::ReleaseInner(CModuleIo<ModuleSide::Output>*);
template void CInstCustom::RestoreInner(CModuleIo<ModuleSide::Input>*, CConnectorIn*, int);
template void CInstCustom::RestoreInner(CModuleIo<ModuleSide::Output>*, CConnectorOut*, int);
template void CInstCustom::ReplaceInner(CModuleIo<ModuleSide::Input>*, CModuleIo<ModuleSide::Input>*);
template void CInstCustom::ReplaceInner(CModuleIo<ModuleSide::Output>*, CModuleIo<ModuleSide::Output>*);

// --- outer connectors ---

void CInstCustom::RebuildConnectors() {
  std::erase(m_inputs, nullptr);
  std::erase(m_innerInputs, nullptr);
  std::erase(m_outputs, nullptr);
  std::erase(m_innerOutputs, nullptr);
  SortByPlace(m_innerInputs, m_inputs);
  SortByPlace(m_innerOutputs, m_outputs);
  for (size_t i = 0; i < m_innerInputs.size(); ++i) {
    const int index = static_cast<int>(i);
    m_innerInputs[i]->SetInIndex(index);
    if (i < m_inputs.size()) {
      m_inputs[i]->SetIndex(index);
      m_inputs[i]->SetOffset(-1, 2 * index + 2);
      m_inputs[i]->SetLabel(m_innerInputs[i]->GetLabel());
    }
  }
  for (size_t i = 0; i < m_innerOutputs.size(); ++i) {
    const int index = static_cast<int>(i);
    m_innerOutputs[i]->SetOutIndex(index);
    if (i < m_outputs.size()) {
      m_outputs[i]->SetIndex(index);
      m_outputs[i]->SetOffset(GetOutlineWidth() - 1, 2 * index + 2);
      m_outputs[i]->SetLabel(m_innerOutputs[i]->GetLabel());
    }
  }
  const int needed = 2 * static_cast<int>(std::max(m_inputs.size(), m_outputs.size())) + 2;
  if (!m_shownPanel) {
    m_height = std::max(m_height, needed);
    return;
  }
  const Gdiplus::SizeF outline = m_shownPanel->GetOutlineSize();
  if (GetOutlineHeight() >= needed) return;
  m_shownPanel->SetOutlineSize(Gdiplus::SizeF(outline.Width, static_cast<float>(needed)));
  m_shownPanel->ApplyFrameMargins();
}

void CInstCustom::UpdateInputTypes() {
  for (size_t i = 0; i < m_innerInputs.size() && i < m_inputs.size(); ++i) {
    CInstAllIn* inner = m_innerInputs[i];
    CConnectorIn* outside = m_inputs[i];
    CConnectorOut* inside = inner->GetOutput(0);
    if (!inside) continue;
    const int a = inside->GetType();
    int type;
    if (!inner->IsOutputTemplate(0)) {
      if (inner->HasOwnStream()) outside->R2L_SetInOutType(NewTriggerId(), a);
      type = OrTemplate(a);
    } else if (a != ConnectorTypes::Template) {
      if (!inside->HasLinks() && !outside->HasLinks() && !g_moduleLoading) {
        inner->SetTypeFlags(0);
        type = ConnectorTypes::Template;
      } else {
        type = OrTemplate(a);
      }
    } else if (!inside->HasLinks()) {
      type = ConnectorTypes::Template;
      if (outside->HasLinks() && m_synth) type = OrTemplate(outside->GetFirstLinkSourceType());
    } else {
      type = ConnectorTypes::Template;
      if (!outside->HasLinks() && m_synth) type = OrTemplate(inside->L2R_GetInputType(NewTriggerId()));
    }
    outside->SetType(type);
    inside->SetType(type);
  }
}

int CInstCustom::UpdateOutputTypes() {
  for (size_t i = 0; i < m_innerOutputs.size() && i < m_outputs.size(); ++i) {
    CInstAllOut* inner = m_innerOutputs[i];
    CConnectorOut* outside = m_outputs[i];
    CConnectorIn* inside = inner->GetInput(0);
    if (!inside) continue;
    int ch = inside->GetType();
    int streamType = 0;
    if (inner->IsInputStream(0)) streamType = ConnectorTypes::Stream;
    else if (inner->IsInputStreamBoolean(0)) streamType = ConnectorTypes::StreamBoolean;
    else if (inner->IsInputStreamDouble(0)) streamType = ConnectorTypes::StreamDouble;
    if (streamType != 0) {
      inside->SetType(streamType);
      outside->L2R_ReLink2(NewTriggerId());
      ch = inside->GetType();
      if (m_synth && !(outside->HasLinks() && ch != ConnectorTypes::Stream))
        inside->R2L_SetInOutType(NewTriggerId(), ch);
    } else if (inner->HasOwnStream()) {
      inside->R2L_SetInOutType(NewTriggerId(), ch);
    }
    int d;
    if (inner->IsInputTemplate(0)) {
      if (ch == ConnectorTypes::Template && !inside->HasLinks()) {
        d = ConnectorTypes::Template;
        if (outside->HasLinks() && m_synth) d = OrTemplate(outside->L2R_GetInputType(NewTriggerId()));
      } else if (ch == ConnectorTypes::Template) {
        d = ConnectorTypes::Template;
        if (!outside->HasLinks() && m_synth) d = OrTemplate(inside->GetFirstLinkSourceType());
      } else if (!inside->HasLinks() && !outside->HasLinks() && !g_moduleLoading) {
        inner->SetTypeFlags(0);
        d = ConnectorTypes::Template;
      } else {
        d = ch;
      }
    } else {
      d = OrTemplate(ch);
    }
    outside->SetType(d);
    inside->SetType(d);
  }
  return static_cast<int>(m_innerOutputs.size());
}

namespace {
// The module that a CKeepTypes names (model/KeepTypes.h).
const CInst* g_keptModule = nullptr;
}  // namespace

CKeepTypes::CKeepTypes(const CInst* module) : m_was(g_keptModule) { g_keptModule = module; }
CKeepTypes::~CKeepTypes() { g_keptModule = m_was; }

void CInstCustom::AdaptInputTypes(int inputIndex) {
  if (g_keptModule == this) return;
  CInstAllIn* inner = InnerInput(inputIndex);
  CConnectorOut* inside = InnerInputConnector(inputIndex);
  if (inner && inside && IsInputTemplate(inputIndex) && inside->GetType() == ConnectorTypes::Template) {
    const int d = GetInput(inputIndex) ? GetInput(inputIndex)->GetFirstLinkSourceType() : 0;
    if (d != ConnectorTypes::Template && d != 0) {
      inside->SetType(d);
      inner->SetTypeFlags(static_cast<BYTE>(inner->GetTypeFlags() | AdaptiveBitFor(d)));
    }
  }
  UpdateInputTypes();
}

void CInstCustom::AdaptOutputTypes(int outputIndex) {
  if (g_keptModule == this) return;
  CInstAllOut* inner = InnerOutput(outputIndex);
  if (!inner) return;
  if (IsOutputStream(outputIndex)) {
    inner->RetypeStream(ConnectorTypes::Stream);
  } else if (CInst::IsOutputStreamBoolean(outputIndex)) {
    inner->RetypeStream(ConnectorTypes::StreamBoolean);
  } else if (CInst::IsOutputStreamDouble(outputIndex)) {
    inner->RetypeStream(ConnectorTypes::StreamDouble);
  } else {
    CConnectorIn* inside = inner->GetInput(0);
    CConnectorOut* outside = GetOutput(outputIndex);
    if (inside && outside && IsOutputTemplate(outputIndex) && inside->GetType() == ConnectorTypes::Template) {
      const int h = outside->L2R_GetInputType(NewTriggerId());
      if (h != ConnectorTypes::Template && h != 0) {
        inside->SetType(h);
        inner->SetTypeFlags(static_cast<BYTE>(inner->GetTypeFlags() | AdaptiveBitFor(h)));
      }
    }
    UpdateOutputTypes();
  }
}

void CInstCustom::SetInputType(int i, int type) {
  if (CInstAllIn* inner = InnerInput(i)) inner->SetOutputType(0, type);
  else CInst::SetInputType(i, type);
}

void CInstCustom::SetOutputType(int i, int type) {
  if (CInstAllOut* inner = InnerOutput(i)) inner->SetInputType(0, type);
  else CInst::SetOutputType(i, type);
}

bool CInstCustom::IsInputTemplate(int i) {
  CInstAllIn* inner = InnerInput(i);
  return inner && inner->IsOutputTemplate(0);
}

bool CInstCustom::IsOutputTemplate(int i) {
  CInstAllOut* inner = InnerOutput(i);
  return inner && inner->IsInputTemplate(0);
}

bool CInstCustom::IsInputStream(int i) {
  CInstAllIn* inner = InnerInput(i);
  return inner && inner->IsOutputStream(0);
}

bool CInstCustom::IsOutputStream(int i) {
  CInstAllOut* inner = InnerOutput(i);
  return inner && inner->IsInputStream(0);
}

wb::ConnectorTypeList CInstCustom::GetInputTypes(int i) {
  CInstAllIn* inner = InnerInput(i);
  return inner ? inner->GetOutputTypes(0) : wb::ConnectorTypeList();
}

wb::ConnectorTypeList CInstCustom::GetOutputTypes(int i) {
  CInstAllOut* inner = InnerOutput(i);
  return inner ? inner->GetInputTypes(0) : wb::ConnectorTypeList();
}

bool CInstCustom::IsInputSoundProcess(CMonoSoundProcess* process, int index, int extra) {
  CInstAllIn* inner = InnerInput(index);
  return inner && inner->IsOutputSoundProcess(process, 0, extra);
}

bool CInstCustom::IsOutputSoundProcess(CMonoSoundProcess* process, int index, int extra) {
  CInstAllOut* inner = InnerOutput(index);
  return inner && inner->IsInputSoundProcess(process, 0, extra);
}

void CInstCustom::L2R_ReLink2(DWORD passId, WORD inIndex) {
  CInstAllIn* inner = InnerInput(inIndex);
  if (!inner) return;
  if (inner->HasOwnStream()) {
    if (passId == m_passId) return;
    m_passId = passId;
    if (CConnectorIn* outside = GetInput(inIndex)) outside->R2L_SetInOutType(NewTriggerId(), outside->GetType());
  } else if (CConnectorOut* inside = inner->GetOutput(0)) {
    inside->L2R_ReLink2(passId);
  }
}

void CInstCustom::R2L_SetInOutType(DWORD passId, int type, WORD outIndex) {
  if (CInstAllOut* inner = InnerOutput(outIndex)) inner->R2L_SetInOutType(passId, type, 0);
}

bool CInstCustom::HasMidiInStereoOut() const {
  if (m_inputs.size() != 1 || m_outputs.size() != 2) return false;
  if (m_inputs[0]->GetType() != ConnectorTypes::Midi) return false;
  for (CConnectorOut* output : m_outputs)
    if (output->GetType() != ConnectorTypes::Mono && output->GetType() != ConnectorTypes::Stream) return false;
  return true;
}

DWORD CInstCustom::GetWirelessKind() {
  for (CInst* component : m_contents->GetComponents())
    if (component && (component->GetWirelessKind() & 0x1a) == 0x1a) return 38;
  return 0;
}

void CInstCustom::RefreshRules() {
  for (CInst* component : m_contents->GetComponents())
    if (component && component->IsContainer()) component->RefreshRules();
}

void CInstCustom::VisitTree() {
  for (CInst* component : m_contents->GetComponents())
    if (component) component->VisitTree();
}

// --- geometry ---

bool CInstCustom::Resize(Gdiplus::SizeF size) {
  const int oldWidth = GetOutlineWidth(), oldHeight = GetOutlineHeight();
  // Rounded half away from zero; a width from a damaged record is kept within int range.
  const double w = std::clamp(std::round(static_cast<double>(size.Width)), -1e9, kMaxModuleWidth + 2.0);
  const int width = std::max(2, static_cast<int>(w) - 2);
  const int least = std::max(3, 2 * static_cast<int>(std::max(m_inputs.size(), m_outputs.size())) + 2);
  if (m_shownPanel) {
    const double h = std::clamp(std::round(static_cast<double>(size.Height)), -1e9, 1e9);
    m_shownPanel->SetOutlineSize(
        Gdiplus::SizeF(static_cast<float>(width), static_cast<float>(std::max(least, static_cast<int>(h)))));
    m_shownPanel->ApplyFrameMargins();
  } else {
    m_width = width;
    m_height = least;
  }
  RebuildConnectors();
  return GetOutlineWidth() != oldWidth || GetOutlineHeight() != oldHeight;
}

Gdiplus::RectF CInstCustom::GetRect(float zoom) {
  return Gdiplus::RectF((m_x - 2.0f) * zoom, m_y * zoom, (GetOutlineWidth() + 2.0f) * zoom,
                        static_cast<float>(GetOutlineHeight()) * zoom);
}

Gdiplus::RectF CInstCustom::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X - 1.0f, position.Y - 1.5f, static_cast<float>(GetOutlineWidth()), 2.0f);
}

// --- links, error mark, sync id ---

CLink* CInstCustom::CreateLink(CInst* source, int outputIndex, CInst* target, int inputIndex) {
  if (outputIndex < 0 || outputIndex >= source->GetOutputCount()) return nullptr;
  if (inputIndex < 0 || inputIndex >= target->GetInputCount()) return nullptr;
  CLink* link = new CLink(this);
  link->SetInput(target->GetInput(inputIndex));
  link->SetOutput(source->GetOutput(outputIndex));
  m_contents->AddLink(link);
  return link;
}

void CInstCustom::MarkError() {
  if (m_errorMark) return;
  m_errorMark = true;
  if (m_parent) m_parent->MarkError();
  if (IsInCurrentModule() && m_synth) RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF());
}

void CInstCustom::UnmarkError(bool alsoParents) {
  if (!m_errorMark) return;
  for (CLink* link : m_contents->GetLinks())
    if (link->IsFrozen()) return;
  for (CInst* component : m_contents->GetComponents())
    if (component && component->HasError()) return;
  m_errorMark = false;
  if (alsoParents) {
    if (m_parent) m_parent->UnmarkError(true);
    if (IsInCurrentModule() && m_synth) RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF());
  }
}

// The module holds one reference to its id in the engine while it is in the schematic: taken
// when it is given an id (a load too) or registered again, given back when it loses the id, is
// unregistered or destroyed.
void CInstCustom::SetSyncId(short id) {
  if (id == m_syncId) return;
  ReleaseSyncIdReference();
  m_syncId = id;
  TakeSyncIdReference();
}

void CInstCustom::TakeSyncIdReference() {
  if (m_syncIdReferenced || m_syncId <= 0 || !m_synth) return;
  SyncIdsOf(*m_synth).AddSyncIdRef(m_syncId);
  m_syncIdReferenced = true;
}

void CInstCustom::ReleaseSyncIdReference() {
  if (!m_syncIdReferenced) return;
  m_syncIdReferenced = false;
  if (m_synth && !IsSynthClosing()) SyncIdsOf(*m_synth).ReleaseSyncIdRef(m_syncId);
}

int CInstCustom::GetSyncGroupSize() const {
  if (m_syncId <= 0) return 0;
  return m_synth ? SyncIdsOf(*m_synth).GetSyncIdCount(m_syncId) : 1;
}

bool CInstCustom::IsSynced(CInstCustom* other) {
  if (m_syncId <= 0) return false;
  if (other) return ModuleTreeHasSyncId(m_syncId, other, this);
  return m_synth && SyncIdsOf(*m_synth).GetSyncIdCount(m_syncId) > 1;
}

void CInstCustom::ReleaseSyncIdsTree() {
  SetSyncId(0);
  for (CInst* component : m_contents->GetComponents())
    if (component && component->IsContainer()) static_cast<CInstCustom*>(component)->ReleaseSyncIdsTree();
}

CInst* CInstCustom::FindHelpComponent() const {
  for (CInst* component : m_contents->GetComponents())
    if (component && component->GetTypeId() == TypeIds::MHelp) return component;
  return nullptr;
}

CString CInstCustom::GetHelpText() const {
  auto* help = dynamic_cast<CInstMHelp*>(FindHelpComponent());
  return help ? help->GetHelpText() : CString();
}

void CollectComponentTree(CInst* component, std::vector<CInst*>& tree) {
  tree.push_back(component);
  if (!component->IsInstCustom()) return;
  for (CInst* inner : static_cast<CInstCustom*>(component)->GetContents()->GetComponents())
    if (inner) CollectComponentTree(inner, tree);
}

bool ModuleTreeHasSyncId(short id, CInst* m, const CInst* x) {
  if (id < 1 || !m || !m->IsContainer() || m == x) return false;
  auto* module = static_cast<CInstCustom*>(m);
  if (module->GetSyncId() == id) return true;
  for (CInst* component : module->GetContents()->GetComponents())
    if (ModuleTreeHasSyncId(id, component, x)) return true;
  return false;
}

bool CInstCustom::AnyInnerInputOwnStream() const {
  for (CInstAllIn* inner : m_innerInputs)
    if (inner->HasOwnStream()) return true;
  return false;
}

// --- life in the schematic ---

void CInstCustom::Register(CInst*) {
  TakeSyncIdReference();
  if (RunMode() == 0 && m_synth)
    for (CInst* member : std::vector<CInst*>(m_registerList)) CInst::RegisterIfPresent(member);
  if (m_errorMark && m_parent) m_parent->MarkError();
}

void CInstCustom::Unregister(CInst*) {
  ReleaseSyncIdReference();
  if (RunMode() == 0 && m_synth) {
    if (SessionOf(*m_synth).GetCurrentModule() == this) SessionOf(*m_synth).SetCurrentModule(nullptr);
    for (CInst* member : std::vector<CInst*>(m_registerList)) CInst::UnregisterIfPresent(member);
  }
  if (m_errorMark && m_parent) m_parent->UnmarkError(true);
}

void CInstCustom::AfterLoadTree() {
  for (CInst* component : std::vector<CInst*>(m_contents->GetComponents()))
    if (component) component->AfterLoadTree();
  if (m_synth)
    for (size_t i = 0; i < m_innerInputs.size(); ++i)
      if (m_innerInputs[i]->HasOwnStream()) L2R_ReLink2(NewTriggerId(), static_cast<WORD>(i));
  // With the property panel shown, the editors of the properties inside show their values.
  if (IsShowingPropertyPanel()) TriggerPropertiesTree();
}

void CInstCustom::AfterLoad() {
  if (!m_synth || !PhasesOf(*m_synth).IsLoading())
    for (CInst* component : std::vector<CInst*>(m_contents->GetComponents()))
      if (component) component->AfterLoad();
  if (m_synth)
    for (size_t i = 0; i < m_innerInputs.size(); ++i)
      if (m_innerInputs[i]->HasOwnStream()) L2R_ReLink2(NewTriggerId(), static_cast<WORD>(i));
  // A module read showing its property panel: the editors opened by the read show their values.
  if (IsShowingPropertyPanel()) TriggerPropertiesTree();
}

// --- the module body record ---
// view zoom, scroll x and y (f32), label, position (bytes up to file version 120, else u16), the
// contents record, width and height (i32), flags (bit 0 a sync id follows, bit 1 the error mark),
// [sync id], panel mode, front-panel chain flag [and record], property-panel chain flag [and
// record], flags 2 (bit 0 properties pinned, bit 1 excluded from export), [open shift x and y
// when a property panel is shown], and from file version 101 the needs-after-load flag.

bool CInstCustom::IsModuleLoading() { return g_moduleLoading; }

void CInstCustom::Load(CArchive& ar, int fileVersion) { LoadBody(ar, fileVersion); }

namespace {
// Modules read inside modules recurse; a damaged or hostile record could nest them until the
// stack runs out. Real schematics stay far below this depth.
constexpr int kMaxModuleNesting = 1000;
thread_local int t_nesting = 0;

struct NestingGuard {
  NestingGuard() {
    if (++t_nesting > kMaxModuleNesting) {
      --t_nesting;
      throw std::runtime_error(FormatString("Schematic Load: modules nested deeper than %d", kMaxModuleNesting).str());
    }
  }
  ~NestingGuard() { --t_nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};
}  // namespace

void CInstCustom::LoadBody(CArchive& ar, int fileVersion) {
  if (CustomStopFlagSet(m_synth)) return;
  NestingGuard nesting;
  const wb::COutermostRecordScope scope;
  ar >> m_viewZoom >> m_viewScrollX >> m_viewScrollY >> m_label;
  LoadPosition(ar, fileVersion);
  m_contents->Load(ar, fileVersion);
  if (CustomStopFlagSet(m_synth)) return;

  ar >> m_width >> m_height;
  // The width places the outputs before Resize normalises it: a damaged record's width is kept
  // to what Resize would make of it.
  m_width = std::clamp(m_width, 2, kMaxModuleWidth);
  BYTE flags = 0;
  ar >> flags;
  m_errorMark = (flags & 2) != 0;
  if (flags & 1) {
    short syncId = 0;
    ar >> syncId;
    SetSyncId(syncId);
  }
  BYTE panelMode = 0;
  ar >> panelMode;
  LoadPanelChains(ar, fileVersion);
  ChoosePanels(panelMode);
  BYTE flags2 = 0;
  ar >> flags2;
  m_propertiesPinned = (flags2 & 1) != 0;
  m_excludedFromExport = (flags2 & 2) != 0;
  if (IsShowingPropertyPanel()) ar >> m_openShiftX >> m_openShiftY;

  RebuildConnectors();
  g_moduleLoading = true;
  UpdateInputTypes();
  UpdateOutputTypes();
  g_moduleLoading = false;
  Resize(Gdiplus::SizeF(static_cast<float>(GetOutlineWidth()) + 2.0f, static_cast<float>(GetOutlineHeight())));

  if (fileVersion > 100) {
    bool needsAfterLoad = false;
    ar >> needsAfterLoad;
    if (needsAfterLoad && m_synth) QueueForAfterLoad();
  }
  if (m_synth && PhasesOf(*m_synth).GetLoadProgress()) {
    CLoadProgress* progress = PhasesOf(*m_synth).GetLoadProgress();
    if (progress->IsStopped()) return;
    progress->Advance(fileVersion < 132 ? static_cast<int>(m_contents->GetComponents().size()) + 1 : 1);
  }
  if (RunMode() == 0) UnmarkError(false);
}

void CInstCustom::Save(CArchive& ar) {
  if (CustomStopFlagSet(m_synth)) return;
  const wb::COutermostRecordScope scope;
  ar << static_cast<WORD>(1);
  ar << m_viewZoom << m_viewScrollX << m_viewScrollY << m_label;
  SavePosition(ar);
  m_contents->Save(ar);
  ar << m_width << m_height;
  const BYTE flags = static_cast<BYTE>((m_syncId != 0 ? 1 : 0) | (m_errorMark ? 2 : 0));
  ar << flags;
  if (m_syncId != 0) ar << m_syncId;
  ar << GetPanelMode();
  SavePanelChains(ar);
  ar << static_cast<BYTE>((m_propertiesPinned ? 1 : 0) | (m_excludedFromExport ? 2 : 0));
  if (IsShowingPropertyPanel()) ar << m_openShiftX << m_openShiftY;
  ar << ((m_synth != nullptr && AnyInnerInputOwnStream()) || IsShowingPropertyPanel());
  if (m_synth && PhasesOf(*m_synth).GetLoadProgress() && !PhasesOf(*m_synth).IsLoadStopped())
    PhasesOf(*m_synth).GetLoadProgress()->Advance(1);
}

// --- built-in modules ---

void CInstCustom::LoadFromResource(UINT resourceId) {
  // The built-in module is read on its own: no loading phase, and its components (which it
  // tells itself that the read is over) join no after-load pass of a schematic being read.
  std::optional<CScopedPhaseFlag> notLoading, notCollecting;
  if (m_synth) {
    CEnginePhases& phases = PhasesOf(*m_synth);
    notLoading.emplace(phases, &CEnginePhases::IsLoading, &CEnginePhases::SetLoading, false);
    notCollecting.emplace(phases, &CEnginePhases::IsCollectingAfterLoad, &CEnginePhases::SetCollectingAfterLoad, false);
  }

  wb::RegisterRetiredModules();
  std::span<const BYTE> data = wb::FindBinaryResource("MODULE", resourceId);
  if (data.empty()) throw FormatString(wb::LoadStringResource(11241).GetString(), static_cast<int>(resourceId));
  CMemFile file(const_cast<BYTE*>(data.data()), static_cast<UINT>(data.size()));
  CArchive ar(&file, CArchive::load, 4096);
  DWORD byteCount = 0;
  WORD version = 0, typeId = 0;
  ar >> byteCount >> version >> typeId;
  LoadBody(ar, version);
  ar.Close();
  if (m_syncId != 0) SetSyncId(0);  // a built-in module never belongs to a synchronisation group
  CInstCustom::AfterLoad();
}
