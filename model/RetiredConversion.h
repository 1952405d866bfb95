// What the placeholder of a retired kind (CInstDeprecated) asks of the components inside its
// module when it converts the retired kind's stored data: the model cannot name the component
// kinds, so they answer through these interfaces.
#pragma once

#include "platform/WinTypes.h"

// A component that keeps a sample of its input (the trigger-sampled switch): samples it again.
class IStoredValueHolder {
 public:
  // Whether the kept value or its kind changed.
  virtual bool UpdateStoredValue(DWORD triggerId) = 0;

 protected:
  ~IStoredValueHolder() = default;
};

// A component that keeps a two-dimensional position in 0..1 (the mouse drag accumulator): the
// old value controls hand it their stored values, scaled to their ranges.
class IDragPosition {
 public:
  // Each coordinate is kept in 0..1.
  virtual void SetPosition(float x, float y) = 0;

 protected:
  ~IDragPosition() = default;
};
