/*
 * Lists HID devices and exchanges fixed-size reports with one of them. Enumerate makes a list,
 * Open takes a position in it, and StartReading runs a worker that writes queued texts and reads
 * reports. The worker and the UI thread meet in a shared Link, which holds the queue, the last
 * report as text, the read count and the state flags. Only one report may await an answer at a
 * time: writing sets replyOutstanding and the next whole report clears it. A read error is merely
 * flagged by the worker; the UI thread does the closing.
 */
#include "components/devices/boards/HidDevice.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "components/devices/DeviceFd.h"
#include "components/devices/DeviceSettings.h"

namespace wb::devices {

namespace {

std::string ReadLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// The value of KEY=value in a uevent file.
std::string UeventValue(const std::string& folder, const std::string& key) {
  std::ifstream file(folder + "/uevent");
  std::string line;
  while (std::getline(file, line)) {
    // The key must stand at the start of the line with "=" right behind it, so a longer key that
    // merely contains it does not match.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// The nearest folder at or above `folder` that holds `file` (the USB device above an interface).
std::string FolderWith(std::string folder, const char* file) {
  while (folder.size() > 1) {
    if (access((folder + "/" + file).c_str(), R_OK) == 0) return folder;
    // Cuts the last path component, so "/sys/a/b" becomes "/sys/a"; the loop ends when nothing but
    // the root is left.
    folder.resize(folder.rfind('/'));
  }
  return {};
}

bool Opens(const std::string& path) {
  const int fd = OpenDeviceNode(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void AddSystemDevices(std::vector<HidListEntry>& list) {
  DIR* folder = opendir("/sys/class/hidraw");
  if (!folder) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    if (std::string(entry->d_name).rfind("hidraw", 0) == 0) names.emplace_back(entry->d_name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Compares the numbers behind the six letters of "hidraw", so hidraw10 comes after hidraw2,
    // which plain text order would reverse.
    return std::atoi(a.c_str() + 6) < std::atoi(b.c_str() + 6);
  });
  for (const std::string& name : names) {
    char resolved[PATH_MAX];
    // The entry is a symbolic link; only the resolved path has the USB device among its parent
    // folders, which the search upwards relies on.
    if (!realpath(("/sys/class/hidraw/" + name + "/device").c_str(), resolved)) continue;
    const std::string device = resolved;
    unsigned bus = 0, vendor = 0, product = 0;
    // HID_ID holds three hexadecimal numbers: "0003:00001234:00005678" gives bus 3, vendor 0x1234
    // and product 0x5678. A device without all three is left out.
    if (std::sscanf(UeventValue(device, "HID_ID").c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) continue;
    const std::string usb = FolderWith(device, "bcdDevice");
    const unsigned revision = usb.empty() ? 0 : static_cast<unsigned>(std::strtoul(ReadLine(usb + "/bcdDevice").c_str(), nullptr, 16));
    HidListEntry entry;
    entry.path = "/dev/" + name;
    entry.product = usb.empty() ? CString() : CString(ReadLine(usb + "/product"));
    // Without a USB device above it, or without a product text there, the name the HID layer gives
    // is used.
    if (entry.product.IsEmpty()) entry.product = UeventValue(device, "HID_NAME");
    entry.manufacturer = usb.empty() ? CString() : CString(ReadLine(usb + "/manufacturer"));
    entry.hardwareId = FormatString("HID\\VID_%04X&PID_%04X&REV_%04X", vendor & 0xFFFF, product & 0xFFFF, revision);
    list.push_back(entry);
  }
}

}  // namespace

// Makes ids comparable by dropping what precedes the vendor part and the letter case:
// "HID\VID_1234&PID_5678" becomes "vid_1234&pid_5678". An id without that part is only lowered.
CString CutHardwareId(const CString& id) {
  CString lower = id;
  lower.MakeLower();
  const int at = lower.Find("vid_");
  return at < 0 ? lower : lower.Mid(at);
}

bool IsHidrawNode(const std::string& path) { return path.rfind("/dev/hidraw", 0) == 0; }

ReportRead ReadReport(int fd, bool hidraw, std::vector<unsigned char>& gathered, std::vector<unsigned char>& report) {
  unsigned char buffer[1 + kReportDataBytes];
  // A hidraw node hands over one whole report per read. Other nodes are byte streams, so only the
  // bytes still missing are asked for and a read never runs into the next report.
  const size_t want = hidraw ? sizeof buffer : kReportDataBytes - gathered.size();
  const ssize_t n = ::read(fd, buffer, want);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReportRead::None;
  // A count of 0 is the end of the data, which means the device is gone, so it counts as a
  // failure.
  if (n <= 0) return ReportRead::Failed;
  if (hidraw) {
    report.assign(buffer, buffer + n);
    return ReportRead::Report;
  }
  gathered.insert(gathered.end(), buffer, buffer + n);
  // The partial report stays in `gathered` for the next call, so the caller must pass the same
  // vector each time.
  if (gathered.size() < kReportDataBytes) return ReportRead::None;
  report.swap(gathered);
  gathered.clear();
  return ReportRead::Report;
}

bool WriteReport(int fd, const unsigned char* data, size_t count) {
  // The extra leading byte is the report number hidraw expects, 0 for a device without numbered
  // reports. Shorter data is filled up with zeros and longer data is cut.
  unsigned char report[1 + kReportDataBytes] = {};
  std::copy(data, data + std::min(count, kReportDataBytes), report + 1);
  return ::write(fd, report, sizeof report) == static_cast<ssize_t>(sizeof report);
}

std::vector<HidListEntry> EnumerateHidDevices() {
  std::vector<HidListEntry> found;
  AddSystemDevices(found);
  for (const std::string& key : SettingSubkeys("HID")) {
    const std::string sub = "HID\\" + key;
    found.push_back({SettingText(sub, "Path"), CString(SettingText(sub, "Product")),
                     CString(SettingText(sub, "Manufacturer")), CString(SettingText(sub, "HardwareId"))});
  }
  std::vector<HidListEntry> list;
  for (HidListEntry& entry : found) {
    entry.hardwareId = CutHardwareId(entry.hardwareId);
    // Only devices that can be opened now are listed, so positions count these alone and may shift
    // when a device comes, goes or becomes inaccessible.
    if (!entry.hardwareId.IsEmpty() && Opens(entry.path)) list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace wb::devices

// What the worker shares with the UI thread.
struct CHidDevice::Link {
  explicit Link(int f, bool node) : fd(f), hidraw(node) {}
  wb::devices::CDeviceFd fd;
  const bool hidraw;
  std::atomic<bool> open{true}, readError{false}, replyOutstanding{false};
  mutable std::mutex receiveLock, queueLock, countLock;
  CString received;
  std::vector<CString> queue;
  int readCount = 0;
  std::vector<unsigned char> gathered;  // worker only: a stand-in's bytes until a report is whole

  // Any thread: one output report, unless one waits for its answer.
  bool Write(const CString& text) {
    if (!open || replyOutstanding) return false;
    // Set before writing, since the answer may reach the worker before the write returns; setting
    // it afterwards could wipe out that answer's clearing.
    replyOutstanding = true;
    unsigned char data[kReportBytes] = {};
    const CString digits = text.Left(2 * kReportBytes);
    // Two digits make a byte, so "01FF" gives 1 and 255; a single digit left at the end is
    // ignored, and bytes without digits stay 0.
    for (int i = 0; i + 1 < digits.GetLength(); i += 2) {
      const char pair[3] = {digits[i], digits[i + 1], 0};
      data[i / 2] = static_cast<unsigned char>(std::strtoul(pair, nullptr, 16));
    }
    return wb::devices::WriteReport(fd.Get(), data, sizeof data);
  }

  void Store(const unsigned char* bytes, size_t count) {
    CString text;
    for (size_t i = 0; i < count; ++i) text.AppendFormat("%02X", bytes[i]);
    {
      std::lock_guard lock(receiveLock);
      received = text;
    }
    // Cleared only once the text is stored, so the next report cannot go out before the answer to
    // this one can be read.
    replyOutstanding = false;
  }

  // Reads what is there; a report (or a failure) completes a read and counts.
  void Read() {
    std::vector<unsigned char> report;
    switch (wb::devices::ReadReport(fd.Get(), hidraw, gathered, report)) {
      case wb::devices::ReportRead::Report: Store(report.data(), report.size()); break;
      case wb::devices::ReportRead::Failed: readError = true; break;
      case wb::devices::ReportRead::None: return;
    }
    std::lock_guard lock(countLock);
    ++readCount;
  }
};

CHidDevice::CHidDevice() = default;
CHidDevice::~CHidDevice() { Close(); }

void CHidDevice::Enumerate(std::vector<CString>& products, std::vector<CString>& manufacturers, std::vector<CString>& ids) {
  m_list = wb::devices::EnumerateHidDevices();
  products.clear();
  manufacturers.clear();
  ids.clear();
  for (const auto& entry : m_list) {
    products.push_back(entry.product);
    manufacturers.push_back(entry.manufacturer);
    ids.push_back(entry.hardwareId);
  }
}

// True says that the position still names the listed device, not that it opened: a node that
// cannot be opened also gives true, with IsOpen false.
bool CHidDevice::Open(int position) {
  if (position < 0 || position >= GetListSize()) return false;
  // The device set may have changed since the list was made: the position must still name the
  // same device.
  const auto now = wb::devices::EnumerateHidDevices();
  const auto& wanted = m_list[static_cast<size_t>(position)];
  if (position >= static_cast<int>(now.size()) || now[static_cast<size_t>(position)].path != wanted.path ||
      now[static_cast<size_t>(position)].hardwareId != wanted.hardwareId) {
    return false;
  }
  // Comes after the check, so a position that no longer fits leaves the device that is open now
  // undisturbed.
  Close();
  const int fd = wb::devices::OpenDeviceNode(wanted.path);
  if (fd < 0) return true;
  m_link = std::make_shared<Link>(fd, wb::devices::IsHidrawNode(wanted.path));
  return true;
}

bool CHidDevice::StartReading(int position) {
  // An already open device is kept, whatever the position says.
  if (!IsOpen()) Open(position);
  if (!IsOpen()) return false;
  // The worker holds the Link itself, so the data it uses lives on even if the device object drops
  // its own reference.
  std::shared_ptr<Link> link = m_link;
  m_worker.Start([link](const wb::CStopSignal& stop) {
    while (!stop.Requested()) {
      CString next;
      {
        // A queued text waits for the reply to the last report written (the read that follows a
        // write on a device that answers every report).
        std::lock_guard lock(link->queueLock);
        if (!link->queue.empty() && !link->replyOutstanding) {
          next = link->queue.front();
          link->queue.erase(link->queue.begin());
        }
      }
      // A read error closes the link on the UI thread's next tick; until then nothing is sent.
      if (!next.IsEmpty() && !link->readError) link->Write(next);
      if (link->open && !link->readError) {
        // Enqueue does not wake the worker, so the wait is kept to 10 ms, after which the queue is
        // looked at again.
        const wb::WaitResult ready = wb::WaitReady(link->fd.Get(), POLLIN, stop, 10);
        if (ready == wb::WaitResult::Stopped) break;
        if (ready == wb::WaitResult::Ready) link->Read();
        if (ready == wb::WaitResult::Error) link->readError = true;
      } else {
        // With nothing left to read, this serves as a pause that a stop can end, and keeps the
        // loop from spinning.
        wb::WaitReady(-1, POLLIN, stop, 10);
      }
    }
  });
  return true;
}

void CHidDevice::Close() {
  // The worker is stopped first, so that normally nobody is reading when the Link is let go.
  m_worker.Stop();
  m_link.reset();
}

void CHidDevice::CheckReadError() {
  if (m_link && m_link->readError) Close();
}

bool CHidDevice::IsOpen() const { return m_link && m_link->open; }

CString CHidDevice::GetReceived() const {
  if (!m_link) return CString();
  std::lock_guard lock(m_link->receiveLock);
  return m_link->received;
}

void CHidDevice::Enqueue(const CString& text) {
  if (!m_link) return;
  std::lock_guard lock(m_link->queueLock);
  m_link->queue.push_back(text);
}

void CHidDevice::RemoveQueued(const CString& text) {
  if (!m_link) return;
  std::lock_guard lock(m_link->queueLock);
  auto& queue = m_link->queue;
  // Drops every queued text that contains the given one anywhere: removing "01" takes out "0102"
  // as well as "A01B".
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const CString& q) { return q.Find(text.GetString()) >= 0; }),
              queue.end());
}

int CHidDevice::GetReadCount() const {
  if (!m_link) return 0;
  std::lock_guard lock(m_link->countLock);
  return m_link->readCount;
}

void CHidDevice::MarkReadError() {
  if (m_link) m_link->readError = true;
}

// Goes past the queue and writes on the caller's thread. It gives false when nothing is open or
// the last report is still unanswered, and the text is then not kept for later.
bool CHidDevice::WriteNow(const CString& text) {
  CheckReadError();
  return m_link && m_link->Write(text);
}
