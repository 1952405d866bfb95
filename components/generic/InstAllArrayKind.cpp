/*
 * Keeps one element kind per component and makes its adaptive connectors agree with it. A retype,
 * a load or a link found by a probe sets m_kind, and ResolveElementKind then pushes the matching
 * type to the adaptive connectors. Changes through SetKind first drop the data kept under the old
 * kind. The held-array class below adds one array of that kind, with its pulls and its record.
 */
#include "components/generic/InstAllArrayKind.h"

#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
bool AllArrayKindLists(const wb::ConnectorTypeList& list, int type) { return std::find(list.begin(), list.end(), type) != list.end(); }
}  // namespace

CInstAllArrayKind::CInstAllArrayKind(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position,
                                     std::vector<Adaptive> adaptive)
    : ArrayAnswer(kindTypeId, parent, position), m_kind(ConnectorTypes::Template), m_adaptive(std::move(adaptive)) {
  if (creationTypeId != kindTypeId && GetInputCount() > 0) {
    const int kind = wb::PresetElementKind(creationTypeId);
    if (kind != ConnectorTypes::Template) {
      // Assigned directly because SetKind would call DropData, which is still pure virtual while
      // this constructor runs. With the kind set, ResolveElementKind skips the probes and only
      // types the connectors.
      m_kind = kind;
      ResolveElementKind();
    }
  }
}

const CInstAllArrayKind::Adaptive* CInstAllArrayKind::Find(bool input, int index) const {
  for (const Adaptive& a : m_adaptive)
    if (a.input == input && a.index == index) return &a;
  return nullptr;
}

wb::ConnectorTypeList CInstAllArrayKind::GetInputTypes(int i) {
  const Adaptive* a = Find(true, i);
  return a ? (a->array ? wb::ArrayTypeList() : wb::ElementTypeList()) : wb::ConnectorTypeList();
}

wb::ConnectorTypeList CInstAllArrayKind::GetOutputTypes(int i) {
  const Adaptive* a = Find(false, i);
  return a ? (a->array ? wb::ArrayTypeList() : wb::ElementTypeList()) : wb::ConnectorTypeList();
}

void CInstAllArrayKind::SetKind(int kind) {
  // Data goes before the kind changes, since its elements are of the old kind. Setting the same
  // kind again keeps the data.
  if (kind != m_kind) DropData();
  m_kind = kind;
}

void CInstAllArrayKind::Retype(const Adaptive& a, int type) {
  const wb::ConnectorTypeList list = a.array ? wb::ArrayTypeList() : wb::ElementTypeList();
  // A type the connector does not list is ignored. Otherwise one retype moves the whole component:
  // a Float array type chosen on an array connector makes the kind Float, and the element
  // connectors become Float too.
  if (!AllArrayKindLists(list, type)) return;
  SetKind(a.array ? wb::ElementKindOfArrayType(type) : type);
  ResolveElementKind();
}

void CInstAllArrayKind::SetInputType(int i, int type) {
  if (const Adaptive* a = Find(true, i)) Retype(*a, type);
}

void CInstAllArrayKind::SetOutputType(int i, int type) {
  if (const Adaptive* a = Find(false, i)) Retype(*a, type);
}

void CInstAllArrayKind::AdaptInputTypes(int i) {
  if (Find(true, i)) ResolveElementKind();
}

void CInstAllArrayKind::AdaptOutputTypes(int i) {
  if (Find(false, i)) ResolveElementKind();
}

void CInstAllArrayKind::ResolveElementKind() {
  if (m_kind == ConnectorTypes::Template) {
    // The first probe with a usable type wins, so the order of m_adaptive is a priority: if an
    // element input listed first has an Int source and an array input listed later has a Float
    // array, the kind becomes Int.
    for (const Adaptive& a : m_adaptive) {
      int type = 0;
      if (a.input) {
        CConnectorIn* in = GetInput(a.index);
        type = in ? in->GetFirstLinkSourceType() : 0;
      } else {
        CConnectorOut* out = GetOutput(a.index);
        type = out ? out->L2R_GetInputType(NewTriggerId()) : 0;
      }
      const wb::ConnectorTypeList list = a.array ? wb::ArrayTypeList() : wb::ElementTypeList();
      if (type == ConnectorTypes::Template || !AllArrayKindLists(list, type)) continue;
      // SetKind is not needed here: the kind is Template at this point, and a change to Template
      // has already dropped the data.
      m_kind = a.array ? wb::ElementKindOfArrayType(type) : type;
      break;
    }
  }
  // This also runs when no probe matched, so after a retype to Template the connectors lose the
  // types of the former kind.
  for (const Adaptive& a : m_adaptive) {
    const int type = a.array ? wb::ArrayTypeOfElementKind(m_kind) : m_kind;
    if (a.input) {
      if (CConnectorIn* in = GetInput(a.index)) in->SetType(type);
    } else if (CConnectorOut* out = GetOutput(a.index)) {
      out->SetType(type);
    }
  }
}

void CInstAllArrayKind::ReadKindRecord(CArchive& ar) {
  int type = 0;
  ar >> type;
  type = MapOldConnectorType(type);
  // A stored type that is not an element kind becomes Template, which lets the call below try the
  // links.
  SetKind(wb::IsElementKind(type) ? type : ConnectorTypes::Template);
  ResolveElementKind();
}

void CInstAllArrayKind::WriteKindRecord(CArchive& ar) const { ar << m_kind; }

wb::GenericArray* CInstAllArrayKind::PulledArray(DWORD triggerId, WORD outIndex, int arrayType) {
  // A pull for another array type gets null, so a caller never receives a list whose elements are
  // of a different kind than it asked for.
  return wb::ArrayTypeOfElementKind(m_kind) == arrayType ? ArrayForPull(triggerId, outIndex) : nullptr;
}

// --- a held array ---

CInstAllArrayHeld::CInstAllArrayHeld(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position,
                                     std::vector<Adaptive> adaptive, WORD heldOutput)
    : CInstAllArrayKind(kindTypeId, creationTypeId, parent, position, std::move(adaptive)), m_heldOutput(heldOutput) {}

void CInstAllArrayHeld::ReadKindAndArray(CArchive& ar) {
  ReadKindRecord(ar);
  if (wb::IsElementKind(m_kind)) m_array.Read(ar, m_kind);
}

void CInstAllArrayHeld::LoadData(CArchive& ar, int fileVersion) {
  // Needed although ReadKindRecord can drop data too: it does so only on a change of kind, and
  // files before version 168 skip it.
  DropData();
  if (fileVersion >= kKindRecordVersion) ReadKindRecord(ar);
  // Without a kind record the array is read by the kind the instance already has, such as one
  // preset by an older type id. A Template kind reads nothing, matching SaveData, which writes no
  // array for it.
  if (wb::IsElementKind(m_kind)) m_array.Read(ar, m_kind);
}

void CInstAllArrayHeld::SaveData(CArchive& ar) {
  WriteKindRecord(ar);
  if (wb::IsElementKind(m_kind)) m_array.Write(ar);
}
