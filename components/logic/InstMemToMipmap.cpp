// The mipmap builder.
#include "components/logic/InstMemToMipmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/generic/Fft.h"
#include "model/Connector.h"

namespace {
// The most floats the levels may take (256 MiB): larger ladders are not built.
constexpr long long kMaxLevelFloats = 1LL << 26;
// Sizes the two state arrays in LowPass, and Build clamps the stage input to it, so neither array
// can be overrun.
constexpr int kMaxStages = 5;
}  // namespace

CInstMemToMipmap::CInstMemToMipmap(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  QueueForAfterLoad();
}

// The source is left first, so it no longer lists this component as a dependent while the levels
// are torn down.
CInstMemToMipmap::~CInstMemToMipmap() {
  LeaveSource();
  DestroyPrevious();
  DestroyCurrent();
}

// The harmonics come to n / 2, and the result is log2(n / 2) * h cut down to a whole number, h
// being levels per octave. With n = 3000 and h = 1, log2(1500) is about 10.55, which gives 10
// levels. Zero, negative, infinite and NaN results all give 0, which makes Build stop.
int CInstMemToMipmap::LevelCount(int n, float h) {
  if (n <= 0) return 0;
  const float harmonics = 22050.0f / (44100.0f / static_cast<float>(n));
  const float levels = std::log10(harmonics) / std::log10(2.0f) * h;
  return levels > 0.0f && std::isfinite(levels) ? static_cast<int>(levels) : 0;
}

void CInstMemToMipmap::LeaveSource() {
  if (m_source) m_source->RemoveDependent(this);
  m_source = nullptr;
}

// The list is emptied before the deletes, so code that runs during them finds no half-deleted
// list. The blocks go before the floats they were made over, and assigning a fresh vector, unlike
// clear(), also gives up the capacity.
void CInstMemToMipmap::DestroyPrevious() {
  const wb::MemBlockList gone = std::move(m_previousLevels);
  m_previousLevels.clear();
  for (CMemBlock* block : gone) delete block;
  m_previousData = std::vector<float>();
}

void CInstMemToMipmap::DestroyCurrent() {
  const wb::MemBlockList gone = std::move(m_levels);
  m_levels.clear();
  for (CMemBlock* block : gone) delete block;
  m_data = std::vector<float>();
}

// Makes one block per wave and level over a single float buffer. The old blocks and their buffer
// are set aside rather than freed; moving the vector keeps its storage in place, so the old
// blocks' pointers stay good until DestroyPrevious.
void CInstMemToMipmap::Build(DWORD triggerId) {
  DestroyPrevious();
  m_previousLevels = std::move(m_levels);
  m_previousData = std::move(m_data);
  m_levels.clear();
  m_data = std::vector<float>();
  LeaveSource();
  CConnectorIn* sourceIn = GetInput(0);
  CMemBlock* source = sourceIn ? sourceIn->R2L_GetMemArray(triggerId) : nullptr;
  if (!source) return;
  auto readInt = [&](int i) { return GetInput(i) ? GetInput(i)->GetInt(triggerId) : 0; };
  auto readFloat = [&](int i) { return GetInput(i) ? GetInput(i)->GetFloat(triggerId) : 0.0f; };
  const int n = readInt(1);
  const float fc = readFloat(2);
  const int stages = std::clamp(readInt(4), 0, kMaxStages);
  const bool fftMode = GetInput(5) && GetInput(5)->GetBoolean(triggerId);
  const float h = readFloat(3);
  // The dependency is entered before the checks below, so a source that yields no levels is still
  // tracked and m_source is cleared when it goes.
  m_source = source;
  source->AddDependent(this);
  // A zero or negative n has to stop here, before it becomes a divisor.
  if (static_cast<long long>(n) * 4 <= 0 || !source->GetData()) return;
  // Counts whole waves; bytes left over at the end are ignored. With n = 2048, 32768 bytes hold
  // 32768 / 8192 = 4 waves.
  const int waves = source->GetLength() / (4 * n);
  const int levels = LevelCount(n, h);
  const long long floats = static_cast<long long>(n) * waves * levels;
  if (waves <= 0 || levels <= 0 || floats > kMaxLevelFloats) return;
  // The buffer gets its full size at once, because the blocks made below keep pointers into it and
  // a later growth would move it.
  m_data.assign(static_cast<size_t>(floats), 0.0f);
  const size_t levelFloats = static_cast<size_t>(n) * static_cast<size_t>(waves);
  // The transform length: n rounded up to a power of two.
  const int length = 1 << static_cast<int>(std::ceil(std::log10(static_cast<double>(n)) / std::log10(2.0)));
  std::vector<double> re(fftMode ? static_cast<size_t>(length) : 0);
  std::vector<double> im(re.size());
  for (int k = 0; k < levels; ++k) {
    float* level = m_data.data() + levelFloats * static_cast<size_t>(k);
    // Each level starts from the untouched source, not from the level before, so filtering does
    // not pile up from level to level.
    std::memcpy(level, source->GetData(), levelFloats * sizeof(float));
    // The cutoff halves every h levels: with fc = 20000 and h = 2, level 2 is filtered at 10000. h
    // cannot be zero here, since levels would then be 0.
    if (!fftMode && stages > 0) LowPass(level, levelFloats, fc / std::pow(2.0f, static_cast<float>(k) / h), stages);
    for (int w = 0; w < waves; ++w) {
      float* wave = level + static_cast<size_t>(w) * static_cast<size_t>(n);
      // Blocks are listed level by level, so wave w of level k is entry k * waves + w: with 4
      // waves, wave 1 of level 2 is entry 9.
      m_levels.push_back(new CMemBlock(wave, n * 4, 0));
      if (fftMode) BrickWall(wave, n, static_cast<float>(k) / h, re, im);
    }
  }
}

// The cascade of one-pole stages over a level's waves, its state running on across the waves.
void CInstMemToMipmap::LowPass(float* samples, size_t count, float cutoff, int stages) {
  // The pole coefficient for a fixed rate of 44100 samples per second. A cutoff of about 7019
  // gives c = exp(-1), about 0.37, so each pole covers about 63% of the distance to its input per
  // sample.
  const double c = std::exp(static_cast<double>(cutoff) * -6.28318 / 44100.0);
  double p[kMaxStages] = {};
  double q[kMaxStages] = {};
  for (size_t s = 0; s < count; ++s) {
    double x = samples[s];
    for (int j = 0; j < stages; ++j) {
      // Each stage is two one-pole filters in a row, p feeding q, and q is the input of the next
      // stage.
      p[j] += (1.0 - c) * (x - p[j]);
      q[j] += (1.0 - c) * (p[j] - q[j]);
      x = q[j];
    }
    samples[s] = static_cast<float>(x);
  }
}

// One wave cut in the frequency domain: the bins from U to K - 1 of its transform cleared, K
// falling with the level's octave (octaves = level / levels per octave).
void CInstMemToMipmap::BrickWall(float* wave, int n, float octaves, std::vector<double>& re, std::vector<double>& im) {
  // Both buffers are shared by all waves and still hold the last result, so the imaginary part and
  // the padding beyond n must be zeroed each time.
  std::fill(re.begin(), re.end(), 0.0);
  std::fill(im.begin(), im.end(), 0.0);
  for (int s = 0; s < n; ++s) re[static_cast<size_t>(s)] = wave[s];
  const int length = static_cast<int>(re.size());
  wb::FFT(1, length, re.data(), im.data());
  const int top = static_cast<int>((1.0f - 1.0f / std::pow(2.0f, octaves + 1.0f)) * static_cast<float>(n)) - 1;
  const int bottom = (n - top + 1) / 2;
  for (int b = std::max(bottom, 0); b < top && b < length; ++b) {
    re[static_cast<size_t>(b)] = 0.0;
    im[static_cast<size_t>(b)] = 0.0;
  }
  wb::FFT(-1, length, re.data(), im.data());
  for (int s = 0; s < n; ++s) wave[s] = static_cast<float>(re[static_cast<size_t>(s)]);
}

// The old levels outlive the trigger, so receivers still pointing at them can fetch the new list
// before they are deleted.
void CInstMemToMipmap::BuildAndAnnounce(DWORD triggerId) {
  Build(triggerId);
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  DestroyPrevious();
}

void CInstMemToMipmap::L2R_TriggerId(DWORD triggerId, WORD) { BuildAndAnnounce(triggerId); }

void CInstMemToMipmap::AdaptInputTypes(int inputIndex) {
  CConnectorIn* input = GetInput(inputIndex);
  // Acts when the source input has lost its last link; a new link does not cause a build here.
  if (inputIndex == 0 && input && !input->HasLinks()) BuildAndAnnounce(NewTriggerId());
}

void CInstMemToMipmap::Register(CInst*) { BuildAndAnnounce(NewTriggerId()); }
void CInstMemToMipmap::AfterLoad() { BuildAndAnnounce(NewTriggerId()); }

void CInstMemToMipmap::Unregister(CInst*) {
  LeaveSource();
  DestroyPrevious();
  DestroyCurrent();
}

wb::MemBlockList* CInstMemToMipmap::R2L_GetMemArray2(DWORD, WORD) { return m_levels.empty() ? nullptr : &m_levels; }

// The count in the heading is the number of blocks, that is waves times levels.
CString CInstMemToMipmap::R2L_GetString(DWORD, WORD) {
  CString text = FormatString("n waves=%d\r\n", static_cast<int>(m_levels.size()));
  text += "index\tsize in bytes\r\n";
  for (size_t k = 0; k < m_levels.size(); ++k)
    text += FormatString("%d\t\t%d\t\r\n", static_cast<int>(k), m_levels[k]->GetLength());
  return text;
}

// The source goes: its levels go with it (the data waits for the next build).
void CInstMemToMipmap::OnMemBlockGone(CMemBlock* block) {
  if (block != m_source) return;
  // No RemoveDependent here, because the block itself is going; clearing the pointer keeps a later
  // LeaveSource from touching it.
  m_source = nullptr;
  DestroyPrevious();
  m_previousLevels = std::move(m_levels);
  m_levels.clear();
  const wb::MemBlockList gone = std::move(m_previousLevels);
  m_previousLevels.clear();
  for (CMemBlock* level : gone) delete level;
}
