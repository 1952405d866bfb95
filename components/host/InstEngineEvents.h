// Components that turn engine and host happenings into triggers and values.
// CInstAboutToClose (TypeIds::AboutToClose): fires when the schematic is about to close and, while
// input 0 was true then, holds the close until input 1 is triggered. CInstAfterLoad
// (TypeIds::AfterLoad): fires once the schematic has opened. CInstAfterDuplicate
// (TypeIds::AfterDuplicate): fires when an edit adds it (paste, duplicate, undo). CInstSampleRate
// (TypeIds::SampleRate): the engine's sample rate, firing when it changes. CInstTempo,
// CInstTimeSignature and CInstOfflineMode (TypeIds::Tempo, TimeSignature, OfflineMode): host
// transport values, firing when the host changes them. CInstSchematicFolder
// (TypeIds::SchematicFolder): the folder and file name of the schematic. CInstSystemFonts
// (TypeIds::SystemFonts): the font families of the schematic and of the system.
#pragma once

#include "components/generic/InstListening.h"
#include "engine/HostTransport.h"
#include "engine/Listener.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstAboutToClose : public wb::CInstListening<IAboutToCloseListener> {
 public:
  using CInstListening::CInstListening;
  void OnAboutToClose() override;
  bool IsBusy() override { return m_waiting; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }

 private:
  bool m_waiting = false;
};

class CInstAfterLoad : public wb::CInstListening<IAfterLoadListener> {
 public:
  using CInstListening::CInstListening;
  void OnAfterLoad() override;
};

class CInstAfterDuplicate : public CInst {
 public:
  using CInst::CInst;
  void AfterLoad() override;
};

class CInstSampleRate : public wb::CInstListening<ISampleRateListener> {
 public:
  CInstSampleRate(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  // Listens again and takes the rate (firing when it changed meanwhile).
  void Register(CInst* component) override;
  void OnSampleRate() override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override { return m_rate; }

 private:
  float m_rate;
};

// The host transport followers: each joins the lists of its values.
class CInstHostValue : public CInst, public IPlaybackInfoListener {
 public:
  CInstHostValue(int typeId, CInstCustom* parent, Gdiplus::PointF position, std::vector<int> values);
  ~CInstHostValue() override { Leave(); }
  void Register(CInst*) override { Join(); }
  void Unregister(CInst*) override { Leave(); }
  // Output k fires for the k-th value followed, with the pass's id.
  void OnHostValueChanged(int valueIndex, int sequenceNumber) override;

 private:
  void Join();
  void Leave();
  std::vector<int> m_values;
};

class CInstTempo : public CInstHostValue {
 public:
  CInstTempo(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstHostValue(typeId, parent, position, {HOST_TEMPO}) {}
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
};

class CInstTimeSignature : public CInstHostValue {
 public:
  CInstTimeSignature(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstHostValue(typeId, parent, position, {HOST_TIME_SIG_NUMERATOR, HOST_TIME_SIG_DENOMINATOR}) {}
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
};

class CInstOfflineMode : public CInstHostValue {
 public:
  CInstOfflineMode(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstHostValue(typeId, parent, position, {HOST_OFFLINE}) {}
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
};

class CInstSchematicFolder : public CInst, public ISynthListener {
 public:
  CInstSchematicFolder(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void AfterLoad() override;
  // Fires both outputs again, unless locked.
  void OnSynthEvent(int eventId) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstSystemFonts : public CInst, public ISynthListener {
 public:
  CInstSystemFonts(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void OnSynthEvent(int eventId) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
};
