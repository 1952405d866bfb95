// What inputs and outputs share: type, label, position, the message history and the value text
// of the editor's hover display.
#include "model/Connector.h"

#include "catalogue/ConnectorSymbol.h"
#include "catalogue/ConnectorTypes.h"
#include "model/Inst.h"
#include "model/Link.h"
#include "model/ModelSettings.h"
#include "platform/RunMode.h"

CConnectorBase::CConnectorBase(CInst* owner, int index, int dx, int dy)
    : m_owner(owner), m_index(index), m_dx(static_cast<short>(dx)), m_dy(static_cast<short>(dy)) {
  m_links.reserve(4);
}

CConnectorBase::~CConnectorBase() = default;

void CConnectorBase::DeleteLinks() {
  while (!m_links.empty()) {
    CLink* link = m_links.back();
    m_links.pop_back();
    link->Delete();  // leaves the far connector and the module
  }
}

Gdiplus::PointF CConnectorBase::GetPosition() const {
  if (!m_owner) return Gdiplus::PointF(m_dx, m_dy);
  return Gdiplus::PointF(static_cast<float>(m_owner->GetX() + m_dx), static_cast<float>(m_owner->GetY() + m_dy));
}

Gdiplus::RectF CConnectorBase::GetHotRect() const {
  const Gdiplus::PointF p = GetPosition();
  return Gdiplus::RectF(p.X - 1, p.Y - 1, 2, 2);
}

WORD CConnectorBase::GetOwnerIndex() const { return m_owner ? static_cast<WORD>(m_owner->GetIndex()) : 0; }

void CConnectorBase::Draw(Gdiplus::Graphics* g, float zoom, float ownerX, float ownerY, bool highlight) {
  if (!m_typeSymbol) return;
  const Gdiplus::PointF at(m_dx + ownerX, m_dy + ownerY);
  if (highlight) return;  // LATER(drawing): the symbol fills its shape (CGOConnectorSymbol::FillShape)
  if (m_typeSymbol->IsVisible()) m_typeSymbol->Draw(g, zoom, at);
}

void CConnectorBase::SetType(int type) {
  m_previousType = static_cast<DWORD>(GetType());
  m_typeSymbol = GetConnectorTypeSymbol(type);
}

int CConnectorBase::GetType() const { return m_typeSymbol ? m_typeSymbol->GetType() : 0; }

Gdiplus::ARGB CConnectorBase::GetColourAt(float t) const { return 0; }   // LATER(drawing)
Gdiplus::ARGB CConnectorBase::GetColourAt2(float t) const { return 0; }  // LATER(drawing)

void CConnectorBase::SendMidi(DWORD triggerId, const CMidiMessage& message) { RecordMidi(message); }

void CConnectorBase::SendEvent(CTimedEventBase* event) {
  // LATER(events): a MIDI event (kind 6) records its message in the history.
}

void CConnectorBase::RecordMidi(const CMidiMessage& message) {
  if (RunMode() != 0) return;
  CSingleLock lock(&m_lock, TRUE);
  ++m_eventCount;
  m_history.push_front(message);
  if (m_history.size() > 3) m_history.pop_back();
}

std::deque<CMidiMessage> CConnectorBase::CopyHistory() {
  CSingleLock lock(&m_lock, TRUE);
  return m_history;
}

DWORD CConnectorBase::NewTriggerId() const { return m_owner ? m_owner->NewTriggerId() : 0; }

int CConnectorBase::GetFirstLinkSourceType() const {
  if (m_links.empty() || !m_links.front()->GetOutput()) return 0;
  return m_links.front()->GetOutput()->GetType();
}

namespace {
// "[" elements "]", at most 30 of them, then ",...".
template <typename Array, typename Format>
CString ListText(const Array* array, Format format) {
  CString text("[");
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
