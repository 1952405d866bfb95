/*
 * Sends DMX frames through an FTDI adapter, using libftdi1 entries looked up at run time.
 * DmxPort::Open picks the device by its place in the library's list, sets the line up and starts a
 * sender thread, which repeats the current frame until Close stops it. SetChannels replaces the
 * frame under the lock shared with that thread, so new values go out with the next repetition.
 * CInstDMX turns its triggers into these calls and keeps a status text for its output.
 */
#include "components/devices/serial/InstDMX.h"

#include "catalogue/TypeIdNames.h"
#include "components/devices/DeviceLibraries.h"
#include "components/devices/NetworkText.h"
#include "model/Connector.h"

namespace {

struct ftdi_context;
// Mirrors the library's own list node, which Open walks directly, so the order and types of the
// fields must stay as they are.
struct FtdiDeviceList {
  FtdiDeviceList* next;
  void* dev;
};

// The entries of libftdi1 the port uses, in the order of kEntryNames.
struct FtdiApi {
  ftdi_context* (*newContext)();
  void (*freeContext)(ftdi_context*);
  int (*findAll)(ftdi_context*, FtdiDeviceList**, int, int);
  void (*listFree)(FtdiDeviceList**);
  int (*openDev)(ftdi_context*, void*);
  int (*close)(ftdi_context*);
  int (*reset)(ftdi_context*);
  int (*setBaudrate)(ftdi_context*, int);
  int (*setLineProperty)(ftdi_context*, int, int, int);
  int (*setLineProperty2)(ftdi_context*, int, int, int, int);
  int (*setFlowControl)(ftdi_context*, int);
  int (*setRts)(ftdi_context*, int);
  int (*purge)(ftdi_context*);
  int (*write)(ftdi_context*, const unsigned char*, int);
};
// Names and pointers pair up by position, so a new entry goes in the same place in both; a shifted
// one would call the wrong function.
constexpr const char* kEntryNames[] = {"ftdi_new",          "ftdi_free",          "ftdi_usb_find_all",
                                       "ftdi_list_free",    "ftdi_usb_open_dev",  "ftdi_usb_close",
                                       "ftdi_usb_reset",    "ftdi_set_baudrate",  "ftdi_set_line_property",
                                       "ftdi_set_line_property2", "ftdi_setflowctrl", "ftdi_setrts",
                                       "ftdi_usb_purge_buffers", "ftdi_write_data"};

// libftdi's line settings: 8 data bits, 2 stop bits, no parity, break off and on.
constexpr int kBits8 = 8, kStopBits2 = 2, kNoParity = 0, kBreakOff = 0, kBreakOn = 1, kNoFlowControl = 0;
// A bit lasts 4 microseconds, and a byte with its start bit and two stop bits takes 11 bits, or 44
// microseconds; a start code and 512 channels need about 22.6 ms.
constexpr int kBaud = 250000;
constexpr int kSettleMs = 1000, kRestMs = 30;

// The entries, or null when the library or one of them is missing (reported once when `show`).
const FtdiApi* Ftdi(bool show) { return wb::ResolvedApi<FtdiApi>(wb::DeviceLibraryFamily::Ftdi, kEntryNames, show); }

}  // namespace

struct DmxPort::Shared {
  std::mutex lock;
  std::array<unsigned char, kChannels> channels{};
  // Kept for Close alone; the sender works with its own copy of the pointer.
  ftdi_context* context = nullptr;
};

DmxPort::DmxPort() : m_shared(std::make_shared<Shared>()) {}

// Returns 1 when open, 0 when the library or the device is not available, and -1 to -4 for the
// set-up step that failed. While the port runs, the index is ignored and the earlier result
// returned, so a change of device needs Close first.
int DmxPort::Open(int index) {
  if (m_running) return m_openResult;
  const FtdiApi* ftdi = Ftdi(false);
  if (!ftdi) return 0;
  ftdi_context* context = ftdi->newContext();
  if (!context) return 0;
  FtdiDeviceList* list = nullptr;
  const int count = ftdi->findAll(context, &list, 0, 0);
  void* device = nullptr;
  int k = 0;
  for (FtdiDeviceList* node = list; node && index >= 0; node = node->next, ++k) {
    if (k == index) device = node->dev;
  }
  // Has to come before the list is freed, as the device pointer comes from it. A negative index
  // never enters the loop, so device stays null and the result is 0.
  const bool opened = count > index && device && ftdi->openDev(context, device) >= 0;
  if (list) ftdi->listFree(&list);
  if (!opened) {
    ftdi->freeContext(context);
    return 0;
  }
  int result = 1;
  // The chain stops at the first failing step, and its code names that step; the device is then
  // closed before its context is freed.
  if (ftdi->reset(context) < 0) result = -1;
  else if (ftdi->setBaudrate(context, kBaud) < 0) result = -2;
  else if (ftdi->setLineProperty(context, kBits8, kStopBits2, kNoParity) < 0) result = -3;
  else if (ftdi->setFlowControl(context, kNoFlowControl) < 0) result = -4;
  if (result != 1) {
    ftdi->close(context);
    ftdi->freeContext(context);
    return result;
  }
  ftdi->setRts(context, 0);
  ftdi->purge(context);
  m_shared->context = context;
  std::shared_ptr<Shared> shared = m_shared;
  // The pause after the set-up happens on the sender thread, so the UI does not wait for it.
  m_sender.Start([shared, ftdi, context](const wb::CStopSignal& stop) {
    // Without a descriptor this is a plain timed wait that a stop request ends early, which a
    // sleep would not allow.
    if (wb::WaitReady(-1, 0, stop, kSettleMs) == wb::WaitResult::Stopped) return;
    while (!stop.Requested()) {
      std::array<unsigned char, kChannels> packet;
      {
        std::lock_guard guard(shared->lock);
        // Copied under the lock so that a frame never mixes old and new values, and so that
        // SetChannels need not wait for the USB transfers.
        packet = shared->channels;
      }
      // The break marks the start of a frame for the receivers, so it precedes the start code,
      // where 0 announces ordinary channel levels.
      ftdi->setLineProperty2(context, kBits8, kStopBits2, kNoParity, kBreakOn);
      ftdi->setLineProperty2(context, kBits8, kStopBits2, kNoParity, kBreakOff);
      const unsigned char startCode = 0;
      ftdi->write(context, &startCode, 1);
      ftdi->write(context, packet.data(), static_cast<int>(packet.size()));
      if (wb::WaitReady(-1, 0, stop, kRestMs) == wb::WaitResult::Stopped) break;
    }
  });
  m_running = true;
  m_openResult = 1;
  return 1;
}

void DmxPort::Close() {
  if (!m_running) return;
  const FtdiApi* ftdi = Ftdi(false);
  // A sender that does not stop keeps the device: it is closed only once nothing uses it.
  if (m_sender.Stop() && ftdi) {
    ftdi->close(m_shared->context);
    ftdi->freeContext(m_shared->context);
  }
  m_shared->context = nullptr;
  m_running = false;
  m_openResult = 0;
}

void DmxPort::SetChannels(const std::array<unsigned char, kChannels>& channels) {
  std::lock_guard guard(m_shared->lock);
  // Works on a closed port too: the values stay in Shared and go out with the first frame after
  // the next Open.
  m_shared->channels = channels;
}

CInstDMX::CInstDMX(int, CInstCustom* parent, Gdiplus::PointF position) : CInst(TypeIds::DMX, parent, position) {
  QueueForAfterLoad();
}

DWORD CInstDMX::GetRequiredLibraries() { return wb::kNeedsFtdi; }

void CInstDMX::AfterLoad() {
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

CString CInstDMX::R2L_GetString(DWORD, WORD outIndex) { return outIndex == 0 ? m_status : CString(); }

void CInstDMX::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Without the library no trigger has an effect, and the status keeps its text.
  if (!Ftdi(true)) return;
  switch (inIndex) {
    case 1: {
      const int index = InInt(0, triggerId);
      // Needed before Open, which would otherwise return the result of the running port and ignore
      // the new index.
      m_port.Close();
      m_status = m_port.Open(index) > 0 ? "Connected" : "Not found or In Use";
      if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
      break;
    }
    case 2:
      m_port.Close();
      m_status = "Not Connected";
      if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
      break;
    case 4: {
      // 1024 hex characters make at most 512 bytes. The copy below does not check the size, so
      // this cut has to match kChannels.
      const auto bytes = wb::network::BytesOfText(InString(3, triggerId).Left(1024), true);
      // Starts as all zeros, so channels the text leaves out go to 0: "FF80" sets the first to
      // 255, the second to 128 and clears the rest.
      std::array<unsigned char, DmxPort::kChannels> frame{};
      std::copy(bytes.begin(), bytes.end(), frame.begin());
      m_port.SetChannels(frame);
      break;
    }
    default: break;
  }
}
