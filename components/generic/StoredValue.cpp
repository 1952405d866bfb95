/*
 * Carries one typed value between a connector input, memory and an archive. A connector type is
 * first mapped to a kind, and that kind picks both the alternative the variant holds and the
 * branch that pulls, compares, writes or reads it. The kind is also the variant's index, so the
 * enum and the variant must keep the same order. A record holds no mark of its own kind: Load has
 * to be given a connector type that maps to the kind used in Save, or it reads the wrong number of
 * bytes. Lists are stored as a count and their elements, and the count is checked before memory is
 * reserved for it.
 */
#include "components/generic/StoredValue.h"

#include <cstring>

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

namespace wb {

// A type that falls to the default becomes None, for which Save writes no bytes and Load reads
// none.
StoredKind StoredKindOf(int connectorType) {
  namespace T = ConnectorTypes;
  switch (connectorType) {
    case T::Float: return StoredKind::Float;
    case T::Int: return StoredKind::Int;
    case T::String: return StoredKind::String;
    case T::Boolean: return StoredKind::Boolean;
    case T::Point: return StoredKind::Point;
    case T::Colour: return StoredKind::Colour;
    case T::Area: return StoredKind::Area;
    case T::FloatArray: return StoredKind::FloatArray;
    case T::IntArray: return StoredKind::IntArray;
    case T::StringArray: return StoredKind::StringArray;
    case T::PointArray: return StoredKind::PointArray;
    default: return StoredKind::None;
  }
}

int CompareTexts(const CString& a, const CString& b) {
  // Only the common length is compared first, as unsigned bytes; embedded zero bytes count like
  // others. When it is equal the shorter text sorts first: "ab" against "abc" compares 2 bytes,
  // gets 0, then returns -1 because 2 < 3. Callers may rely on the sign only, since memcmp can
  // return other magnitudes.
  const size_t n = std::min(a.str().size(), b.str().size());
  const int c = n ? std::memcmp(a.GetString(), b.GetString(), n) : 0;
  if (c != 0) return c;
  return a.str().size() < b.str().size() ? -1 : a.str().size() > b.str().size() ? 1 : 0;
}

namespace {

// A default value of each kind, by variant index.
template <size_t... I>
StoredValue::Value DefaultOf(size_t index, std::index_sequence<I...>) {
  StoredValue::Value v;
  ((index == I ? (v.emplace<I>(), 0) : 0), ...);
  return v;
}

bool SameFloat(float a, float b) { return a == b; }  // a NaN equals nothing
bool StoredValueSamePoint(const Gdiplus::PointF& a, const Gdiplus::PointF& b) { return SameFloat(a.X, b.X) && SameFloat(a.Y, b.Y); }

// The sizes are compared first, which keeps b[i] in range. With SameFloat as the test, a list that
// holds a NaN differs even from its own copy.
template <typename T, typename Same>
bool SameList(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

template <typename T>
std::vector<T> CopyOrEmpty(const std::vector<T>* list) {
  // Returns a copy, so the stored list doesn't depend on how long the pulled pointer stays valid.
  return list ? *list : std::vector<T>();
}

// A saved count, checked against what is left (each element takes at least minBytes).
int StoredValueReadCount(CArchive& ar, ULONGLONG minBytes) {
  int count = 0;
  ar >> count;
  // This test must come before the cast below, which would turn -1 into a huge unsigned number.
  // The product is formed in 64 bits, so no int count can overflow it: 1000 points at 8 bytes ask
  // for 8000 bytes.
  if (count < 0) throw CArchiveException(CArchiveException::endOfFile);
  ar.RequireLeft(static_cast<ULONGLONG>(count) * minBytes);
  return count;
}

// The elements of a list record.
template <typename T>
void StoredValueWrite(CArchive& ar, const T& e) {
  ar << e;
}
// Overload resolution prefers this plain function to the template for a point. X goes before Y,
// and the reading overload must keep that order.
void StoredValueWrite(CArchive& ar, const Gdiplus::PointF& p) { ar << p.X << p.Y; }
template <typename T>
void StoredValueRead(CArchive& ar, T& e) {
  ar >> e;
}
void StoredValueRead(CArchive& ar, Gdiplus::PointF& p) { ar >> p.X >> p.Y; }

// A list record: the count, then the elements.
template <typename T>
void StoredValueWriteList(CArchive& ar, const std::vector<T>& list) {
  ar << static_cast<int>(list.size());
  for (const T& e : list) StoredValueWrite(ar, e);
}
// Each element takes at least minBytes of the record.
template <typename T>
void StoredValueReadList(CArchive& ar, std::vector<T>& list, ULONGLONG minBytes) {
  // The count is read and checked before resize runs. If an element read throws later, the list
  // keeps its new length with the remaining elements at their defaults or earlier values.
  list.resize(static_cast<size_t>(StoredValueReadCount(ar, minBytes)));
  for (T& e : list) StoredValueRead(ar, e);
}

}  // namespace

void StoredValue::Prepare(StoredKind kind) {
  // A value already of this kind is kept as it is, not reset to zero; Load then overwrites it in
  // place.
  if (Kind() == kind) return;
  m_value = DefaultOf(static_cast<size_t>(kind), std::make_index_sequence<std::variant_size_v<Value>>());
}

StoredValue StoredValue::Pull(CConnectorIn* input, StoredKind kind, DWORD id) {
  StoredValue s;
  if (!input) {
    s.Prepare(kind);
    return s;
  }
  // An assignment picks the variant's alternative from the type on its right, so what the getter
  // returns decides the resulting Kind(). A getter with another return type could silently store a
  // different kind.
  switch (kind) {
    case StoredKind::None: break;
    case StoredKind::Float: s.m_value = input->GetFloat(id); break;
    case StoredKind::Int: s.m_value = input->GetInt(id); break;
    case StoredKind::String: s.m_value = input->GetString(id); break;
    case StoredKind::Boolean: s.m_value = input->GetBoolean(id); break;
    case StoredKind::Point: s.m_value = input->GetPoint(id); break;
    case StoredKind::Colour: {
      const Gdiplus::ARGB* c = input->GetColour(id);
      s.m_value = c ? *c : kNoColour;
      break;
    }
    case StoredKind::Area: {
      const Gdiplus::RectF* r = input->GetArea(id);
      s.m_value = r ? *r : Gdiplus::RectF();
      break;
    }
    case StoredKind::FloatArray: s.m_value = CopyOrEmpty(input->GetFloatArray(id)); break;
    case StoredKind::IntArray: s.m_value = CopyOrEmpty(input->GetIntArray(id)); break;
    case StoredKind::StringArray: s.m_value = CopyOrEmpty(input->GetStringArray(id)); break;
    case StoredKind::PointArray: s.m_value = CopyOrEmpty(input->GetPointArray(id)); break;
  }
  return s;
}

bool StoredValue::Equals(const StoredValue& other) const {
  // Once the kinds match, neither Get below can return null, which the dereferences rely on.
  if (Kind() != other.Kind()) return false;
  switch (Kind()) {
    case StoredKind::None: return true;
    case StoredKind::Float: return SameFloat(*Get<float>(), *other.Get<float>());
    case StoredKind::Int: return *Get<int>() == *other.Get<int>();
    case StoredKind::String: return CompareTexts(*Get<CString>(), *other.Get<CString>()) == 0;
    case StoredKind::Boolean: return *Get<bool>() == *other.Get<bool>();
    case StoredKind::Point: return StoredValueSamePoint(*Get<Gdiplus::PointF>(), *other.Get<Gdiplus::PointF>());
    case StoredKind::Colour: return *Get<Gdiplus::ARGB>() == *other.Get<Gdiplus::ARGB>();
    case StoredKind::Area: {
      const Gdiplus::RectF &a = *Get<Gdiplus::RectF>(), &b = *other.Get<Gdiplus::RectF>();
      return SameFloat(a.X, b.X) && SameFloat(a.Y, b.Y) && SameFloat(a.Width, b.Width) && SameFloat(a.Height, b.Height);
    }
    case StoredKind::FloatArray: return SameList(*Get<FloatArray>(), *other.Get<FloatArray>(), SameFloat);
    case StoredKind::IntArray: return *Get<IntArray>() == *other.Get<IntArray>();
    case StoredKind::StringArray:
      return SameList(*Get<StringArray>(), *other.Get<StringArray>(),
                      [](const CString& a, const CString& b) { return CompareTexts(a, b) == 0; });
    case StoredKind::PointArray: return SameList(*Get<PointArray>(), *other.Get<PointArray>(), StoredValueSamePoint);
  }
  return false;
}

void StoredValue::Save(CArchive& ar, int connectorType) const {
  // The connector type, not the held value, decides the layout. The record starts from the kind's
  // default, black for a colour, and the held value replaces it only when its kind fits. An int 7
  // saved under a Float type is written as 0.0, so a later Load with that type still finds a
  // float.
  StoredValue written;
  const StoredKind kind = StoredKindOf(connectorType);
  written.Prepare(kind);
  if (kind == StoredKind::Colour) written.m_value = kNoColour;
  if (Kind() == kind) written.m_value = m_value;
  switch (kind) {
    case StoredKind::None: break;
    case StoredKind::Float: ar << *written.Get<float>(); break;
    case StoredKind::Int: ar << *written.Get<int>(); break;
    case StoredKind::String: ar << *written.Get<CString>(); break;
    // A truth takes one byte, 0 or 1; Load accepts any non-zero byte as true.
    case StoredKind::Boolean: ar << static_cast<BYTE>(*written.Get<bool>() ? 1 : 0); break;
    case StoredKind::Point: StoredValueWrite(ar, *written.Get<Gdiplus::PointF>()); break;
    case StoredKind::Colour: ar << static_cast<unsigned>(*written.Get<Gdiplus::ARGB>()); break;
    case StoredKind::Area: {
      const Gdiplus::RectF& r = *written.Get<Gdiplus::RectF>();
      ar << r.X << r.Y << r.Width << r.Height;
      break;
    }
    case StoredKind::FloatArray: StoredValueWriteList(ar, *written.Get<FloatArray>()); break;
    case StoredKind::IntArray: StoredValueWriteList(ar, *written.Get<IntArray>()); break;
    case StoredKind::StringArray: StoredValueWriteList(ar, *written.Get<StringArray>()); break;
    case StoredKind::PointArray: StoredValueWriteList(ar, *written.Get<PointArray>()); break;
  }
}

void StoredValue::Load(CArchive& ar, int connectorType) {
  const StoredKind kind = StoredKindOf(connectorType);
  // Must precede the reads: they write through Get, which is null unless the variant already holds
  // this kind.
  Prepare(kind);
  switch (kind) {
    case StoredKind::None: break;
    case StoredKind::Float: ar >> *Get<float>(); break;
    case StoredKind::Int: ar >> *Get<int>(); break;
    case StoredKind::String: ar >> *Get<CString>(); break;
    case StoredKind::Boolean: {
      BYTE b = 0;
      ar >> b;
      m_value = b != 0;
      break;
    }
    case StoredKind::Point: StoredValueRead(ar, *Get<Gdiplus::PointF>()); break;
    case StoredKind::Colour: {
      unsigned c = 0;
      ar >> c;
      // The cast names the exact alternative, so the variant keeps holding a colour.
      m_value = static_cast<Gdiplus::ARGB>(c);
      break;
    }
    case StoredKind::Area: {
      Gdiplus::RectF& r = *Get<Gdiplus::RectF>();
      ar >> r.X >> r.Y >> r.Width >> r.Height;
      break;
    }
    // The last argument is the least size of one element in the record: 4 bytes for a float or an
    // int, 8 for a point's two floats.
    case StoredKind::FloatArray: StoredValueReadList(ar, *Get<FloatArray>(), 4); break;
    case StoredKind::IntArray: StoredValueReadList(ar, *Get<IntArray>(), 4); break;
    // Every text takes at least its length byte.
    case StoredKind::StringArray: StoredValueReadList(ar, *Get<StringArray>(), 1); break;
    case StoredKind::PointArray: StoredValueReadList(ar, *Get<PointArray>(), 8); break;
  }
}

}  // namespace wb
