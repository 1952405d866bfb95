// CInstMidiNoteEvent (TypeIds::MidiNoteEvent): on a trigger at input 4, plays one note on output
// 0: a note-on of the channel, note and velocity of inputs 0 to 2 and, the duration of input 3
// later (in milliseconds; a negative one is 0), its note-off. Each note runs on a thread of its
// own, so notes overlap freely. Unregistering the component ends the waits at once with their
// note-offs and joins the threads; destroying it ends them without sending.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/Inst.h"

class CInstMidiNoteEvent : public CInst {
 public:
  CInstMidiNoteEvent(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  ~CInstMidiNoteEvent() override;
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  // Notes still playing (their threads not yet joined).
  size_t GetPlayingCount();

 private:
  struct Job;
  void ReadInput(int index, DWORD triggerId);
  void Play(Job& job);
  // Wakes every waiting note (sending its note-off when `sendNoteOffs`) and joins the threads.
  void FinishNotes(bool sendNoteOffs);
  void JoinFinished();

  BYTE m_channel = 0;
  BYTE m_note = 64;
  BYTE m_velocity = 127;
  int m_durationMs = 500;

  std::mutex m_lock;
  // Held while a note's thread sends on the output: the notes' threads send one at a time, so
  // what the output reaches never takes two messages at once from this component.
  std::mutex m_sendLock;
  std::condition_variable m_wake;
  bool m_stopping = false;
  bool m_sendOnStop = true;
  std::vector<std::unique_ptr<Job>> m_jobs;
};
