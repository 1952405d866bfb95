// IRemoveListener<T>: told by an object (a sound process) when it is removed or reset, so that
// whoever keeps a pointer to it can let go.
#pragma once

template <typename T>
class IRemoveListener {
 public:
  virtual ~IRemoveListener() = default;
  virtual void OnRemove(T* removed) = 0;
};
