// CHidDevice: the link to one HID device that exchanges 64-byte reports, on Linux's hidraw.
// The list is the hidraw nodes the kernel shows (/sys/class/hidraw, in node order: the product
// and manufacturer texts of the USB device above the node, else the HID name; the hardware id
// "HID\VID_%04X&PID_%04X&REV_%04X" from HID_ID and the USB device's bcdDevice), then the devices
// the settings name (components/devices/DeviceSettings.h); a device is listed only when it opens
// for reading and writing. Each id is listed lower-cased from its "vid_" on (whole without one).
//
// An output report is written as report id 0 and 64 data bytes (the hexadecimal text's first 64
// bytes, zero-filled). A hidraw node reads one report per read, and its text is every byte read;
// any other node (a stand-in pseudo-terminal) carries plain bytes, gathered into 64-byte reports.
// After a write, nothing more is written until a report was read. A worker thread reads, waiting
// in poll for the node or a stop, and sends queued texts; it is asked to stop and never killed.
// The device at a remembered list position is opened only when the position still holds the same
// path and id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WorkerThread.h"

namespace wb::devices {

struct HidListEntry {
  std::string path;
  CString product, manufacturer, hardwareId;
};

// The devices present, as listed above.
std::vector<HidListEntry> EnumerateHidDevices();
// The listed form of a hardware id.
CString CutHardwareId(const CString& id);

// Reports on a node: a hidraw node gives one report per read; any other node (a stand-in) plain
// bytes that `gathered` collects into 64-byte reports.
inline constexpr size_t kReportDataBytes = 64;
bool IsHidrawNode(const std::string& path);
enum class ReportRead { None, Report, Failed };
// One read of what is there; Report puts the report's bytes in `report`.
ReportRead ReadReport(int fd, bool hidraw, std::vector<unsigned char>& gathered, std::vector<unsigned char>& report);
// Writes report id 0 and `count` bytes (at most 64), zero-filled to 64.
bool WriteReport(int fd, const unsigned char* data, size_t count);

}  // namespace wb::devices

class CHidDevice {
 public:
  static constexpr int kReportBytes = 64;

  CHidDevice();
  ~CHidDevice();
  CHidDevice(const CHidDevice&) = delete;
  CHidDevice& operator=(const CHidDevice&) = delete;

  void Enumerate(std::vector<CString>& products, std::vector<CString>& manufacturers, std::vector<CString>& ids);
  int GetListSize() const { return static_cast<int>(m_list.size()); }
  bool Open(int position);
  bool StartReading(int position);
  void Close();
  void CheckReadError();
  bool IsOpen() const;
  CString GetReceived() const;
  void Enqueue(const CString& text);
  void RemoveQueued(const CString& text);
  // Reports read (or reads failed) since the link opened.
  int GetReadCount() const;
  // Makes the link fail as a failed read does (a watchdog's verdict).
  void MarkReadError();
  bool WriteNow(const CString& text);

  struct Link;

 private:
  std::vector<wb::devices::HidListEntry> m_list;
  std::shared_ptr<Link> m_link;
  wb::CWorkerThread m_worker;
};
