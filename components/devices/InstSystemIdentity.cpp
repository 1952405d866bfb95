/*
 * Reads the network interfaces' hardware addresses and an id of the root file system as text, for
 * two components that hold the result and fire output 0. Both ask the system afresh at each
 * trigger; the serial component also asks once at construction. A failed system call gives an
 * empty text.
 */
#include "components/devices/InstSystemIdentity.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "model/Connector.h"

namespace wb {

CString GetMacAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return CString();
  std::map<int, CString> byIndex;  // the interfaces' link-level entries, in index order
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen < 6) continue;
    const unsigned char* a = link->sll_addr;
    // An all-zero address, such as the loopback interface has, identifies nothing.
    if (std::all_of(a, a + 6, [](unsigned char b) { return b == 0; })) continue;
    CString text;
    text.Format("%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    byIndex.emplace(link->sll_ifindex, text);
  }
  freeifaddrs(list);
  CString result;
  for (const auto& [index, address] : byIndex) {
    // Interfaces can share an address, which is listed once. All addresses have the same length
    // and no comma, so Find can only match a whole one.
    if (result.IsEmpty()) {
      result = address;
    } else if (result.Find(address) < 0) {
      result += ",";
      result += address;
    }
  }
  return result;
}

CString GetVolumeSerial() {
  struct statvfs info {};
  if (statvfs("/", &info) != 0) return CString();
  const auto id = static_cast<std::uint64_t>(info.f_fsid);
  CString text;
  // Folds the 64-bit id into 32 bits by XOR of its halves: 0x0000000100000003 gives 3 ^ 1 = "2",
  // without leading zeros.
  text.Format("%X", static_cast<unsigned>((id & 0xFFFFFFFFu) ^ (id >> 32)));
  return text;
}

}  // namespace wb

void CInstMAC::L2R_TriggerId(DWORD triggerId, WORD) {
  m_result = wb::GetMacAddresses();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

CInstHDSerial::CInstHDSerial(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_result(wb::GetVolumeSerial()) {}

void CInstHDSerial::L2R_TriggerId(DWORD triggerId, WORD) {
  m_result = wb::GetVolumeSerial();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
