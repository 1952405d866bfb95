// Code variables: the named data that compiled code keeps in a sound process's data block.
//
// Every variable is four lanes wide (lane l belongs to channel or voice l). A scalar holds four
// lanes of one value; an array of n elements holds n four-lane vectors, element k lane l at
// offset + (4k + l) * element size, so one aligned load reads element k of all channels. Memory
// variables hold a record that describes a memory block (or an array of them) fed from an input.
//
// A variable knows its owner (the CCompiledCode that holds it), its byte offset in the data
// block, and every 4-byte field of the machine code that addresses it (its code references
// {position, stage, addend}); the owner rewrites those fields when the offset changes.
//
//  type  class             element size  size in the data block
//   1    CVarFloat              4            16
//   2    CVarFloatArray         4            count * 16
//   3    CVarInt                4            16
//   4    CVarDouble             8            32
//   5    CVarDoubleArray        8            count * 32
//   6    CVarIntArray           4            count * 16
//   7    CVarMemRef             8            48
//   8    CVarMemArrayRef        8            64
#pragma once

#include <cstdint>
#include <vector>

#include "code/CodeUsers.h"
#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

class CCompiledCode;

// Type codes of the variable classes, as saved.
enum CodeVarType : int {
  VAR_FLOAT = 1,
  VAR_FLOAT_ARRAY = 2,
  VAR_INT = 3,
  VAR_DOUBLE = 4,
  VAR_DOUBLE_ARRAY = 5,
  VAR_INT_ARRAY = 6,
  VAR_MEM_REF = 7,
  VAR_MEM_ARRAY_REF = 8,
};

// Initial-value modes of the arrays.
enum CodeArrayMode : int {
  ARRAY_ZERO = 0,
  ARRAY_CONSTANT = 1,
  ARRAY_RANDOM = 2,
  ARRAY_FROM_INPUT = 3,
};

namespace wb {
// One 4-byte field of the machine code that must hold the variable's offset + addend.
struct CodeRef {
  int position = 0;  // byte position in the stage code
  BYTE stage = 0;    // stage slot 0..3
  int addend = 0;
  friend bool operator==(const CodeRef&, const CodeRef&) = default;
};

// Arrays above this many elements raise the large-array warning (once per process).
constexpr int kLargeArrayElements = 6000000;
// String id of the large-array warning.
constexpr UINT IDS_LARGE_ARRAY_WARNING = 11229;
// Whether the large-array warning was shown in this process, and resetting it (tests).
bool LargeArrayWarningShown();
void ResetLargeArrayWarning();
}  // namespace wb

// ===========================================================================================
// CVar: the base of all variables. It is never created on its own.
// ===========================================================================================
class CVar {
 public:
  CVar(CCompiledCode* owner, const CString& name, int type);
  virtual ~CVar();
  CVar(const CVar&) = delete;
  CVar& operator=(const CVar&) = delete;

  // The virtual operations, in their slot order.
  virtual void SetConnector(wb::ICodeInput* connector);
  virtual void WriteLane(unsigned triggerId, BYTE* dataBlock, int lane);
  // The whole variable: the base writes lanes 0, 1, 2, 3 in that order.
  virtual void WriteValue(unsigned triggerId, BYTE* dataBlock);
  // Save writes the whole variable record, its type code first; Load reads it after the type
  // code (which the code object reads to choose the class), starting with the name.
  virtual void Save(CArchive& ar) const;
  virtual void Load(CArchive& ar, int fileVersion);
  // A new variable of the same class, name, offset and references for another owner; the
  // connector is not copied. The caller owns it (the base gives null).
  virtual CVar* Clone(CCompiledCode* newOwner) const;
  virtual void AddRef(int position, int addend, int stage);
  // The i-th code reference; null when i is out of range.
  virtual const wb::CodeRef* GetRef(int i) const;
  virtual int GetRefCount() const;
  virtual int GetElementSize() const;
  virtual int GetTotalSize() const;
  virtual CString DumpText() const;
  virtual void SaveRefs(CArchive& ar) const;
  virtual void LoadRefs(CArchive& ar, int fileVersion);
  // Replaces the other variable's references by a copy of these.
  virtual void CopyRefsTo(CVar* other) const;
  // "" without references; else two spaces, "stage.position," per reference, then "\r\n".
  virtual CString RefsText() const;

  CCompiledCode* GetOwner() const { return m_owner; }
  const CString& GetName() const { return m_name; }
  void SetName(const CString& name) { m_name = name; }
  int GetType() const { return m_type; }
  // The offset alone; CCompiledCode::SetVarOffset also rewrites the code references.
  int GetOffset() const { return m_offset; }
  void SetOffset(int offset) { m_offset = offset; }
  wb::ICodeInput* GetConnector() const { return m_connector; }
  const std::vector<wb::CodeRef>& GetRefs() const { return m_refs; }

 protected:
  CCompiledCode* m_owner;
  int m_offset = 0;
  CString m_name;
  int m_type;
  std::vector<wb::CodeRef> m_refs;
  wb::ICodeInput* m_connector = nullptr;
};

// ===========================================================================================
// Scalars: four lanes of one value.
// ===========================================================================================
namespace wb {
template <typename T, int TypeCode>
class TScalarVar : public CVar {
 public:
  TScalarVar(CCompiledCode* owner, const CString& name, T v0 = T(), T v1 = T(), T v2 = T(),
             T v3 = T())
      : CVar(owner, name, TypeCode), m_lanes{v0, v1, v2, v3} {}

  void WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) override;
  void WriteValue(unsigned triggerId, BYTE* dataBlock) override;
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar, int fileVersion) override;
  CVar* Clone(CCompiledCode* newOwner) const override;
  int GetElementSize() const override { return sizeof(T); }
  int GetTotalSize() const override { return 4 * sizeof(T); }
  CString DumpText() const override;

  T GetLane(int lane) const { return m_lanes[lane & 3]; }
  void SetLane(int lane, T value) { m_lanes[lane & 3] = value; }
  void SetLanes(T v0, T v1, T v2, T v3) { m_lanes[0] = v0; m_lanes[1] = v1; m_lanes[2] = v2; m_lanes[3] = v3; }

 protected:
  T m_lanes[4];
};
}  // namespace wb

class CVarFloat : public wb::TScalarVar<float, VAR_FLOAT> {
 public:
  using TScalarVar::TScalarVar;
};
class CVarInt : public wb::TScalarVar<int32_t, VAR_INT> {
 public:
  using TScalarVar::TScalarVar;
};
class CVarDouble : public wb::TScalarVar<double, VAR_DOUBLE> {
 public:
  using TScalarVar::TScalarVar;
};

// ===========================================================================================
// Arrays: count four-lane vectors with an initial-value mode (CodeArrayMode). Mode 1 writes the
// four lane values, mode 2 random values in [low, high], mode 3 the values of the input
// connector (by its type: "Mem" words, a "FloatArray" or an "IntArray").
// ===========================================================================================
namespace wb {
template <typename T, int TypeCode>
class TArrayVar : public CVar {
 public:
  TArrayVar(CCompiledCode* owner, const CString& name, int count);

  void WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) override;
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar, int fileVersion) override;
  CVar* Clone(CCompiledCode* newOwner) const override;
  int GetElementSize() const override { return sizeof(T); }
  int GetTotalSize() const override;
  CString DumpText() const override;

  int GetCount() const { return m_count; }
  int GetMode() const { return m_mode; }
  void SetMode(int mode) { m_mode = mode; }
  T GetLaneValue(int lane) const { return m_lanes[lane & 3]; }
  void SetLaneValue(int lane, T value) { m_lanes[lane & 3] = value; }
  T GetLow() const { return m_low; }
  T GetHigh() const { return m_high; }
  void SetRange(T low, T high) { m_low = low; m_high = high; }
  // The position of the variable's input among the owner's inputs; -1 when it has none.
  int GetInputIndex() const { return m_inputIndex; }
  void SetInputIndex(int index) { m_inputIndex = index; }

 protected:
  int UsableCount() const;

  int m_count;
  int m_mode = ARRAY_ZERO;
  T m_lanes[4] = {};
  T m_low;
  T m_high;
  int m_inputIndex = -1;
};
}  // namespace wb

class CVarFloatArray : public wb::TArrayVar<float, VAR_FLOAT_ARRAY> {
 public:
  using TArrayVar::TArrayVar;
};
class CVarDoubleArray : public wb::TArrayVar<double, VAR_DOUBLE_ARRAY> {
 public:
  using TArrayVar::TArrayVar;
};
class CVarIntArray : public wb::TArrayVar<int32_t, VAR_INT_ARRAY> {
 public:
  using TArrayVar::TArrayVar;
};

// ===========================================================================================
// Memory variables: a record describing what the input connector links to, written on lane 0.
// ===========================================================================================
namespace wb {
template <int TypeCode>
class TMemVar : public CVar {
 public:
  TMemVar(CCompiledCode* owner, const CString& name) : CVar(owner, name, TypeCode) {}

  void WriteValue(unsigned triggerId, BYTE* dataBlock) override;  // lane 0 only
  void Save(CArchive& ar) const override;
  void Load(CArchive& ar, int fileVersion) override;
  int GetElementSize() const override { return 8; }
  CString DumpText() const override;

  int GetInputIndex() const { return m_inputIndex; }
  void SetInputIndex(int index) { m_inputIndex = index; }

 protected:
  int m_inputIndex = -1;
};
}  // namespace wb

// The 48-byte record of one memory block: data address, byte size, byte size / 4, channel
// count (8 bytes each), then four lanes of the last frame index as floats.
class CVarMemRef : public wb::TMemVar<VAR_MEM_REF> {
 public:
  using TMemVar::TMemVar;
  void WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) override;
  CVar* Clone(CCompiledCode* newOwner) const override;
  int GetTotalSize() const override { return 48; }
};

// The 64-byte record of an array of memory blocks: four lanes of the block count n (at most
// 256), four lanes of n - 1 as floats, then the addresses of four tables of 256 entries that
// the variable owns: channel counts, data addresses, byte sizes and last frame indexes.
class CVarMemArrayRef : public wb::TMemVar<VAR_MEM_ARRAY_REF> {
 public:
  static constexpr int kMaxBlocks = 256;

  using TMemVar::TMemVar;
  ~CVarMemArrayRef() override;
  void WriteLane(unsigned triggerId, BYTE* dataBlock, int lane) override;
  CVar* Clone(CCompiledCode* newOwner) const override;
  int GetTotalSize() const override { return 64; }

  // The tables (null until the first write).
  const int32_t* GetChannelTable() const { return m_channels; }
  const void* const* GetAddressTable() const { return m_addresses; }
  const int32_t* GetSizeTable() const { return m_sizes; }
  const float* GetLastFrameTable() const { return m_lastFrames; }

 private:
  void AllocateTables();

  int32_t* m_channels = nullptr;
  const void** m_addresses = nullptr;
  int32_t* m_sizes = nullptr;
  float* m_lastFrames = nullptr;
};

// A new, empty variable of a type code (1..8) with a placeholder name; null for other codes.
CVar* CreateCodeVar(int type, CCompiledCode* owner);
