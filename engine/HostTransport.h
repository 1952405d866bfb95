// The host transport values: tempo, project position, bar start, time signature, offline and
// playing, as the host reports them block by block. They are process-wide, shared by every engine
// of the process, each kept as a 64-bit float and as a 32-bit copy that compiled stream code reads
// through host pointers. Offline and playing hold the all-ones bit pattern for true, 0 for false.
//
// A setter raises the value's dirty flag when the value changes; NotifyHostTimeListeners, once per
// host block, tells the listeners of every dirty value in one pass, all with the same sequence
// number (a new trigger id of the first listener's engine that has one). The setters run with the
// global engine mutex held, which serialises instances processing on several threads; the values,
// their copies and the flags are atomics for the readers outside it (a flag raised after its value
// is stored, so the pass reads the new value). The listener lists are guarded so that components may join and leave from
// the UI thread meanwhile.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

class CSynth;

enum HostValue : int {
  HOST_TEMPO = 0,
  HOST_POSITION = 1,
  HOST_BAR_START = 2,
  HOST_TIME_SIG_NUMERATOR = 3,
  HOST_TIME_SIG_DENOMINATOR = 4,
  HOST_OFFLINE = 5,
  HOST_PLAYING = 6,
  HOST_VALUE_COUNT = 7,
};

// A follower of host values. The destructor leaves every list it joined.
class IPlaybackInfoListener {
 public:
  explicit IPlaybackInfoListener(CSynth* engine) : m_playbackSynth(engine) {}
  virtual ~IPlaybackInfoListener();
  IPlaybackInfoListener(const IPlaybackInfoListener&) = delete;
  IPlaybackInfoListener& operator=(const IPlaybackInfoListener&) = delete;

  virtual void OnHostValueChanged(int valueIndex, int sequenceNumber) = 0;

  CSynth* m_playbackSynth;
};

void SetHostTempo(double bpm);
void SetHostProjectTime(double beats);
void SetHostBarStart(double beats);
void SetHostTimeSigNumerator(double numerator);
void SetHostTimeSigDenominator(double denominator);
// Sets the position and the start of its bar (a bar is numerator / denominator * 4 beats).
void SetHostPositionAndBar(double beats);
void SetHostOffline(bool offline);
void SetHostPlaying(bool playing);
// One sample's worth of beats while the host plays: the position and its bar start move on.
void AdvanceTransport(double beats);
// The notification pass (see above).
void NotifyHostTimeListeners();
// Joins the list of a value (not twice); leaves its first occurrence. Indexes outside 0..6 are
// ignored.
void AddHostTimeListener(int valueIndex, IPlaybackInfoListener* listener);
void RemoveHostTimeListener(int valueIndex, IPlaybackInfoListener* listener);

namespace wb {

// The host's transport for one block, as its process call hands it over: the play state and
// position, tempo, bar, time signature and cycle, each value after the flag that tells whether it
// is valid. The product engine sets the host transport values from it and hands it to the
// sequencer, which follows the host with it (the cycle is its loop); the command line's stand-in
// transport makes one for the sequencer too. Positions in music are in beats (quarter notes).
struct CHostTransport {
  bool playing = false;
  double sampleRate = 0.0;
  std::int64_t projectTimeSamples = 0;
  bool tempoValid = false;
  double tempo = 0.0;  // beats a minute
  bool projectTimeMusicValid = false;
  double projectTimeMusic = 0.0;
  bool barPositionValid = false;
  double barPositionMusic = 0.0;
  bool timeSigValid = false;
  int timeSigNumerator = 0;
  int timeSigDenominator = 0;
  bool cycleValid = false;
  bool cycleActive = false;
  double cycleStartMusic = 0.0;
  double cycleEndMusic = 0.0;
};

// Make the listener lists and the values with their 32-bit copies if they are not made yet;
// start-up calls them at their places in the order of process-wide objects.
void ConstructHostTimeListenerLists();
void ConstructHostTransportValues();
// The values as stored (offline and playing as bit patterns: test with IsHostFlagSet).
double GetHostValue(int valueIndex);
bool IsHostFlagSet(int valueIndex);
bool IsHostValueDirty(int valueIndex);
// The 32-bit copies, in index order: the address compiled code binds.
const float* GetHostValueFloats();
// The 64-bit values, in index order (offline and playing as bit patterns): the address that
// double-precision stream code binds.
const double* GetHostValueDoubles();
// Back to the initial values, flags clear, lists kept (tests and a fresh start).
void ResetHostTransport();
}  // namespace wb
