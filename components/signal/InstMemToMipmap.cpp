// The mipmap builder.
#include "components/signal/InstMemToMipmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/generic/Fft.h"
#include "model/Connector.h"

namespace {
// The most floats the levels may take (256 MiB): larger ladders are not built.
constexpr long long kMaxLevelFloats = 1LL << 26;
// Also the size of the p and q arrays in Build; input 4 is clamped to it, so the stage loop stays
// inside them.
constexpr int kMaxStages = 5;
}  // namespace

CInstMemToMipmap::~CInstMemToMipmap() {
  LeaveSource();
  DestroyPrevious();
  DestroyCurrent();
}

// 22050 / (44100 / n) comes to n / 2 harmonics, whose base-2 logarithm is the number of octaves,
// times h levels each. For n = 3000 that is 1500 harmonics or 10.55 octaves: 10 levels with h = 1,
// 21 with h = 2. A wave of 2 samples has one harmonic, so it gets 0 levels.
int CInstMemToMipmap::LevelCount(int n, float h) {
  if (n <= 0) return 0;
  const float harmonics = 22050.0f / (44100.0f / static_cast<float>(n));
  const float levels = std::log10(harmonics) / std::log10(2.0f) * h;
  // Not-a-number fails the comparison and infinity the finite test, so neither reaches the cast,
  // which is undefined for them.
  return levels > 0.0f && std::isfinite(levels) ? static_cast<int>(levels) : 0;
}

void CInstMemToMipmap::LeaveSource() {
  if (m_source) m_source->RemoveDependent(this);
  m_source = nullptr;
}

// The list is emptied before the blocks are deleted, so code that runs during a deletion finds no
// dying block in it. The floats go last because the blocks were made over them; assigning a new
// vector gives the memory back, which clear() would not do.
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

// The brick-wall cut of one level: each wave of n samples, zero-padded to D = 2^ceil(log2 n)
// (log2 in double precision as log10 n / log10 2), is transformed forward, bins U .. K - 1 of
// both parts are cleared, K = trunc((1 - 1/2^(octaves + 1)) * n) - 1 in single precision and
// U = (n - K + 1) / 2, and the first n real values of the inverse transform replace the wave.
void CInstMemToMipmap::CutWaves(float* level, int n, int waves, float octaves) {
  const int bits = static_cast<int>(std::ceil(std::log10(static_cast<double>(n)) / std::log10(2.0)));
  const int d = 1 << std::clamp(bits, 0, 30);
  // For n = 1024 and octaves = 1, keep is 0.75, k = 768 - 1 = 767 and u = (1024 - 767 + 1) / 2 =
  // 129, so bins 129 to 766 are cleared.
  const float keep = 1.0f - 1.0f / std::pow(2.0f, octaves + 1.0f);
  const int k = static_cast<int>(keep * static_cast<float>(n)) - 1;
  const int u = (n - k + 1) / 2;
  std::vector<double> re(static_cast<size_t>(d)), im(static_cast<size_t>(d));
  for (int w = 0; w < waves; ++w) {
    float* wave = level + static_cast<size_t>(w) * static_cast<size_t>(n);
    // Both buffers serve every wave in turn: without the refill, the padding past n and the
    // imaginary part would still hold the last wave's results.
    std::fill(re.begin(), re.end(), 0.0);
    std::fill(im.begin(), im.end(), 0.0);
    std::copy(wave, wave + n, re.begin());
    wb::FFT(1, d, re.data(), im.data());
    for (int bin = std::max(u, 0); bin < std::min(k, d); ++bin)
      re[static_cast<size_t>(bin)] = im[static_cast<size_t>(bin)] = 0.0;
    wb::FFT(-1, d, re.data(), im.data());
    for (int j = 0; j < n; ++j) wave[j] = static_cast<float>(re[static_cast<size_t>(j)]);
  }
}

// Moves the current ladder aside instead of deleting it, so the old blocks live until
// BuildAndAnnounce has sent its trigger. Each early return leaves m_levels empty, which
// R2L_GetMemArray2 reports as null.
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
  // Registered before the size checks, so the end of the source is noticed even when no level gets
  // built.
  m_source = source;
  source->AddDependent(this);
  // The product is taken in 64 bits, where it cannot wrap; n of 0 or less ends here, ahead of the
  // division by it.
  if (static_cast<long long>(n) * 4 <= 0 || !source->GetData()) return;
  // Never more waves than bytes, so the quotient fits an int.
  const int waves = static_cast<int>(source->GetLength() / (static_cast<long long>(n) * 4));
  const int levels = LevelCount(n, h);
  // 256 waves of 2048 floats in 10 levels take 5,242,880 floats, well under the limit of
  // 67,108,864.
  const long long floats = static_cast<long long>(n) * waves * levels;
  if (waves <= 0 || levels <= 0 || floats > kMaxLevelFloats) return;
  // Sized once for the whole ladder: the blocks are given pointers into it, so it must not grow
  // while they exist.
  m_data.assign(static_cast<size_t>(floats), 0.0f);
  const size_t levelFloats = static_cast<size_t>(n) * static_cast<size_t>(waves);
  for (int k = 0; k < levels; ++k) {
    float* level = m_data.data() + levelFloats * static_cast<size_t>(k);
    // Each level starts again from the source, so the filtering of one level does not add to the
    // next. An incomplete wave at the end of the source is left out.
    std::memcpy(level, source->GetData(), levelFloats * sizeof(float));
    if (fftMode) {
      CutWaves(level, n, waves, static_cast<float>(k) / h);
    } else if (stages > 0) {
      // With fc = 16000 and h = 2 the cutoffs are 16000, about 11314, 8000 and so on. At 8000, c
      // is about 0.32, so each smoother moves 68 percent of the way to its input per sample.
      const float divisor = std::pow(2.0f, static_cast<float>(k) / h);
      const double c = std::exp(static_cast<double>(fc / divisor) * -6.28318 / 44100.0);
      // The filter memories start at zero for each level but run on from one wave into the next.
      double p[kMaxStages] = {};
      double q[kMaxStages] = {};
      for (size_t s = 0; s < levelFloats; ++s) {
        double x = level[s];
        for (int j = 0; j < stages; ++j) {
          // A stage is two smoothers in a row, p feeding q, and q feeds the next stage.
          p[j] += (1.0 - c) * (x - p[j]);
          q[j] += (1.0 - c) * (p[j] - q[j]);
          x = q[j];
        }
        level[s] = static_cast<float>(x);
      }
    }
    // Wave w of level k lands at index k * waves + w: with 256 waves, wave 3 of level 2 is block
    // 515.
    for (int w = 0; w < waves; ++w)
      m_levels.push_back(new CMemBlock(level + static_cast<size_t>(w) * static_cast<size_t>(n), n * 4, MemBlockKinds::Raw));
  }
}

// The trigger goes out between the build and the deletion, so whoever still holds old blocks can
// fetch the new list first. It is sent for an empty ladder too.
void CInstMemToMipmap::BuildAndAnnounce(DWORD triggerId) {
  Build(triggerId);
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
  DestroyPrevious();
}

void CInstMemToMipmap::L2R_TriggerId(DWORD triggerId, WORD) { BuildAndAnnounce(triggerId); }

void CInstMemToMipmap::AdaptInputTypes(int inputIndex) {
  CConnectorIn* input = GetInput(inputIndex);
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

CString CInstMemToMipmap::R2L_GetString(DWORD, WORD) {
  // The figure counts blocks, thus waves times levels: 256 waves in 10 levels show 2560.
  CString text = FormatString("n waves=%d\r\n", static_cast<int>(m_levels.size()));
  text += "index\tsize in bytes\r\n";
  for (size_t k = 0; k < m_levels.size(); ++k)
    text += FormatString("%d\t\t%d\t\r\n", static_cast<int>(k), m_levels[k]->GetLength());
  return text;
}

// The source goes: its levels go with it (the data waits for the next build).
void CInstMemToMipmap::OnMemBlockGone(CMemBlock* block) {
  // The source is forgotten without RemoveDependent, as it is the block itself that announces its
  // end; a later LeaveSource then finds null and does not touch it.
  if (block != m_source) return;
  m_source = nullptr;
  DestroyPrevious();
  m_previousLevels = std::move(m_levels);
  m_levels.clear();
  const wb::MemBlockList gone = std::move(m_previousLevels);
  m_previousLevels.clear();
  for (CMemBlock* level : gone) delete level;
}
