// CInstGoalProgress (TypeIds::GoalProgress): the progress of a lesson schematic's teaching goals. Output 0
// counts the goals, output 1 the completed ones, output 2 is the report (one line per goal). The
// engine keeps the last one registered and has it recount whenever a goal comes, goes or changes;
// a trigger at input 0 starts the lesson again (every goal not completed).
#pragma once

#include "engine/TeachingGoal.h"
#include "model/Inst.h"

class CInstGoalProgress : public CInst, public IGoalProgress {
 public:
  CInstGoalProgress(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstGoalProgress() override;

  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  // The report lines joined with "\r\n"; empty without goals.
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

  // Recounts from the engine and sends the outputs with one fresh id.
  void Update() override;

 private:
  void SendAll();

  int m_goalCount = 0;
  int m_completedCount = 0;
};
