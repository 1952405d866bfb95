// wb::StoredValue: one value of the kind a connector type carries (a float, an int, a text, a
// truth, a point, a colour, an area or a list of floats, ints, texts or points), as the generic
// components that keep what they saw (the change detector, the selector, the last-input switch)
// hold it: pulled from an input by its type, compared exactly (floats without tolerance, a NaN
// equal to nothing, texts case-sensitive byte by byte), answered to the output's pulls, and written
// to and read from a record.
#pragma once

#include <variant>

#include "model/values/InstTypes.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CConnectorIn;

namespace wb {

// In the order of the variant below.
enum class StoredKind { None, Float, Int, String, Boolean, Point, Colour, Area, FloatArray, IntArray, StringArray, PointArray };

// The kind a connector type stores; None for the types without one (Template among them).
StoredKind StoredKindOf(int connectorType);

// A colour pull that yields none reads as opaque black.
constexpr Gdiplus::ARGB kNoColour = 0xFF000000u;

class StoredValue {
 public:
  using Value = std::variant<std::monostate, float, int, CString, bool, Gdiplus::PointF, Gdiplus::ARGB, Gdiplus::RectF,
                             FloatArray, IntArray, StringArray, PointArray>;

  StoredKind Kind() const { return static_cast<StoredKind>(m_value.index()); }
  // Makes the held value the kind's (a value of another kind is released; a new one is zero).
  void Prepare(StoredKind kind);
  void Clear() { m_value = std::monostate(); }
  // The input's value pulled by the kind (no colour: opaque black; no area: zeros; no list: an
  // empty one); nothing for None.
  static StoredValue Pull(CConnectorIn* input, StoredKind kind, DWORD triggerId);
  // Exact equality of two values of one kind; values of different kinds differ.
  bool Equals(const StoredValue& other) const;

  // The record of a value of the connector type's kind (the kind's default when the held value is
  // of another kind); nothing for a type without a kind.
  void Save(CArchive& ar, int connectorType) const;
  // Reads the record of the type's kind into a value of that kind. A list count that is negative
  // or larger than what is left of the record is refused (the archive's end-of-file exception)
  // before anything is allocated.
  void Load(CArchive& ar, int connectorType);

  // The held value when it is of the type T; null otherwise.
  template <typename T>
  T* Get() { return std::get_if<T>(&m_value); }
  template <typename T>
  const T* Get() const { return std::get_if<T>(&m_value); }
  template <typename T>
  T Or(T empty) const {
    const T* v = Get<T>();
    return v ? *v : empty;
  }

 private:
  Value m_value;
};

// Case-sensitive byte order of two texts: negative when a sorts first.
int CompareTexts(const CString& a, const CString& b);

}  // namespace wb
