// Connectors: the pins of a component. An input (CConnectorIn) pulls values back through its
// links and combines what several links give; an output (CConnectorOut) pushes triggers, MIDI,
// events and notifications forward through its links in link order, and answers pulls by asking
// its owner and converting from its own connector type. Both keep their links in link order (the
// order stored with each link), a label, a position relative to the owner, and the small message
// history that the editor shows.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "model/RemoveListener.h"
#include "model/InstOperations.h"
#include "model/values/MidiMessage.h"
#include "platform/CString.h"
#include "platform/Mutex.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace wb {
struct ConnectorTypeInfo;
class CombinedArrays;
struct BusMergeSlots;
}
class IPolyEngine;

// The values every connector answers to a pull, one line each:
//   X(Ret, Getter, Operation, Links)
// Getter is the connector's; Operation the operation of CInst through which an output asks its
// owner, and the name under which an input answers it too; Links how an input with several links
// answers: Combine (numbers and points add, texts join, a truth is true when one link's is,
// arrays add element by element; wb::CombineAnswers) or First (the first link's answer).
#define WB_CONNECTOR_VALUES(X)                                      \
  X(int, GetInt, R2L_GetInt, Combine)                               \
  X(float, GetFloat, R2L_GetFloat, Combine)                         \
  X(bool, GetBoolean, R2L_GetBoolean, Combine)                      \
  X(Gdiplus::PointF, GetPoint, R2L_GetPoint, Combine)               \
  X(CString, GetString, R2L_GetString, Combine)                     \
  X(wb::IntArray*, GetIntArray, R2L_GetIntArray, Combine)           \
  X(wb::FloatArray*, GetFloatArray, R2L_GetFloatArray, Combine)     \
  X(wb::StringArray*, GetStringArray, R2L_GetStringArray, Combine)  \
  X(wb::PointArray*, GetPointArray, R2L_GetPointArray, Combine)     \
  X(Gdiplus::ARGB*, GetColour, R2L_GetColor, First)                 \
  X(Gdiplus::RectF*, GetArea, R2L_GetArea, First)                   \
  X(CSharedBitmap*, GetBitmap, R2L_GetBitmap, First)

// The bus pulls (by member name) that an input combines as it combines the values above:
//   X(Ret, Operation)
#define WB_CONNECTOR_BUS_VALUES(X)                   \
  X(float, R2L_BusGetFloat)                          \
  X(int, R2L_BusGetInt)                              \
  X(Gdiplus::PointF, R2L_BusGetPoint)                \
  X(CString, R2L_BusGetString)                       \
  X(wb::FloatArray*, R2L_BusGetFloatArray)           \
  X(wb::IntArray*, R2L_BusGetIntArray)               \
  X(wb::PointArray*, R2L_BusGetPointArray)           \
  X(wb::StringArray*, R2L_BusGetStringArray)

class CConnectorBase {
 public:
  CConnectorBase(CInst* owner, int index, int dx, int dy);
  virtual ~CConnectorBase();
  CConnectorBase(const CConnectorBase&) = delete;
  CConnectorBase& operator=(const CConnectorBase&) = delete;

  virtual bool IsInput() const = 0;
  virtual bool IsOutput() const { return !IsInput(); }
  // The label set, else the help text of the owner's descriptor pin.
  virtual CString GetLabel() const;
  virtual void SetLabel(const CString& label) { m_label = label; }
  // The label set (empty when none: GetLabel then gives the descriptor's help text).
  const CString& GetStoredLabel() const { return m_label; }
  // The descriptor pin's name, else the label.
  virtual CString GetDefaultLabel() const;
  // What the editor shows of GetLabel and GetDefaultLabel: a descriptor help text that ends with
  // its pin's type in brackets names the connector's present type there once the connector was
  // retyped ("Script value (String)" on a script input made a View reads "Script value (View)").
  // A label set is shown as it is.
  CString GetShownLabel() const;
  CString GetShownDefaultLabel() const;
  // (owner x + dx, owner y + dy); (dx, dy) without owner.
  virtual Gdiplus::PointF GetPosition() const;
  virtual Gdiplus::RectF GetHotRect() const;
  // Moves the connector relative to its owner (a module places its outer connectors).
  void SetOffset(int dx, int dy) { m_dx = static_cast<short>(dx); m_dy = static_cast<short>(dy); }
  int GetOffsetX() const { return m_dx; }
  int GetOffsetY() const { return m_dy; }
  virtual bool IsOwnedBy(const CInst* component) const { return m_owner == component; }
  virtual WORD GetOwnerIndex() const;
  virtual CInst* GetOwner() const { return m_owner; }
  virtual void SetIndex(int index) { m_index = index; }
  virtual int GetIndex() const { return m_index; }
  virtual void Draw(Gdiplus::Graphics* g, float zoom, float ownerX, float ownerY, bool highlight);
  // The current type becomes the previous type; a number without an entry in the connector-type
  // table leaves no type descriptor.
  virtual void SetType(int type);
  virtual int GetType() const;
  virtual int GetPreviousType() const { return m_previousType; }
  virtual bool IsType(int type) const { return GetType() == type; }
  virtual void SetTypeDescriptor(const wb::ConnectorTypeInfo* descriptor) { m_typeDescriptor = descriptor; }
  virtual const wb::ConnectorTypeInfo* GetTypeDescriptor() const { return m_typeDescriptor; }
  // Takes the link out of the list; the others are renumbered.
  virtual void RemoveLink(CLink* link) { EraseLink(link); }
  // The type's link colour blended by t (0..1) toward its link highlight colour, or for
  // GetColourAt2 toward its link contrast colour (the accent line of a link).
  virtual Gdiplus::ARGB GetColourAt(float t) const;
  virtual Gdiplus::ARGB GetColourAt2(float t) const;
  virtual void OnLinksChanged() = 0;
  virtual bool IsOwnSoundProcess(CMonoSoundProcess* process, int extra) = 0;
  virtual void SendTrigger(DWORD triggerId) { CountEvent(); }
#define WB_CONN_VALUE(Ret, Getter, Operation, Links) virtual Ret Getter(DWORD triggerId) = 0;
  WB_CONNECTOR_VALUES(WB_CONN_VALUE)
#undef WB_CONN_VALUE
  // Records the message in the history (editing environment only).
  virtual void SendMidi(DWORD triggerId, const CMidiMessage& message);
  virtual void SendEvent(CTimedEventBase* event);
  virtual int GetOffset(DWORD passId) = 0;

  // --- links, in link order: each link keeps its position in the list (its input order at an
  // input, its output order at an output) ---
  const std::vector<CLink*>& GetLinks() const { return m_links; }
  // Moves the link at `from` to `to` (appended at or beyond the end) and renumbers the orders.
  void ReorderLink(int from, int to);
  int GetLinkCount() const { return static_cast<int>(m_links.size()); }
  bool HasLinks() const { return !m_links.empty(); }
  // Appends the link and orders the list (renumbered, or sorted by the stored positions when
  // keepOrder); answers the link's position.
  int AddLink(CLink* link, bool keepOrder);
  // Puts a detached link back at its stored position (appended when that lies past the end).
  void ReinsertLink(CLink* link);
  // Every link leaves, or joins again, the list of the connector at its far end.
  void DetachLinks();
  void ReattachLinks();

  // --- helpers ---
  // The owner's NewTriggerId; 0 without owner.
  DWORD NewTriggerId() const;
  // The type of the output at the far end of the first link; 0 without links.
  int GetFirstLinkSourceType() const;
  // The current value as the editor's hover display shows it.
  CString GetValueText();
  // The last MIDI messages that passed, newest first (at most 3).
  std::deque<CMidiMessage> CopyHistory();
  ULONGLONG GetEventCount() const { return m_eventCount.load(std::memory_order_relaxed); }
  // The last 256 samples of a stream through this connector, oldest first, lane by lane, and the
  // two 4-lane values of the probe record when asked for. False (the record re-armed for this
  // connector) the first time, and until the compiled code has written an entry.
  bool ReadStreamProbe(float* lane0, float* lane1, float* lane2, float* lane3, float* first = nullptr,
                       float* second = nullptr);
  bool ReadStreamProbeDouble(double* lane0, double* lane1, double* lane2, double* lane3,
                             double* first = nullptr, double* second = nullptr);

 protected:
  void RecordMidi(const CMidiMessage& message);
  template <typename T>
  bool ReadProbe(int precision, T* const lanes[4], T* first, T* second);
  // Link order: renumbers every link of the list to its position.
  void RenumberLinks();
  // Takes the link out of the list and renumbers; false when it was not there.
  bool EraseLink(CLink* link);
  // Deletes the remaining links (a link being deleted leaves both its connectors).
  void DeleteLinks();

  const wb::ConnectorTypeInfo* m_typeDescriptor = nullptr;  // the type's row of the catalogue
  CInst* m_owner;
  int m_index;
  std::vector<CLink*> m_links;
  CString m_label;
  short m_dx;
  short m_dy;
  DWORD m_previousType = 0;
  // Events arrive on the render thread and on the UI thread alike; the count is only shown.
  void CountEvent() { m_eventCount.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<ULONGLONG> m_eventCount{0};
  std::deque<CMidiMessage> m_history;
  CMutex m_lock;
};

class CConnectorIn : public CConnectorBase {
 public:
  CConnectorIn(CInst* owner, int index, int dx, int dy);
  ~CConnectorIn() override;

  bool IsInput() const override { return true; }
  void OnLinksChanged() override;
  bool IsOwnSoundProcess(CMonoSoundProcess* process, int extra) override;
  void SendTrigger(DWORD triggerId) override;
  // The values: each link's answer through its loop guard, combined in link order, also under
  // their operation names (so that a forwarding component can pass any pull of the list to an
  // input by name); or the first link's answer.
#define WB_CONN_IN_VALUE_Combine(Ret, Getter, Operation) \
  Ret Getter(DWORD triggerId) override;                  \
  Ret Operation(DWORD triggerId) { return Getter(triggerId); }
#define WB_CONN_IN_VALUE_First(Ret, Getter, Operation) \
  Ret Getter(DWORD triggerId) override { return Operation(triggerId); }
#define WB_CONN_IN_VALUE(Ret, Getter, Operation, Links) WB_CONN_IN_VALUE_##Links(Ret, Getter, Operation)
  WB_CONNECTOR_VALUES(WB_CONN_IN_VALUE)
#undef WB_CONN_IN_VALUE
#undef WB_CONN_IN_VALUE_Combine
#undef WB_CONN_IN_VALUE_First
  // The bus pulls, combined the same way.
#define WB_CONN_IN_BUS_VALUE(Ret, Operation) Ret Operation(const CString& name, DWORD triggerId);
  WB_CONNECTOR_BUS_VALUES(WB_CONN_IN_BUS_VALUE)
#undef WB_CONN_IN_BUS_VALUE
  void SendMidi(DWORD triggerId, const CMidiMessage& message) override;
  void SendEvent(CTimedEventBase* event) override;
  // The data-block offset of the stream the input reads, for the pass: the offset of its single
  // source output when that has the input's stream variant, else the input's own slot; 0 for
  // inputs that carry no stream.
  int GetOffset(DWORD passId) override;
  int R2L_GetOffset(DWORD passId) { return GetOffset(passId); }

  // The stream passes, once per pass id (and stage). Only stream inputs (and Template or untyped
  // ones) take part. An input without links reserves a 64-byte slot of its own (it reads zero);
  // one link from an output of the same variant passes the pass to that output's owner; several
  // links, or a variant difference, reserve a 64-byte slot for the combined value (value, then a
  // 32-byte scratch area) and pass the pass to every source. Compiling appends after the sources'
  // code the conversions that load the first source, merge the others and store the result in the
  // slot.
  // Any input without links (of any type) reserves its slot too: the code that reads it reads
  // zero.
  void R2L_AllocateOffsets(DWORD passId, int& position);
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position);
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process);
  void R2L_InitSound(DWORD passId, CSoundObject* sound);

  // The bus passes, by member name. One link passes them on; several give the input a 32-byte
  // merge area and, for every member name its sources report (each once, in the order first
  // reported), a 32-byte slot of its own into which the members of all sources are summed.
  void R2L_AllocateOffsets2(void* callerData, DWORD passId, int& position);
  void R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position);
  int R2L_GetOffset2(const CString& name, DWORD passId);
  void R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process);
  void R2L_BusInitSound(const CString& name, DWORD passId, CSoundObject* sound);
  // Through every link to a Bus output's owner, which visits the named elements' sources; the
  // output then walks its bus network forward.
  void R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector);

  // The poly stream visit: starting here, every link not yet crossed in the pass leads to its
  // output, and on from there (wb::VisitPolyStreamAt).
  void R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector);
  // Arriving at this input from a link: its owner is asked, then the visit goes on upstream
  // while the input still carries a stream.
  void VisitPolyStream(DWORD passId, CStreamEndPoints* collector);

  // Pulls through the first link, pulls and requests through every link (from the list).
#define WB_CONN_IN_PullFirst(Ret, Name, Params, Args, Neutral) Ret Name Params;
#define WB_CONN_IN_PullEvery(Ret, Name, Params, Args, Neutral) void Name Params;
#define WB_CONN_IN_PullGuarded WB_CONN_IN_PullEvery
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_CONN_IN_, Group)(Ret, Name, Params, Args, Neutral)
#define WB_CONN_IN_Own(...)
#define WB_CONN_IN_PushEvery(...)
#define WB_CONN_IN_PushFirst(...)
#define WB_CONN_IN_PushSpecial(...)
#define WB_CONN_IN_PullSpecial(...)
#include "model/InstOperations.def"
#undef WB_INST_OP
#undef WB_CONN_IN_PullFirst
#undef WB_CONN_IN_PullEvery
#undef WB_CONN_IN_PullGuarded
#undef WB_CONN_IN_Own
#undef WB_CONN_IN_PushEvery
#undef WB_CONN_IN_PushFirst
#undef WB_CONN_IN_PushSpecial
#undef WB_CONN_IN_PullSpecial

  // Pulls with their own rules.
  CPaintTool* R2L_GetPaintTool(DWORD triggerId);
  CSchematicControlArea* R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom);
  void R2L_SetCapture(DWORD triggerId);
  void R2L_ReleaseCapture(DWORD triggerId);
  // Sends R2L_SetInOutType upstream through each link whose output has links.
  void R2L_SetInOutType(DWORD passId, int type);

 private:
  // The links' answers to pull(link), combined.
  template <typename Ret, typename Pull>
  Ret Combined(Pull pull);

  // Whether the input carries a stream (or is a Template or untyped input).
  bool TakesStreamPasses() const;
  // Whether the input reads its own slot rather than its single source's output.
  bool UsesOwnSlot() const;

  const int* FindBusSlot(const CString& name) const;

  std::unique_ptr<wb::CombinedArrays> m_combined;  // what several links' arrays combine into
  std::unique_ptr<wb::BusMergeSlots> m_busMerge;  // inputs with several links
  DWORD m_allocation2PassId = 0xFFFFFFFFu;
  int m_ownSlot = -1;  // the input's own 64-byte slot in the last allocation; -1 when none
  DWORD m_initPassId = 0xFFFFFFFFu;
  DWORD m_initSoundPassId = 0xFFFFFFFFu;
  DWORD m_allocationPassId = 0xFFFFFFFFu;
  DWORD m_compilePassIds[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  DWORD m_offsetPassId = 0xFFFFFFFFu;
  int m_cachedOffset = 0;
};

class CConnectorOut : public CConnectorBase, public IRemoveListener<CMonoSoundProcess> {
 public:
  CConnectorOut(CInst* owner, int index, int dx, int dy);
  ~CConnectorOut() override;

  bool IsInput() const override { return false; }
  // Also drops the value slot: the next allocation pass makes it again.
  void RemoveLink(CLink* link) override;
  void OnLinksChanged() override;
  bool IsOwnSoundProcess(CMonoSoundProcess* process, int extra) override;
  // Through every link in link order, under the loop guard of each link.
  void SendTrigger(DWORD triggerId) override;
  // The values: the owner's answer, converted from the output's own type.
#define WB_CONN_OUT_VALUE(Ret, Getter, Operation, Links) Ret Getter(DWORD triggerId) override;
  WB_CONNECTOR_VALUES(WB_CONN_OUT_VALUE)
#undef WB_CONN_OUT_VALUE
  void SendMidi(DWORD triggerId, const CMidiMessage& message) override;
  void SendEvent(CTimedEventBase* event) override;
  // A scalar output read by stream code: its value slot (the second offset while a voice engine
  // compiles); any other output: its owner's answer. Cached per pass id.
  int GetOffset(DWORD passId) override;
  // A Colour output: a solid brush of the pulled colour (opaque black when the owner answers
  // none), kept by the output until the next call; any other output: its owner's paint tool.
  CPaintTool* GetPaintTool(DWORD triggerId);
  // The sound process of the value slot goes away.
  void OnRemove(CMonoSoundProcess* process) override;

  // --- stream passes arriving through the links of the inputs that read this output ---
  // Each reaches the owner once per pass id (and stage), with the output's index. A scalar output
  // (String, Float, Int, Boolean, Value) answers the offset and init passes itself: it takes a
  // 16-byte value slot that holds its current value in all four lanes, written into the data
  // block by the init pass and again after every trigger (every event for Value outputs), so
  // that stream code reads a triggered value as a stream.
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset);
  void R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset);
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position);
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process);
  void R2L_InitSound(DWORD passId, CSoundObject* sound);
  // Bus output: the owner's R2L_BusGetPolyStreamEndPoints, then (still a bus) the bus network
  // walk forward under the same name.
  void R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector);
  // Writes the value into the four lanes at the slot's first offset, or its second.
  void BroadcastValueToBlock(BYTE* block, bool second);
  // Whether outputs of the type answer with a value slot.
  static bool IsValueSlotType(int type);

  // The value slot; null until an allocation or init pass makes it (and again after a link of
  // the output is removed).
  struct ValueSlot {
    float value = 0.0f;
    int firstOffset = 0;
    int secondOffset = 0;
    DWORD initPassId = 0xFFFFFFFFu;
    DWORD soundPassId = 0xFFFFFFFFu;
    std::atomic<CMonoSoundProcess*> process{nullptr};
    // The poly engine of the last init-sound pass, which receives the value's changes.
    IPolyEngine* voiceEngine = nullptr;
  };
  const ValueSlot* GetValueSlot() const { return m_valueSlot.get(); }

  // The poly stream visit: starting here, every link not yet crossed in the pass leads to its
  // input, and on from there.
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector);
  // Bus output only: through every link to the linked inputs' owners.
  void L2R_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector);
  // Arriving at this output from a link: its owner is asked, then the visit goes on downstream
  // while the output still carries a stream.
  void VisitPolyStream(DWORD passId, CStreamEndPoints* collector);

  // Notifications through every link, and the first-link question (from the list).
#define WB_CONN_OUT_PushEvery(Ret, Name, Params, Args, Neutral) void Name Params;
#define WB_CONN_OUT_PushFirst(Ret, Name, Params, Args, Neutral) Ret Name Params;
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_CONN_OUT_, Group)(Ret, Name, Params, Args, Neutral)
#define WB_CONN_OUT_Own(...)
#define WB_CONN_OUT_PushSpecial(...)
#define WB_CONN_OUT_PullEvery(...)
#define WB_CONN_OUT_PullFirst(...)
#define WB_CONN_OUT_PullGuarded(...)
#define WB_CONN_OUT_PullSpecial(...)
#include "model/InstOperations.def"
#undef WB_INST_OP
#undef WB_CONN_OUT_PushEvery
#undef WB_CONN_OUT_PushFirst
#undef WB_CONN_OUT_Own
#undef WB_CONN_OUT_PushSpecial
#undef WB_CONN_OUT_PullEvery
#undef WB_CONN_OUT_PullFirst
#undef WB_CONN_OUT_PullGuarded
#undef WB_CONN_OUT_PullSpecial

  // Notifications with their own rules.
  int L2R_GetInputType(DWORD triggerId);
  int L2R_BusGetInputType(const CString& name, DWORD passId);
  bool L2R_StreamIsActive(DWORD passId);
  // A voice event (kind 0 start, 1 restart, 2 continue, 3 release, 4 kill) to every link; the
  // sum of the poly engines' answers (voices taken).
  int L2R_Voices(DWORD passId, CVoiceEvent* event, int kind);
  int L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind);
  CMousePositionInfo* L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point);
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event);
  // The pushes under their operation names, for forwarding components.
  void L2R_TriggerId(DWORD triggerId) { SendTrigger(triggerId); }
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message) { SendMidi(triggerId, message); }
  void T_Event(CTimedEventBase* event) { SendEvent(event); }

 private:
  // An array pull: the owner's array when the output's type carries arrays itself (String,
  // Template, or that array type), none for a Trigger, else the scalar answer as the one element
  // of the output's own array.
  template <typename T, typename Array, typename Scalar>
  std::vector<T>* ArrayAnswer(int arrayType, Array ownerArray, Scalar scalar);

  ValueSlot& MakeValueSlot();
  void DropValueSlot();
  // After a trigger or event: the slot takes the new value and writes it into its block.
  void RefreshValueSlot(DWORD triggerId);

  std::unique_ptr<ValueSlot> m_valueSlot;
  std::unique_ptr<wb::CombinedArrays> m_oneElementArrays;
  std::unique_ptr<CPaintTool> m_solidBrush;  // a Colour output's paint tool
  DWORD m_allocationPassId = 0xFFFFFFFFu;
  DWORD m_compilePassIds[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  DWORD m_offsetPassId = 0xFFFFFFFFu;
  int m_cachedOffset = 0;
};
