// Streams and float arrays: texts, the copy, the capture and the grab.
#include "components/stream/InstStreamArray.h"

#include <algorithm>
#include <cstring>

#include "code/CompiledCode.h"
#include "engine/AudioRoad.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "platform/Mutex.h"

using wb::streamtext::Host;
using wb::streamtext::TableLoad;

// Each lane's index is in1 rounded to an integer and masked with 2047, so 2050 reads entry 2 and
// -1 reads entry 2047. The mask only works while kEntries is a power of two. Indices go through
// tmp because each lane may need a different entry and is fetched on its own.
CString CInstStreamFloatArrayRead::CodeText(int target) {
  CString text = FormatString("__const p_buffer;int mask=%d;int tmp=0;", kEntries - 1);
  text += "cvtps2dq xmm0,in1;pand xmm0,mask;movaps tmp,xmm0;push rcx;";
  for (int lane = 0; lane < 4; ++lane)
    text += FormatString("mov eax,tmp[%d];", lane) + TableLoad(target, "fld", "rcx", "p_buffer", "rax*4") +
            FormatString("fstp out0[%d];", lane);
  return text + "pop rcx;";
}

CInstStreamFloatArrayRead::CInstStreamFloatArrayRead(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamKind(typeId, parent, position) {
  // The text has no per-instance values, so one key serves all instances; the table address comes
  // in through the p_buffer binding.
  UseKindCode("CInstStreamFloatArrayRead", &CodeText);
  BindHost("p_buffer", m_buffer);
  QueueForAfterLoad();
}

void CInstStreamFloatArrayRead::Copy(DWORD triggerId) {
  CConnectorIn* input = GetInput(0);
  const wb::FloatArray* array = input ? input->GetFloatArray(triggerId) : nullptr;
  if (!array || array->empty()) return;
  const size_t n = std::min(array->size(), static_cast<size_t>(kEntries));
  // The running code may read the table meanwhile, as no lock is held. Atomic stores keep each
  // float whole, but the relaxed order lets a sample see a mix of old and new entries.
  for (size_t i = 0; i < n; ++i) std::atomic_ref<float>(m_buffer[i]).store((*array)[i], std::memory_order_relaxed);
}

void CInstStreamFloatArrayRead::AfterLoad() { Copy(NewTriggerId()); }

void CInstStreamFloatArrayRead::L2R_TriggerId(DWORD triggerId, WORD) { Copy(triggerId); }

// ---------------------------------------------------------------------------------------------

CString CInstStreamToFloatArray::CodeText(int channels, int target) {
  const Host counter(target, "rbx", "p_counter");
  const Host buffer(target, "rcx", "p_buffer");
  const Host samples(target, "rdx", "p_nSamples");
  CString text = "__const p_buffer;__const p_counter;__const p_nSamples;push rbx;push rcx;push rdx;";
  // The write position is pushed because eax then steps by N per channel: with N = 1024 and
  // position 10, channel 0 writes index 10 and channel 1 index 1034. The pop brings 10 back for
  // the increment.
  text += counter.Load() + buffer.Load() + samples.Load() + "mov eax," + counter.At() + ";push rax;";
  for (int i = 0; i < channels; ++i)
    text += FormatString("fld in%d[0];fstp ", i) + buffer.Indexed("rax*4") + ";add eax," + samples.At() + ";";
  // The wrap tests for equality with N, so the position must be below N on entry. SetLength keeps
  // this by setting both values under one lock.
  text += "pop rax;inc eax;cmp eax," + samples.At() + ";jnz skipReset;xor eax,eax;skipReset:mov " + counter.At() +
          ",eax;pop rdx;pop rcx;pop rbx;";
  return text;
}

// The last two inputs are the length and the trigger; those before them are channels. The buffers
// get their largest size here and are never resized, since the compiled code holds their
// addresses.
CInstStreamToFloatArray::CInstStreamToFloatArray(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstOwnEndPoint(typeId, parent, position),
      m_channels(std::max(1, GetInputCount() - 2)),
      m_capture(static_cast<size_t>(m_channels) * kMaxSamples),
      m_snapshot(static_cast<size_t>(m_channels) * kMaxSamples),
      m_arrays(static_cast<size_t>(m_channels), wb::FloatArray(1024)) {
  const int channels = m_channels;
  // The text differs by channel count, so the count is part of the cache key.
  const CString key = FormatString("CInstStreamToFloatArray%d", channels);
  if (CInstStreamKind::m_synth && !UseCachedCode(key))
    CompileCode(key, CodeText(channels, wb::kBuildCodeTarget));
  BindHost("p_buffer", m_capture.data());
  BindHost("p_counter", &m_writeCounter);
  BindHost("p_nSamples", &m_samples);
  RegisterEndPoint();
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstStreamToFloatArray::~CInstStreamToFloatArray() { UnregisterEndPoint(); }

CString CInstStreamToFloatArray::GetDescription() {
  const CString text = CInstStreamKind::GetDescription();
  return m_channels > 1 ? FormatString(text.GetString(), m_channels) : text;
}

// The lock covers the position and N together, so the running code never meets an old position
// with a smaller N. A length of 0 or less becomes 1.
void CInstStreamToFloatArray::SetLength(int n) {
  n = std::clamp(n, 1, kMaxSamples);
  for (wb::FloatArray& array : m_arrays) array.resize(static_cast<size_t>(n), 0.0f);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_writeCounter = 0;
  m_samples = n;
}

// Under the lock the capture is merely copied; the slower reordering works on the snapshot
// afterwards, so the audio side waits less.
void CInstStreamToFloatArray::Grab(DWORD triggerId) {
  size_t n = 0;
  size_t c = 0;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    n = static_cast<size_t>(m_samples);
    c = static_cast<size_t>(m_writeCounter);
    std::copy_n(m_capture.begin(), n * static_cast<size_t>(m_channels), m_snapshot.begin());
  }
  if (c >= n) c = 0;
  for (size_t i = 0; i < m_arrays.size(); ++i) {
    // The write position c holds the oldest sample. With n = 4 and c = 1, a channel stored as e b
    // c d comes out as b c d e.
    const auto first = m_snapshot.begin() + static_cast<std::ptrdiff_t>(i * n);
    wb::FloatArray& array = m_arrays[i];
    array.assign(first + static_cast<std::ptrdiff_t>(c), first + static_cast<std::ptrdiff_t>(n));
    array.insert(array.end(), first, first + static_cast<std::ptrdiff_t>(c));
  }
  // Triggers go out after all arrays are filled, so a receiver that reads several channels gets
  // them from the same grab.
  for (int i = 0; i < GetOutputCount(); ++i) GetOutput(i)->SendTrigger(triggerId);
}

void CInstStreamToFloatArray::AfterLoad() {
  CInstStreamKind::AfterLoad();
  CConnectorIn* length = GetInput(m_channels);
  SetLength(length ? length->GetInt(NewTriggerId()) : 0);
}

void CInstStreamToFloatArray::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == m_channels) {
    SetLength(GetInput(inIndex)->GetInt(triggerId));
  } else if (inIndex == m_channels + 1) {
    Grab(triggerId);
  }
}

void CInstStreamToFloatArray::L2R_ReLink(DWORD passId, WORD) {
  if (CInstStreamKind::m_synth) AudioRoadOf(*CInstStreamKind::m_synth).RelinkAudioOutput(passId);
}

// The array stays owned by this component, and its contents change with the next grab or length
// change.
wb::FloatArray* CInstStreamToFloatArray::R2L_GetFloatArray(DWORD, WORD outIndex) {
  return outIndex < m_arrays.size() ? &m_arrays[outIndex] : nullptr;
}

