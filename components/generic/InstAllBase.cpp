/*
 * Settles the connector types of a component against its signature table. User choices, link
 * changes, creation presets and loading all end in ResolveTypes, which collects one current type
 * per position, from the links if asked, and passes them to ApplyBestSignature to pick a row and
 * write it back. The pin lists are the shared state: they shield a type from the links and add
 * weight in the scoring, yet a pin is dropped when the winning row overrules it. Positions run
 * through the inputs first and then the outputs everywhere.
 */
#include "components/generic/InstAllBase.h"

#include <algorithm>
#include <cstring>

#include "catalogue/TypeIds.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace wb {
// Each row is built from a size and a fill value: types {Int, Float} with 3 positions give {Int,
// Int, Int} and {Float, Float, Float}.
SignatureTable UniformSignatures(std::initializer_list<int> types, int positions) {
  SignatureTable table;
  for (int t : types) table.emplace_back(static_cast<size_t>(positions), t);
  return table;
}
}  // namespace wb

namespace {
// The first file version whose generic record holds the single type and pin flag, and the first
// whose record holds every connector's type and the pinned lists.
constexpr int kAllBaseFirstTypeRecordVersion = 128;
constexpr int kFullTypeRecordVersion = 148;

bool AllBaseHolds(const std::vector<int>& list, int index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}
}  // namespace

CInstAllBase::CInstAllBase(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(kindTypeId, parent, position), m_creationTypeId(creationTypeId) {
  QueueForAfterLoad();
}

CInstAllBase::~CInstAllBase() = default;

void CInstAllBase::OnTypesChanged(DWORD) {}

bool CInstAllBase::Serves(WORD outIndex, int type) const {
  return outIndex < GetOutputCount() && GetOutput(outIndex)->GetType() == type;
}

void CInstAllBase::TriggerFirstOutput(DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

void CInstAllBase::ApplyCreationPresets() {
  // A component made under its own id has no older kind to imitate.
  if (m_creationTypeId == m_kindTypeId) return;
  const wb::TypeIdRow* row = wb::FindTypeIdRow(m_creationTypeId);
  if (!row) return;
  for (int i = 0; i < 2; ++i) {
    const int type = row->presets.inputType[i];
    // A negative preset means that the input has none and stays unpinned.
    if (type < 0 || i >= GetInputCount()) continue;
    GetInput(i)->SetType(type);
    AddToIndexList(m_pinnedInputs, i);
  }
  // The links are not asked; the pins just added weigh 10 each, so the row choice leans towards
  // the presets.
  ResolveTypes(false, -1);
}

bool CInstAllBase::CreatedWithoutTypeRecord() const {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(m_creationTypeId);
  return row && (row->presets.flags & wb::TypeIdPresets::kNoTypeRecord);
}

bool CInstAllBase::CreatedWithTypesAfterLoad() const {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(m_creationTypeId);
  return row && (row->presets.flags & wb::TypeIdPresets::kTypesAfterLoad);
}

// --- allowed types ---

wb::ConnectorTypeList CInstAllBase::TypesAt(int position) {
  wb::ConnectorTypeList types;
  for (const wb::Signature& row : GetSignatureTable()) {
    // Rows may be shorter than the connector list; those without this position add nothing.
    if (position < 0 || position >= static_cast<int>(row.size())) continue;
    const int t = row[static_cast<size_t>(position)];
    if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
  }
  auto first = [](int t) { return t == ConnectorTypes::Template || t == ConnectorTypes::None; };
  // The partition is stable, so Template and None keep their table order and only the rest is
  // sorted.
  auto middle = std::stable_partition(types.begin(), types.end(), first);
  std::sort(middle, types.end());
  return types;
}

wb::ConnectorTypeList CInstAllBase::GetInputTypes(int i) { return TypesAt(i); }

wb::ConnectorTypeList CInstAllBase::GetOutputTypes(int i) {
  // A negative index must stop here, since adding it to the input count would land on an input:
  // with 3 inputs, output -1 would be position 2.
  return i < 0 ? wb::ConnectorTypeList() : TypesAt(GetInputCount() + i);
}

bool CInstAllBase::InputHasKey(int i, int type) {
  const wb::ConnectorTypeList types = GetInputTypes(i);
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool CInstAllBase::OutputHasKey(int i, int type) {
  const wb::ConnectorTypeList types = GetOutputTypes(i);
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool CInstAllBase::IsInputPinned(int i) const { return AllBaseHolds(m_pinnedInputs, i); }
bool CInstAllBase::IsOutputPinned(int i) const { return AllBaseHolds(m_pinnedOutputs, i); }

void CInstAllBase::AddToIndexList(std::vector<int>& list, int index) {
  if (!AllBaseHolds(list, index)) list.push_back(index);
}

void CInstAllBase::RemoveFromIndexList(std::vector<int>& list, int index) {
  list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

// --- resolution ---

bool CInstAllBase::ApplyBestSignature(const std::vector<int>& current, int changed) {
  const int inputs = GetInputCount(), outputs = GetOutputCount();
  std::vector<int> weights(current.size(), 0);
  for (size_t p = 0; p < current.size(); ++p) {
    const int position = static_cast<int>(p);
    const bool pinned = position < inputs ? IsInputPinned(position) : IsOutputPinned(position - inputs);
    // Template is tested first, so a connector just set to Template weighs 1 and not 50. Take rows
    // {Int, Int} and {Float, Float}, a pinned Int and a Float just chosen: the rows score 10 and
    // 50, Float wins and the Int connector loses its pin.
    if (current[p] == ConnectorTypes::Template) weights[p] = 1;
    else if (position == changed) weights[p] = 50;
    else if (pinned) weights[p] = 10;
    else weights[p] = 3;
  }
  const wb::SignatureTable& table = GetSignatureTable();
  const wb::Signature* best = nullptr;
  // Starting below 0 lets the first row win even when nothing matches; the strict comparison below
  // keeps the earlier row on a tie.
  int bestScore = -1;
  for (const wb::Signature& row : table) {
    int score = 0;
    for (size_t p = 0; p < row.size() && p < weights.size(); ++p)
      if (row[p] == current[p]) score += weights[p];
    if (score > bestScore) {
      bestScore = score;
      best = &row;
    }
  }
  bool changedAny = false;
  size_t cursor = 0;
  // Hands out the winning row entry by entry, and Template once the row or the table has run out.
  // The two loops below must therefore take the inputs before the outputs.
  auto next = [&] {
    const int t = best && cursor < best->size() ? (*best)[cursor] : ConnectorTypes::Template;
    ++cursor;
    return t;
  };
  auto take = [&](auto* connector, std::vector<int>& pinned, int index) {
    const int type = next();
    // A connector that already has the row's type keeps its pin.
    if (connector->GetType() == type) return;
    RemoveFromIndexList(pinned, index);
    connector->SetType(type);
    changedAny = true;
  };
  for (int i = 0; i < inputs; ++i) take(GetInput(i), m_pinnedInputs, i);
  for (int j = 0; j < outputs; ++j) take(GetOutput(j), m_pinnedOutputs, j);
  return changedAny;
}

bool CInstAllBase::ResolveTypes(bool askLinks, int changed) {
  const int inputs = GetInputCount(), outputs = GetOutputCount();
  std::vector<int> current;
  current.reserve(static_cast<size_t>(inputs + outputs));
  bool changedAny = false;
  // A connector's type: while links are asked and it is not pinned, the type its link gives when
  // its rows hold that type, else Template.
  auto settle = [&](auto* connector, bool pinned, auto linkedType, auto holds) {
    const int old = connector->GetType();
    int type = old;
    // Without asking links, or for a pinned connector, the present type is recorded as it is. An
    // unpinned one forgets its old type here: if its link offers a type that no row holds at this
    // position, it enters the scoring as Template.
    if (askLinks && !pinned) {
      const int t = linkedType();
      type = holds(t) ? t : ConnectorTypes::Template;
      connector->SetType(type);
      changedAny |= type != old;
    }
    current.push_back(type);
  };
  // Inputs are pushed before outputs, so that the entries of current line up with the positions in
  // a signature row.
  for (int i = 0; i < inputs; ++i) {
    CConnectorIn* in = GetInput(i);
    settle(in, IsInputPinned(i), [&] { return in->GetFirstLinkSourceType(); }, [&](int t) { return InputHasKey(i, t); });
  }
  for (int j = 0; j < outputs; ++j) {
    CConnectorOut* out = GetOutput(j);
    settle(out, IsOutputPinned(j), [&] { return out->L2R_GetInputType(NewTriggerId()); },
           [&](int t) { return OutputHasKey(j, t); });
  }
  changedAny |= ApplyBestSignature(current, changed);
  return changedAny;
}

// --- the user's choice and link changes ---

void CInstAllBase::SetInputType(int i, int type) {
  // A request for a missing connector, one that may not be retyped or a type absent from the table
  // is ignored, without any announcement.
  if (i < 0 || i >= GetInputCount() || !CanRetypeInput(i) || !InputHasKey(i, type)) return;
  Choose(GetInput(i), m_pinnedInputs, i, type, i);
}

void CInstAllBase::SetOutputType(int j, int type) {
  if (j < 0 || j >= GetOutputCount() || !CanRetypeOutput(j) || !OutputHasKey(j, type)) return;
  Choose(GetOutput(j), m_pinnedOutputs, j, type, GetInputCount() + j);
}

template <class Connector>
void CInstAllBase::Choose(Connector* connector, std::vector<int>& pinned, int index, int type, int position) {
  const int old = connector->GetType();
  connector->SetType(type);
  // The pin must be settled before ResolveTypes asks the links: a pinned choice is then left
  // alone, while choosing Template unpins the connector, so that its link can supply a type at
  // once.
  if (type == ConnectorTypes::Template) RemoveFromIndexList(pinned, index);
  else AddToIndexList(pinned, index);
  const bool changed = ResolveTypes(true, position);
  // ResolveTypes starts from the type already set above, so it may report no change; comparing
  // with the old type catches the choice itself.
  if (changed || connector->GetType() != old) {
    const DWORD id = NewTriggerId();
    OnTypesChanged(id);
    TriggerFirstOutput(id);
  }
}

void CInstAllBase::AdaptInputTypes(int i) {
  // A pinned connector ignores link changes, and the other connectors are not resolved again
  // either.
  if (i < 0 || i >= GetInputCount() || IsInputPinned(i)) return;
  Adapt(GetInput(i));
}

void CInstAllBase::AdaptOutputTypes(int j) {
  if (j < 0 || j >= GetOutputCount() || IsOutputPinned(j)) return;
  Adapt(GetOutput(j));
}

template <class Connector>
void CInstAllBase::Adapt(Connector* connector) {
  const int old = connector->GetType();
  connector->SetType(ConnectorTypes::Template);
  // The connector was set to Template beforehand, so ResolveTypes reports nothing if it stays
  // Template; the second test notices that it had another type before. Unlike Choose, this sends
  // no trigger from the first output itself.
  if (ResolveTypes(true, -1) || connector->GetType() != old) OnTypesChanged(NewTriggerId());
}

// --- record ---

std::vector<int> CInstAllBase::ReadIndexList(CArchive& ar) {
  int count = 0;
  ar >> count;
  if (count <= 0) return {};
  // The size is computed in 64 bits, as count times 4 can exceed 32 bits. The bytes are read
  // before the vector is sized, so a refused count never reaches that allocation.
  const std::vector<BYTE> bytes = ar.ReadBytes(static_cast<ULONGLONG>(count) * sizeof(int));
  std::vector<int> values(static_cast<size_t>(count));
  std::memcpy(values.data(), bytes.data(), bytes.size());
  return values;
}

void CInstAllBase::LoadTypeRecord(CArchive& ar, int fileVersion) {
  // Pins set during construction, such as those of the creation presets, must not mix with the
  // saved ones.
  m_pinnedInputs.clear();
  m_pinnedOutputs.clear();
  const int inputs = GetInputCount(), outputs = GetOutputCount();
  // Versions 128 to 147 store one pin byte and one type for the whole component. The type goes to
  // each connector whose rows hold it; the pin goes only to inputs among them that may be retyped.
  if (fileVersion >= kAllBaseFirstTypeRecordVersion && fileVersion < kFullTypeRecordVersion) {
    BYTE pin = 0;
    int type = 0;
    ar >> pin >> type;
    for (int i = 0; i < inputs; ++i) {
      if (!InputHasKey(i, type)) continue;
      GetInput(i)->SetType(type);
      if (pin && CanRetypeInput(i)) AddToIndexList(m_pinnedInputs, i);
    }
    for (int j = 0; j < outputs; ++j)
      if (OutputHasKey(j, type)) GetOutput(j)->SetType(type);
  } else if (fileVersion >= kFullTypeRecordVersion) {
    // All four lists are read before any is applied, in the order SaveData writes them, so
    // skipping an entry below cannot shift the archive position.
    const std::vector<int> inputTypes = ReadIndexList(ar);
    const std::vector<int> outputTypes = ReadIndexList(ar);
    const std::vector<int> pinnedInputs = ReadIndexList(ar);
    const std::vector<int> pinnedOutputs = ReadIndexList(ar);
    for (size_t k = 0; k < inputTypes.size(); ++k) {
      const int i = static_cast<int>(k);
      // The saved lists may be longer than the present connector list; surplus entries and types
      // without a row are skipped.
      if (i < inputs && InputHasKey(i, inputTypes[k])) GetInput(i)->SetType(inputTypes[k]);
    }
    for (size_t k = 0; k < outputTypes.size(); ++k) {
      const int j = static_cast<int>(k);
      if (j < outputs && OutputHasKey(j, outputTypes[k])) GetOutput(j)->SetType(outputTypes[k]);
    }
    for (int i : pinnedInputs)
      if (i >= 0 && i < inputs && CanRetypeInput(i)) AddToIndexList(m_pinnedInputs, i);
    for (int j : pinnedOutputs)
      if (j >= 0 && j < outputs && CanRetypeOutput(j)) AddToIndexList(m_pinnedOutputs, j);
  }
  // Runs for versions before 128 too, where nothing was read. Links are not asked; the types are
  // only brought onto one table row, which can drop a pin.
  ResolveTypes(false, -1);
}

void CInstAllBase::LoadData(CArchive& ar, int fileVersion) {
  // Nothing is read and nothing resolved yet, because AfterLoad takes the types from the links.
  if (CreatedWithTypesAfterLoad()) return;
  if (CreatedWithoutTypeRecord()) {
    ResolveTypes(false, -1);
    return;
  }
  LoadTypeRecord(ar, fileVersion);
}

void CInstAllBase::AfterLoad() {
  // For all other creation ids the types were settled in LoadData and stay untouched.
  if (CreatedWithTypesAfterLoad()) ResolveTypes(true, -1);
}

void CInstAllBase::SaveData(CArchive& ar) {
  // Each of the four lists is preceded by its count, the form ReadIndexList expects.
  // LoadTypeRecord depends on this order: input types, output types, pinned inputs, pinned
  // outputs.
  ar << GetInputCount();
  for (int i = 0; i < GetInputCount(); ++i) ar << GetInput(i)->GetType();
  ar << GetOutputCount();
  for (int j = 0; j < GetOutputCount(); ++j) ar << GetOutput(j)->GetType();
  ar << static_cast<int>(m_pinnedInputs.size());
  for (int i : m_pinnedInputs) ar << i;
  ar << static_cast<int>(m_pinnedOutputs.size());
  for (int j : m_pinnedOutputs) ar << j;
}
