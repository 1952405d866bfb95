// CInstStateMachine (TypeIds::StateMachine): a finite state machine written as a short text on
// input 1 ("s0; 1->1; s1; 1->0;": state declarations "s N;" and transitions "EVENT->TARGET;" of the
// state declared last). An integer event on input 0 takes the first transition of the current
// state for that event; output 0 shows the state number, output 1 whether the last definition
// text was valid as a whole. Input 2 goes back to the first state.
#pragma once

#include <vector>

#include "model/Inst.h"

class CSMachTransition {
 public:
  CSMachTransition(int event, int target) : m_event(event), m_target(target) {}
  virtual ~CSMachTransition() = default;
  int m_event;
  int m_target;
};

class CSMachState {
 public:
  explicit CSMachState(int number) : m_number(number) {}
  void AddTransition(int event, int target) { m_transitions.emplace_back(event, target); }
  int m_number;
  std::vector<CSMachTransition> m_transitions;
};

namespace wb {
// The states a definition text declares, in text order (those before the first error when the
// text is not valid), and whether the whole text is valid.
struct StateMachineDefinition {
  std::vector<CSMachState> states;
  bool valid = false;
};
StateMachineDefinition ParseStateMachine(const CString& text);
}  // namespace wb

class CInstStateMachine : public CInst {
 public:
  CInstStateMachine(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // The Spirit grammar of definition texts (InstStateMachine.cpp); wb::ParseStateMachine runs it.
  struct calculator;

  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_stateNumber; }
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override { return m_valid; }

 private:
  void LoadMachine(const CString& text);
  void Event(DWORD triggerId);
  void Reset(DWORD triggerId);

  std::vector<CSMachState> m_states;
  int m_current = -1;  // index into m_states, -1 for none
  int m_stateNumber = 0;
  bool m_valid = false;
};
