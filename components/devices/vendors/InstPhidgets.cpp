/*
 * Runs the life of one board: the device object is created at the first open, reports attachment
 * through callbacks, and is closed and deleted with the component. The attach and detach callbacks
 * only post sync events; OnSyncEvent then changes the state and fires the outputs. An open
 * therefore just starts a search, and m_attached turns true only once an attach event has passed
 * the board id check. Values live in one slot per output, which the getters answer from. Derived
 * kinds supply the constructor, handlers and ids, and share the helpers for inputs and reports.
 */
#include "components/devices/vendors/InstPhidgets.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "components/devices/DeviceLibraries.h"
#include "model/Connector.h"
#include "platform/Debug.h"
#include "util/RegistryAccess.h"
#include "util/StringUtils.h"

namespace {

// A dotted address: a "." after position 0, the next after position 2, the next after position 4.
bool LooksLikeIpAddress(const CString& text) {
  const int a = text.Find('.');
  if (a <= 0) return false;
  const int b = text.Find('.', a + 1);
  if (b <= 2) return false;
  const int c = text.Find('.', b + 1);
  return c > 4;
}

std::atomic<bool> g_passwordWarned{false};

}  // namespace

// The slots are counted here and not added to later, so the base constructor must already have
// made the output pins.
CInstPhidgets::CInstPhidgets(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstIOComponentBase(typeId, parent, position), m_cell(this), m_kept(static_cast<size_t>(GetOutputCount())) {
  QueueForAfterLoad();
}

CInstPhidgets::~CInstPhidgets() {
  // Must come first: a kind callback that loads the cell from now on gets null instead of a
  // component being torn down.
  m_cell.store(nullptr);
  const wb::phidgets::Api* api = m_handle ? wb::phidgets::GetApi(false) : nullptr;
  if (!api) return;
  if (m_attached) {
    m_attached = false;
    api->CPhidget_close(m_handle);
  }
  // Deleting the library object ends its callbacks, the attach and detach ones included.
  api->CPhidget_delete(m_handle);
  m_handle = nullptr;
}

DWORD CInstPhidgets::GetRequiredLibraries() { return wb::kNeedsPhidgets; }

void CInstPhidgets::Fire(int index) {
  if (CConnectorOut* out = GetOutput(index)) out->SendTrigger(NewTriggerId());
}

// Called from Open and not from the constructor, where the virtual Creator and SetHandlers would
// still resolve to the base versions. The handlers are set before any open, so the first
// attachment is not missed. Without a creator the handle stays null and Open gives up.
void CInstPhidgets::CreateDevice() {
  const wb::phidgets::Api* api = Library();
  const CreateEntry create = Creator();
  if (!api || !create) return;
  (api->*create)(&m_handle);
  if (!m_handle) return;
  SetHandlers(*api);
  api->CPhidget_set_OnDetach_Handler(
      m_handle, [](wb::phidgets::Handle, void* user) { static_cast<CInstPhidgets*>(user)->OnDetach(); return 0; },
      this);
  api->CPhidget_set_OnAttach_Handler(
      m_handle, [](wb::phidgets::Handle, void* user) { static_cast<CInstPhidgets*>(user)->OnAttach(); return 0; },
      this);
}

void CInstPhidgets::OnDetach() { PostSyncEvent(new SyncEventBase(wb::phidgets::kDetachEvent)); }
void CInstPhidgets::OnAttach() { PostSyncEvent(new SyncEventBase(wb::phidgets::kAttachEvent)); }

CInstPhidgets::OpenRequest CInstPhidgets::ParseAddress(const CString& text) {
  std::vector<CString> parts;
  SplitString(text, parts, ",", false, true);
  OpenRequest r;
  if (parts.empty()) return r;
  r.serial = std::atoi(parts[0].GetString());
  if (parts.size() == 1) {
    r.kind = OpenRequest::kLocal;
    return r;
  }
  r.server = parts[1];
  if (parts.size() == 2) {
    r.kind = OpenRequest::kRemote;
  } else if (parts.size() == 3 && LooksLikeIpAddress(parts[1])) {
    r.kind = OpenRequest::kRemoteIP;
    r.port = std::atoi(parts[2].GetString());
  } else if (parts.size() == 3) {
    r.kind = OpenRequest::kRemote;
    r.password = parts[2];
    r.passwordInText = true;
  } else {
    r.kind = OpenRequest::kRemoteIP;
    r.port = std::atoi(parts[2].GetString());
    r.password = parts[3];
    r.passwordInText = true;
  }
  return r;
}

CString CInstPhidgets::StoredPassword(const CString& server) {
  if (server.IsEmpty()) return CString();
  CRegistry reg;
  const CString key = CString(wb::kAppSettingsKey) + "\\Phidgets Passwords";
  if (!reg.SetRoot(HKEY_CURRENT_USER) || !reg.SetKey(key.GetString(), false, true)) return CString();
  return reg.ReadString(server.GetString(), CString());
}

void CInstPhidgets::Open() {
  const wb::phidgets::Api* api = Library();
  if (!api) return;
  if (!m_handle) CreateDevice();
  if (!m_handle) return;
  // The old connection is dropped and reported on output 0 before the new address is read, so a
  // re-open shows as detached until the next attach event.
  m_attached = false;
  api->CPhidget_close(m_handle);
  Fire(0);
  CConnectorIn* address = GetInput(1);
  OpenRequest r = ParseAddress(address ? address->GetString(NewTriggerId()) : CString());
  // The exchange runs only when the text holds a password, so other addresses do not use up the
  // one warning.
  if (r.passwordInText && !g_passwordWarned.exchange(true)) {
    OutputDebugString(
        "Phidgets: a password written in the address text is saved with the schematic and sent in the clear; "
        "keep it in the settings store instead");
  }
  if (!r.passwordInText) r.password = StoredPassword(r.server);
  switch (r.kind) {
    case OpenRequest::kAny:
      api->CPhidget_open(m_handle, -1);
      break;
    case OpenRequest::kLocal:
      api->CPhidget_open(m_handle, r.serial);
      break;
    case OpenRequest::kRemote:
      api->CPhidget_openRemote(m_handle, r.serial, r.server.GetString(), r.password.GetString());
      break;
    case OpenRequest::kRemoteIP:
      api->CPhidget_openRemoteIP(m_handle, r.serial, r.server.GetString(), r.port, r.password.GetString());
      break;
  }
}

void CInstPhidgets::L2R_TriggerId(DWORD, WORD inIndex) {
  if (m_synth && inIndex == 0) Open();
}

const wb::phidgets::Api* CInstPhidgets::DeviceInput(DWORD triggerId, WORD inIndex, bool whileDetached) {
  if (!m_synth) return nullptr;
  if (inIndex < 2) {
    // The qualified call bypasses virtual dispatch; a kind's override that uses this prologue
    // would otherwise be entered again without end.
    CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
    return nullptr;
  }
  return (whileDetached ? m_handle != nullptr : m_attached) ? Library() : nullptr;
}

bool CInstPhidgets::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 0 ? m_attached : Kept(outIndex).b; }
int CInstPhidgets::R2L_GetInt(DWORD, WORD outIndex) { return Kept(outIndex).i; }
float CInstPhidgets::R2L_GetFloat(DWORD, WORD outIndex) { return Kept(outIndex).f; }
CString CInstPhidgets::R2L_GetString(DWORD, WORD outIndex) { return Kept(outIndex).s; }

CInstPhidgets::OutputValue& CInstPhidgets::Kept(int index) {
  if (index >= 0 && index < static_cast<int>(m_kept.size())) return m_kept[static_cast<size_t>(index)];
  // The spare is reset at each use, so a value written to an index out of range never shows up in
  // a later read.
  m_spare = OutputValue();
  return m_spare;
}

bool CInstPhidgets::StoreEvent(SyncEventBase* event) {
  const int type = event->GetTypeCode();
  // The event type doubles as the output index: a float event of type 3 sets the float of slot 3.
  // Starting at 1 keeps out the attach (0) and detach (-1) events.
  if (type < 1 || type >= static_cast<int>(m_kept.size())) return false;
  OutputValue& v = m_kept[static_cast<size_t>(type)];
  if (auto* e = dynamic_cast<SyncEvent<float>*>(event)) v.f = e->GetValue();
  else if (auto* e = dynamic_cast<SyncEvent<int>*>(event)) v.i = e->GetValue();
  else if (auto* e = dynamic_cast<SyncEvent<bool>*>(event)) v.b = e->GetValue();
  else if (auto* e = dynamic_cast<SyncEvent<CString>*>(event)) v.s = e->GetValue();
  else return false;
  return true;
}

bool CInstPhidgets::InLinked(int index) {
  CConnectorIn* in = GetInput(index);
  return in && in->HasLinks();
}

void CInstPhidgets::ReadChosenUnitFloats(int (*const* getters)(wb::phidgets::Handle, int, double*), int count,
                                         int first) {
  for (int k = 0; k < count; ++k) {
    // Seeded with the kept value, so a getter that writes nothing leaves the output as it was.
    double v = Kept(first + k).f;
    getters[k](m_handle, m_unit, &v);
    Kept(first + k).f = static_cast<float>(v);
  }
}

bool CInstPhidgets::SetChosenUnitFloat(const wb::phidgets::Api& api, DWORD triggerId, WORD inIndex, int first,
                                       std::initializer_list<UnitFloatSetter> setters) {
  // With first 3, input 4 gives k = 1 and calls the second setter, so the list must follow the
  // order of the inputs.
  const int k = inIndex - first;
  if (k < 0 || k >= static_cast<int>(setters.size())) return false;
  (api.*setters.begin()[k])(m_handle, m_unit, InFloat(inIndex, triggerId));
  return true;
}

void CInstPhidgets::OnReportEvent(SyncEventBase* event, int first, int last) {
  const int type = event->GetTypeCode();
  if (type < first || type > last) CInstPhidgets::OnSyncEvent(event);
  else if (StoreEvent(event)) Fire(type);
}

void CInstPhidgets::ReadChosenUnitStopped(int (*getStopped)(wb::phidgets::Handle, int, int*)) {
  int answer = Kept(2).b ? 1 : 0;
  getStopped(m_handle, m_unit, &answer);
  if ((answer == 1) == Kept(2).b) return;
  Kept(2).b = answer == 1;
  Fire(2);
}

void CInstPhidgets::OnUnitBoardEvent(SyncEventBase* event, bool reported,
                                     int (*wb::phidgets::Api::*count)(wb::phidgets::Handle, int*),
                                     int (*wb::phidgets::Api::*stopped)(wb::phidgets::Handle, int, int*)) {
  const int type = event->GetTypeCode();
  const wb::phidgets::Api* api = Library();
  if (type == wb::phidgets::kAttachEvent || type == wb::phidgets::kDetachEvent) {
    // The base goes first, so the attached flag is settled and the linked inputs are applied
    // before the unit count is read and output 1 fires.
    CInstPhidgets::OnSyncEvent(event);
    if (api && m_handle) (api->*count)(m_handle, &Kept(1).i);
    Fire(1);
  } else if (reported && StoreEvent(event)) {
    Fire(type);
    if (type == 4 && stopped && api && m_handle) ReadChosenUnitStopped(api->*stopped);
  } else {
    CInstPhidgets::OnSyncEvent(event);
  }
}

void CInstPhidgets::Unregister(CInst* component) {
  CInstIOComponentBase::Unregister(component);
  if (!m_attached || !m_handle) return;
  if (const wb::phidgets::Api* api = Library()) {
    // The handle is kept, so a later Open can use the same device object again.
    m_attached = false;
    api->CPhidget_close(m_handle);
  }
}

void CInstPhidgets::AfterLoad() {
  for (int i = 0; i < GetOutputCount(); ++i) Fire(i);
}

bool CInstPhidgets::IsInputLinked(int i) {
  CConnectorIn* in = GetInput(i);
  // Input 0, the open trigger, is reported as unlinked even when it has a link.
  return i != 0 && in && in->HasLinks();
}

void CInstPhidgets::TakeAttach() {
  bool accepted = false;
  if (const wb::phidgets::Api* api = Library(); api && m_handle) {
    // The id stays 0 if the library does not fill it in, and is then judged by IsDeviceId like any
    // other. Output 0 fires for a refused board too.
    int id = 0;
    api->CPhidget_getDeviceID(m_handle, &id);
    accepted = IsDeviceId(id);
    if (!accepted) api->CPhidget_close(m_handle);
  }
  m_attached = accepted;
  Fire(0);
}

void CInstPhidgets::ReapplyLinkedInputs() {
  for (int i = 2; i < GetInputCount(); ++i) {
    CConnectorIn* in = GetInput(i);
    // Goes through the virtual L2R_TriggerId, so the kind's own handling sends the value to the
    // board. Trigger inputs are left out because replaying one would carry out its action.
    if (in && in->HasLinks() && in->GetType() != ConnectorTypes::Trigger) L2R_TriggerId(NewTriggerId(), static_cast<WORD>(i));
  }
}

void CInstPhidgets::OnSyncEvent(SyncEventBase* event) {
  switch (event->GetTypeCode()) {
    case wb::phidgets::kAttachEvent:
      TakeAttach();
      // Needs the attached flag already set, since DeviceInput by default gives null for these
      // inputs while no board is attached.
      if (m_attached) ReapplyLinkedInputs();
      break;
    case wb::phidgets::kDetachEvent:
      m_attached = false;
      Fire(0);
      break;
    default:
      break;
  }
}
