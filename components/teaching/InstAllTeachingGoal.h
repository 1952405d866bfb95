// CInstAllTeachingGoal (TypeIds::AllTeachingGoal): one goal of a lesson schematic. The first
// trigger that reaches its input, whatever value type is wired there, completes the goal and
// records the whole seconds the engine's clock had run; the goal-progress component reports it by
// its label. A new label or a retyped input starts the goal again. The completion and its seconds
// are saved.
#pragma once

#include "components/generic/InstAllBase.h"
#include "engine/TeachingGoal.h"
#include "model/StateData.h"

// The completion and its seconds, as the editor's undo keeps them: a link drawn into a completed
// goal retypes its input, which starts it again; undoing the link gives them back.
class CTeachingGoalStateData : public CStateData {
 public:
  CTeachingGoalStateData(bool completed, int seconds) : m_completed(completed), m_seconds(seconds) {}
  CStateData* Clone() const override { return new CTeachingGoalStateData(*this); }
  bool Equals(const CStateData& other) const override {
    const auto fields = [](const CTeachingGoalStateData& d) { return std::tie(d.m_completed, d.m_seconds); };
    return SameStateData(*this, other, fields);
  }
  bool m_completed;
  int m_seconds;
};

class CInstAllTeachingGoal : public CInstAllBase, public ITeachingGoal {
 public:
  CStateData* GetData() override { return new CTeachingGoalStateData(m_completed, m_seconds); }
  void SetData(CStateData* data) override;
  CInstAllTeachingGoal(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstAllTeachingGoal() override;

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  void OnTypesChanged(DWORD triggerId) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void SetLabel(const CString& label) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // ITeachingGoal
  CString GetGoalLabel() const override { return m_label; }
  bool IsGoalCompleted() const override { return m_completed; }
  void SetGoalCompleted(bool completed) override { m_completed = completed; }
  int GetGoalSeconds() const override { return m_seconds; }

 private:
  void Reset();

  bool m_completed = false;
  int m_seconds = 0;
};
