// What inputs and outputs share: type, label, position, link order, the message history, the
// value text of the editor's hover display and the stream probe.
#include "model/Connector.h"

#include <algorithm>
#include <cstring>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "code/DataBlock.h"
#include "engine/MonoSoundProcess.h"
#include "engine/EnginePhases.h"
#include "engine/GlobalEngineMutex.h"
#include "model/DrawingTable.h"
#include "model/Inst.h"
#include "model/Link.h"
#include "model/ModelSettings.h"
#include "model/TimedEvent.h"
#include "platform/RunMode.h"

CConnectorBase::CConnectorBase(CInst* owner, int index, int dx, int dy)
    : m_owner(owner), m_index(index), m_dx(static_cast<short>(dx)), m_dy(static_cast<short>(dy)) {
  m_links.reserve(4);
}

// The list holds plain pointers, so destroying a connector does not delete its links; DeleteLinks
// has to run first when they should go too.
CConnectorBase::~CConnectorBase() = default;

// --- label ---

namespace {
// The descriptor pin of a connector, or null.
const CSymbolPin* PinOf(const CInst* owner, int index, bool input) {
  // A connector without an owner, a symbol or a matching pin gets null, and the label methods then
  // fall back to what the connector itself holds.
  const CPrimitiveSymbol* symbol = owner ? owner->GetSymbol() : nullptr;
  if (!symbol || index < 0) return nullptr;
  const auto& pins = input ? symbol->GetInputs() : symbol->GetOutputs();
  return index < static_cast<int>(pins.size()) ? pins[static_cast<size_t>(index)] : nullptr;
}
}  // namespace

// The connector's own label wins over the pin's help text; with neither the result is empty.
CString CConnectorBase::GetLabel() const {
  if (!m_label.IsEmpty()) return m_label;
  const CSymbolPin* pin = PinOf(m_owner, m_index, IsInput());
  return pin ? pin->m_help : CString();
}

// Here the pin's name comes first, even when the connector has a label of its own.
CString CConnectorBase::GetDefaultLabel() const {
  const CSymbolPin* pin = PinOf(m_owner, m_index, IsInput());
  return pin && !pin->m_name.IsEmpty() ? pin->m_name : GetLabel();
}

// Corrects the type named at the end of a pin's help text when the connector's type has changed
// since. If the types are named Float and Int, "Value (Float)" is shown as "Value (Int)". A label
// set on the connector leaves pin null and is returned unchanged.
CString CConnectorBase::GetShownLabel() const {
  const CString label = GetLabel();
  const CSymbolPin* pin = m_label.IsEmpty() ? PinOf(m_owner, m_index, IsInput()) : nullptr;
  if (!pin || GetType() == pin->GetConnectorType()) return label;
  const CString was = " (" + GetConnectorTypeName(pin->GetConnectorType()) + ")";
  const CString now = GetConnectorTypeName(GetType());
  // The text must be longer than the suffix, so that something remains in front of the new type
  // name, and must end in exactly that suffix.
  if (now.IsEmpty() || label.GetLength() <= was.GetLength() || label.Right(was.GetLength()) != was) return label;
  return label.Left(label.GetLength() - was.GetLength()) + " (" + now + ")";
}

CString CConnectorBase::GetShownDefaultLabel() const {
  const CSymbolPin* pin = PinOf(m_owner, m_index, IsInput());
  return pin && !pin->m_name.IsEmpty() ? pin->m_name : GetShownLabel();
}

// --- link order ---

namespace {
// A link's position in the list of its connector at the input end or at the output end.
BYTE LinkOrder(const CLink* link, bool input) { return input ? link->GetInputOrder() : link->GetOutputOrder(); }
}  // namespace

// Writes list positions only into this connector's end of each link; the order at the far end is
// separate.
void CConnectorBase::RenumberLinks() {
  const bool input = IsInput();
  for (size_t i = 0; i < m_links.size(); ++i)
    input ? m_links[i]->SetInputOrder(static_cast<BYTE>(i)) : m_links[i]->SetOutputOrder(static_cast<BYTE>(i));
}

// With keepOrder the link goes where its stored order says: one with order 1 added to links of
// orders 0 and 2 lands between them. The stable sort leaves equal orders in order of arrival.
// Without it the link goes last and all are renumbered.
int CConnectorBase::AddLink(CLink* link, bool keepOrder) {
  const bool input = IsInput();
  m_links.push_back(link);
  if (!keepOrder)
    RenumberLinks();
  else
    std::stable_sort(m_links.begin(), m_links.end(),
                     [input](const CLink* a, const CLink* b) { return LinkOrder(a, input) < LinkOrder(b, input); });
  return LinkOrder(link, input);
}

bool CConnectorBase::EraseLink(CLink* link) {
  auto it = std::find(m_links.begin(), m_links.end(), link);
  if (it == m_links.end()) return false;
  m_links.erase(it);
  RenumberLinks();
  return true;
}

// The target index counts after the removal: moving 0 to 2 in A B C D first leaves B C D, then
// gives B C A D. A target outside the shortened list means the end, while a bad source index
// changes nothing.
void CConnectorBase::ReorderLink(int from, int to) {
  if (from < 0 || from >= static_cast<int>(m_links.size())) return;
  CLink* moved = m_links[static_cast<size_t>(from)];
  m_links.erase(m_links.begin() + from);
  if (to < 0 || to >= static_cast<int>(m_links.size()))
    m_links.push_back(moved);
  else
    m_links.insert(m_links.begin() + to, moved);
  RenumberLinks();
}

// Puts a link back at the order it still carries: order 1 into A C gives A, link, C. An order past
// the end appends, and a link already listed is not added twice.
void CConnectorBase::ReinsertLink(CLink* link) {
  if (std::find(m_links.begin(), m_links.end(), link) == m_links.end()) {
    const size_t p = LinkOrder(link, IsInput());
    m_links.insert(p < m_links.size() ? m_links.begin() + static_cast<std::ptrdiff_t>(p) : m_links.end(), link);
  }
  RenumberLinks();
}

// Each link is detached at its far end, the output for an input connector and the reverse. The
// loop walks a copy, so it stays valid if a detach changes m_links.
void CConnectorBase::DetachLinks() {
  const std::vector<CLink*> links = m_links;
  for (CLink* link : links) IsInput() ? link->DetachAtOutput(true) : link->DetachAtInput(true);
}

// EraseLink renumbers the links that remain, so a stored order fits the list as it was when that
// link left. Going backwards restores those states one by one.
void CConnectorBase::ReattachLinks() {
  const std::vector<CLink*> links(m_links.rbegin(), m_links.rend());  // the reverse of DetachLinks
  for (CLink* link : links) IsInput() ? link->ReattachAtOutput(true) : link->ReattachAtInput(true);
}

void CConnectorBase::DeleteLinks() {
  while (!m_links.empty()) {
    CLink* link = m_links.back();
    // The link leaves the list before it is deleted, so the loop always advances and no deleted
    // pointer stays behind.
    m_links.pop_back();
    link->Delete();  // leaves the far connector and the module
  }
}

Gdiplus::PointF CConnectorBase::GetPosition() const {
  if (!m_owner) return Gdiplus::PointF(m_dx, m_dy);
  return Gdiplus::PointF(static_cast<float>(m_owner->GetX() + m_dx), static_cast<float>(m_owner->GetY() + m_dy));
}

// A square of 2 by 2 grid units centred on the connector: at (10, 5) it spans (9, 4) to (11, 6).
Gdiplus::RectF CConnectorBase::GetHotRect() const {
  const Gdiplus::PointF p = GetPosition();
  return Gdiplus::RectF(p.X - 1, p.Y - 1, 2, 2);
}

WORD CConnectorBase::GetOwnerIndex() const { return m_owner ? static_cast<WORD>(m_owner->GetIndex()) : 0; }

// Drawing goes through the drawing table (model/DrawingTable.h).
void CConnectorBase::Draw(Gdiplus::Graphics* g, float zoom, float ownerX, float ownerY, bool highlight) {
  // The owner's position comes from the caller rather than GetPosition, so a connector can be
  // drawn away from where its owner stands.
  wb::ConnectorDrawing().draw(*this, g, zoom, Gdiplus::PointF(m_dx + ownerX, m_dy + ownerY), highlight);
}

void CConnectorBase::SetType(int type) {
  // The old type has to be read before the descriptor is replaced, as GetType derives it from
  // there.
  m_previousType = static_cast<DWORD>(GetType());
  m_typeDescriptor = wb::FindConnectorTypeInfo(type);
}

int CConnectorBase::GetType() const { return m_typeDescriptor ? m_typeDescriptor->number : 0; }

Gdiplus::ARGB CConnectorBase::GetColourAt(float t) const { return wb::ConnectorDrawing().linkColour(*this, t, false); }
Gdiplus::ARGB CConnectorBase::GetColourAt2(float t) const { return wb::ConnectorDrawing().linkColour(*this, t, true); }

// The base passes nothing on to the links; it only records the message.
void CConnectorBase::SendMidi(DWORD triggerId, const CMidiMessage& message) { RecordMidi(message); }

void CConnectorBase::SendEvent(CTimedEventBase* event) {
  if (event && event->GetType() == TimedEventKinds::Midi)
    if (const auto* midi = dynamic_cast<const CTimedEventMIDI*>(event)) RecordMidi(midi->m_message);
}

void CConnectorBase::RecordMidi(const CMidiMessage& message) {
  if (RunMode() != 0) return;
  // The same lock guards CopyHistory, so a reader does not meet a half-updated queue. The newest
  // message is in front and three are kept: after 1, 2, 3, 4 it holds 4, 3, 2.
  CSingleLock lock(&m_lock, TRUE);
  CountEvent();
  m_history.push_front(message);
  if (m_history.size() > 3) m_history.pop_back();
}

// Returns a copy, made while the lock is held, so the caller can walk it without locking.
std::deque<CMidiMessage> CConnectorBase::CopyHistory() {
  CSingleLock lock(&m_lock, TRUE);
  return m_history;
}

DWORD CConnectorBase::NewTriggerId() const { return m_owner ? m_owner->NewTriggerId() : 0; }

// Gives the type of the output feeding the first link, or 0 without a link or a source.
int CConnectorBase::GetFirstLinkSourceType() const {
  if (m_links.empty() || !m_links.front()->GetOutput()) return 0;
  return m_links.front()->GetOutput()->GetType();
}

namespace {
// "[" elements "]", at most 30 of them, then ",...".
template <typename Array, typename Format>
CString ListText(const Array* array, Format format) {
  CString text("[");
  // A null array reads as "[]", just like an empty one.
  if (array) {
    for (size_t i = 0; i < array->size(); ++i) {
      if (i == 30) {
        text += ",...";
        break;
      }
      if (i) text += ", ";
      text += format((*array)[i]);
    }
  }
  text += "]";
  return text;
}
}  // namespace

CString CConnectorBase::GetValueText() {
  using namespace ConnectorTypes;
  const char* f = wb::FloatValueFormat();
  auto floatText = [f](float v) { return FormatString(f, static_cast<double>(v)); };
  auto pointText = [&floatText](const Gdiplus::PointF& p) { return "(" + floatText(p.X) + ", " + floatText(p.Y) + ")"; };
  const DWORD id = NewTriggerId();
  switch (GetType()) {
    case String: return GetString(id);
    case Float: return floatText(GetFloat(id));
    case Int: return FormatString("%d", GetInt(id));
    case Boolean: return GetBoolean(id) ? "True" : "False";
    case FloatArray: return ListText(GetFloatArray(id), floatText);
    case IntArray: return ListText(GetIntArray(id), [](int v) { return FormatString("%d", v); });
    case PointArray: return ListText(GetPointArray(id), pointText);
    case StringArray:
      return ListText(GetStringArray(id), [](const CString& s) { return s.GetLength() > 30 ? s.Left(30) + "..." : s; });
    case Point: return pointText(GetPoint(id));
    default: return CString();
  }
}

// --- stream probe ---

// The probe record in the data block (code/DataBlock.h). Compiled code fills it under the global
// engine mutex, which this read holds too.
template <typename T>
bool CConnectorBase::ReadProbe(int precision, T* const lanes[4], T* first, T* second) {
  // The record follows one offset at one precision at a time. The first call for another connector
  // only arms it and returns false; later calls return data once some has been written, so callers
  // have to poll.
  CSynth* synth = m_owner ? m_owner->GetSynth() : nullptr;
  if (!synth) return false;
  // Taken before the process is looked up, so the process and its data block are both used under
  // the lock.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  CMonoSoundProcess* process = MainSoundProcessOf(*synth);
  if (!process || !IsOwnSoundProcess(process, precision)) return false;
  const int offset = GetOffset(NewTriggerId());
  if (offset < 0 || offset >= process->GetDataSize()) return false;
  namespace probe = wb::datablock::probe;
  constexpr int kRecordSize = probe::kRing + probe::kRingEntries * 4 * static_cast<int>(sizeof(T));
  BYTE* record = process->GetDataBlock() + CMonoSoundProcess::kProbeRecordOffset;
  // The record's size depends on T, so the whole of it is checked against the block before
  // anything is read or written.
  if (!process->GetDataBlock() || process->GetDataSize() < CMonoSoundProcess::kProbeRecordOffset + kRecordSize)
    return false;
  int probed, storedPrecision, writePosition;
  std::memcpy(&probed, record + probe::kWatchedOffset, 4);
  std::memcpy(&storedPrecision, record + probe::kPrecision, 4);
  std::memcpy(&writePosition, record + probe::kWritePosition, 4);
  if (probed != offset || storedPrecision != precision) {
    // The position -1 marks a ring with nothing captured yet, which makes the calls below return
    // false until it is overwritten.
    const int rearmed = -1;
    std::memcpy(record + probe::kPrecision, &precision, 4);
    std::memcpy(record + probe::kWritePosition, &rearmed, 4);
    std::memcpy(record + probe::kWatchedOffset, &offset, 4);
    return false;
  }
  if (writePosition < 0) return false;
  // Starts just after the write position and ends on it, unrolling the ring: with 8 entries and
  // position 5 the order is 6, 7, 0 and on to 5. Each entry holds four lanes side by side, split
  // here into separate arrays.
  for (int k = 0; k < probe::kRingEntries; ++k) {
    const BYTE* entry =
        record + probe::kRing + ((writePosition + 1 + k) % probe::kRingEntries) * 4 * static_cast<int>(sizeof(T));
    for (int lane = 0; lane < 4; ++lane) std::memcpy(&lanes[lane][k], entry + lane * sizeof(T), sizeof(T));
  }
  if (first) std::memcpy(first, record + probe::kMinimum, 4 * sizeof(T));
  if (second) std::memcpy(second, record + probe::kMaximum, 4 * sizeof(T));
  return true;
}

// Each lane buffer needs room for probe::kRingEntries values; first and second take four values
// each or may be null.
bool CConnectorBase::ReadStreamProbe(float* lane0, float* lane1, float* lane2, float* lane3, float* first,
                                     float* second) {
  float* const lanes[4] = {lane0, lane1, lane2, lane3};
  return ReadProbe(0, lanes, first, second);
}

// Precision 1 goes with double here as 0 does with float, since the precision and T together
// decide how the ring is read.
bool CConnectorBase::ReadStreamProbeDouble(double* lane0, double* lane1, double* lane2, double* lane3,
                                           double* first, double* second) {
  double* const lanes[4] = {lane0, lane1, lane2, lane3};
  return ReadProbe(1, lanes, first, second);
}
