/*
 * Runs the choice of channels and sample format for a WAV export without a window. Callers put
 * lists of control values into a process-wide queue; a modal run takes the front list and applies
 * it through SetControl, after which the getters report the outcome. One mutex guards the queue
 * and the entry counter.
 */
#include "components/media/sequencer/DlgSeqExportWave.h"

#include <deque>
#include <mutex>

namespace {
std::mutex g_dlgSeqExportWaveMutex;
struct QueuedAnswers {
  unsigned entry;
  std::vector<std::pair<int, int>> answers;
};
std::deque<QueuedAnswers> g_answers;
unsigned g_lastEntry = 0;
}  // namespace

CDlgSeqExportWave::CDlgSeqExportWave(int channelCount) : m_channelCount(channelCount) {
  // A medium of two channels starts with boxes 0 and 1 checked, 2 and 3 clear.
  for (int k = 0; k < 4; ++k) m_checked[k] = channelCount > k;
}

unsigned CDlgSeqExportWave::QueueAnswers(std::vector<std::pair<int, int>> answers) {
  std::lock_guard lock(g_dlgSeqExportWaveMutex);
  g_answers.push_back({++g_lastEntry, std::move(answers)});
  return g_lastEntry;
}

void CDlgSeqExportWave::ForgetAnswers(unsigned entry) {
  std::lock_guard lock(g_dlgSeqExportWaveMutex);
  // Once a modal run has taken the entry, nothing matches and the queue stays as it is.
  std::erase_if(g_answers, [entry](const QueuedAnswers& queued) { return queued.entry == entry; });
}

CDlgSeqExportWave::AnswerRange CDlgSeqExportWave::RangeOf(int id) {
  static const char* const kBoxes[] = {"the channel 1 box", "the channel 2 box", "the channel 3 box", "the channel 4 box"};
  if (id >= kFirstChannelBox && id < kFirstChannelBox + 4) return {kBoxes[id - kFirstChannelBox], "0 or 1"};
  if (id == kFormatGroup) return {"the sample format", "0 to 4 (8-bit, 16-bit, 24-bit, 32-bit PCM, float)"};
  if (id == kCancel) return {"Cancel", "1"};
  return {};
}

bool CDlgSeqExportWave::TakesAnswer(int id, int value) {
  if (id >= kFirstChannelBox && id < kFirstChannelBox + 4) return value == 0 || value == 1;
  if (id == kFormatGroup) return value >= 0 && value <= 4;
  return id == kCancel && value == 1;
}

int CDlgSeqExportWave::DoModal() {
  std::vector<std::pair<int, int>> answers;
  {
    std::lock_guard lock(g_dlgSeqExportWaveMutex);
    if (!g_answers.empty()) {
      // The list is moved out under the lock and applied after it, so other threads can queue
      // meanwhile.
      answers = std::move(g_answers.front().answers);
      g_answers.pop_front();
    }
  }
  for (const auto& [id, value] : answers) {
    // Answers before the cancel have already been applied, later ones are dropped. Cancel with
    // value 0 goes on to SetControl, which ignores that id.
    if (id == kCancel && value) return kCancel;
    SetControl(id, value);
  }
  return kOk;
}

void CDlgSeqExportWave::SetControl(int id, int value) {
  const int box = id - kFirstChannelBox;
  if (box >= 0 && box < 4) {
    if (IsChannelEnabled(box)) m_checked[box] = value != 0;  // a disabled box keeps its state
  } else if (id == kFormatGroup) {
    m_format = value;
  }
}

std::vector<int> CDlgSeqExportWave::GetSelectedChannels() const {
  std::vector<int> channels;
  for (int k = 0; k < 4; ++k)
    if (m_checked[k] && k < m_channelCount) channels.push_back(k);
  return channels;
}

int CDlgSeqExportWave::GetSampleFormat() const {
  return m_format == 0 || m_format == 2 || m_format == 3 || m_format == 4 ? m_format : 1;
}
