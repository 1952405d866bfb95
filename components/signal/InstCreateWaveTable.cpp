// The wave-table builder.
#include "components/signal/InstCreateWaveTable.h"

#include <algorithm>

#include "components/signal/BandLimitedTables.h"
#include "model/Connector.h"

namespace {
// Builds band-limited tables on a trigger at kBuild or after loading and publishes them as the
// component's memory block. Build pulls the other inputs with one trigger id, plans the shape,
// chooses a block, fills it and passes it to ReplaceMemBlock with the callback that triggers the
// outputs. Triggers at other inputs do nothing by themselves.
enum Pin { kPeriod = 0, kKeepConstant = 1, kLimits = 2, kBuild = 3 };
}  // namespace

CInstCreateWaveTable::CInstCreateWaveTable(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstMemProducer(typeId, parent, position) {
  QueueForAfterLoad();
}

void CInstCreateWaveTable::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == kBuild) Build(triggerId);
}

void CInstCreateWaveTable::Build(DWORD triggerId) {
  // Copies: the later pulls may run code that changes the arrays the sources hold.
  wb::FloatArray period;
  if (CConnectorIn* input = GetInput(kPeriod))
    if (const wb::FloatArray* values = input->GetFloatArray(triggerId))
      period.assign(values->begin(), values->begin() + std::min<size_t>(values->size(), wb::kMaxWaveTableLength));
  CConnectorIn* keepInput = GetInput(kKeepConstant);
  const bool keepConstant = keepInput && keepInput->GetBoolean(triggerId);
  wb::IntArray limits;
  if (CConnectorIn* input = GetInput(kLimits))
    if (const wb::IntArray* values = input->GetIntArray(triggerId)) limits = *values;

  // An empty list counts as no list, so passing &limits is right even when nothing was pulled.
  const wb::WaveTableShape shape = wb::PlanBandLimitedTables(period.size(), &limits);
  wb::OwnedMemBlock next;
  if (shape.count > 0) {
    // At most 2^27 samples of 4 bytes, 2^29 bytes, so the cast to int below cannot overflow.
    const size_t bytes = shape.Samples() * sizeof(float);
    const CMemBlock* current = m_current.block;
    // Only the byte size is compared: 8 samples by 4 tables reuses a block of 16 by 2.
    if (current && static_cast<size_t>(current->GetLength()) == bytes)
      next = m_current;  // the same length and count: overwritten in place
    else
      next = MakeBlock(static_cast<int>(bytes), 1);
    if (next.memory)
      wb::FillBandLimitedTables(period.data(), shape, keepConstant, &limits, static_cast<float*>(next.memory));
  }
  // Also reached with an empty next, as when the period has fewer than 2 samples.
  wb::ReplaceMemBlock(m_current, next, [&] {
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
    if (CConnectorOut* output = GetOutput(1)) output->SendTrigger(triggerId);
  });
}
