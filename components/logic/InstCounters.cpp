// Counters, the random integer, the transition detector and the trigger divider.
#include "components/logic/InstCounters.h"

#include <climits>
#include <ctime>

#include "code/CodeRandom.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
// Tells a wired input from one that is missing or has no links, for which the caller picks a
// default.
bool Linked(CInst* component, int index) {
  CConnectorIn* input = component->GetInput(index);
  return input && input->HasLinks();
}
}  // namespace

// --- CInstCounter ---

void CInstCounter::L2R_TriggerId(DWORD, WORD inIndex) {
  // Wraps to 0 at the largest int, since adding 1 there would be signed overflow, which is
  // undefined.
  if (inIndex == 0)
    m_count = m_count == INT_MAX ? 0 : m_count + 1;
  else if (inIndex == 1)
    m_count = 0;
  // Sent after a reset too, even when the count was already 0.
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(NewTriggerId());
}

void CInstCounter::LoadData(CArchive& ar, int) { ar >> m_count; }
void CInstCounter::SaveData(CArchive& ar) { ar << m_count; }

// --- CInstCounterUpDown ---

void CInstCounterUpDown::Fire(int output, DWORD triggerId) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(triggerId);
}

void CInstCounterUpDown::ReadResetValue(DWORD triggerId) {
  // Falls back on m_minimum, so a new minimum must be stored before this is called.
  m_resetValue = Linked(this, 5) ? InInt(5, triggerId) : m_minimum;
}

// Raised to the minimum first, then lowered to the maximum.
void CInstCounterUpDown::ClampCountAndReset() {
  // If the minimum lies above the maximum, the maximum wins: with 10 and 5, a count of 3 goes to
  // 10 and then to 5.
  for (int* v : {&m_count, &m_resetValue}) {
    if (*v < m_minimum) *v = m_minimum;
    if (*v > m_maximum) *v = m_maximum;
  }
}

void CInstCounterUpDown::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // The count before this trigger. Comparing with it keeps the outputs quiet when nothing has
  // moved.
  const int old = m_count;
  const DWORD fresh = NewTriggerId();
  auto stepUp = [&] {
    // Computed in 64 bits: a step at the largest i32 stops at the maximum instead of wrapping.
    long long next = static_cast<long long>(m_count) + 1;
    // Arriving at the limit counts as reaching it. With a maximum of 3, the step from 2 stores 3
    // and fires output 1; a further step stays at 3 and fires nothing, as old is already the
    // maximum. The true result tells mode 2 to turn round.
    if (next >= m_maximum) {
      m_count = m_maximum;
      if (old != m_maximum) Fire(1, fresh);
      return true;
    }
    m_count = static_cast<int>(next);
    return false;
  };
  auto stepDown = [&] {
    long long next = static_cast<long long>(m_count) - 1;
    if (next <= m_minimum) {
      m_count = m_minimum;
      if (old != m_minimum) Fire(2, fresh);
      return true;
    }
    m_count = static_cast<int>(next);
    return false;
  };
  switch (inIndex) {
    case 0:
      if (m_mode == 0) {
        stepUp();
      } else if (m_mode == 1) {
        stepDown();
      } else if (m_mode == 2) {
        if (m_up) {
          // Mode 2 swings between the limits. With 0 and 2 the count runs 0, 1, 2, 1, 0, 1: the
          // step that lands on a limit flips m_up, so the limit is not repeated.
          if (stepUp()) m_up = false;
        } else if (stepDown()) {
          m_up = true;
        }
      }
      // A step checks just the limit it moves towards, so a count that began beyond the other one
      // is brought back here.
      if (m_count > m_maximum) m_count = m_maximum;
      if (m_count < m_minimum) m_count = m_minimum;
      break;
    case 1:
      m_count = m_resetValue;
      if (old != m_resetValue) {
        // A reset onto a limit reports it like a step would. When both limits are equal, output 2
        // fires and not output 1.
        if (m_resetValue == m_minimum)
          Fire(2, fresh);
        else if (m_resetValue == m_maximum)
          Fire(1, fresh);
      }
      if (m_mode == 2) m_up = true;
      break;
    case 2:
      m_maximum = Linked(this, 2) ? InInt(2, triggerId) : INT_MAX - 1;
      ReadResetValue(triggerId);
      ClampCountAndReset();
      break;
    case 3:
      m_minimum = InInt(3, triggerId);
      // Comes after the new minimum is stored, because an unlinked input 5 makes the reset value
      // follow it.
      ReadResetValue(triggerId);
      ClampCountAndReset();
      break;
    case 4:
      m_mode = InInt(4, triggerId);
      // A new mode takes effect at the next step and sends nothing.
      return;
    case 5:
      ReadResetValue(triggerId);
      ClampCountAndReset();
      return;
    default:
      return;
  }
  // Output 0 goes last, after a limit output, and carries the same id.
  if (m_count != old) Fire(0, fresh);
}

void CInstCounterUpDown::AdaptInputTypes(int inputIndex) {
  // Treats the call like a trigger at that setting. Inputs 0 and 1 are left out because they would
  // step or reset the count.
  if (inputIndex >= 2 && inputIndex <= 5) L2R_TriggerId(NewTriggerId(), static_cast<WORD>(inputIndex));
}

void CInstCounterUpDown::AfterLoad() {
  // Set by LoadData for records without the four settings. In other cases the members already hold
  // their values, and pulling the inputs here would overwrite them.
  if (!m_needsAfterLoad) return;
  m_needsAfterLoad = false;
  m_maximum = InInt(2, NewTriggerId());
  m_minimum = InInt(3, NewTriggerId());
  m_mode = InInt(4, NewTriggerId());
  m_resetValue = InInt(5, NewTriggerId());
  if (m_resetValue < m_minimum) m_resetValue = m_minimum;
  if (m_resetValue > m_maximum) m_resetValue = m_maximum;
}

void CInstCounterUpDown::LoadData(CArchive& ar, int fileVersion) {
  BYTE up = 1;
  ar >> m_count >> up;
  m_up = up != 0;
  // Before version 102 the record ends after the direction. Reading on would take bytes that
  // belong to whatever follows, so AfterLoad pulls the settings from the inputs instead.
  if (fileVersion < 102) {
    m_needsAfterLoad = true;
    return;
  }
  ar >> m_maximum >> m_minimum >> m_mode >> m_resetValue;
}

void CInstCounterUpDown::SaveData(CArchive& ar) {
  // The order and widths must match LoadData, which reads the fields one after another.
  ar << m_count << static_cast<BYTE>(m_up ? 1 : 0) << m_maximum << m_minimum << m_mode << m_resetValue;
}

// --- CInstIntRand ---

// The C runtime's rand of the system (0..32767), the process's one generator: seeding it here
// seeds the random fills of code arrays too, as one runtime generator did.
CInstIntRand::CInstIntRand(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_value(wb::CodeArrayRandom().Next()) {}

void CInstIntRand::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) {
    m_value = wb::CodeArrayRandom().Next();
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  } else if (inIndex == 1) {
    int seed = InInt(1, triggerId);
    // Zero stands for the current time in seconds, so two such seedings within one second start
    // the same sequence.
    if (seed == 0) seed = static_cast<int>(static_cast<unsigned>(std::time(nullptr)));
    // m_value stays and no output fires; the new sequence shows at the next trigger on input 0.
    wb::CodeArrayRandom().Seed(static_cast<uint32_t>(seed));
  }
}

void CInstIntRand::LoadData(CArchive& ar, int) { ar >> m_value; }
void CInstIntRand::SaveData(CArchive& ar) { ar << m_value; }

// --- CInstIntTransition ---

void CInstIntTransition::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  const int from = InInt(1, NewTriggerId());
  const int to = InInt(2, NewTriggerId());
  const int value = InInt(0, NewTriggerId());
  // With from 1 and to 3, a value that was 1 at the last trigger and is 3 now fires. Going 1, 2, 3
  // does not, because the previous value is then 2.
  const bool fire = from == m_previous && to == value;
  // Stored whether or not it fires, and before sending, so a trigger that loops back compares with
  // the current value.
  m_previous = value;
  if (fire)
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

// Takes the loaded input value as the starting point, so the first trigger compares with it and
// not with a default.
void CInstIntTransition::AfterLoad() { m_previous = InInt(0, NewTriggerId()); }

// --- CInstTriggerDiv ---

void CInstTriggerDiv::ReadDivisor(DWORD triggerId) {
  m_divisor = InInt(1, triggerId);
  // A new divisor starts a new group, and triggers counted so far are forgotten.
  m_count = 0;
}

void CInstTriggerDiv::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 1) {
    ReadDivisor(NewTriggerId());
    return;
  }
  if (inIndex != 0) return;
  // With a divisor of 3 the third and the sixth trigger pass. A divisor of 1, 0 or below lets each
  // one through.
  if (++m_count >= m_divisor) {
    // Reset before sending, so a trigger that loops back is counted in the next group.
    m_count = 0;
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  }
}

void CInstTriggerDiv::AdaptInputTypes(int inputIndex) {
  if (inputIndex == 1) ReadDivisor(NewTriggerId());
}

void CInstTriggerDiv::AfterLoad() { ReadDivisor(NewTriggerId()); }
