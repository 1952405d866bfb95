// CDlgSeqExportWave: the dialog that chooses the channels and the sample format of a WAV export
// of an audio medium. Four channel check boxes (controls 32601 to 32604, channels 1 to 4; a box
// is enabled and starts checked for a channel the medium has) and a radio group of five sample
// formats (control 32605, starting at index 1).
//
// No window layer shows it in this system: a modal run takes the control values queued for it
// (QueueAnswers, by control id: a check box 0 or 1, the radio group its index), else it ends with
// OK and the starting values, so that an export never blocks a thread.
#pragma once

#include <utility>
#include <vector>

#include "platform/WinTypes.h"

class CDlgSeqExportWave {
 public:
  static constexpr int kTemplate = 32600;
  static constexpr int kFirstChannelBox = 32601;
  static constexpr int kFormatGroup = 32605;
  static constexpr int kOk = IDOK, kCancel = IDCANCEL;

  explicit CDlgSeqExportWave(int channelCount);
  // kOk, or kCancel when the answers set control 2 (the cancel button).
  int DoModal();
  // The value of a control (the data exchange): a check box or the radio group.
  void SetControl(int id, int value);
  bool IsChannelEnabled(int channel) const { return channel >= 0 && channel < 4 && m_channelCount > channel; }
  // The indexes 0 to 3, ascending, whose box is checked and that the medium has.
  std::vector<int> GetSelectedChannels() const;
  // The WAV writer's format: radio index 0, 2, 3 or 4 gives that code, anything else 1 (16-bit).
  int GetSampleFormat() const;

  // The control values of the next modal run (process-wide, first in first out); answers the
  // entry's number for ForgetAnswers.
  static unsigned QueueAnswers(std::vector<std::pair<int, int>> answers);
  // Takes the entry out of the queue when no modal run has taken it yet (an export that ended
  // before its dialog), so that the next run does not take answers meant for another.
  static void ForgetAnswers(unsigned entry);
  // Answers queued while it lives: what no modal run took goes with it.
  class ScopedAnswers {
   public:
    explicit ScopedAnswers(std::vector<std::pair<int, int>> answers) : m_entry(QueueAnswers(std::move(answers))) {}
    ~ScopedAnswers() { ForgetAnswers(m_entry); }
    ScopedAnswers(const ScopedAnswers&) = delete;
    ScopedAnswers& operator=(const ScopedAnswers&) = delete;

   private:
    unsigned m_entry;
  };
  // What a queued answer may set: the control's name and the values it takes ("0 or 1" for a
  // channel box, "0 to 4" for the format group, 1 for Cancel), or null names for an id the dialog
  // has no control of; and whether `value` is one of them.
  struct AnswerRange {
    const char* control = nullptr;
    const char* takes = nullptr;
  };
  static AnswerRange RangeOf(int id);
  static bool TakesAnswer(int id, int value);

 private:
  int m_channelCount;
  bool m_checked[4];
  int m_format = 1;
};
