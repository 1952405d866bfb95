// CStateData: the base of the state objects that components hand to the editor's undo actions
// (GetData, SetData): an undoable change keeps the state before and after the edit and gives one
// of them back to the component on undo or redo.
#pragma once

#include <tuple>

class CStateData {
 public:
  CStateData() = default;
  virtual ~CStateData() = default;
  // A deep copy, owned by the caller.
  virtual CStateData* Clone() const = 0;
  // The other object is of the same kind and holds the same state: an edit that leaves it so
  // changed nothing of it.
  virtual bool Equals(const CStateData& other) const = 0;

 protected:
  CStateData(const CStateData&) = default;
  CStateData& operator=(const CStateData&) = default;
};

// Equals of a kind D: `other` is a D and the fields that `fields` ties (a function of a const D&
// answering std::tie of them) compare equal.
template <class D, class Fields>
bool SameStateData(const D& self, const CStateData& other, Fields fields) {
  const auto* same = dynamic_cast<const D*>(&other);
  return same && fields(*same) == fields(self);
}
