// ITeachingGoal: what the engine asks of a teaching goal (the goal component of a lesson
// schematic): its label, whether it is completed, and how long it took. Goals join the engine's
// list (CTeachingGoals, reached with GoalsOf(engine)) while they are registered; the
// goal-progress component counts and reports them (IGoalProgress).
#pragma once

#include <vector>

#include "engine/EngineService.h"
#include "platform/CString.h"

class ITeachingGoal {
 public:
  virtual ~ITeachingGoal() = default;
  virtual CString GetGoalLabel() const = 0;
  virtual bool IsGoalCompleted() const = 0;
  virtual void SetGoalCompleted(bool completed) = 0;
  // The seconds the goal took to complete.
  virtual int GetGoalSeconds() const = 0;
};

// IGoalProgress: the goal-progress component, which the engine asks to recount whenever a goal
// comes, goes or changes.
class IGoalProgress {
 public:
  virtual ~IGoalProgress() = default;
  virtual void Update() = 0;
};

class CArchive;
class CSynth;

// The teaching goals of the schematic (borrowed; not twice) and the progress component that
// counts them; the progress recounts on every change except while loading. The engine owns one.
class CTeachingGoals : private CEngineService {
 public:
  using CEngineService::CEngineService;  // the owner: its phases

  void Add(ITeachingGoal* goal);
  // Without the update, for a goal that goes while the engine closes (what shows the progress
  // may be gone already).
  void Remove(ITeachingGoal* goal, bool update = true);
  void UpdateProgress();
  void SetProgress(IGoalProgress* progress);
  void ForgetProgress(IGoalProgress* progress);
  int GetCount() const { return static_cast<int>(m_goals.size()); }
  int CountCompleted() const;
  void Reset();
  // One line per goal: its label (else "Goal%d", 1-based), and for a completed goal
  // ", Completed in HH:MM:SS".
  std::vector<CString> GetReport() const;

 private:
  std::vector<ITeachingGoal*> m_goals;
  IGoalProgress* m_progress = nullptr;
};

CTeachingGoals& GoalsOf(CSynth& engine);


// The goals listed in a lesson file's goal record, from the archive's start: u16 version (above
// 5000: minus 5000; below 136: no goals), i32 count, then per goal a string s and an i32 k, as
// "s,k", with a further i32 m as "s,k,m" when k is 1. An archive shorter than its counts throws
// the archive's exception.
std::vector<CString> ReadGoalList(CArchive& ar);
// The goal list of a lesson or module file: empty when the file does not exist or cannot be
// opened. A file that starts with "PK" is read through the compressed container. A record
// shorter than its counts throws the archive's exception, a damaged container
// std::runtime_error.
std::vector<CString> ReadGoalDataFromFile(const CString& path);
