// CModuleIo<S>: what a module input (CInstAllIn) and a module output (CInstAllOut) share, written
// once over the side of the module they serve. Each stands inside its module for one outer
// connector of the module (an input for a module input, an output for a module output) and has
// one connector of its own that faces the other way (an output, an input). Shared here: the
// creation preset of the older ids that fixed a connector type, the type flags and the
// predicates they answer for the own connector, the long label and the record's layout, and
// unregistering and registering, which hand the outer connector back to the module and take it
// again at the same index.
#pragma once

#include "catalogue/TypeIdNames.h"
#include "model/Inst.h"
#include "model/ModuleIoTypes.h"
#include "platform/CString.h"

class CConnectorIn;
class CConnectorOut;
class CInstAllIn;
class CInstAllOut;

enum class ModuleSide { Input, Output };

template <ModuleSide S>
struct ModuleSideTypes;

template <>
struct ModuleSideTypes<ModuleSide::Input> {
  using Inner = CInstAllIn;     // the component inside the module
  using Outer = CConnectorIn;   // the module's connector it stands for
  using Own = CConnectorOut;    // its own connector, facing the inside
  static constexpr int kTypeId = TypeIds::AllIn;
};

template <>
struct ModuleSideTypes<ModuleSide::Output> {
  using Inner = CInstAllOut;
  using Outer = CConnectorOut;
  using Own = CConnectorIn;
  static constexpr int kTypeId = TypeIds::AllOut;
};

template <ModuleSide S>
class CModuleIo : public CInst {
 public:
  using Inner = typename ModuleSideTypes<S>::Inner;
  using Outer = typename ModuleSideTypes<S>::Outer;
  using Own = typename ModuleSideTypes<S>::Own;
  static constexpr bool kInputSide = S == ModuleSide::Input;
  static constexpr int kTypeId = ModuleSideTypes<S>::kTypeId;

  // Made with kTypeId whatever the creation id; an older id whose catalogue row presets a
  // connector type gives the own connector that type, fixed.
  CModuleIo(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  // Deletes a held outer connector and leaves the module, which deletes the outer connector.
  ~CModuleIo() override;

  // The common record and the kind's own (LoadData), then the type flags as the component keeps
  // them (wb::IoFlagsAsLoaded).
  void Load(CArchive& ar, int fileVersion) override;
  // The record: i32 connector type, u8 type flags, the long label.
  void SaveData(CArchive& ar) override;
  // "short\nlong": the short text also labels the outer connector.
  void SetLabel(const CString& label) override;
  // The outer connector leaves the module's lists (held here, its links detached at their far
  // ends) and comes back at the same index.
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;

  // The own connector answers by its type or by the type flags (adaptive while not fixed, and
  // the stream kind it adapts to); the other side answers as any component's.
  bool IsInputTemplate(int i) override { return CInst::IsInputTemplate(i) || (!kInputSide && !Fixed()); }
  bool IsOutputTemplate(int i) override { return CInst::IsOutputTemplate(i) || (kInputSide && !Fixed()); }
  bool IsInputStream(int i) override {
    return CInst::IsInputStream(i) || (!kInputSide && Flag(wb::kIoAdaptiveStream));
  }
  bool IsOutputStream(int i) override {
    return CInst::IsOutputStream(i) || (kInputSide && Flag(wb::kIoAdaptiveStream));
  }
  bool IsInputStreamBoolean(int i) override {
    return CInst::IsInputStreamBoolean(i) || (!kInputSide && Flag(wb::kIoAdaptiveStreamBoolean));
  }
  bool IsOutputStreamBoolean(int i) override {
    return CInst::IsOutputStreamBoolean(i) || (kInputSide && Flag(wb::kIoAdaptiveStreamBoolean));
  }
  bool IsInputStreamDouble(int i) override {
    return CInst::IsInputStreamDouble(i) || (!kInputSide && Flag(wb::kIoAdaptiveStreamDouble));
  }
  bool IsOutputStreamDouble(int i) override {
    return CInst::IsOutputStreamDouble(i) || (kInputSide && Flag(wb::kIoAdaptiveStreamDouble));
  }

  int GetCreationTypeId() const { return m_creationTypeId; }
  BYTE GetTypeFlags() const { return m_typeFlags; }
  void SetTypeFlags(BYTE flags) { m_typeFlags = flags; }
  const CString& GetLongLabel() const { return m_longLabel; }
  // Carries a fixed stream kind of its own (a poly, mono, boolean or double stream type that is
  // fixed and not adaptive).
  bool HasOwnStream();
  // The module's connector this component stands for; null without a module.
  Outer* OuterConnector() const;

 protected:
  Own* OwnConnector() const;
  int OwnType() const;
  // Logs once that an operation reached the component while it belongs to no module.
  static void ReportUnattached(const char* text);

  short m_creationTypeId;
  CString m_longLabel;
  BYTE m_typeFlags = 0;
  Outer* m_heldOuter = nullptr;  // while unregistered
  int m_index = -1;              // the outer connector's index; -1 without a module

 private:
  bool Fixed() const { return (m_typeFlags & wb::kIoFixed) != 0; }
  bool Flag(BYTE flag) const { return (m_typeFlags & flag) != 0; }
};

extern template class CModuleIo<ModuleSide::Input>;
extern template class CModuleIo<ModuleSide::Output>;
