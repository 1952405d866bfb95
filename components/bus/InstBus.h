// The two ends of a Bus link, whose requests name the element they are about.
// CInstBusCreate (TypeIds::BusCreate): input 0 takes a names text ("a, b, c"); the component grows
// one input per name after it, and its Bus output answers each named request from the input of
// that name (the first of equal names), pulled with a fresh trigger id; a trigger at an element
// input goes onto the bus under the input's label. CInstBusExtract (TypeIds::BusExtract): input 0
// takes its own names text, input 1 the bus; it grows one output per name, and a pull or a trigger
// at output j becomes the named request for element j; a stream element's code is compiled in
// before the code behind output j, which reads a copy of the element in the extractor's own slot.
// The per-voice passes and the poly end-point walks of a poly section cross the bus by element
// name too, and the data pass initialises an element for the sound process that reads it.
// Both keep unlinked connectors that fall off the end as spares and reuse them. Their records
// count the connectors in one byte, so neither grows past 255 element connectors: names beyond
// the 255th get none.
#pragma once

#include <vector>

#include "components/logic/InstGrownBody.h"
#include "util/SparePins.h"

namespace wb {
// The element names of a names text: split at "," and at line breaks, each trimmed, empty names
// kept ("a,,b" is three names).
std::vector<CString> ReadBusNames(const CString& text);
// The most element connectors a bus end makes (its record counts them in one byte).
constexpr int kMaxBusElements = 255;
}  // namespace wb

class CInstBusEnd : public CInstGrownBody {
 public:
  CInstBusEnd(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  bool IsResizable() override { return true; }
  bool Resize(Gdiplus::SizeF size) override;
  // Each element pin's label, cut with "..." to the body width less 2; "*n/a" for a pin beyond
  // the names.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  const std::vector<CString>& GetNames();
  // The names read again, the element pins grown to them and labelled.
  void AfterLoad() override;

 protected:
  void ReadNames();
  // The element pins: grown toward the names (spares first), unlinked surplus pins at the end
  // kept as spares, each labelled (and typed) by its name.
  virtual void GrowPins() = 0;
  virtual void TrimPins() = 0;
  virtual void LabelPins() = 0;
  void ReadNamesAndGrow();
  // Grown, trimmed and labelled.
  void FitPins();
  // The first element of the name, -1 when none.
  int FindName(const CString& name);
  // The record: u8 count, f32 body width from version 91 on.
  int LoadCountAndWidth(CArchive& ar, int fileVersion);
  void SaveCountAndWidth(CArchive& ar, int count);
  virtual void OnNamesRead() {}
  // The element pins: the creator's inputs after the names input, the extractor's outputs.
  virtual bool ElementPinsAreInputs() const = 0;

  std::vector<CString> m_names;
  bool m_namesRead = false;
};

class CInstBusCreate : public CInstBusEnd {
 public:
  CInstBusCreate(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstBusCreate() override;

  void AdaptInputTypes(int inputIndex) override;
  void AdaptOutputTypes(int outputIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  void L2R_OffsetChange(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  // The named pulls.
#define WB_BUS_VALUE(Ret, Pull, BusPull, InputPull, Neutral) \
  Ret BusPull(const CString& name, DWORD triggerId, WORD outIndex) override;
#include "components/bus/BusValues.def"
#undef WB_BUS_VALUE
  void R2L_BusGetNames(DWORD triggerId, wb::StringArray* names, WORD outIndex) override;
  // The named stream passes, for every equal name (all names where the request's is empty).
  void R2L_AllocateOffsets2(void* callerData, DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position,
                    WORD outIndex) override;
  int R2L_GetOffset2(const CString& name, DWORD passId, WORD outIndex) override;
  void R2L_BusSetInOutType(const CString& name, DWORD passId, int type, WORD outIndex) override;
  void R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  // The per-voice pass. A named request during a section's full pass marks the elements it
  // initialised; the whole-bus request that follows initialises every element, the unmarked
  // ones with the context's active flag cleared (so that their envelopes do not decide when a
  // voice ends), and clears the marks.
  void R2L_BusInitSound(const CString& name, DWORD passId, CSoundObject* sound, WORD outIndex) override;
  // The poly end-point walks: forward from an element input under its name, backward into the
  // sources of the named elements (every element for an empty name).
  void L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) override;
  void R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                     WORD outIndex) override;
  void R2L_BusVoiceGetIds(const CString& name, DWORD passId, wb::VoiceIdList* ids, WORD outIndex) override;
  int L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) override;

 private:
  // The number of named element inputs.
  int ElementCount();
  // The element input of the first equal name, null when none.
  CConnectorIn* ElementInput(const CString& name);
  void GrowPins() override;
  void TrimPins() override;
  void LabelPins() override;
  bool ElementPinsAreInputs() const override { return true; }
  wb::SparePins<CConnectorIn> m_spares;
  DWORD m_lastRelink = 0xFFFFFFFFu;
  std::vector<bool> m_initMarks;  // one per input
  DWORD m_initSoundPass = 0xFFFFFFFFu;
};

class CInstBusExtract : public CInstBusEnd {
 public:
  CInstBusExtract(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstBusExtract() override;

  void AdaptOutputTypes(int outputIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void L2R_BusTriggerId(const CString& name, DWORD triggerId, WORD inIndex) override;
  int L2R_BusGetInputType(const CString& name, DWORD passId, WORD inIndex) override;
  void L2R_BusReLink(const CString& name, DWORD passId, WORD inIndex) override;
  void L2R_BusOffsetChange(const CString& name, DWORD passId, WORD inIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
#define WB_BUS_VALUE(Ret, Pull, BusPull, InputPull, Neutral) Ret Pull(DWORD triggerId, WORD outIndex) override;
#include "components/bus/BusValues.def"
#undef WB_BUS_VALUE

  // The stream passes of output j: its element's code first, then a copy of the element's value
  // into the output's own slot. The extractor's block of stream memory: 32 bytes of scratch,
  // then 32 bytes for each stream-typed output, in output order; the creator's elements are
  // allocated after it.
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  // A section's full pass asks for output j's element by name; any other pass for the whole bus.
  void R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) override;
  void R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD outIndex) override;
  void L2R_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                     WORD inIndex) override;
  void R2L_SetInOutType(DWORD passId, int type, WORD outIndex) override;
  void R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD outIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;
  int L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) override;

 protected:
  void OnNamesRead() override;
  bool ElementPinsAreInputs() const override { return false; }

 private:
  // Input 1 and the name of output j, when j is a named output and the bus is there.
  CConnectorIn* Bus(int j, CString& name);
  int AskedType(CConnectorOut* output);
  void GrowPins() override;
  void TrimPins() override;
  void LabelPins() override;
  wb::SparePins<CConnectorOut> m_spares;
  std::vector<DWORD> m_lastTriggers;     // one per name
  int m_baseOffset = 0;
  DWORD m_allocationPass = 0xFFFFFFFFu;
  DWORD m_typePass = 0xFFFFFFFFu;
  DWORD m_activePass = 0xFFFFFFFFu;
  bool m_active = false;
};
