// The host-information component and the process-wide host information.
#include "components/host/InstVstHostInfo.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "model/Connector.h"

namespace {

// Guarded by its lock as a whole: the values, the set flag and the component list.
struct HostInfo {
  std::recursive_mutex lock;  // a trigger sent by SetHostInfo may reach code that asks again
  CString name;
  CString text;
  int number = 0;
  bool set = false;
  std::vector<CInstVstHostInfo*> components;
};

HostInfo& Info() {
  // Built on the first call, once even if several threads arrive together. The first caller thus
  // fixes its place in the order of construction, and static objects are destroyed in the reverse
  // order.
  static HostInfo info;
  return info;
}

void Join(CInstVstHostInfo* component) {
  HostInfo& info = Info();
  std::lock_guard<std::recursive_mutex> guard(info.lock);
  info.components.push_back(component);
}

void Leave(CInstVstHostInfo* component) {
  HostInfo& info = Info();
  std::lock_guard<std::recursive_mutex> guard(info.lock);
  // Removes each matching entry and does nothing when there is none, so Unregister followed by the
  // destructor is harmless.
  std::erase(info.components, component);
}

}  // namespace

void SetHostInfo(const CString& name, const CString& text, int number) {
  HostInfo& info = Info();
  std::lock_guard<std::recursive_mutex> guard(info.lock);
  info.name = name;
  info.text = text;
  info.number = number;
  // Set before the triggers go out, because a reader that pulls in answer to one must already get
  // the host's values.
  info.set = true;
  // Runs over a copy: a trigger may lead to Join or Leave on this same thread, and changing the
  // list itself would invalidate the loop's iterators.
  for (CInstVstHostInfo* component : std::vector<CInstVstHostInfo*>(info.components)) {
    const DWORD id = component->NewTriggerId();
    for (int i = 0; i < 3; ++i)
      if (CConnectorOut* output = component->GetOutput(i)) output->SendTrigger(id);
  }
}

namespace wb {
void ConstructHostInfo() { Info(); }

void ClearHostInfo() {
  HostInfo& info = Info();
  std::lock_guard<std::recursive_mutex> guard(info.lock);
  // The component list stays as it is, and no trigger is sent.
  info.name = CString();
  info.text = CString();
  info.number = 0;
  info.set = false;
}
}  // namespace wb

CInstVstHostInfo::CInstVstHostInfo(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  Join(this);
}

CInstVstHostInfo::~CInstVstHostInfo() { Leave(this); }

void CInstVstHostInfo::Register(CInst*) {
  Leave(this);  // never twice in the list
  Join(this);
}

void CInstVstHostInfo::Unregister(CInst*) { Leave(this); }

CString CInstVstHostInfo::R2L_GetString(DWORD triggerId, WORD outIndex) {
  if (outIndex > 1) return CString();
  {
    // The lock covers the look at the shared values and is released before the input is pulled, so
    // code upstream does not run under it.
    HostInfo& info = Info();
    std::lock_guard<std::recursive_mutex> guard(info.lock);
    // The outputs give the text first and the name second, the reverse of SetHostInfo's
    // parameters.
    if (info.set) return outIndex == 0 ? info.text : info.name;
  }
  CConnectorIn* input = GetInput(outIndex);
  return input ? input->GetString(triggerId) : CString();
}

int CInstVstHostInfo::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  if (outIndex != 2) return 0;
  {
    HostInfo& info = Info();
    std::lock_guard<std::recursive_mutex> guard(info.lock);
    if (info.set) return info.number;
  }
  CConnectorIn* input = GetInput(2);
  return input ? input->GetInt(triggerId) : 0;
}

void CInstVstHostInfo::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex > 2) return;
  {
    HostInfo& info = Info();
    std::lock_guard<std::recursive_mutex> guard(info.lock);
    // The outputs no longer depend on the inputs, so there is no change to pass on.
    if (info.set) return;
  }
  if (CConnectorOut* output = GetOutput(inIndex)) output->SendTrigger(triggerId);
}
