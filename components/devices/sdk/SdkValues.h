// The values that cross the boundary to SDK module libraries (WbSdk.h). Every input value handed
// to a module, every output value a module sets and every output value saved with a schematic is
// one CVariant. Kinds 1 to 12 hold the host's own value types, kinds 100 to 107 plain records a
// module reads (WbSdkPoint ... WbSdkBitmap); kind 0 is nothing. A module sees only the payload
// (GetPayload), never the object; a String's payload is the pointer to its characters.
//
// Every value owns its payload: the SDK arrays their item arrays (and each string copy), the SDK
// bitmap its pixel copy, the bitmap value its picture. Load replaces (and frees) what the value
// held.
//
// Archive forms (counts u32, texts in the archive's CString form): 1 a CString; 2 f32; 3, 7, 102
// a 4-byte word; 4 one byte; 5, 100 x, y; 6, 101 x, y, width, height; 8, 103 count + CStrings;
// 9, 104 count + f32; 10, 105 count + i32; 11, 106 count + x, y pairs; 12 one byte 0 (no picture)
// or 1 followed by the PNG image record; 107 width, height, stride, then height * stride pixel
// bytes (three zero words for a value without pixels).
#pragma once

#include <memory>
#include <vector>

#include "components/devices/sdk/WbSdk.h"
#include "model/values/InstTypes.h"
#include "platform/CString.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CConnectorIn;
class CSharedBitmap;
namespace Gdiplus {
class Bitmap;
}

namespace wb::sdk {

enum Kind : int {
#define WB_SDK_KIND(Name, Code, ...) k##Name = Code,
#include "components/devices/sdk/SdkKinds.def"
#undef WB_SDK_KIND
};

// The largest picture a value takes from a module or an archive (width and height each).
constexpr unsigned kMaxBitmapSide = 16384;

}  // namespace wb::sdk

class CVariant {
 public:
  virtual ~CVariant() = default;
  virtual int GetKind() const = 0;
  // The payload a module reads; null for nothing.
  virtual void* GetPayload() = 0;
  virtual void Save(CArchive& ar) const = 0;
  virtual void Load(CArchive& ar) = 0;

  // A value of the kind with its default payload; throws std::runtime_error
  // "NewInstance: Not implemented" for any other kind.
  static std::unique_ptr<CVariant> NewInstance(int kind);
  // The value of an input for a module, by the input's connector type (getters asked with the
  // trigger id); throws std::runtime_error "InputCallback: Not implemented" for a type without
  // a conversion.
  static std::unique_ptr<CVariant> FromInput(CConnectorIn* input, int connectorType, DWORD triggerId);
  // The value of a module's payload (may be null) for an output of the connector type; throws
  // std::runtime_error "OutputCallback: Not implemented" for a type without a conversion.
  static std::unique_ptr<CVariant> FromPayload(int connectorType, const void* payload);
  // What a module reads: the characters for a string, else GetPayload.
  const void* ModulePointer();
};

// The host's own values that an output hands to the schematic.
class CVariantString : public CVariant {
 public:
  int GetKind() const override { return wb::sdk::kString; }
  void* GetPayload() override { return &m_value; }
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  CString m_value;
};

// One plain value (float, int, bool, point, area, ARGB word) of kind K.
template <class T, int K>
class CVariantPlain : public CVariant {
 public:
  CVariantPlain() = default;
  explicit CVariantPlain(const T& value) : m_value(value) {}
  int GetKind() const override { return K; }
  void* GetPayload() override { return &m_value; }
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  T m_value{};
};

using CVariantFloat = CVariantPlain<float, wb::sdk::kFloat>;
using CVariantInt = CVariantPlain<int, wb::sdk::kInt>;
using CVariantBool = CVariantPlain<bool, wb::sdk::kBool>;
using CVariantPoint = CVariantPlain<Gdiplus::PointF, wb::sdk::kPoint>;
using CVariantArea = CVariantPlain<Gdiplus::RectF, wb::sdk::kArea>;
using CVariantColor = CVariantPlain<Gdiplus::ARGB, wb::sdk::kColor>;
using CVariantSdkPoint = CVariantPlain<WbSdkPoint, wb::sdk::kSdkPoint>;
using CVariantSdkArea = CVariantPlain<WbSdkArea, wb::sdk::kSdkArea>;
using CVariantSdkColor = CVariantPlain<uint32_t, wb::sdk::kSdkColor>;

// A standard vector of kind K.
template <class T, int K>
class CVariantVector : public CVariant {
 public:
  int GetKind() const override { return K; }
  void* GetPayload() override { return &m_value; }
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  std::vector<T> m_value;
};

using CVariantStringVector = CVariantVector<CString, wb::sdk::kStringVector>;
using CVariantFloatVector = CVariantVector<float, wb::sdk::kFloatVector>;
using CVariantIntVector = CVariantVector<int, wb::sdk::kIntVector>;
using CVariantPointVector = CVariantVector<Gdiplus::PointF, wb::sdk::kPointVector>;

// A picture (owned), handed to the schematic as a shared bitmap.
class CVariantBitmap : public CVariant {
 public:
  CVariantBitmap();
  ~CVariantBitmap() override;
  int GetKind() const override { return wb::sdk::kBitmap; }
  void* GetPayload() override { return &m_bitmap; }
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  // Takes the picture (null for none).
  void Set(Gdiplus::Bitmap* image);
  CSharedBitmap* GetShared() const { return m_bitmap.get(); }

 private:
  std::unique_ptr<CSharedBitmap> m_bitmap;
};

// An SDK array record (count + owned items) of kind K; strings are owned copies.
template <class Record, class Item, int K>
class CVariantSdkArray : public CVariant {
 public:
  CVariantSdkArray() = default;
  ~CVariantSdkArray() override { Clear(); }
  CVariantSdkArray(const CVariantSdkArray&) = delete;
  CVariantSdkArray& operator=(const CVariantSdkArray&) = delete;
  int GetKind() const override { return K; }
  void* GetPayload() override { return &m_value; }
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  // Replaces the items with copies of these.
  void Assign(const Item* items, size_t count);
  void Clear();
  Record m_value{};
};

using CVariantSdkFloatArray = CVariantSdkArray<WbSdkFloatArray, float, wb::sdk::kSdkFloatArray>;
using CVariantSdkIntArray = CVariantSdkArray<WbSdkIntArray, int32_t, wb::sdk::kSdkIntArray>;
using CVariantSdkPointArray = CVariantSdkArray<WbSdkPointArray, WbSdkPoint, wb::sdk::kSdkPointArray>;
using CVariantSdkStringArray = CVariantSdkArray<WbSdkStringArray, char*, wb::sdk::kSdkStringArray>;

// Pixels (32-bit ARGB, rows from the top) copied out of a picture.
class CVariantSdkBitmap : public CVariant {
 public:
  CVariantSdkBitmap() = default;
  ~CVariantSdkBitmap() override { Clear(); }
  CVariantSdkBitmap(const CVariantSdkBitmap&) = delete;
  CVariantSdkBitmap& operator=(const CVariantSdkBitmap&) = delete;
  int GetKind() const override { return wb::sdk::kSdkBitmap; }
  void* GetPayload() override { return &m_value; }
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  // A copy of the picture's pixels; all zero for none or one that cannot be read.
  void CopyFrom(Gdiplus::Bitmap* image);
  void Clear();
  WbSdkBitmap m_value{};
};

class CVariantNothing : public CVariant {
 public:
  int GetKind() const override { return wb::sdk::kNothing; }
  void* GetPayload() override { return nullptr; }
  void Save(CArchive&) const override {}
  void Load(CArchive&) override {}
};
