// CStateData: the base of the state objects that components hand to the editor's undo actions
// (GetData, SetData): an undoable change keeps the state before and after the edit and gives one
// of them back to the component on undo or redo.
#pragma once

class CStateData {
 public:
  CStateData() = default;
  virtual ~CStateData() = default;
  // A deep copy, owned by the caller.
  virtual CStateData* Clone() const = 0;

 protected:
  CStateData(const CStateData&) = default;
  CStateData& operator=(const CStateData&) = default;
};
