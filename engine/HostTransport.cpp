// The process-wide host transport values, their dirty flags and their listener lists.
#include "engine/HostTransport.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/EnginePhases.h"

namespace {

constexpr double kInitial[HOST_VALUE_COUNT] = {120.0, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0};

// Every engine of the process reads these. Their writers (setupProcessing, the transport of a
// process call, the advance per rendered sample) hold the global engine mutex, so writes never
// meet; readers outside it (listeners, compiled code, other threads) do, so every field is an
// atomic, read and written without locked instructions on the per-sample path. The 32-bit copies
// stay plain floats, as compiled code binds their addresses and loads them directly; C++ reaches
// them through atomic_ref only. A raised dirty flag is published after its value (release), and the
// notification pass takes it with acquire, so a listener reads the new value.
struct Transport {
  std::atomic<double> values[HOST_VALUE_COUNT];
  alignas(std::atomic_ref<float>::required_alignment) float floats[HOST_VALUE_COUNT];
  std::atomic<BYTE> dirty[HOST_VALUE_COUNT];
  Transport() { Reset(); }
  void Reset() {
    for (int i = 0; i < HOST_VALUE_COUNT; ++i) {
      values[i].store(kInitial[i], std::memory_order_relaxed);
      std::atomic_ref<float>(floats[i]).store(static_cast<float>(kInitial[i]), std::memory_order_relaxed);
      dirty[i].store(0, std::memory_order_release);
    }
  }
};
static_assert(std::atomic<double>::is_always_lock_free && std::atomic_ref<float>::is_always_lock_free);

Transport& State() {
  static Transport transport;
  return transport;
}

// The lists, guarded by a re-entrant lock: a listener may join or leave from inside its call.
struct Lists {
  std::recursive_mutex lock;
  std::vector<IPlaybackInfoListener*> lists[HOST_VALUE_COUNT];
};

Lists& Listeners() {
  static Lists lists;
  return lists;
}

bool ValidIndex(int i) { return i >= 0 && i < HOST_VALUE_COUNT; }

std::uint64_t BitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// Stores a value and its 32-bit copy (flags copy their bit pattern, all ones or 0; numbers
// convert); true when the previous value differs (an unordered comparison counts as a change;
// flags compare their bit patterns).
bool Store(int i, double value, bool asBits) {
  Transport& t = State();
  const double previous = t.values[i].load(std::memory_order_relaxed);
  t.values[i].store(value, std::memory_order_relaxed);
  const float narrow = asBits ? std::bit_cast<float>(BitsOf(value) != 0 ? ~std::uint32_t{0} : std::uint32_t{0})
                              : static_cast<float>(value);
  std::atomic_ref<float>(t.floats[i]).store(narrow, std::memory_order_relaxed);
  return asBits ? BitsOf(previous) != BitsOf(value) : !(value == previous);
}

void RaiseDirty(int i) { State().dirty[i].store(1, std::memory_order_release); }

// A numeric value: dirty when it changes.
void SetNumber(int i, double value) {
  if (Store(i, value, false)) RaiseDirty(i);
}

bool FlagBits(int i) { return BitsOf(State().values[i].load(std::memory_order_relaxed)) != 0; }

void SetFlag(int i, bool on) {
  if (Store(i, std::bit_cast<double>(on ? ~std::uint64_t{0} : std::uint64_t{0}), true)) RaiseDirty(i);
}

// The start of the bar that holds the position. A signature that gives no usable bar length
// (a zero or non-finite denominator or numerator) keeps the bar start where it is.
bool BarStartOf(double position, double& barStart) {
  const Transport& t = State();
  const double barLength = t.values[HOST_TIME_SIG_NUMERATOR].load(std::memory_order_relaxed) /
                           t.values[HOST_TIME_SIG_DENOMINATOR].load(std::memory_order_relaxed) * 4.0;
  if (!(barLength > 0.0) || !std::isfinite(barLength)) return false;
  barStart = std::trunc(position / barLength) * barLength;
  return true;
}

}  // namespace

IPlaybackInfoListener::~IPlaybackInfoListener() {
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  for (auto& list : l.lists) std::erase(list, this);
}

void SetHostTempo(double bpm) { SetNumber(HOST_TEMPO, bpm); }
void SetHostProjectTime(double beats) { SetNumber(HOST_POSITION, beats); }
void SetHostBarStart(double beats) { SetNumber(HOST_BAR_START, beats); }
void SetHostTimeSigNumerator(double numerator) { SetNumber(HOST_TIME_SIG_NUMERATOR, numerator); }
void SetHostTimeSigDenominator(double denominator) { SetNumber(HOST_TIME_SIG_DENOMINATOR, denominator); }
void SetHostOffline(bool offline) { SetFlag(HOST_OFFLINE, offline); }
void SetHostPlaying(bool playing) { SetFlag(HOST_PLAYING, playing); }

void SetHostPositionAndBar(double beats) {
  SetNumber(HOST_POSITION, beats);
  double bar = 0.0;
  if (BarStartOf(beats, bar)) SetNumber(HOST_BAR_START, bar);
}

void AdvanceTransport(double beats) {
  const double position = State().values[HOST_POSITION].load(std::memory_order_relaxed) + beats;
  Store(HOST_POSITION, position, false);
  double bar = 0.0;
  if (BarStartOf(position, bar)) Store(HOST_BAR_START, bar, false);
  if (beats != 0.0) {
    RaiseDirty(HOST_POSITION);
    RaiseDirty(HOST_BAR_START);
  }
}

void NotifyHostTimeListeners() {
  Transport& t = State();
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  bool haveNumber = false;
  int number = 0;
  for (int i = 0; i < HOST_VALUE_COUNT; ++i) {
    if (!t.dirty[i].exchange(0, std::memory_order_acq_rel)) continue;
    // By index: a listener that leaves during its call shortens the list under the walk.
    auto& list = l.lists[i];
    for (size_t k = 0; k < list.size(); ++k) {
      IPlaybackInfoListener* listener = list[k];
      if (!haveNumber) {
        CSynth* engine = listener->m_playbackSynth;
        if (!engine) continue;
        number = static_cast<int>(PhasesOf(*engine).NewTriggerId());
        haveNumber = true;
      }
      listener->OnHostValueChanged(i, number);
    }
  }
}

void AddHostTimeListener(int valueIndex, IPlaybackInfoListener* listener) {
  if (!ValidIndex(valueIndex) || !listener) return;
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  auto& list = l.lists[valueIndex];
  if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

void RemoveHostTimeListener(int valueIndex, IPlaybackInfoListener* listener) {
  if (!ValidIndex(valueIndex)) return;
  Lists& l = Listeners();
  std::lock_guard<std::recursive_mutex> guard(l.lock);
  auto& list = l.lists[valueIndex];
  auto it = std::find(list.begin(), list.end(), listener);
  if (it != list.end()) list.erase(it);
}

namespace wb {

void ConstructHostTimeListenerLists() { Listeners(); }
void ConstructHostTransportValues() { State(); }

double GetHostValue(int valueIndex) {
  return ValidIndex(valueIndex) ? State().values[valueIndex].load(std::memory_order_relaxed) : 0.0;
}
bool IsHostFlagSet(int valueIndex) { return ValidIndex(valueIndex) && FlagBits(valueIndex); }
bool IsHostValueDirty(int valueIndex) {
  return ValidIndex(valueIndex) && State().dirty[valueIndex].load(std::memory_order_acquire) != 0;
}
const float* GetHostValueFloats() { return State().floats; }

// Lock-free atomics hold their value as the plain type does: compiled code reads the doubles in
// place, one aligned 8-byte load each.
// (An i386 double alone is 4-aligned; its atomic is 8-aligned there too.)
static_assert(sizeof(std::atomic<double>) == sizeof(double) && alignof(std::atomic<double>) >= alignof(double) &&
              alignof(std::atomic<double>) == 8);
const double* GetHostValueDoubles() { return reinterpret_cast<const double*>(State().values); }
void ResetHostTransport() { State().Reset(); }

}  // namespace wb
