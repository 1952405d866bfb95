// The editor-open component.
#include "components/host/InstVSTEditorOpen.h"

#include "engine/Synth.h"
#include "model/Connector.h"
#include "platform/RunMode.h"

CInstVSTEditorOpen::CInstVSTEditorOpen(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  if (m_synth) m_synth->AddEditorOpenComponent(this);
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstVSTEditorOpen::~CInstVSTEditorOpen() {
  // Unlike Unregister, the destructor leaves the synth's list alone once the synth is closing.
  if (m_synth && !m_synth->Phases().IsClosing()) m_synth->RemoveEditorOpenComponent(this);
}

void CInstVSTEditorOpen::Register(CInst*) {
  if (m_synth) m_synth->AddEditorOpenComponent(this);
}

void CInstVSTEditorOpen::Unregister(CInst*) {
  if (m_synth) m_synth->RemoveEditorOpenComponent(this);
}

void CInstVSTEditorOpen::AfterLoad() {
  const int mode = RunMode();
  // Run modes 2 and 3 get the first trigger after loading; in the others the output stays silent
  // here.
  if (mode < 2 || mode > 3) return;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

// Read from the synth at each question, so the component holds no copy that could go stale.
bool CInstVSTEditorOpen::R2L_GetBoolean(DWORD, WORD) { return m_synth && m_synth->IsEditorOpen(); }
