// The teaching goals of an engine and the progress component that counts them.
#include <algorithm>

#include "engine/EnginePhases.h"
#include "engine/TeachingGoal.h"

void CTeachingGoals::Add(ITeachingGoal* goal) {
  if (!goal || std::find(m_goals.begin(), m_goals.end(), goal) != m_goals.end()) return;
  m_goals.push_back(goal);
  if (!PhasesOf(m_engine).IsLoading()) UpdateProgress();
}

void CTeachingGoals::Remove(ITeachingGoal* goal, bool update) {
  auto it = std::find(m_goals.begin(), m_goals.end(), goal);
  if (it == m_goals.end()) return;
  m_goals.erase(it);
  if (update && !PhasesOf(m_engine).IsLoading()) UpdateProgress();
}

void CTeachingGoals::UpdateProgress() {
  // Does nothing while loading or with no progress component set, so a caller needs neither check.
  if (!PhasesOf(m_engine).IsLoading() && m_progress) m_progress->Update();
}

void CTeachingGoals::SetProgress(IGoalProgress* progress) { m_progress = progress; }

void CTeachingGoals::ForgetProgress(IGoalProgress* progress) {
  // Clears only the component that is set now, so a late call from one already replaced leaves its
  // successor in place.
  if (m_progress == progress) m_progress = nullptr;
}

int CTeachingGoals::CountCompleted() const {
  return static_cast<int>(
      std::count_if(m_goals.begin(), m_goals.end(), [](const ITeachingGoal* g) { return g->IsGoalCompleted(); }));
}

void CTeachingGoals::Reset() {
  // Does not call UpdateProgress itself.
  for (ITeachingGoal* goal : m_goals) goal->SetGoalCompleted(false);
}

std::vector<CString> CTeachingGoals::GetReport() const {
  std::vector<CString> lines;
  for (size_t i = 0; i < m_goals.size(); ++i) {
    const ITeachingGoal* goal = m_goals[i];
    CString line = goal->GetGoalLabel();
    // The number is the place in the list, so removing an earlier goal renumbers the unlabelled
    // ones after it.
    if (line.IsEmpty()) line = FormatString("Goal%d", static_cast<int>(i + 1));
    if (goal->IsGoalCompleted()) {
      const int s = goal->GetGoalSeconds();
      const int hours = s / 3600;
      // For 3725 seconds, hours is 1, the minutes are 62 - 60 = 2 and the seconds 5, giving
      // 01:02:05. Hours do not wrap at a day: 90000 seconds give 25:00:00.
      line += FormatString(", Completed in %02d:%02d:%02d", hours, s / 60 - hours * 60, s % 60);
    }
    lines.push_back(line);
  }
  return lines;
}
