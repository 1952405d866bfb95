// CInstPhidgets: the base of the components that stand for one board of the Phidgets family,
// driven through the maker's library (components/devices/vendors/PhidgetsLibrary.h).
//
// Input 0 opens (or re-opens) the device by the address text of input 1: empty for any board of
// the kind, "serial" for a local board, "serial,server id" or "serial,address,port" for a board
// behind a network server. A server's password is read from the settings store (key "Phidgets
// Passwords" below the application's settings, a value named by the server id or the address); a
// password still written as the address text's third or fourth part is used too, with a warning
// once per process that it is saved with the schematic and sent in the clear. Output 0 tells
// whether a board of the kind is attached.
//
// The library reports attachment, detachment and the kinds' values through callbacks on its own
// threads; each becomes a sync event (model/InstSync.h) that the UI thread hands to OnSyncEvent,
// where values are stored and outputs fire. Kind callbacks receive the address of the callback
// cell, which holds the component while it lives and is cleared first by its destructor, so a
// late callback finds it empty. On attach the board's id is checked (a refused board is closed)
// and every linked value input from index 2 on is applied again, so the board takes the
// schematic's current values. No library function is called before the library is found; when it
// is missing its message shows once per process and the component stays closed.
#pragma once

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <vector>

#include "components/devices/InstIOComponentBase.h"
#include "components/devices/vendors/PhidgetsLibrary.h"

namespace wb::phidgets {
enum EventType : int { kAttachEvent = 0, kDetachEvent = -1 };
}

class CInstPhidgets : public CInstIOComponentBase {
 public:
  CInstPhidgets(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstPhidgets() override;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  DWORD GetRequiredLibraries() override;
  bool IsInputLinked(int i) override;
  void OnSyncEvent(SyncEventBase* event) override;

  bool IsAttached() const { return m_attached; }

  // The parts of an address text and the call they make (for the tests).
  struct OpenRequest {
    enum Kind { kAny, kLocal, kRemote, kRemoteIP } kind = kAny;
    int serial = -1;
    CString server;    // server id or address
    int port = 0;
    CString password;  // from the text (empty when it holds none)
    bool passwordInText = false;
  };
  static OpenRequest ParseAddress(const CString& text);
  // The password kept in the settings store for a server id or address (empty when none).
  static CString StoredPassword(const CString& server);

 protected:
  // The library's constructor of a kind's device object.
  using CreateEntry = int (*wb::phidgets::Api::*)(wb::phidgets::Handle*);
  // Makes the device object by the kind's constructor (none without one) and sets the kind's
  // callbacks on it, then the attach and detach callbacks.
  virtual void CreateDevice();
  virtual CreateEntry Creator() const { return nullptr; }
  virtual void SetHandlers(const wb::phidgets::Api&) {}
  virtual void OnDetach();
  virtual void OnAttach();
  virtual bool IsDeviceId(int) { return false; }

  // The library's entries (null when missing: the message shows once per process).
  static const wb::phidgets::Api* Library() { return wb::phidgets::GetApi(true); }
  // The component behind a kind callback's user pointer (the cell), null once it went.
  template <class T>
  static T* FromCell(void* user) {
    auto* cell = static_cast<std::atomic<CInstPhidgets*>*>(user);
    return cell ? static_cast<T*>(cell->load()) : nullptr;
  }
  void* Cell() { return &m_cell; }
  // Output `index` fires with a fresh trigger id.
  void Fire(int index);
  // Attach: attached := the device check; output 0 fires (the caller re-applies the inputs).
  void TakeAttach();
  // Every input from index 2 on that has a link and is not a trigger input, each with a fresh id.
  void ReapplyLinkedInputs();
  void Open();
  // The prologue of a kind's L2R_TriggerId: inputs 0 (open) and 1 (the address) are handled here
  // and give null; an input from 2 on gives the library's entries while the engine runs and a
  // board is attached (with `whileDetached`, once the handle exists: the library refuses what a
  // missing board cannot take), else null.
  const wb::phidgets::Api* DeviceInput(DWORD triggerId, WORD inIndex, bool whileDetached = false);
  // The value of a SyncEvent<float>, <int>, <bool> or <CString> kept as the value of the output
  // its type names (which the value pulls above answer); false for other events and types.
  bool StoreEvent(SyncEventBase* event);
  // Output `index`'s kept value (outputs beyond the pins are ignored).
  struct OutputValue {
    float f = 0;
    int i = 0;
    bool b = false;
    CString s;
  };
  OutputValue& Kept(int index);
  // Whether an input has a link.
  bool InLinked(int index);

  // The boards with several units (motors, servos) follow the chosen one (m_unit): a handler of a
  // unit's value posts it as a SyncEvent<float> of type `Type` for the chosen unit only.
  template <class T, int Type>
  static int PostChosenUnitFloat(wb::phidgets::Handle, void* user, int unit, double value) {
    T* self = FromCell<T>(user);
    if (self && unit == self->m_unit) self->PostSyncEvent(new SyncEvent<float>(Type, static_cast<float>(value)));
    return 0;
  }
  // A handler of one of a board's `Count` indexed values (sensors, axes): the value posted as a
  // SyncEvent<V> of type `First` + the index; other indices are passed over.
  template <class T, class V, int First, int Count, class Value>
  static int PostIndexedValue(wb::phidgets::Handle, void* user, int index, Value value) {
    T* self = FromCell<T>(user);
    if (self && index >= 0 && index < Count) self->PostSyncEvent(new SyncEvent<V>(index + First, static_cast<V>(value)));
    return 0;
  }
  // A handler of one of a board's four digital inputs: its state posted as a SyncEvent<bool> of
  // type `First` + the input.
  template <class T, int First>
  static int PostDigitalInput(wb::phidgets::Handle, void* user, int input, int state) {
    T* self = FromCell<T>(user);
    if (self && input >= 0 && input < 4) self->PostSyncEvent(new SyncEvent<bool>(input + First, state == 1));
    return 0;
  }
  // A handler that hands an indexed value (a sensor's, an input's state) to the kind's member.
  template <class T, void (T::*Member)(int, int)>
  static int CallIndexed(wb::phidgets::Handle, void* user, int index, int value) {
    if (T* self = FromCell<T>(user)) (self->*Member)(index, value);
    return 0;
  }
  // The inputs from `first` on of a board with several units, one library setter an input: the
  // input's float goes to the chosen unit. False (nothing done) for other inputs.
  using UnitFloatSetter = int (*wb::phidgets::Api::*)(wb::phidgets::Handle, int, double);
  bool SetChosenUnitFloat(const wb::phidgets::Api& api, DWORD triggerId, WORD inIndex, int first,
                          std::initializer_list<UnitFloatSetter> setters);
  // The sync event of a kind whose values are reported on outputs `first` to `last`: such a value
  // kept and fired; any other event goes to the base.
  void OnReportEvent(SyncEventBase* event, int first, int last);
  // The library's doubles of the chosen unit, one getter an output from `first` on, kept as the
  // outputs' floats (a getter that fails keeps the value).
  void ReadChosenUnitFloats(int (*const* getters)(wb::phidgets::Handle, int, double*), int count, int first);
  // The chosen unit's stopped flag (output 2), fired when it changed.
  void ReadChosenUnitStopped(int (*getStopped)(wb::phidgets::Handle, int, int*));
  // The sync event of a board with several units: on attach or detach, the base's handling, then
  // the unit count read again by `count` into output 1; a `reported` value kept and fired, and
  // after a velocity report (output 4) the chosen unit's stopped flag read again by `stopped`
  // (none when null); any other event goes to the base.
  void OnUnitBoardEvent(SyncEventBase* event, bool reported, int (*wb::phidgets::Api::*count)(wb::phidgets::Handle, int*),
                        int (*wb::phidgets::Api::*stopped)(wb::phidgets::Handle, int, int*) = nullptr);

  wb::phidgets::Handle m_handle = nullptr;
  bool m_attached = false;
  std::atomic<int> m_unit{0};  // the chosen unit

 private:
  std::atomic<CInstPhidgets*> m_cell;
  std::vector<OutputValue> m_kept;
  OutputValue m_spare;
};

// A kind of board on CInstPhidgets with the base's constructor: its inputs, events, library object,
// callbacks and board ids; `...` are more public members. WB_PHIDGETS_DEVICE defines its library
// object (the constructor entry Create) and board ids in its source.
#define WB_PHIDGETS_KIND(Name, ...)                                \
  class CInstPhidgets##Name : public CInstPhidgets {              \
   public:                                                        \
    using CInstPhidgets::CInstPhidgets;                           \
    void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;   \
    void OnSyncEvent(SyncEventBase* event) override;              \
    __VA_ARGS__                                                   \
   protected:                                                     \
    CreateEntry Creator() const override;                         \
    void SetHandlers(const wb::phidgets::Api& api) override;      \
    bool IsDeviceId(int id) override;                             \
  };
#define WB_PHIDGETS_DEVICE(Name, Create, ...)                                                            \
  CInstPhidgets::CreateEntry CInstPhidgets##Name::Creator() const { return &wb::phidgets::Api::Create; } \
  bool CInstPhidgets##Name::IsDeviceId(int id) {                                                         \
    static constexpr int kIds[] = {__VA_ARGS__};                                                         \
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);                           \
  }
