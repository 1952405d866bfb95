// wb::ArrayAnswer<Base>: a component whose array outputs answer from one wb::GenericArray. Each of
// the four array pulls asks the member for the array behind the output (PulledArray, given the
// pulled array type) and answers its list when that array holds the type's elements; null
// otherwise.
// wb::ElementAnswer<Base>: the same for the element outputs (float, int, text, point), from one
// wb::ArrayElement (PulledElement, given the pulled element kind); the kind's empty value when
// there is none or it is of another kind.
#pragma once

#include <optional>

#include "code/ConnectorTypeIds.h"
#include "components/generic/GenericArray.h"

namespace wb {

template <class Base>
class ArrayAnswer : public Base {
 public:
  using Base::Base;

  FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override {
    return Answer<FloatArray>(triggerId, outIndex, ConnectorTypes::FloatArray);
  }
  IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override {
    return Answer<IntArray>(triggerId, outIndex, ConnectorTypes::IntArray);
  }
  StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override {
    return Answer<StringArray>(triggerId, outIndex, ConnectorTypes::StringArray);
  }
  PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override {
    return Answer<PointArray>(triggerId, outIndex, ConnectorTypes::PointArray);
  }

 protected:
  // The array behind output outIndex for a pull of arrayType; null for none.
  virtual GenericArray* PulledArray(DWORD triggerId, WORD outIndex, int arrayType) = 0;

 private:
  template <typename T>
  T* Answer(DWORD triggerId, WORD outIndex, int arrayType) {
    GenericArray* array = PulledArray(triggerId, outIndex, arrayType);
    return array ? array->Get<T>() : nullptr;
  }
};

template <class Base>
class ElementAnswer : public Base {
 public:
  using Base::Base;

  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override {
    return Answer(triggerId, outIndex, ConnectorTypes::Float, 0.0f);
  }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return Answer(triggerId, outIndex, ConnectorTypes::Int, 0); }
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override {
    return Answer(triggerId, outIndex, ConnectorTypes::String, CString());
  }
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override {
    return Answer(triggerId, outIndex, ConnectorTypes::Point, Gdiplus::PointF());
  }

 protected:
  // The element behind output outIndex for a pull of the kind; none for none.
  virtual std::optional<ArrayElement> PulledElement(DWORD triggerId, WORD outIndex, int kind) = 0;

 private:
  template <typename T>
  T Answer(DWORD triggerId, WORD outIndex, int kind, T empty) {
    const std::optional<ArrayElement> element = PulledElement(triggerId, outIndex, kind);
    const T* value = element ? std::get_if<T>(&*element) : nullptr;
    return value ? *value : empty;
  }
};

}  // namespace wb
