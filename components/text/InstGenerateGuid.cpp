// The GUID component.
#include "components/text/InstGenerateGuid.h"

#include <sys/random.h>

#include <cstring>

#include "model/Connector.h"
#include "platform/Archive.h"
#include "util/StringUtils.h"

namespace wb {

// Turns sixteen random bytes into identifier text and keeps it in the component. A trigger
// replaces the stored text before output 0 fires; pulls only read it, so they agree until the next
// trigger or load.
CString NewGuidText() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so each round continues at the first
  // unfilled byte.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return CString();
    got += static_cast<size_t>(n);
  }
  GUID guid{};
  std::memcpy(&guid.Data1, bytes, 4);
  std::memcpy(&guid.Data2, bytes + 4, 2);
  std::memcpy(&guid.Data3, bytes + 6, 2);
  std::memcpy(guid.Data4, bytes + 8, 8);
  // The mask keeps the low twelve random bits: 0xABCD becomes 0x4BCD.
  guid.Data3 = static_cast<WORD>((guid.Data3 & 0x0FFF) | 0x4000);  // version 4: random
  guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);  // the RFC 4122 variant
  return GuidToString(guid);
}

}  // namespace wb

CInstGenerateGuid::CInstGenerateGuid(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_guid(wb::NewGuidText()) {}

void CInstGenerateGuid::LoadData(CArchive& ar, int) { ar >> m_guid; }

void CInstGenerateGuid::SaveData(CArchive& ar) { ar << m_guid; }

void CInstGenerateGuid::L2R_TriggerId(DWORD triggerId, WORD) {
  m_guid = wb::NewGuidText();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

CString CInstGenerateGuid::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 0 ? m_guid : CString(); }
