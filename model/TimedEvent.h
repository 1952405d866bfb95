// Timed events: small heap objects that carry something to be delivered at a moment of an
// engine's event clock (seconds): a value, a MIDI message or a trigger for a component or an
// output connector, or an action that must run on the UI thread. Events are ordered by time and
// then by a process-wide construction number, so events of equal time fire in the order they
// were made. A CTimedEventQueue owns them once they are pushed and deletes them after firing.
#pragma once

#include <functional>
#include <vector>

#include "model/values/MidiMessage.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

class CInst;
class CConnectorBase;
class CConnectorOut;
class CFontInfo;

// The kinds of timed events (CTimedEventBase::GetType): what a cancel keeps and a listing shows.
namespace TimedEventKinds {
constexpr int None = 0;
constexpr int Trigger = 1;  // a trigger, and the UI work that fires like one
constexpr int Midi = 6;
constexpr int Value = 21;  // a value, and a scheduled script method
constexpr int RefreshEditor = 23;
constexpr int Custom = 24;
}  // namespace TimedEventKinds

class CTimedEventCreateDropList;
class CTimedEventCreateEdit;

namespace wb {
// What the timed events that carry a script's values need of the component that sent them (the
// Ruby component): its values stay alive under a key until delivered, and an output takes its
// new value on the script's side before the trigger leaves.
class IScriptValueOwner {
 public:
  virtual ~IScriptValueOwner() = default;
  // Output `outIndex` takes the value kept under `key` (or `value`), and the key is released.
  virtual void TakeOutputValue(int outIndex, ULONGLONG value, int key) = 0;
  // The value kept under `key` was delivered.
  virtual void ReleasePendingValue(int key) = 0;
  // Runs a method that the script scheduled, with the arguments kept under `key`.
  virtual void ScheduledMethodDue(const CString& method, int key) = 0;
  // One pass of the queue fired more of the component's events than a pass may: it is switched
  // off as when a script runs out of time.
  virtual void FiredTooOften() = 0;
  // Shows the message box a script asked for (on the UI thread) and hands the script the answer.
  virtual void ShowMessageBox(int requestId, const CString& text, const CString& caption, UINT style) = 0;
  // The script's error line changed: the code editor and the code view mark it (on the UI thread).
  virtual void RefreshEditor() = 0;
  // Shows the drop list, or opens the edit box, that a script asked for (on the UI thread).
  virtual void ShowDropList(const CTimedEventCreateDropList& request) = 0;
  virtual bool ShowEdit(const CTimedEventCreateEdit& request) = 0;
};
}  // namespace wb

class CTimedEventBase {
 public:
  explicit CTimedEventBase(CInst* target = nullptr, double time = 0.0);
  virtual ~CTimedEventBase() = default;
  CTimedEventBase(const CTimedEventBase&) = delete;
  CTimedEventBase& operator=(const CTimedEventBase&) = delete;

  virtual int GetType() const { return TimedEventKinds::None; }
  virtual CString GetTypeName() const { return "None"; }
  virtual CInst* GetTarget() const { return m_target; }
  // Called by an output with no link or several: the first once, the second before each link.
  virtual void BeginFanOut() {}
  virtual void BeforeEachLink() {}
  // Delivers the event: through the output when there is one, else to the target's T_Event.
  virtual void Fire();

  // The component the event is aimed at: the output's owner, else the target.
  CInst* GetComponent() const;
  // Heap order: earlier time first, then earlier construction.
  static bool ComesBefore(const CTimedEventBase* a, const CTimedEventBase* b) {
    return a->m_time < b->m_time || (!(b->m_time < a->m_time) && a->m_sequence < b->m_sequence);
  }

  int m_sequence;
  double m_time;
  CConnectorOut* m_output = nullptr;
  int m_index = 0;
  bool m_scriptOwned = false;  // holds Ruby references: deleted on the Ruby thread
  CInst* m_target;
};

// A value for a component or an output; from a Ruby component a Ruby object reference.
class CTimedEventValue : public CTimedEventBase {
 public:
  explicit CTimedEventValue(CInst* target) : CTimedEventBase(target) {}
  int GetType() const override { return TimedEventKinds::Value; }
  CString GetTypeName() const override { return "Value"; }
  void Fire() override;

  ULONGLONG m_value = 8;  // the Ruby nil value
  int m_outIndex = 0;
  int m_key = 0;  // the trigger id under which a Ruby component keeps the value alive
  // The samples of a Frame or an Array of numbers, copied on the Ruby thread when a script sends
  // one, or the samples a stream bridge sends to a script's Frame: what the audio side reads and
  // writes in place of the Ruby value.
  std::vector<float> m_samples;
  bool m_hasSamples = false;
  // The message of a script's Midi object, copied on the Ruby thread when a script sends one:
  // what a component that takes MIDI reads in place of the Ruby value.
  CMidiMessage m_midi;
  bool m_hasMidi = false;
};

class CTimedEventMIDI : public CTimedEventBase {
 public:
  explicit CTimedEventMIDI(CInst* target) : CTimedEventBase(target) {}
  int GetType() const override { return TimedEventKinds::Midi; }
  CString GetTypeName() const override { return "MIDI"; }

  CMidiMessage m_message;
};

// A value leaving a Ruby component's output on the UI thread.
class CTimedEventTrigger : public CTimedEventBase {
 public:
  CTimedEventTrigger() = default;
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "Trigger"; }
  void Fire() override;

  ULONGLONG m_value = 8;
  int m_key = 0;
};

class CTimedEventRefreshRubyEditor : public CTimedEventBase {
 public:
  explicit CTimedEventRefreshRubyEditor(CInst* target) : CTimedEventBase(target) {}
  int GetType() const override { return TimedEventKinds::RefreshEditor; }
  CString GetTypeName() const override { return "RefreshEditor"; }
  void Fire() override;
};

class CTimedEventMessageBox : public CTimedEventBase {
 public:
  CTimedEventMessageBox() = default;
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "MessageBox"; }
  void Fire() override;

  int m_requestId = 0;
  CString m_text;
  CString m_caption;
  UINT m_style = 0;  // MB_OK
  CInst* m_owner = nullptr;
};

class CTimedEventShowCursor : public CTimedEventBase {
 public:
  CTimedEventShowCursor(double time, int show) : CTimedEventBase(nullptr, time), m_show(show) {}
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "ShowCursor"; }
  void Fire() override;

  int m_show;
};

class CTimedEventCreateDropList : public CTimedEventBase {
 public:
  CTimedEventCreateDropList() = default;
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "CreateDropList"; }
  void Fire() override;

  int m_viewInput = 0;
  int m_requestId = 0;
  float m_x = 0, m_y = 0;
  CString m_items;  // drop-list item syntax
  int m_markedId = -1;
  std::vector<int> m_disabledIds;
  CString m_layout;
  CInst* m_owner = nullptr;
};

class CTimedEventCreateEdit : public CTimedEventBase {
 public:
  CTimedEventCreateEdit() = default;
  ~CTimedEventCreateEdit() override;
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "CreateEdit"; }
  void Fire() override;

  int m_viewInput = 0;
  int m_requestId = 0;
  float m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  CString m_text;
  CFontInfo* m_font = nullptr;  // owned; null: the default font
  DWORD m_textColour = 0xFF000000;
  DWORD m_backColour = 0xFF000000;
  bool m_multiLine = false;
  bool m_password = false;
  CInst* m_owner = nullptr;
};

// Runs a callable; the clean-up callable runs when the event is deleted, fired or not, and
// releases what the action captured.
class CTimedEventCustom : public CTimedEventBase {
 public:
  CTimedEventCustom(CInst* target, const CString& name, std::function<void()> action, std::function<void()> cleanUp)
      : CTimedEventBase(target), m_action(std::move(action)), m_cleanUp(std::move(cleanUp)), m_name(name) {}
  ~CTimedEventCustom() override {
    if (m_cleanUp) m_cleanUp();
  }
  int GetType() const override { return TimedEventKinds::Custom; }
  CString GetTypeName() const override { return m_name; }
  void Fire() override {
    if (m_action) m_action();
  }

 private:
  std::function<void()> m_action;
  std::function<void()> m_cleanUp;
  CString m_name;
};

class CTimedEventScheduleMethod : public CTimedEventBase {
 public:
  explicit CTimedEventScheduleMethod(CInst* target) : CTimedEventBase(target) {}
  int GetType() const override { return TimedEventKinds::Value; }
  CString GetTypeName() const override { return "ScheduleMethod"; }
  void Fire() override;

  CString m_method;
  ULONGLONG m_arguments = 8;
  int m_key = -1;
};

class CTimedEventSetViewSize : public CTimedEventBase {
 public:
  CTimedEventSetViewSize(double time, CConnectorBase* viewInput, int triggerId, float x, float y, float width,
                         float height, bool fullRect)
      : CTimedEventBase(nullptr, time), m_viewInput(viewInput), m_triggerId(triggerId), m_x(x), m_y(y),
        m_width(width), m_height(height), m_fullRect(fullRect) {}
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "SetViewSize"; }
  void Fire() override;

  CConnectorBase* m_viewInput;
  int m_triggerId;
  float m_x, m_y, m_width, m_height;
  bool m_fullRect;
};

class CTimedEventSetShowInParent : public CTimedEventBase {
 public:
  CTimedEventSetShowInParent(double time, CConnectorBase* viewInput, int triggerId, bool show)
      : CTimedEventBase(nullptr, time), m_viewInput(viewInput), m_triggerId(triggerId), m_show(show) {}
  int GetType() const override { return TimedEventKinds::Trigger; }
  CString GetTypeName() const override { return "SetShowInParent"; }
  void Fire() override;

  CConnectorBase* m_viewInput;
  int m_triggerId;
  bool m_show;
};
