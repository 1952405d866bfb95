// The element kinds of the generic array components and the array they keep. A kind is a
// connector type id: String 1, Float 2, Int 3, Point 52, or Template 20 while unresolved; each
// kind has its array connector type (StringArray, FloatArray, IntArray, PointArray). An array is
// a list of the kind's elements, or no list at all: the two differ (an array output answers an
// empty list or null). The array record, one layout for every component that saves one: i32
// count (0 for no list), then the elements (a text, f32, i32, or f32 x and f32 y).
#pragma once

#include <variant>

#include "model/values/InstTypes.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CConnectorIn;

namespace wb {

bool IsElementKind(int type);
// Template for Template and anything that is not a kind.
int ArrayTypeOfElementKind(int kind);
int ElementKindOfArrayType(int type);
// The types offered at adaptive connectors, in the order the components list them.
const ConnectorTypeList& ElementTypeList();
const ConnectorTypeList& ArrayTypeList();

// One element of a kind: a text, a float, an int or a point.
using ArrayElement = std::variant<CString, float, int, Gdiplus::PointF>;
// 0, 0.0, the empty text or (0, 0); an int 0 for Template.
ArrayElement DefaultElement(int kind);
// The input's value pulled as the kind's element type.
ArrayElement PullElement(CConnectorIn* input, int kind, DWORD triggerId);
// One element in the array record's layout: a text, f32, i32, or f32 x and f32 y.
void WriteElement(CArchive& ar, const ArrayElement& element);
// Reads an element of the kind; the kind's default for Template (nothing read).
ArrayElement ReadElement(CArchive& ar, int kind);
// The element kind an older type id presets (elem= of its row, else its preset input 0 when that
// is an element type); Template for none.
int PresetElementKind(int typeId);

class GenericArray {
 public:
  using Storage = std::variant<std::monostate, StringArray, FloatArray, IntArray, PointArray>;

  bool Exists() const { return m_storage.index() != 0; }
  // The kind of the list; Template when there is none.
  int Kind() const;
  void Free() { m_storage = std::monostate(); }
  // An empty list of the kind when there is no list (or one of another kind); nothing for Template.
  void Create(int kind);
  int Count() const;
  ArrayElement At(int i) const;
  void SetAt(int i, const ArrayElement& value);
  void Insert(int i, const ArrayElement& value);
  void Remove(int i);
  void Append(const ArrayElement& value);
  void Clear();
  // Room for n elements; when the list must grow for them, room for spare more as well.
  void Reserve(int n, int spare);
  // Cut to n elements, or grown to n with the fill.
  void Resize(int n, const ArrayElement& fill);
  // Elements [first, last) as a new list of the same kind.
  GenericArray Slice(int first, int last) const;
  GenericArray Reversed() const;

  // The input's array pulled as the kind's array type: a copy, or no list when it answers none.
  static GenericArray Pull(CConnectorIn* input, int kind, DWORD triggerId);

  // The list when it is of the type T (a FloatArray, IntArray, StringArray or PointArray).
  template <typename T>
  T* Get() { return std::get_if<T>(&m_storage); }

  // The array record; Read leaves no list for a count of 0 or less, and refuses (the archive's
  // end-of-file exception) a count larger than what is left before it allocates anything.
  void Write(CArchive& ar) const;
  void Read(CArchive& ar, int kind);

 private:
  Storage m_storage;
};

}  // namespace wb
