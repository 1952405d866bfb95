/*
 * A trigger at input 4 copies the stored settings into a Job, whose thread sends the note-on,
 * waits on m_wake and sends the note-off. A thread that is through only marks its job done; the
 * next trigger or GetPlayingCount joins it. m_lock guards the job list and the stop flags,
 * m_sendLock the sending. Unregister sets m_stopping, which refuses new notes until Register
 * clears it.
 */
#include "components/media/midi/InstMidiNoteEvent.h"

#include <algorithm>
#include <chrono>

#include "components/media/midi/MidiChannels.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"

// Holds its own copy of the settings, so the note-off matches the note-on even when the inputs
// change in between.
struct CInstMidiNoteEvent::Job {
  BYTE channel, note, velocity;
  int durationMs;
  DWORD onId, offId;
  std::atomic<bool> done{false};
  std::thread thread;
};

CInstMidiNoteEvent::CInstMidiNoteEvent(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInst(typeId, parent, position, engine) {
  QueueForAfterLoad();
}

CInstMidiNoteEvent::~CInstMidiNoteEvent() { FinishNotes(false); }

void CInstMidiNoteEvent::ReadInput(int index, DWORD triggerId) {
  CConnectorIn* in = GetInput(index);
  if (!in) return;
  const int value = in->GetInt(triggerId);
  switch (index) {
    case 0: m_channel = wb::midi::ChannelNibble(value); break;
    // The cast keeps the low byte: 300 becomes 44.
    case 1: m_note = static_cast<BYTE>(value); break;
    case 2: m_velocity = static_cast<BYTE>(value); break;
    case 3: m_durationMs = std::max(0, value); break;
    default: break;
  }
}

void CInstMidiNoteEvent::AfterLoad() {
  for (int i = 0; i < 4; ++i) ReadInput(i, NewTriggerId());
}

void CInstMidiNoteEvent::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex < 4) {
    ReadInput(inIndex, triggerId);
    return;
  }
  if (inIndex != 4) return;
  JoinFinished();
  auto job = std::make_unique<Job>();
  job->channel = m_channel;
  job->note = m_note;
  job->velocity = m_velocity;
  job->durationMs = m_durationMs;
  job->onId = NewTriggerId();
  job->offId = NewTriggerId();
  // The reference stays valid after the move, since m_jobs holds pointers and the Job itself does
  // not move.
  Job& j = *job;
  // Held until j.thread is assigned, so FinishNotes cannot take the job and join a thread that is
  // not there yet.
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_stopping) return;
  m_jobs.push_back(std::move(job));
  j.thread = std::thread([this, &j] { Play(j); });
}

void CInstMidiNoteEvent::Play(Job& job) {
  if (CConnectorOut* out = GetOutput(0)) {
    std::lock_guard<std::mutex> sending(m_sendLock);
    out->SendMidi(job.onId, CMidiMessage(static_cast<BYTE>(MidiStatus::NoteOn | job.channel), job.note, job.velocity));
  }
  bool send = true;
  {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate covers spurious wake-ups and a stop set before the wait began.
    m_wake.wait_for(lock, std::chrono::milliseconds(job.durationMs), [this] { return m_stopping; });
    if (m_stopping) send = m_sendOnStop;
  }
  if (send)
    if (CConnectorOut* out = GetOutput(0)) {
      std::lock_guard<std::mutex> sending(m_sendLock);
      out->SendMidi(job.offId, CMidiMessage(static_cast<BYTE>(MidiStatus::NoteOff | job.channel), job.note, 0));
    }
  job.done = true;
}

void CInstMidiNoteEvent::JoinFinished() {
  std::vector<std::unique_ptr<Job>> finished;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
      if ((*it)->done) {
        finished.push_back(std::move(*it));
        it = m_jobs.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& job : finished) job->thread.join();
}

void CInstMidiNoteEvent::FinishNotes(bool sendNoteOffs) {
  std::vector<std::unique_ptr<Job>> jobs;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
    m_sendOnStop = sendNoteOffs;
    jobs.swap(m_jobs);
  }
  m_wake.notify_all();
  // Joined without m_lock, which the woken threads need to leave their wait; holding it here would
  // deadlock.
  for (auto& job : jobs) job->thread.join();
}

size_t CInstMidiNoteEvent::GetPlayingCount() {
  JoinFinished();
  std::lock_guard<std::mutex> guard(m_lock);
  return m_jobs.size();
}

void CInstMidiNoteEvent::Unregister(CInst* component) {
  CInst::Unregister(component);
  FinishNotes(true);
}

void CInstMidiNoteEvent::Register(CInst* component) {
  CInst::Register(component);
  std::lock_guard<std::mutex> guard(m_lock);
  m_stopping = false;
}
