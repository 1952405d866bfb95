// CInstShellExecute (TypeIds::ShellExecute): starts another program when input 2 triggers.
// Input 0 is the program (or "open", or "runas" followed by a program), input 1 its parameters,
// written as a Windows command line: white space separates them, double quotes keep white space
// in one, a backslash before a quote makes it plain. The program always gets these arguments one
// by one (no shell reads them). With input 3 (use the shell) the program, or the desktop's opener
// for "open" and documents, starts on its own and output 0 fires at once with whether it
// started; without it the program runs hidden as a child whose output is read and discarded, and
// output 0 fires on the 100 ms tick after it ended, true only when it exited with status 0. A
// trigger while a child runs is ignored; deleting the component ends a child that still runs.
#pragma once

#include <memory>

#include "components/logic/InstTickerBase.h"

class CInstShellExecute : public CInstTickerBase<100> {
 public:
  CInstShellExecute(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstShellExecute() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override { return m_success; }
  bool IsInputLinked(int i) override;
  // Reports a run that has ended.
  void Tick() override;

  // Whether a child is still being run (tests).
  bool IsRunning() const { return m_run != nullptr; }

 private:
  struct Run;
  bool m_success = false;
  std::unique_ptr<Run> m_run;
};
