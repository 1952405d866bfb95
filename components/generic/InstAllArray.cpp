/*
 * Holds one array of the current element kind and lets triggers edit it. A trigger first pulls
 * what it needs from the inputs, then changes m_array in the case of its input, and sends the
 * output triggers last, so that whoever pulls in answer to them gets the edited array. An edit
 * that is refused returns early and sends nothing.
 */
#include "components/generic/InstAllArray.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"
#include "platform/Archive.h"

namespace {
// The first file versions with String arrays and with Int arrays.
constexpr int kStringArrayVersion = 70;
constexpr int kIntArrayVersion = 89;
}  // namespace

CInstAllArray::CInstAllArray(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayHeld(TypeIds::AllArray, typeId, parent, position, {{true, 0, false}, {true, 4, true}, {false, 0, true}}) {}

bool CInstAllArray::IsInputLinked(int i) { return i == 4 && GetInput(4)->HasLinks(); }

void CInstAllArray::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (m_kind == ConnectorTypes::Template) return;
  // The value and the incoming array are pulled for every trigger input, before m_array changes.
  const wb::ArrayElement value = wb::PullElement(GetInput(0), m_kind, id);
  wb::GenericArray incoming = wb::GenericArray::Pull(GetInput(4), m_kind, id);
  auto index = [&] { return GetInput(1)->GetInt(id); };
  auto send = [&](std::initializer_list<int> outputs) {
    for (int o : outputs) GetOutput(o)->SendTrigger(id);
  };
  switch (inIndex) {
    case 2:
    case 5: {
      const int i = index();
      // A negative index changes nothing, nor does one that would grow the array past the
      // largest array length.
      if (i < 0) return;
      const int before = m_array.Count();
      // With 3 elements, an insert at 1 needs 4, an insert or set at 5 needs 6, and a set at 1
      // stays at 3. The 64-bit sum keeps i + 1 from overflowing.
      const long long grown = inIndex == 5 && i < before ? before + 1LL : std::max<long long>(before, i + 1LL);
      if (!wb::ArrayLengthAllowed(grown, GetName().GetString())) return;
      m_array.Create(m_kind);
      if (inIndex == 5 && i < before) {
        m_array.Insert(i, value);
      } else {
        if (i >= before) m_array.Resize(i + 1, wb::DefaultElement(m_kind));
        m_array.SetAt(i, value);
      }
      // Output 2 fires only when the count changed.
      if (m_array.Count() != before) send({0, 1, 2});
      else send({0, 1});
      break;
    }
    case 3:
      m_array.Free();
      send({0, 2});
      break;
    case 4:
      m_array = std::move(incoming);
      send({0, 1, 2});
      break;
    case 6: {
      const int i = index();
      if (!m_array.Exists() || i < 0 || i >= m_array.Count()) return;
      m_array.Remove(i);
      send({0, 1, 2});
      break;
    }
    default: break;
  }
}

int CInstAllArray::R2L_GetInt(DWORD, WORD outIndex) { return outIndex == 2 ? m_array.Count() : 0; }

void CInstAllArray::LoadData(CArchive& ar, int fileVersion) {
  m_array.Free();
  if (fileVersion >= kKindRecordVersion) {
    ReadKindAndArray(ar);
    return;
  }
  // An older record holds an array only for these kinds; for another kind nothing is read and the
  // array stays absent.
  const bool holds = m_kind == ConnectorTypes::Float || (m_kind == ConnectorTypes::String && fileVersion >= kStringArrayVersion) ||
                     (m_kind == ConnectorTypes::Int && fileVersion >= kIntArrayVersion);
  if (holds) m_array.Read(ar, m_kind);
}
