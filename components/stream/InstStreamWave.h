// Streams over memory blocks that other components own (the block on input 0, reached through
// the code's "mem" variable, refreshed in every process on the input's triggers and relinks).
//
// CInstStreamWaveRead (TypeIds::StreamWaveRead): reads frame round(input 1), clamped to the
//   block, every sample: a mono block on both outputs, a stereo block left and right. Without a
//   block, or one of more than two channels, the outputs keep their values.
// CInstStreamWaveReadHop (TypeIds::StreamWaveReadHop): the same every 2^n samples (n on input 2,
//   0..12), holding between.
// CInstStreamWaveArrayRead (TypeIds::StreamWaveArrayRead): from a list of blocks (input 0), reads
//   frame round(input 2) of block round(input 1), both clamped, per lane.
// CInstStreamTableRead (TypeIds::StreamTableRead): a wavetable oscillator over a block of b waves
//   of 2b floats: frequency on input 1 (1.0 is half the sample rate), phase offset on input 2, a
//   rising sync (input 3) restarts the phase; the wave is picked by the frequency, the sample
//   interpolated linearly. The table facts are taken from the block on a trigger at input 0.
// CInstStreamWaveWriteMono (TypeIds::StreamWaveWriteMono): passes input 2 through and writes it
//   at frame round(input 1) when that lies in the block (as mono samples) and the lane runs; a
//   process that is not polyphonic writes lane 0 only.
// CInstStreamWaveWriteStereo (TypeIds::StreamWaveWriteStereo): the same for the pair of inputs 2
//   and 3, written as interleaved frames.
#pragma once

#include <memory>

#include "components/stream/CodeInputBinding.h"
#include "components/stream/InstStreamKind.h"

// What the memory kinds share: the "mem" variable bound to input 0 and pushed to the processes.
class CInstStreamMemKind : public CInstStreamKind {
 public:
  // Takes the kind's code (UseKindCode) and, with the code made, binds "mem" to input 0.
  CInstStreamMemKind(int typeId, CInstCustom* parent, Gdiplus::PointF position, const char* key, TextFn text);
  ~CInstStreamMemKind() override;
  // Input 0: every process takes the block again (other inputs: see the kinds).
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;

 protected:
  void PushMemory(DWORD triggerId);

 private:
  std::unique_ptr<wb::CodeInputBinding> m_binding;
};

// A memory kind whose code is its text alone, cached under the class name.
#define WB_STREAM_MEM_KIND(Name)                                                         \
  class Name : public CInstStreamMemKind {                                               \
   public:                                                                               \
    Name(int typeId, CInstCustom* parent, Gdiplus::PointF position)                      \
        : CInstStreamMemKind(typeId, parent, position, #Name, &CodeText) {}              \
    static CString CodeText(int target);                                                 \
  };

WB_STREAM_MEM_KIND(CInstStreamWaveRead)

class CInstStreamWaveReadHop : public CInstStreamMemKind {
 public:
  CInstStreamWaveReadHop(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  // Inputs 0 and 2: the block again and the hop from input 2.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  unsigned GetHopMask() const { return m_hop; }

 private:
  void UpdateHop(DWORD triggerId);
  alignas(16) unsigned m_hop = 0;
};

class CInstStreamWaveArrayRead : public CInstStreamMemKind {
 public:
  CInstStreamWaveArrayRead(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  // Any input: every process takes the list again; a relink at input 0 goes on as the base's.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
};

class CInstStreamTableRead : public CInstStreamMemKind {
 public:
  CInstStreamTableRead(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CString CodeText(int target);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  // The facts: samples per wave, the last wave, the sample and wave masks and the wave shift.
  float GetSampleMul() const { return m_sampleMul.Get(); }
  int GetWaveMask() const { return m_waveMask.Get(); }
  int GetBits() const { return m_bits.Get(); }

 private:
  void UpdateFacts(DWORD triggerId);
  HostLanes<float> m_sampleMul;
  HostLanes<float> m_waveLimit;
  HostLanes<int> m_sampleMask;
  HostLanes<int> m_waveMask;
  HostLanes<int> m_bits;  // lane 0 only: a shift count
};

WB_STREAM_MEM_KIND(CInstStreamWaveWriteMono)
WB_STREAM_MEM_KIND(CInstStreamWaveWriteStereo)
