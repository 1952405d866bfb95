// CLink: one link from an output connector to an input connector inside one module. It carries
// pushes forward and pulls back (through a loop guard that freezes the link when a message nests
// through it more than 20 deep), has an order position in each of its connectors' link lists,
// may carry bend points, be drawn straight and block triggers, and reads and writes the link
// record of the schematic serialisation. The module's contents own their links.
#pragma once

#include <vector>

#include "model/InstOperations.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

// Which messages a link forwards by itself: those that travel on connectors, except the guarded
// ones, which the link writes by hand.
#define WB_LINK_FORWARDS(Group, Name) \
  WB_PP_ANDNOT(WB_PP_CAT(WB_LINK_FORWARDS_, Group), WB_PP_IS_YES(WB_PP_CAT(WB_LINK_OWN_, Name)))
#define WB_LINK_OWN_L2R_TriggerIdMouse WB_PP_YES
#define WB_LINK_OWN_R2L_AllocateOffsets WB_PP_YES
#define WB_LINK_OWN_R2L_AllocateOffsets2 WB_PP_YES
#define WB_LINK_OWN_R2L_BusGetPolyStreamEndPoints WB_PP_YES
#define WB_LINK_OWN_R2L_Compile WB_PP_YES
#define WB_LINK_OWN_R2L_GetOffset WB_PP_YES
#define WB_LINK_OWN_R2L_InitData WB_PP_YES
#define WB_LINK_OWN_R2L_InitSound WB_PP_YES
#define WB_LINK_OWN_R2L_GetPolyStreamEndPoints WB_PP_YES
#define WB_LINK_OWN_L2R_GetPolyStreamEndPoints WB_PP_YES
#define WB_LINK_FORWARDS_Own 0
#define WB_LINK_FORWARDS_PushEvery 1
#define WB_LINK_FORWARDS_PushFirst 1
#define WB_LINK_FORWARDS_PushSpecial 1
#define WB_LINK_FORWARDS_PullEvery 1
#define WB_LINK_FORWARDS_PullFirst 1
#define WB_LINK_FORWARDS_PullGuarded 0
#define WB_LINK_FORWARDS_PullSpecial 1

// The bend points of a link: i16 coordinates in grid units, x and y in turn.
class CLinkPoints {
 public:
  // Ignored when the list already holds more than 32764 coordinates.
  void Add(float x, float y);
  // Before point i (negative counts as 0); ignored unless i is below the number of points.
  void Insert(int i, float x, float y);
  void Remove(int i);
  void Set(int i, float x, float y);
  short GetX(int i) const;
  short GetY(int i) const;
  int GetCount() const { return static_cast<int>(m_coords.size() / 2); }
  void Offset(float dx, float dy);
  void Clear() { m_coords.clear(); m_coords.shrink_to_fit(); }

 private:
  std::vector<short> m_coords;
};

class CLink {
 public:
  // The loop guard's limit: the 20th nested pass still passes and freezes the link.
  static constexpr int kLoopLimit = 20;

  explicit CLink(CInstCustom* module);
  ~CLink();
  CLink(const CLink&) = delete;
  CLink& operator=(const CLink&) = delete;

  // --- ends ---
  // Leaves the old end and joins the new one (order renumbered); null leaves only.
  void SetOutput(CConnectorOut* output);
  void SetInput(CConnectorIn* input);
  CConnectorOut* GetOutput() const { return m_output; }
  CConnectorIn* GetInput() const { return m_input; }
  CInstCustom* GetModule() const { return m_module; }
  BYTE GetOutputOrder() const { return m_outputOrder; }
  BYTE GetInputOrder() const { return m_inputOrder; }
  void SetOutputOrder(BYTE order) { m_outputOrder = order; }
  void SetInputOrder(BYTE order) { m_inputOrder = order; }
  int GetInputIndex() const;
  // The output's index plus the number of inputs of its owner (the editor counts inputs first).
  int GetOutputNumber() const;
  // True when the input's owner, or else the output's owner, is a module excluded from export.
  bool IsExcludedFromExport() const;

  // --- attaching and detaching (undoable removal) ---
  void Attach(bool notify);
  void ReattachAtInput(bool notify);
  void ReattachAtOutput(bool notify);
  void Detach(bool notify);
  void DetachAtInput(bool notify);
  void DetachAtOutput(bool notify);
  // Leaves both connectors (unless detached there) and the module, and frees the link.
  void Delete();
  bool IsDetachedAtInput() const { return m_detachedAtInput; }
  bool IsDetachedAtOutput() const { return m_detachedAtOutput; }

  // --- flags ---
  // Sets the push (pull false) or pull frozen flag; a change marks or re-evaluates the module's
  // error mark and tells the engine. Answers the value.
  bool SetLoopMark(bool value, bool pull);
  bool IsPushFrozen() const { return m_pushFrozen; }
  bool IsPullFrozen() const { return m_pullFrozen; }
  bool IsFrozen() const { return m_pushFrozen || m_pullFrozen; }
  bool IsStraight() const { return m_straight; }
  void SetStraight(bool straight) { m_straight = straight; }
  bool BlocksTriggers() const { return m_blocksTriggers; }
  void SetBlocksTriggers(bool block) { m_blocksTriggers = block; }
  bool HasMouseCapture() const { return m_mouseCapture; }
  void SetMouseCapture(bool capture) { m_mouseCapture = capture; }
  CLinkPoints* GetPoints() const { return m_points; }
  // The bend point list, made when missing.
  CLinkPoints* MakePoints();
  // The last pass of the poly stream visit that crossed the link.
  DWORD m_lastPassId = 0xFFFFFFFFu;

  // --- the guarded push and pulls ---
  void SendTrigger(DWORD triggerId);
  bool GetBoolean(DWORD triggerId);
  int GetInt(DWORD triggerId);
  float GetFloat(DWORD triggerId);
  CString GetString(DWORD triggerId);
  wb::FloatArray* GetFloatArray(DWORD triggerId);
  wb::IntArray* GetIntArray(DWORD triggerId);
  wb::StringArray* GetStringArray(DWORD triggerId);
  void R2L_Redraw(DWORD triggerId);
  void R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area);
  // Unguarded: points, and MIDI and events (which pass links that block triggers).
  Gdiplus::PointF GetPoint(DWORD triggerId);
  wb::PointArray* GetPointArray(DWORD triggerId);
  void SendMidi(DWORD triggerId, const CMidiMessage& message);
  void SendEvent(CTimedEventBase* event);
  // Mouse events pass by the capture filter.
  void L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event);
  // Stream passes go to the output connector, which answers for scalar outputs and passes each
  // pass to its owner once. They do not cross a link that joins a poly stream and a mono one
  // (only a forced drawing makes one): a voice's data block and the main process's block never
  // meet, so its input reads nothing through it.
  bool JoinsPolyAndMono() const;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset);
  void R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset);
  void R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector);
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position);
  int R2L_GetOffset(DWORD passId);
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process);
  void R2L_InitSound(DWORD passId, CSoundObject* sound);
  // The poly stream visit crosses a link once per pass (m_lastPassId) and goes on from the far
  // connector.
  void R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector);
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector);

  // Forwarders: every message of the list, to the input's owner with the input's index (L2R_) or
  // to the output's owner with the output's index (R2L_); the neutral answer without that end.
#define WB_LINK_FWD_1(Ret, Name, Params, Args, Index, Neutral) Ret Name Params;
#define WB_LINK_FWD_0(...)
#define WB_INST_OP(Group, Impl, Ret, Name, Params, Args, Index, Neutral) \
  WB_PP_CAT(WB_LINK_FWD_, WB_LINK_FORWARDS(Group, Name))(Ret, Name, Params, Args, Index, Neutral)
#include "model/InstOperations.def"
#undef WB_INST_OP
#undef WB_LINK_FWD_1
#undef WB_LINK_FWD_0

  // --- record ---
  // Reads the link record of the file version and attaches the link to its two connectors;
  // throws a text for component indexes outside the module or naming empty slots.
  void Load(CArchive& ar, int fileVersion);
  void Save(CArchive& ar) const;
  // Joins a link that has no ends yet to both connectors as reading its record does: with
  // `keepOrder` each connector's list is sorted by the orders the link already holds (which stay
  // as they are), else the link comes last and the list is renumbered.
  void JoinConnectors(CConnectorOut* output, CConnectorIn* input, bool keepOrder);
  // Joins one end of a link that has none there yet at a stored order: the link takes the order
  // and the connector sorts its links by their stored orders (the loading form of its AddLink).
  void JoinOutputAt(CConnectorOut* output, BYTE order);
  void JoinInputAt(CConnectorIn* input, BYTE order);

  // --- drawing ---
  Gdiplus::ARGB GetColor(float t) const;
  Gdiplus::ARGB GetAccentColor(float t) const;
  void Draw(Gdiplus::Graphics* g, float zoom, const Gdiplus::RectF* clip, bool dragging,
            Gdiplus::PointF dragPoint, float t);

  short GetPushDepth() const { return m_pushDepth; }
  short GetPullDepth() const { return m_pullDepth; }

 private:
  // One step of the guard: counts the depth, (un)freezes at the limit; true when the pass may go on.
  bool EnterGuard(short& depth, bool& frozen);
  void UpdateFrozen(bool& flag, bool frozen);
  template <typename T, typename Pull>
  T GuardedPull(T neutral, Pull pull);
  template <typename T, typename Pull>
  T* GuardedArrayPull(Pull pull);
  void NotifyDetached();
  void NotifyAttached();
  // Back into the list of one end (the other end kept it) and into the module.
  void ReattachAt(CConnectorBase* end, bool notify);
  // Out of the lists of the ends named and out of the module.
  void DetachAt(bool input, bool output, bool notify);
  void RemoveFromConnectors();

  short m_pullDepth = 0;
  bool m_detachedAtInput = false;
  bool m_detachedAtOutput = false;
  bool m_pushFrozen = false;
  bool m_pullFrozen = false;
  bool m_straight = false;
  bool m_mouseCapture = false;
  bool m_blocksTriggers = false;
  CLinkPoints* m_points = nullptr;
  CInstCustom* m_module;
  CConnectorOut* m_output = nullptr;
  BYTE m_outputOrder = 0;
  CConnectorIn* m_input = nullptr;
  BYTE m_inputOrder = 0;
  short m_pushDepth = 0;
  // The link's place in its module's link list when it was last detached.
  int m_contentsIndex = -1;
};

