/*
 * Maps element kinds to their array types and back, moves single elements between inputs, archives
 * and variants, and carries out the array's operations. The array's kind is not stored apart: it
 * follows from which alternative the storage variant holds. Operations visit that variant and pass
 * over the no-list alternative, so an edit before Create, Pull or Read has made a list does
 * nothing. Values reach a list through one conversion that swaps an element of another kind for
 * the list's empty value. The record holds no kind, so whoever reads it must supply the one it was
 * written with.
 */
#include "components/generic/GenericArray.h"

#include <algorithm>

#include "catalogue/TypeIds.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

namespace wb {

namespace T = ConnectorTypes;

bool IsElementKind(int type) {
  return type == T::String || type == T::Float || type == T::Int || type == T::Point;
}

int ArrayTypeOfElementKind(int kind) {
  switch (kind) {
    case T::String: return T::StringArray;
    case T::Float: return T::FloatArray;
    case T::Int: return T::IntArray;
    case T::Point: return T::PointArray;
    default: return T::Template;
  }
}

int ElementKindOfArrayType(int type) {
  switch (type) {
    case T::StringArray: return T::String;
    case T::FloatArray: return T::Float;
    case T::IntArray: return T::Int;
    case T::PointArray: return T::Point;
    default: return T::Template;
  }
}

const ConnectorTypeList& ElementTypeList() {
  static const ConnectorTypeList list = {T::Float, T::Int, T::String, T::Point, T::Template};
  return list;
}

const ConnectorTypeList& ArrayTypeList() {
  static const ConnectorTypeList list = {T::FloatArray, T::IntArray, T::StringArray, T::PointArray, T::Template};
  return list;
}

// The alternative counts as much as the value: ReadElement chooses what to extract by it, so the
// float case must return 0.0f, since a plain 0 would make an int.
ArrayElement DefaultElement(int kind) {
  switch (kind) {
    case T::String: return CString();
    case T::Float: return 0.0f;
    case T::Point: return Gdiplus::PointF();
    default: return 0;
  }
}

ArrayElement PullElement(CConnectorIn* input, int kind, DWORD id) {
  if (!input) return DefaultElement(kind);
  switch (kind) {
    case T::String: return input->GetString(id);
    case T::Float: return input->GetFloat(id);
    case T::Point: return input->GetPoint(id);
    case T::Int: return input->GetInt(id);
    default: return 0;
  }
}

void WriteElement(CArchive& ar, const ArrayElement& e) {
  if (auto* s = std::get_if<CString>(&e)) ar << *s;
  else if (auto* f = std::get_if<float>(&e)) ar << *f;
  else if (auto* i = std::get_if<int>(&e)) ar << *i;
  else if (auto* p = std::get_if<Gdiplus::PointF>(&e)) ar << p->X << p->Y;
}

ArrayElement ReadElement(CArchive& ar, int kind) {
  ArrayElement e = DefaultElement(kind);
  // Without this return an unresolved kind, whose default is an int 0, would take an int from the
  // archive.
  if (!IsElementKind(kind)) return e;
  if (auto* s = std::get_if<CString>(&e)) ar >> *s;
  else if (auto* f = std::get_if<float>(&e)) ar >> *f;
  else if (auto* i = std::get_if<int>(&e)) ar >> *i;
  else if (auto* p = std::get_if<Gdiplus::PointF>(&e)) ar >> p->X >> p->Y;
  return e;
}

int PresetElementKind(int typeId) {
  const TypeIdRow* row = FindTypeIdRow(typeId);
  if (!row) return T::Template;
  switch (row->presets.element) {
    case TypeIdElement::Float: return T::Float;
    case TypeIdElement::Int: return T::Int;
    case TypeIdElement::String: return T::String;
    default: break;
  }
  // Reached when the row names none of the three kinds above; an array type at input 0, such as
  // FloatArray, gives Template.
  const int input = row->presets.inputType[0];
  return IsElementKind(input) ? input : T::Template;
}

namespace {

// The list's element type for an element of the other alternative index (StringArray holds
// CString, which is ArrayElement's alternative 0, and so on).
template <typename List>
using ElementOf = typename List::value_type;

// Nothing is converted between kinds: the float 2.5 given to an int list is stored as 0, not 2.
template <typename List>
ElementOf<List> As(const ArrayElement& e) {
  if (auto* v = std::get_if<ElementOf<List>>(&e)) return *v;
  return ElementOf<List>();
}

// The no-list case is dropped at compile time, so f may use list methods freely and need compile
// only for the four list types.
template <typename F>
void OnList(GenericArray::Storage& s, F f) {
  std::visit(
      [&](auto& list) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) f(list);
      },
      s);
}

GenericArray::Storage EmptyOfKind(int kind) {
  switch (kind) {
    case T::String: return StringArray();
    case T::Float: return FloatArray();
    case T::Int: return IntArray();
    case T::Point: return PointArray();
    default: return std::monostate();
  }
}

int KindOfStorage(const GenericArray::Storage& s) {
  // Indexed by the variant's alternative, so the order must follow that of Storage; reordering one
  // alone would mislabel lists.
  static const int kinds[] = {T::Template, T::String, T::Float, T::Int, T::Point};
  return kinds[s.index()];
}

}  // namespace

// A list already of this kind keeps its elements; one of another kind is discarded, and a kind
// with no list type leaves no list.
void GenericArray::Create(int kind) {
  if (KindOfStorage(m_storage) != kind) m_storage = EmptyOfKind(kind);
}

int GenericArray::Kind() const { return KindOfStorage(m_storage); }

// 0 stands for both no list and an empty one; Exists tells them apart.
int GenericArray::Count() const {
  int n = 0;
  std::visit(
      [&](const auto& list) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) n = static_cast<int>(list.size());
      },
      m_storage);
  return n;
}

// An index out of range gives the list's own empty value, while no list gives an int 0.
ArrayElement GenericArray::At(int i) const {
  ArrayElement e = 0;
  std::visit(
      [&](const auto& list) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(list)>, std::monostate>) {
          if (i >= 0 && i < static_cast<int>(list.size())) e = list[static_cast<size_t>(i)];
          else e = ElementOf<std::decay_t<decltype(list)>>();
        }
      },
      m_storage);
  return e;
}

void GenericArray::SetAt(int i, const ArrayElement& value) {
  OnList(m_storage, [&](auto& list) {
    if (i >= 0 && i < static_cast<int>(list.size())) list[static_cast<size_t>(i)] = As<std::decay_t<decltype(list)>>(value);
  });
}

void GenericArray::Insert(int i, const ArrayElement& value) {
  OnList(m_storage, [&](auto& list) {
    // Clamps the position: in a list of 4, -3 inserts at 0 and 9 appends at 4. The negative must
    // be raised to 0 before the cast, or it would become a huge size and land at the end.
    const size_t at = std::min(static_cast<size_t>(std::max(i, 0)), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), As<std::decay_t<decltype(list)>>(value));
  });
}

void GenericArray::Remove(int i) {
  OnList(m_storage, [&](auto& list) {
    if (i >= 0 && i < static_cast<int>(list.size())) list.erase(list.begin() + i);
  });
}

void GenericArray::Append(const ArrayElement& value) {
  OnList(m_storage, [&](auto& list) { list.push_back(As<std::decay_t<decltype(list)>>(value)); });
}

// The list itself stays, now empty, whereas Free leaves none.
void GenericArray::Clear() {
  OnList(m_storage, [&](auto& list) { list.clear(); });
}

void GenericArray::Reserve(int n, int spare) {
  OnList(m_storage, [&](auto& list) {
    // With capacity 80, n 100 and spare 50 this reserves 150, so growing on to 150 moves nothing;
    // with capacity 100 it does nothing.
    if (n > 0 && list.capacity() < static_cast<size_t>(n)) list.reserve(static_cast<size_t>(n) + static_cast<size_t>(spare));
  });
}

void GenericArray::Resize(int n, const ArrayElement& fill) {
  OnList(m_storage, [&](auto& list) {
    list.resize(static_cast<size_t>(std::max(n, 0)), As<std::decay_t<decltype(list)>>(fill));
  });
}

GenericArray GenericArray::Slice(int first, int last) const {
  GenericArray out;
  std::visit(
      [&](const auto& list) {
        using L = std::decay_t<decltype(list)>;
        if constexpr (!std::is_same_v<L, std::monostate>) {
          const int n = static_cast<int>(list.size());
          // The end is clamped to no less than the start: of 5 elements, first 3 and last 1 give
          // the empty range [3, 3), and -2 and 9 give all five. An empty range still yields a
          // list.
          const int a = std::clamp(first, 0, n), b = std::clamp(last, a, n);
          out.m_storage = L(list.begin() + a, list.begin() + b);
        }
      },
      m_storage);
  return out;
}

GenericArray GenericArray::Reversed() const {
  GenericArray out = *this;
  OnList(out.m_storage, [](auto& list) { std::reverse(list.begin(), list.end()); });
  return out;
}

GenericArray GenericArray::Pull(CConnectorIn* input, int kind, DWORD id) {
  GenericArray a;
  if (!input) return a;
  // A null answer leaves no list, but an empty list is copied as an empty list.
  const auto take = [&a](const auto* list) {
    if (list) a.m_storage = *list;
  };
  switch (kind) {
    case T::String: take(input->GetStringArray(id)); break;
    case T::Float: take(input->GetFloatArray(id)); break;
    case T::Int: take(input->GetIntArray(id)); break;
    case T::Point: take(input->GetPointArray(id)); break;
    default: break;
  }
  return a;
}

void GenericArray::Write(CArchive& ar) const {
  // An empty list writes the same 0 as no list, so it comes back from Read as no list.
  ar << Count();
  std::visit(
      [&](const auto& list) {
        using L = std::decay_t<decltype(list)>;
        if constexpr (std::is_same_v<L, PointArray>) {
          for (const Gdiplus::PointF& p : list) ar << p.X << p.Y;
        } else if constexpr (!std::is_same_v<L, std::monostate>) {
          for (const auto& e : list) ar << e;
        }
      },
      m_storage);
}

void GenericArray::Read(CArchive& ar, int kind) {
  // Freed first, so an early return or a refused count leaves none of the old elements behind.
  Free();
  int count = 0;
  ar >> count;
  if (count <= 0 || !IsElementKind(kind)) return;
  // Every element takes at least a byte (a text's length), four or eight.
  const ULONGLONG size = kind == T::String ? 1 : kind == T::Point ? 8 : 4;
  // Widened before multiplying: 600000000 points need 4800000000 bytes, which would not fit in 32
  // bits. The count is known to be positive here, so the cast keeps its value.
  ar.RequireLeft(static_cast<ULONGLONG>(count) * size);
  Create(kind);
  OnList(m_storage, [&](auto& list) {
    using L = std::decay_t<decltype(list)>;
    // Numbers and points are sized at once, their bytes having been checked. A text is only known
    // to take one byte, less than a CString occupies in memory, so texts are added as they are
    // read.
    if constexpr (!std::is_same_v<L, StringArray>) list.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      if constexpr (std::is_same_v<L, PointArray>) {
        ar >> list[static_cast<size_t>(k)].X >> list[static_cast<size_t>(k)].Y;
      } else if constexpr (std::is_same_v<L, StringArray>) {
        CString s;
        ar >> s;
        list.push_back(s);
      } else {
        ar >> list[static_cast<size_t>(k)];
      }
    }
  });
}

}  // namespace wb
