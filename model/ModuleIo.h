// CModuleIo<S>: what a module input (CInstAllIn) and a module output (CInstAllOut) share, written
// once over the side of the module they serve. Each stands inside its module for one outer
// connector of the module (an input for a module input, an output for a module output) and has
// one connector of its own that faces the other way (an output, an input). Shared here: the
// creator, the creation preset of the older ids that fixed a connector type, the type flags and
// the predicates they answer for the own connector, the selectable types, the long label, the
// label's place and the record's layouts (current and older), the operations that cross the
// module boundary, and unregistering and registering, which hand the outer connector back to the
// module and take it again at the same index.
#pragma once

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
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
  // The creator: with a parent module, also gives it a new outer connector at the next index
  // (and, for an older id, lets it settle its connector types).
  static CInst* Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position);

  // The common record and the kind's own (LoadData), then the type flags as the component keeps
  // them (wb::IoFlagsAsLoaded).
  void Load(CArchive& ar, int fileVersion) override;
  // The record: i32 connector type, u8 type flags, the long label.
  void SaveData(CArchive& ar) override;
  // The current record, or an older layout: before version 145 only a component made with
  // kTypeId stored its type (one byte at a module input, four at a module output), with the flags
  // from version 6 (before version 60 any flags only said "fixed") and, at a module input, the
  // long label from version 11. Module inputs until version 126 stored the two texts the other
  // way round; module outputs of older files kept both in the label, joined by "{$ss$}".
  void LoadData(CArchive& ar, int fileVersion) override;
  void AfterLoadTree() override {}
  // "short\nlong": the short text also labels the outer connector.
  void SetLabel(const CString& label) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override { return wb::IoLabelRect(m_symbol, position, kInputSide); }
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
  // The own connector takes any selectable type; the other side keeps its own.
  wb::ConnectorTypeList GetInputTypes(int i) override;
  wb::ConnectorTypeList GetOutputTypes(int i) override;
  bool CanRetypeInput(int i) override { return !kInputSide || CInst::CanRetypeInput(i); }
  bool CanRetypeOutput(int i) override { return kInputSide || CInst::CanRetypeOutput(i); }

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
  // A module inside another module settles the connector types of its inputs (or outputs).
  void UpdateParentTypes();
  // Takes the place of another component of its side in the same module: its creation id,
  // flags, labels, index and held outer connector (which the other lets go of).
  void TakeOverFrom(CModuleIo& other);

  short m_creationTypeId;
  CString m_longLabel;
  BYTE m_typeFlags = 0;
  Outer* m_heldOuter = nullptr;  // while unregistered
  int m_index = -1;              // the outer connector's index; -1 without a module

 private:
  bool Fixed() const { return (m_typeFlags & wb::kIoFixed) != 0; }
  bool Flag(BYTE flag) const { return (m_typeFlags & flag) != 0; }
};

// The body of an operation that crosses the module boundary (WB_FORWARD_BODY of the forwarders):
// on at the outer connector with the same arguments; without a module (index -1) the operation is
// logged once, as "Class::Name> IndexMember==-1", and answered neutrally.
#define WB_MODULE_IO_FORWARD(Class, IndexMember, Name, Args, Neutral)       \
  auto* outside = OuterConnector();                                          \
  if (!outside) {                                                            \
    if (m_index < 0) ReportUnattached(#Class "::" #Name "> " #IndexMember "==-1"); \
    return Neutral;                                                          \
  }                                                                          \
  return outside->Name Args;

extern template class CModuleIo<ModuleSide::Input>;
extern template class CModuleIo<ModuleSide::Output>;
