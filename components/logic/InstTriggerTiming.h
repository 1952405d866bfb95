// Triggers in time and order. CInstTriggerThread (TypeIds::TriggerThread) fires its output with a
// fresh id from a worker thread started by each trigger; the worker's wave runs under the engine's
// GUI mutex, as timer and ticker waves do, and a component that goes away first lets its workers
// end without firing. CInstTriggerTimeDelta (TypeIds::TriggerTimeDelta) answers the time between
// two triggers in milliseconds. CInstTriggerToIndex (TypeIds::TriggerToIndex) answers the index
// of the input that fired last and grows its inputs so that one unlinked input always follows
// the last linked one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "model/Inst.h"

class CInstTriggerThread : public CInst {
 public:
  using CInst::CInst;
  ~CInstTriggerThread() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool IsInputLinked(int) override { return false; }

  // What the workers share with the component: they outlive it when it goes first.
  struct Shared {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool gone = false;
  };

 private:
  static void Work(CInstTriggerThread* self, CSynth* engine, std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

class CInstTriggerTimeDelta : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override { return m_interval; }
  bool IsInputLinked(int) override { return false; }

 private:
  std::uint64_t m_last = 0;
  float m_interval = 0.0f;
  bool m_first = true;
};

class CInstTriggerToIndex : public CInst {
 public:
  using CInst::CInst;
  ~CInstTriggerToIndex() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_last; }
  // The input growth: restores spares linked again, appends a free input after a linked last
  // one, moves unlinked inputs beyond the free one onto the spare stack, then fires output 0.
  void AdaptInputTypes(int inputIndex) override;
  // i32 inputs - 1 (older layouts: see the source); loading appends that many inputs.
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  Gdiplus::RectF GetLabelRect(Gdiplus::PointF position) override;
  Gdiplus::RectF GetRect(float zoom) override;

 private:
  void AppendInput();
  std::vector<CConnectorIn*> m_spares;  // owned; a stack, top at the back
  int m_last = 0;
};
