// The trigger thread, the trigger interval clock and the trigger-to-index collector.
#include "components/logic/InstTriggerTiming.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Time.h"

// --- CInstTriggerThread ---

// The component goes under the engine's GUI mutex, so no worker is inside its wave meanwhile;
// workers still waiting for the mutex see the gone mark and end, and the destructor waits for
// them so that none touches the engine after it.
CInstTriggerThread::~CInstTriggerThread() {
  std::unique_lock<CMutex> gui;
  if (m_synth) gui = std::unique_lock<CMutex>(RedrawsOf(*m_synth).GetPaintLock());
  std::unique_lock<std::mutex> lock(m_shared->mutex);
  m_shared->gone = true;
  m_shared->idle.wait(lock, [&] { return m_shared->running == 0; });
}

void CInstTriggerThread::L2R_TriggerId(DWORD, WORD) {
  {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->gone) return;
    ++m_shared->running;
  }
  std::thread(&CInstTriggerThread::Work, this, m_synth, m_shared).detach();
}

void CInstTriggerThread::Work(CInstTriggerThread* self, CSynth* engine, std::shared_ptr<Shared> shared) {
  auto gone = [&] {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->gone;
  };
  // The GUI mutex is tried in short steps: a component going away meanwhile holds it and waits
  // for this worker.
  bool locked = false;
  while (!gone()) {
    if (!engine || RedrawsOf(*engine).GetPaintLock().try_lock()) {
      locked = engine != nullptr;
      if (!gone()) {
        if (CConnectorOut* output = self->GetOutput(0)) output->SendTrigger(self->NewTriggerId());
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (locked) RedrawsOf(*engine).GetPaintLock().unlock();
  std::lock_guard<std::mutex> lock(shared->mutex);
  if (--shared->running == 0) shared->idle.notify_all();
}

// --- CInstTriggerTimeDelta ---

void CInstTriggerTimeDelta::L2R_TriggerId(DWORD triggerId, WORD) {
  if (m_first) {
    m_first = false;
  } else {
    const std::uint64_t now = wb::MonotonicNanoseconds();
    m_interval = static_cast<float>(now - m_last) * 1000.0f / 1e9f;
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  }
  m_last = wb::MonotonicNanoseconds();  // after the wave: the interval runs from its end
}

// --- CInstTriggerToIndex ---

namespace {
// More inputs than a schematic could show: the record is damaged.
constexpr int kMaxSavedInputs = 4096;
}  // namespace

CInstTriggerToIndex::~CInstTriggerToIndex() {
  for (CConnectorIn* spare : m_spares) delete spare;
}

void CInstTriggerToIndex::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  m_last = inIndex;
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

void CInstTriggerToIndex::AppendInput() {
  const int n = GetInputCount();
  if (!m_spares.empty()) {
    CConnectorIn* spare = m_spares.back();
    m_spares.pop_back();
    spare->SetIndex(n);
    m_inputs.push_back(spare);
  } else {
    AddInput(ConnectorTypes::Trigger, 0, 2 * n + 3);
  }
}

void CInstTriggerToIndex::AdaptInputTypes(int) {
  // 1. Spares linked again (an undone unlink) come back with every spare above them.
  size_t lowest = m_spares.size();
  for (size_t k = 0; k < m_spares.size(); ++k)
    if (m_spares[k]->HasLinks()) {
      lowest = k;
      break;
    }
  while (m_spares.size() > lowest) {
    CConnectorIn* spare = m_spares.back();
    m_spares.pop_back();
    spare->SetIndex(GetInputCount());
    m_inputs.push_back(spare);
  }
  // 2. A free input after a linked last one.
  if (!m_inputs.empty() && m_inputs.back()->HasLinks()) AppendInput();
  // 3. No more than one free input at the end.
  while (m_inputs.size() >= 2 && !m_inputs.back()->HasLinks() && !m_inputs[m_inputs.size() - 2]->HasLinks()) {
    m_spares.push_back(m_inputs.back());
    m_inputs.pop_back();
  }
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

void CInstTriggerToIndex::LoadData(CArchive& ar, int fileVersion) {
  int count = 0;
  int ignored = 0;
  if (fileVersion >= 148) {
    ar >> count;
  } else if (fileVersion >= 128) {
    BYTE flag = 0;
    ar >> flag >> ignored >> count >> ignored;
  } else {
    ar >> count >> ignored;
    ++count;
  }
  // A damaged count makes no inputs rather than millions.
  if (count < 0 || count > kMaxSavedInputs)
    throw std::runtime_error(FormatString("Schematic Load: damaged input count (%d) of a trigger-to-index component", count).str());
  for (int k = 0; k < count; ++k) AppendInput();
}

void CInstTriggerToIndex::SaveData(CArchive& ar) { ar << GetInputCount() - 1; }

Gdiplus::RectF CInstTriggerToIndex::GetRect(float zoom) {
  Gdiplus::RectF r = CInst::GetRect(zoom);
  const int pins = std::max(GetInputCount(), GetOutputCount());
  r.Height = std::max(r.Height, static_cast<float>(2 * pins + 3) * zoom);
  return r;
}

Gdiplus::RectF CInstTriggerToIndex::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, 6.0f, 2.0f);
}
