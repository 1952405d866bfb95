// Wireless links: a wireless output carries what arrives at its input 0 to every wireless input
// that has the same connector type and the same name and lies in its scope, without drawn links.
// Pushes that reach an output go on from output 0 of each partner; pulls that reach an input go
// back to input 0 of each feeding output, and the answers of several feeding outputs combine the
// way several links into one input do. Int outputs serve the inside of their own module's
// sub-modules, Ext outputs the inside of their module's sibling modules; static kinds are named
// by their label, dynamic ones (components/logic) by a string input.
//
// What the two share (the own connector's type and flags) is CWirelessIo (WirelessIo.h); the
// partner search and the relinks after loads and edits are in WirelessRelink.cpp. The static
// kinds' symbol (two nested arcs and a dot, brighter once linked) is drawn by the drawing layer's
// table of their kinds (look/SchematicDrawing.cpp).
// The static wireless components of a module's built-in panel chains (model/PanelChains.h) take
// part in the search as the module's own.
// A component made a property of its module has its editor module searched as a sub-module is.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/ModuleIoTypes.h"
#include "model/StreamMerge.h"
#include "model/WirelessIo.h"

class CInstWirelessIn;

namespace wb {

// The answer of CInst::GetWirelessKind.
enum WirelessKindBits : DWORD {
  kWirelessIn = 0x01,
  kWirelessOut = 0x02,
  kWirelessInt = 0x04,       // the scope is the own module
  kWirelessExt = 0x08,       // the scope is the module above
  kWireless = 0x10,
  kWirelessModule = 0x20,    // a module holding an Ext output (answers 0x26)
  kWirelessStatic = 0x40,    // named by the label
  kWirelessDynamic = 0x80,   // named by a string of its own
};

inline bool IsWirelessOutputKind(DWORD bits) { return (bits & 0x12) == 0x12; }
inline bool IsIntWirelessOutputKind(DWORD bits) { return (bits & 0x16) == 0x16; }
inline bool IsExtWirelessOutputKind(DWORD bits) { return (bits & 0x1A) == 0x1A; }
inline bool IsWirelessInputKind(DWORD bits) { return (bits & 0x11) == 0x11; }

// The component as a wireless output or input by its kind bits; null for anything else.
CInstWirelessOut* AsWirelessOutput(CInst* component);
CInstWirelessIn* AsWirelessInput(CInst* component);

// The stream-kind negotiation at a wireless component with this own type and flags: 1 float
// streams, 2 boolean streams, 3 double streams, 0 when it does not apply.
int WirelessStreamCase(int ownType, BYTE flags);

// The partner search: appends to the output's partners the matching inputs that module x (the
// output's scope module when the search starts) and the modules below it hold.
void CollectWirelessPartners(CInstCustom* x, CInstWirelessOut* output);

}  // namespace wb

class CInstWirelessOut : public CWirelessIo<WirelessEnd::Sender> {
 public:
  ~CInstWirelessOut() override;

  // Int: the parent module; Ext: the parent's parent (null in the root module).
  virtual CInstCustom* GetScopeModule() = 0;

  // --- record: i32 connector type, u8 type flags, the partner paths ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  void AfterLoad() override;
  void AfterLoadTree() override;

  // --- types of input 0 ---
  void AdaptInputTypes(int inputIndex) override;
  void SetInputType(int i, int type) override;
  bool CanRetypeInput(int i) override { return i == 0; }
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;

  // --- pushes: sent on from output 0 of every partner, in partner order ---
#define WB_FWD_PushEvery WB_PP_YES
#define WB_FWD_L2R_TriggerId WB_PP_YES
#define WB_FWD_L2R_TriggerIdMidi WB_PP_YES
#define WB_FWD_T_Event WB_PP_YES
#define WB_FWD_NOT_L2R_ReLink2 WB_PP_YES
#define WB_FWD_NOT_L2R_GetWirelessOuts WB_PP_YES
#define WB_FWD_L2R_GetPolyStreamEndPoints WB_PP_YES
#define WB_FWD_L2R_BusGetPolyStreamEndPoints WB_PP_YES
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  (void)inIndex;                                                         \
  for (CConnectorOut* out : PartnerConnectors()) out->Name Args;         \
  return Neutral;
#include "model/InstForwarders.inc"
#undef WB_FORWARD_BODY
#undef WB_FWD_PushEvery
#undef WB_FWD_L2R_TriggerId
#undef WB_FWD_L2R_TriggerIdMidi
#undef WB_FWD_T_Event
#undef WB_FWD_NOT_L2R_ReLink2
#undef WB_FWD_NOT_L2R_GetWirelessOuts
#undef WB_FWD_L2R_GetPolyStreamEndPoints
#undef WB_FWD_L2R_BusGetPolyStreamEndPoints
  // Pushes with rules of their own.
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) override;
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) override;
  CRuleSlot* L2R_GetRule(DWORD triggerId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;
  int L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) override;
  int L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) override;
  void L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;

  // --- partners (Matches: the type of input 0 and the wireless name) ---
  bool AddPartnerIfMatch(CInstWirelessIn* input);
  // A negative position counts as 0; one at or past the end appends.
  bool InsertPartnerIfMatch(CInstWirelessIn* input, int position);
  // Also forgets the input as one out of the schematic.
  void RemovePartner(CInstWirelessIn* input);
  // An input out of the schematic keeps this output in its list to take its place again when it
  // returns; the output remembers it, so that it can leave that list when it is deleted first.
  void AddDormantInput(CInstWirelessIn* input) { m_dormantInputs.push_back(input); }
  void RemoveDormantInput(CInstWirelessIn* input);
  // Every partner forgets this output; the list is emptied.
  void UnlinkAll();
  const std::vector<CInstWirelessIn*>& GetPartners() const { return m_partners; }
  // Recomputes the partners by the search; View links renumber their partners' order values.
  void Relink();
  // After a load: the stored partner paths, or the search when one fails or none were stored.
  void ResolveLoadedPartners();

  int GetInputType() const { return OwnType(); }
  // A fixed stream kind of any of the three families (a fixed poly, mono, boolean or double
  // stream type that is not adaptive).
  bool HasOwnStream() const;

 protected:
  CInstWirelessOut(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 private:
  // The paths read from a record (count, then child indexes from the scope module), kept until
  // the after-load resolution (and written again by a save before it); none for records without
  // paths.
  std::optional<std::vector<std::vector<int>>> m_storedPaths;
  std::vector<CInstWirelessIn*> m_dormantInputs;  // inputs out of the schematic that list this output
  DWORD m_pass = 0xFFFFFFFFu;         // L2R_GetWirelessOuts and the fixed-kind branch of L2R_ReLink2
  DWORD m_forwardPass = 0xFFFFFFFFu;  // the forwarding branch of L2R_ReLink2
};

class CInstWirelessIn : public CWirelessIo<WirelessEnd::Receiver> {
 public:
  ~CInstWirelessIn() override;

  // --- record: u8 connector type, u8 type flags, i16 order value ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  void AfterLoadTree() override;

  // --- types of output 0 ---
  void AdaptOutputTypes(int outputIndex) override;
  void SetOutputType(int i, int type) override;
  bool CanRetypeOutput(int) override { return true; }
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;

  // --- pulls: taken back to input 0 of the feeding outputs ---
  // The first feeding output's answer only.
#define WB_FWD_PullFirst WB_PP_YES
#define WB_FWD_R2L_GetPaintTool WB_PP_YES
#define WB_FWD_R2L_BusGetNames WB_PP_YES
#define WB_FWD_R2L_BusGetPolyStreamEndPoints WB_PP_YES
#define WB_FWD_NOT_R2L_GetImage WB_PP_YES
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  (void)outIndex;                                                        \
  CConnectorIn* in = FirstPartnerConnector();                            \
  if (!in) return Neutral;                                               \
  return in->Name Args;
#include "model/InstForwarders.inc"
#undef WB_FORWARD_BODY
#undef WB_FWD_PullFirst
#undef WB_FWD_R2L_GetPaintTool
#undef WB_FWD_R2L_BusGetNames
#undef WB_FWD_R2L_BusGetPolyStreamEndPoints
#undef WB_FWD_NOT_R2L_GetImage
  // Sent to every feeding output.
#define WB_FWD_PullEvery WB_PP_YES
#define WB_FWD_PullGuarded WB_PP_YES
#define WB_FWD_R2L_ReleaseCapture WB_PP_YES
#define WB_FWD_R2L_BusInitSound WB_PP_YES
#define WB_FWD_R2L_GetPolyStreamEndPoints WB_PP_YES
#define WB_FWD_NOT_R2L_BusGetNames WB_PP_YES
#define WB_FORWARD_BODY(Group, Ret, Name, Params, Args, Index, Neutral) \
  (void)outIndex;                                                        \
  for (CConnectorIn* in : PartnerConnectors()) in->Name Args;            \
  return Neutral;
#include "model/InstForwarders.inc"
#undef WB_FORWARD_BODY
#undef WB_FWD_PullEvery
#undef WB_FWD_PullGuarded
#undef WB_FWD_R2L_ReleaseCapture
#undef WB_FWD_R2L_BusInitSound
#undef WB_FWD_R2L_GetPolyStreamEndPoints
#undef WB_FWD_NOT_R2L_BusGetNames
  // Combined as several links into one input combine (the pulls an input combines, from the
  // connectors' tables), arrays under the engine's lock.
#define WB_WIRELESS_IN_VALUE_Combine(Ret, Operation) Ret Operation(DWORD triggerId, WORD outIndex) override;
#define WB_WIRELESS_IN_VALUE_First(...)
#define WB_WIRELESS_IN_VALUE(Ret, Getter, Operation, Links) WB_WIRELESS_IN_VALUE_##Links(Ret, Operation)
  WB_CONNECTOR_VALUES(WB_WIRELESS_IN_VALUE)
#undef WB_WIRELESS_IN_VALUE
#undef WB_WIRELESS_IN_VALUE_Combine
#undef WB_WIRELESS_IN_VALUE_First
#define WB_WIRELESS_IN_BUS_VALUE(Ret, Operation) \
  Ret Operation(const CString& name, DWORD triggerId, WORD outIndex) override;
  WB_CONNECTOR_BUS_VALUES(WB_WIRELESS_IN_BUS_VALUE)
#undef WB_WIRELESS_IN_BUS_VALUE
  void R2L_SetCapture(DWORD triggerId, CLink* link, WORD outIndex) override;
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) override;

  // --- stream passes: while output 0 carries a stream (or is Template or untyped), one feeding
  // output passes them to its input 0 unchanged; several give the input a slot of its own (16
  // bytes, 32 for double streams) into which the sources are summed, and each pass runs once
  // per pass id (and stage). Without feeding outputs nothing is passed and the offset is 0, the
  // engine's zeroed area. ---
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;
  // The bus forms: several feeding outputs give each member name their sources report a 32-byte
  // slot of the input's own (after a 32-byte area), each name once in the order first reported.
  void R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  int R2L_GetOffset2(const CString& name, DWORD passId, WORD outIndex) override;
  void R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  // The input's own stream slot, its member slots, and the passes seen (for tests and tools).
  struct StreamCache {
    DWORD allocationPassId = 0xFFFFFFFFu;
    DWORD initPassId = 0xFFFFFFFFu;  // R2L_InitData and R2L_InitSound
    DWORD compilePassIds[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int ownOffset = 0;
    DWORD allocation2PassId = 0xFFFFFFFFu;
    wb::BusMergeSlots bus;
  };
  const StreamCache* GetStreamCache() const { return m_streams.get(); }

  // --- feeding outputs, the partners (kept by the outputs' operations; Matches: the type of
  // output 0 and the wireless name) ---
  // Appends the output; outside a load only when it matches.
  bool AddOutput(CInstWirelessOut* output);
  // Removes every occurrence, keeping the order of the rest.
  void RemoveOutput(CInstWirelessOut* output);
  const std::vector<CInstWirelessOut*>& GetFeedingOutputs() const { return m_partners; }

  // --- the front panels output 0 reaches (an item group of the panel editor) ---
  // Their view rectangles, in the order reached.
  std::vector<Gdiplus::RectF> GetLinkedPanelRects();
  // Their bounding box; a zero rectangle when none is reached.
  Gdiplus::RectF GetLinkedPanelsBounds();
  bool FeedsPanel(const CInst* panel);

  int GetOutputType() const { return OwnType(); }
  // Position among the partners of a View output; 20000 at creation.
  short GetOrderValue() const { return m_orderValue; }
  void SetOrderValue(short value) { m_orderValue = value; }

 protected:
  CInstWirelessIn(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 private:
  // The feeding inputs' answers to pull(input), combined.
  template <typename Ret, typename Pull>
  Ret Combined(Pull pull);
  StreamCache& Streams();
  bool CarriesStream() const;
  // With several feeding outputs the init passes (both kinds share the mark) run once per pass
  // id: true for a repeat.
  bool RepeatsInitPass(DWORD passId, size_t sources);
  const int* FindMemberSlot(const CString& name) const;

  std::unique_ptr<wb::CombinedArrays> m_combined;  // what several feeding outputs' arrays combine into
  std::unique_ptr<StreamCache> m_streams;
  short m_orderValue = 20000;
};

// --- the static kinds, named by their label ---

class CInstWirelessOutStatic : public CInstWirelessOut {
 public:
  CString GetWirelessName() override { return m_label; }
  void SetWirelessName(const CString& name) override { m_label = name; }
  // As a module output's.
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override { return wb::IoLabelRect(m_symbol, position, false); }

 protected:
  using CInstWirelessOut::CInstWirelessOut;
};

// TypeIds::WirelessOutStaticInt, and the older WirelessOutStaticInt_187 (View) and _202 (Preset),
// whose records hold nothing of their own.
class CInstWirelessOutStaticInt : public CInstWirelessOutStatic {
 public:
  CInstWirelessOutStaticInt(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  static CInst* Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position);
  DWORD GetWirelessKind() override { return 0x56; }
  CInstCustom* GetScopeModule() override { return m_parent; }
  void LoadData(CArchive& ar, int fileVersion) override;
  int GetCreationTypeId() const { return m_creationTypeId; }

 private:
  short m_creationTypeId;
};

// TypeIds::WirelessOutStaticExt.
class CInstWirelessOutStaticExt : public CInstWirelessOutStatic {
 public:
  CInstWirelessOutStaticExt(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  DWORD GetWirelessKind() override { return 0x5A; }
  CInstCustom* GetScopeModule() override;
};

// TypeIds::WirelessInStatic, and the older WirelessInStatic_188 (View) and _203 (Preset), whose
// records hold nothing of their own.
class CInstWirelessInStatic : public CInstWirelessIn {
 public:
  CInstWirelessInStatic(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  DWORD GetWirelessKind() override { return 0x51; }
  CString GetWirelessName() override { return m_label; }
  void SetWirelessName(const CString& name) override { m_label = name; }
  void LoadData(CArchive& ar, int fileVersion) override;
  // As a module input's: the label sits over the component.
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override { return wb::IoLabelRect(m_symbol, position, true); }
  int GetCreationTypeId() const { return m_creationTypeId; }

 private:
  short m_creationTypeId;
};
