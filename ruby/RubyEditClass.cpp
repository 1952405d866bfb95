// The script classes RubyEdit, RubyEditConnector and CustomModule.
#include "ruby/RubyEditClass.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "engine/TimedEvents.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/TimedEvent.h"
#include "model/values/FontInfo.h"
#include "platform/KeyboardLayout.h"
#include "platform/Window.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyMidiClass.h"
#include "ruby/RubyPlaybackClasses.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubySettings.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

// Connector types as GetType answers them; EditOutput picks its delivery path by them.
constexpr int kMidiType = 4;
constexpr int kValueType = 51;

// The classes stay nil until DefineRubyEditClasses has run. The functions that make objects of
// them test for that and answer nil.
VALUE g_rubyEditClass = Qnil;
VALUE g_connectorClass = Qnil;
VALUE g_customModuleClass = Qnil;

// Ruby's garbage collector calls this when it frees the object. The data is the owner, which the
// object does not own, so it is told and not deleted. It must not create Ruby objects, since a
// collection is running.
void FreeRubyEdit(void* data) {
  if (data) static_cast<IRubyScriptOwner*>(data)->ScriptObjectFreed();
}

const rb_data_type_t kRubyEditType = {"RubyEdit", {nullptr, FreeRubyEdit, nullptr, nullptr, {nullptr}}, nullptr,
                                      nullptr, 0};
// There is no free function: the Ruby object only points at a module of the model and must never
// delete it.
const rb_data_type_t kCustomModuleType = {"CustomModule", {nullptr, nullptr, nullptr, nullptr, {nullptr}}, nullptr,
                                          nullptr, 0};

// An owner found through Owner proves that there is a host, which is why the methods below use
// this result without a test once they have an owner.
CRubyInterpreter* RubyEditClassHost() { return GetRubyInterpreterPointer(); }

// The methods also serve as global functions, where self is whatever object made the call. The
// host therefore resolves self to a component, and self's own data is not read.
IRubyScriptOwner* Owner(VALUE self) {
  CRubyInterpreter* host = RubyEditClassHost();
  return host ? host->GetScriptComponent(self) : nullptr;
}

double Now(CSynth* engine) { return engine ? PhasesOf(*engine).GetEventTime() : 0.0; }

// (value) for connector 0; (designator, value); (designator, value, time).
struct Addressed {
  VALUE designator = Qnil;
  VALUE value = Qnil;
  bool timed = false;
  double time = 0.0;
};

// Needs at least one argument, so callers return on argc 0 first. Arguments after the third are
// ignored.
Addressed Address(int argc, VALUE* argv) {
  Addressed a;
  if (argc == 1) {
    a.value = argv[0];
  } else {
    a.designator = argv[0];
    a.value = argv[1];
    if (argc >= 3) {
      a.timed = true;
      // rb_Float raises for something that is no number, such as "abc". EditInput and EditOutput
      // call this before they register or allocate anything, so such a call leaves nothing half
      // done.
      a.time = NUM2DBL(rb_Float(argv[2]));
    }
  }
  return a;
}

VALUE ToSBody(VALUE value) { return rb_funcall(value, rb_intern("to_s"), 0); }

// The samples of a Frame or of an Array (its first 8192 elements as numbers), copied here on the
// Ruby thread, so that the stream parts that receive the value never read the Ruby value.
constexpr long kMaxCopiedSamples = 8192;
bool CopySamples(VALUE value, std::vector<float>& out) {
  // The result is false for a value that is neither a Frame nor an Array, and out then stays as it
  // was.
  if (const RubyFrame* frame = RubyFrameOf(value)) {
    out.assign(frame->samples, frame->samples + std::min<long>(frame->count, kMaxCopiedSamples));
    return true;
  }
  if (!RB_TYPE_P(value, T_ARRAY)) return false;
  const long n = std::min<long>(RARRAY_LEN(value), kMaxCopiedSamples);
  out.resize(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) out[static_cast<size_t>(i)] = RubyValueToFloat(rb_ary_entry(value, i));
  return true;
}

// --- RubyEdit ----------------------------------------------------------------------------------

VALUE EditInput(int argc, VALUE* argv, VALUE self) {
  // Sends a value into one of the component's own inputs as an engine event, at the given time or
  // at the present event time.
  if (argc == 0) return Qnil;
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  if (!component || !engine) return Qnil;
  const Addressed a = Address(argc, argv);
  // A single argument is the value itself, so it must not be looked up as a designator; it goes to
  // input 0.
  const int index = argc == 1 ? 0 : owner->InputIndexOf(a.designator);
  if (index < 0) return Qnil;
  const DWORD key = component->NewTriggerId();
  // The event keeps the bare VALUE in C++ memory, where Ruby's collector does not look for
  // references. The owner therefore receives the value under the event's key before the event is
  // queued.
  owner->SetPendingOutput(static_cast<int>(key), a.value);
  auto* event = new CTimedEventValue(component);
  event->m_time = a.timed ? a.time : Now(engine);
  event->m_index = index;
  event->m_value = a.value;
  event->m_key = static_cast<int>(key);
  RubyEditClassHost()->AddEngineEvent(event);
  return Qnil;
}

VALUE EditOutput(int argc, VALUE* argv, VALUE self) {
  // The output's type and the time choose among four ways out: a MIDI event, an engine event
  // holding the value, an addition to the running trigger, or a trigger event in the GUI list.
  if (argc == 0) return Qnil;
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  if (!component || !engine) return Qnil;
  Addressed a = Address(argc, argv);
  const int index = argc == 1 ? 0 : owner->OutputIndexOf(a.designator);
  // The index is used at once to fetch the connector, so the upper bound is checked here as well
  // as the designator.
  if (index < 0 || index >= component->GetOutputCount()) return Qnil;
  CConnectorOut* output = component->GetOutput(index);
  const int type = output->GetType();
  // Read once, so that an untimed output has a time exactly equal to now. The comparisons with now
  // below rely on that; a second reading could differ.
  const double now = Now(engine);
  const double time = a.timed ? a.time : now;
  // A console object goes out as its text, except to an output of type 51, which receives the
  // object itself. If to_s raises, the empty text goes out.
  if (type != kValueType && CRubyInterpreter::IsObjectOfClass(a.value, "ConsoleOut")) {
    int state = 0;
    VALUE text = rb_protect(ToSBody, a.value, &state);
    if (state) rb_set_errinfo(Qnil);
    a.value = state ? rb_str_new_cstr("") : text;
  }
  // The message is copied into the event, so no Ruby value has to be kept for it and no key is
  // taken. A value that is no MIDI message falls through to the general path.
  if (type == kMidiType) {
    if (const CMidiMessage* message = RubyMidiMessage(a.value)) {
      auto* event = new CTimedEventMIDI(nullptr);
      event->m_time = time;
      event->m_output = output;
      event->m_message = *message;
      RubyEditClassHost()->AddEngineEvent(event);
      return Qnil;
    }
  }
  const int key = static_cast<int>(component->NewTriggerId());
  owner->SetPendingOutput(key, a.value);
  // Outputs of type 51 always go through the engine's list, others only when their time is still
  // to come. With now at 10.0, an output of another type timed 10.5 is queued here, while one
  // timed 10.0 or 9.0 is handled below.
  if (type == kValueType || time > now) {
    // Only a value due exactly now becomes the output's current value at once; a later one must
    // not show before its time.
    if (time == now) owner->SetOutputValue(index, a.value);
    auto* event = new CTimedEventValue(nullptr);
    event->m_time = time;
    event->m_output = output;
    event->m_value = a.value;
    event->m_outIndex = index;
    event->m_key = key;
    if (type == kValueType) {
      event->m_hasSamples = CopySamples(a.value, event->m_samples);
      // Like the samples, a MIDI message is copied now, while the Ruby thread may still read the
      // value.
      if (const CMidiMessage* message = RubyMidiMessage(a.value)) {
        event->m_midi = *message;
        event->m_hasMidi = true;
      }
    }
    RubyEditClassHost()->AddEngineEvent(event);
    return Qnil;
  }
  // The value is stored before anything is triggered, so that whoever reads the output because of
  // the trigger finds the new value.
  owner->SetOutputValue(index, a.value);
  // While the component is handling a trigger, the output joins that one under its key and no
  // event is made.
  if (owner->IsInTrigger()) {
    owner->AddOutputToTrigger(index, key);
    return Qnil;
  }
  // Outside a trigger, the output is announced by an event in the GUI list, carrying the same key
  // as the pending value.
  auto* event = new CTimedEventTrigger;
  event->m_time = time;
  event->m_output = output;
  event->m_value = a.value;
  event->m_key = key;
  RubyEditClassHost()->AddGuiEvent(event);
  return Qnil;
}

CString WatchText(VALUE value) {
  // nil and false are spelled out because RubyValueToString gives the empty text for both, which
  // would look like an empty String in the watch.
  if (NIL_P(value)) return "nil";
  if (value == Qfalse) return "false";
  return RubyValueToString(value);
}

VALUE EditWatch(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  if (!owner || argc == 0) return Qnil;
  // One argument is a value without a label; with two the label comes first, so watch("x", 5)
  // shows 5 under "x".
  const VALUE value = argc == 1 ? argv[0] : argv[1];
  if (value == Qundef) return Qnil;
  owner->SetWatch(argc == 1 ? CString() : RubyValueToString(argv[0]), WatchText(value));
  return Qnil;
}

VALUE EditTime(VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  // Without an engine the answer is nil and not 0, so a script can tell the two apart.
  return engine ? rb_float_new(PhasesOf(*engine).GetEventTime()) : Qnil;
}

VALUE EditClearEvents(int, VALUE*, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component) return Qnil;
  // Events can wait in three places: already scheduled in the engine, or still in one of the
  // host's two lists. The lists are cleared even when there is no engine.
  if (CSynth* engine = owner->GetScriptEngine()) CancelTimedEventsOf(*engine, component, false, {TimedEventKinds::RefreshEditor});
  CRubyInterpreter* host = RubyEditClassHost();
  // The host's list holds plain pointers, so the events are deleted before the list is emptied.
  for (CTimedEventBase* event : host->GetEngineEvents()) delete event;
  host->GetEngineEvents().clear();
  std::vector<CTimedEventBase*>& gui = host->GetGuiEvents();
  // Only trigger events go. Other requests, such as redraws, mouse capture or edit boxes, stay in
  // the order in which they were made.
  std::vector<CTimedEventBase*> kept;
  for (CTimedEventBase* event : gui) {
    if (event->GetType() == TimedEventKinds::Trigger)
      delete event;
    else
      kept.push_back(event);
  }
  gui.swap(kept);
  return Qnil;
}

VALUE EditSetupInputVariables(int, VALUE*, VALUE self) {
  if (IRubyScriptOwner* owner = Owner(self)) owner->SetupInputVariables();
  return Qnil;
}

VALUE EditClearErrors(int, VALUE*, VALUE self) {
  if (IRubyScriptOwner* owner = Owner(self)) owner->ClearErrors();
  return Qnil;
}

VALUE EditScheduleMethod(int argc, VALUE* argv, VALUE self) {
  // At least the method name and the time are needed. The last argument is always the time:
  // scheduleMethod("foo", 1, 2, 5.0) calls for foo with [1, 2] at 5.0, and with two arguments the
  // Array is empty.
  if (argc < 2) return Qnil;
  const CString name = RubyValueToString(argv[0]);
  if (name.IsEmpty()) return Qnil;
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component || !owner->GetScriptEngine()) return Qnil;
  VALUE arguments = rb_ary_new();
  for (int i = 1; i < argc - 1; ++i) rb_ary_push(arguments, argv[i]);
  const int key = static_cast<int>(component->NewTriggerId());
  // No script variable refers to this new Array, so it is handed to the owner under the event's
  // key before the event carries it away.
  owner->SetPendingOutput(key, arguments);
  auto* event = new CTimedEventScheduleMethod(component);
  // The time is read leniently here: the text "1.5" gives 1.5 and an unreadable one 0, whereas
  // input and output raise for it.
  event->m_time = RubyValueToDouble(argv[argc - 1]);
  event->m_method = name;
  event->m_arguments = arguments;
  event->m_key = key;
  RubyEditClassHost()->AddEngineEvent(event);
  return Qnil;
}

VALUE EditCaption(VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  return CStringToRubyString(component ? component->GetLabel() : CString());
}

VALUE EditParent(VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component || !component->GetParent() || NIL_P(g_customModuleClass)) return Qnil;
  // Each call makes a new Ruby object around the same module, so two results are not the same
  // object. ModuleCaption reads the pointer back as a CInstCustom, so both places must agree on
  // the type.
  return TypedData_Wrap_Struct(g_customModuleClass, &kCustomModuleType, component->GetParent());
}

// A negative timeout of its own means that the component follows the general setting; 0 is a value
// of its own.
int EffectiveTimeout(int own) { return own >= 0 ? own : RubyTimeout(); }

VALUE EditSetTimeout(VALUE self, VALUE value) {
  IRubyScriptOwner* owner = Owner(self);
  if (!owner) return INT2NUM(0);
  // A text of whatever content selects the general setting. Negative numbers are brought to the
  // same mark, so setTimeout(-5) stores -1000 and answers RubyTimeout().
  int timeout = RB_TYPE_P(value, T_STRING) ? -1000 : RubyValueToInt(value);
  if (timeout < 0) timeout = -1000;
  owner->SetScriptTimeout(timeout);
  // The script gets the timeout that now applies, not the mark that was stored.
  return INT2NUM(EffectiveTimeout(timeout));
}

VALUE EditTimeout(VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  return INT2NUM(owner ? EffectiveTimeout(owner->GetScriptTimeout()) : 0);
}

VALUE EditSetViewPassthrough(VALUE self, VALUE output, VALUE flag) {
  // The mask keeps the number within 0 to 63, so output 65 shares the flag of output 1. The getter
  // must use the same mask to find the same flag.
  if (IRubyScriptOwner* owner = Owner(self)) owner->SetViewPassthrough(owner->OutputIndexOf(output) & 63, RubyValueToBool(flag));
  return Qnil;
}

VALUE EditGetViewPassthrough(VALUE self, VALUE output) {
  IRubyScriptOwner* owner = Owner(self);
  return owner && owner->GetViewPassthrough(owner->OutputIndexOf(output) & 63) ? Qtrue : Qfalse;
}

// hlvcRunMethodTimeout in the Ruby text below calls this in a worker thread. It wraps the answer
// in an Array, so that a method returning nil gives [nil], while running out of time gives plain
// nil.
VALUE EditRunMethod(VALUE self, VALUE token) { return CRubyInterpreter::RunCallRecordToken(token); }

// The default saveState, with EditNilOne as the default loadState. doSave and doLoad call both, so
// they must exist even when a script defines neither; the saved state is then nil.
VALUE EditNil(VALUE self) { return Qnil; }
VALUE EditNilOne(VALUE self, VALUE) { return Qnil; }

// --- the views of the component's View inputs ---

// The input a view method names by its first argument (absent, nil or false: input 0); -1 when
// there is no component or engine or the designator names no input.
int ViewInputIndex(IRubyScriptOwner* owner, int argc, VALUE* argv) {
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component || !owner->GetScriptEngine()) return -1;
  const VALUE designator = argc > 0 ? argv[0] : Qnil;
  const int index = NIL_P(designator) || designator == Qfalse || designator == Qundef ? 0 : owner->InputIndexOf(designator);
  // The range is checked for the default input too: a component without inputs gives -1 even when
  // no designator was passed.
  return index >= 0 && index < component->GetInputCount() ? index : -1;
}

// ([input [, area]]): whatever shows the view draws it again (the area of it, in grid units),
// from the UI thread.
VALUE EditRedraw(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  // The checks in ViewInputIndex also cover a missing owner or engine, so from here on both are
  // there.
  const int index = ViewInputIndex(owner, argc, argv);
  if (index < 0) return Qnil;
  CInst* component = owner->GetComponent();
  Gdiplus::RectF area;
  // An area that is no Array of at least four numbers is not an error; the whole view is drawn
  // again instead. The event takes its own copy of the area, since this call returns before it
  // runs.
  const bool hasArea = argc > 1 && RubyValueToRectF(area, argv[1], 1.0f);
  const DWORD id = component->NewTriggerId();
  // The input is looked up when the event fires: the connectors may change meanwhile.
  auto* event = new CTimedEventCustom(
      component, "Invalidate",
      [component, index, id, area, hasArea]() mutable {
        if (index >= component->GetInputCount()) return;
        if (hasArea)
          component->GetInput(index)->R2L_RedrawArea(id, &area);
        else
          component->GetInput(index)->R2L_Redraw(id);
      },
      nullptr);
  event->m_time = Now(owner->GetScriptEngine());
  RubyEditClassHost()->AddGuiEvent(event);
  return Qnil;
}

// ([input]): the view area that the input's view answers, its size or its position.
VALUE ViewAreaPart(int argc, VALUE* argv, VALUE self, bool size) {
  IRubyScriptOwner* owner = Owner(self);
  const int index = ViewInputIndex(owner, argc, argv);
  if (index < 0) return Qnil;
  CInst* component = owner->GetComponent();
  // Asked directly and not posted as an event, because the script needs the answer as the result
  // of this very call.
  const Gdiplus::RectF* area = component->GetInput(index)->R2L_GetViewArea(component->NewTriggerId());
  if (!area) return Qnil;
  return size ? rb_ary_new_from_args(2, rb_float_new(area->Width), rb_float_new(area->Height))
              : rb_ary_new_from_args(2, rb_float_new(area->X), rb_float_new(area->Y));
}
VALUE EditGetViewSize(int argc, VALUE* argv, VALUE self) { return ViewAreaPart(argc, argv, self, true); }
VALUE EditGetViewPos(int argc, VALUE* argv, VALUE self) { return ViewAreaPart(argc, argv, self, false); }
// ([input]): the component holds the mouse, and the input's chain above takes the capture; posted
// to the UI thread in order with the script's other requests, where the capture is kept. The
// window that shows the input's view holds the mouse (a view window keeps the one its press took),
// so that the captured moves and the release come from there.
VALUE MouseCapture(int argc, VALUE* argv, VALUE self, bool capture) {
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component || !owner->GetScriptEngine()) return Qnil;
  // An index of -1 does not end the call: the component itself can still take or release the
  // mouse, and only the step through the input is left out.
  const int index = ViewInputIndex(owner, argc, argv);
  const DWORD id = component->NewTriggerId();
  auto* event = new CTimedEventCustom(
      component, capture ? "SetMouseCaptured" : "ClearMouseCaptured",
      [component, index, id, capture]() {
        // The engine is asked for when the event runs, not when it is posted, and without one the
        // session part is skipped.
        if (CSynth* engine = component->GetSynth()) {
          IEditorSession& session = SessionOf(*engine);
          if (capture) {
            session.CaptureMouseWhereShown(*component, index);
            session.AddMouseCapturer(component);
          } else {
            session.RemoveMouseCapturer(component);
          }
        }
        // Covers both an index that was -1 from the start and an input removed while the event was
        // waiting.
        if (index < 0 || index >= component->GetInputCount()) return;
        capture ? component->GetInput(index)->R2L_SetCapture(id) : component->GetInput(index)->R2L_ReleaseCapture(id);
      },
      nullptr);
  event->m_time = Now(owner->GetScriptEngine());
  RubyEditClassHost()->AddGuiEvent(event);
  return Qnil;
}
VALUE EditCaptureMouse(int argc, VALUE* argv, VALUE self) { return MouseCapture(argc, argv, self, true); }
VALUE EditReleaseMouse(int argc, VALUE* argv, VALUE self) { return MouseCapture(argc, argv, self, false); }

// (area) for input 0, or (input, area); area [x, y, w, h] or [w, h].
VALUE EditSetViewSize(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  if (argc < 1) return Qnil;
  // With a single argument the count passed is 0, so that the area is not mistaken for a
  // designator and input 0 is used.
  const int index = ViewInputIndex(owner, argc > 1 ? 1 : 0, argv);
  if (index < 0) return Qnil;
  const VALUE value = argv[argc > 1 ? 1 : 0];
  if (!RB_TYPE_P(value, T_ARRAY)) return Qnil;
  const long n = RARRAY_LEN(value);
  Gdiplus::RectF area;
  bool full = false;
  // Four numbers give position and size, and full tells the event so: [10, 20, 300, 200] sets
  // both. [300, 200] becomes the area 0, 0, 300, 200 with full false, so the zeros are not a
  // requested position.
  if (n >= 4 && RubyValueToRectF(area, value, 1.0f)) {
    full = true;
  } else {
    Gdiplus::PointF size;
    // Three elements are read as a size as well, the third being ignored. Unlike the four-number
    // form, these numbers are clamped by the point conversion.
    if (n < 2 || !RubyValueToPointF(size, value, 1.0f)) return Qnil;
    area = Gdiplus::RectF(0, 0, size.X, size.Y);
  }
  CInst* component = owner->GetComponent();
  RubyEditClassHost()->AddGuiEvent(new CTimedEventSetViewSize(Now(owner->GetScriptEngine()), component->GetInput(index),
                                                 static_cast<int>(component->NewTriggerId()), area.X, area.Y, area.Width,
                                                 area.Height, full));
  return Qnil;
}

// (flag) for input 0, or (input, flag).
VALUE EditShowInParent(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  if (argc < 1) return Qnil;
  // As in EditSetViewSize, a lone argument is the flag and not the input.
  const int index = ViewInputIndex(owner, argc > 1 ? 1 : 0, argv);
  const VALUE flag = argv[argc > 1 ? 1 : 0];
  // Only true and false themselves are accepted; 1, 0 or nil leave the view as it is.
  if (index < 0 || (flag != Qtrue && flag != Qfalse)) return Qnil;
  CInst* component = owner->GetComponent();
  RubyEditClassHost()->AddGuiEvent(new CTimedEventSetShowInParent(Now(owner->GetScriptEngine()), component->GetInput(index),
                                                     static_cast<int>(component->NewTriggerId()), flag == Qtrue));
  return Qnil;
}

// (key): whether the key is held now; an Integer is the virtual key, a text its number or name.
VALUE EditIsKeyPressed(VALUE, VALUE key) {
  int vk = 0;
  if (RB_INTEGER_TYPE_P(key)) {
    vk = RubyValueToInt(key);
  } else {
    const CString text = RubyValueToString(key);
    // A text that begins with a number is the virtual key itself: "65" asks for the A key. strtol
    // gives 0 for a name, which leads to the lookup below.
    vk = static_cast<int>(std::strtol(text.GetString(), nullptr, 10));
    // Not a number: a key's name, else the key of the first character as VkKeyScanA answers it
    // less its Shift bit, which leaves only the keys that need Shift (every upper-case letter;
    // a digit answers 0 or less, so "0" is never held).
    if (vk == 0 && !text.IsEmpty()) {
      CString upper = text;
      upper.MakeUpper();
      // Modifier and editing names match anywhere in the text, so "left ctrl" is 17, and the first
      // match wins: "ctrl+shift" is 17 too.
      const auto has = [&upper](const char* word) { return upper.Find(word) >= 0; };
      // Arrow names must match the whole text, because short words such as "UP" may be part of
      // other names.
      const auto is = [&upper](const char* a, const char* b) { return upper == a || upper == b; };
      // The last case works on the capital: for "a" the scan of "A" is 321, that is 256 for Shift
      // plus 65, and 65 is the virtual key.
      vk = has("CTRL") || has("CONTROL") ? 17
           : has("SHIFT")                ? 16
           : has("ALT")                  ? 18
           : has("SPACE")                ? 32
           : has("RETURN") || has("ENTER") ? 13
           : is("UP", "ARROW UP")        ? 38
           : is("DOWN", "ARROW DOWN")    ? 40
           : is("LEFT", "ARROW LEFT")    ? 37
           : is("RIGHT", "ARROW RIGHT")  ? 39
                                         : KeyScanOfChar(upper[0]) - 256;
    }
  }
  // The range check turns failed lookups, which give 0 or a negative number, into false. The top
  // bit of the key state means held down; the lowest bit is only the toggle state and is masked
  // out.
  return vk > 0 && vk < 256 && (GetKeyState(vk) & 0x8000) ? Qtrue : Qfalse;
}

// (input, id, area [, text [, font [, text colour [, back colour [, multi-line [, password]]]]]]):
// an in-place edit box over the area of the input's view, opened on the UI thread.
VALUE EditCreateEdit(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  if (argc < 3) return Qfalse;
  // The input is a required argument here, so the count is fixed at 1; nil or false in its place
  // still means input 0.
  const int index = ViewInputIndex(owner, 1, argv);
  Gdiplus::RectF area;
  // Everything that can refuse the request is checked before the event is allocated, so a false
  // answer leaves nothing to free.
  if (index < 0 || !RB_TYPE_P(argv[2], T_ARRAY) || RARRAY_LEN(argv[2]) < 4 || !RubyValueToRectF(area, argv[2], 1.0f))
    return Qfalse;
  auto* event = new CTimedEventCreateEdit();
  event->m_time = Now(owner->GetScriptEngine());
  event->m_viewInput = index;
  event->m_requestId = RubyValueToInt(argv[1]);
  event->m_x = area.X, event->m_y = area.Y, event->m_width = area.Width, event->m_height = area.Height;
  if (argc > 3) event->m_text = RubyValueToString(argv[3]);
  if (argc > 4)
    if (const CFontInfo* font = RubyValueToFontInfo(argv[4])) event->m_font = new CFontInfo(*font);
  // The defaults are opaque black on opaque white and hold only for absent arguments. A colour
  // that is given but cannot be read becomes black, for the background too.
  event->m_textColour = argc > 5 ? RubyValueToColor(argv[5]) : 0xFF000000u;
  event->m_backColour = argc > 6 ? RubyValueToColor(argv[6]) : 0xFFFFFFFFu;
  // Only true itself switches these options on; 1 or a text does not.
  event->m_multiLine = argc > 7 && argv[7] == Qtrue;
  event->m_password = argc > 8 && argv[8] == Qtrue;
  event->m_owner = owner->GetComponent();
  RubyEditClassHost()->AddGuiEvent(event);
  return Qtrue;
}

// (input, id, point, items [, marked id [, options [, greyed ids]]]): a drop list at the point of
// the input's view, shown on the UI thread.
VALUE EditCreateDropList(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  if (argc < 4) return Qfalse;
  const int index = ViewInputIndex(owner, 1, argv);
  Gdiplus::PointF point;
  // The point is converted before the event exists, so a bad one ends the call without leaving
  // anything behind.
  if (index < 0 || !RubyValueToPointF(point, argv[2], 1.0f)) return Qfalse;
  auto* event = new CTimedEventCreateDropList();
  event->m_time = Now(owner->GetScriptEngine());
  event->m_viewInput = index;
  event->m_requestId = RubyValueToInt(argv[1]);
  event->m_x = point.X, event->m_y = point.Y;
  event->m_items = RubyValueToString(argv[3]);
  // -1 stands for no marked id when the argument is absent.
  event->m_markedId = argc > 4 ? RubyValueToInt(argv[4]) : -1;
  if (argc > 5) event->m_layout = RubyValueToString(argv[5]);
  // The greyed ids may also be given as one number in place of an Array: 3 greys id 3, and a
  // negative number greys nothing.
  if (argc > 6 && !RubyArrayToIntVector(event->m_disabledIds, argv[6])) {
    event->m_disabledIds.clear();
    if (const int one = RubyValueToInt(argv[6]); one >= 0) event->m_disabledIds.push_back(one);
  }
  event->m_owner = owner->GetComponent();
  RubyEditClassHost()->AddGuiEvent(event);
  return Qtrue;
}

// --- CustomModule ------------------------------------------------------------------------------

VALUE ModuleCaption(VALUE self) {
  // rb_check_typeddata raises a TypeError for an object of another type, so the cast only sees
  // pointers wrapped by EditParent.
  auto* module = static_cast<CInstCustom*>(rb_check_typeddata(self, &kCustomModuleType));
  return CStringToRubyString(module ? module->GetLabel() : CString());
}

// --- the part written in Ruby ------------------------------------------------------------------
// A timed call's thread keeps its caller's priority: the interpreter gives a thread of a higher
// priority longer turns (eight of its 100 ms ticks at the highest), which a script that loops
// would hold before the waiting thread could stop it, and other products' events would wait as
// long.

const char kRubyEditRuby[] =
    "class RubyEdit\n"
    "  def parse(t, f)\n"
    "  end\n"
    "  def methodArgCount(m)\n"
    "    respond_to?(m) ? method(m).arity : -999\n"
    "  end\n"
    "  def marshal_dump\n"
    "  end\n"
    "  def marshal_load(v)\n"
    "  end\n"
    "  def doSave\n"
    "    Marshal.dump([@ins, @outs, saveState])\n"
    "  end\n"
    "  def doLoad(data)\n"
    "    return unless data.is_a?(String)\n"
    "    state = nil\n"
    "    begin\n"
    "      state = Marshal.load(data)\n"
    "      @ins.replace(state[0]) if @ins.is_a?(Array) && state[0].is_a?(Array)\n"
    "      @outs.replace(state[1]) if @outs.is_a?(Array) && state[1].is_a?(Array)\n"
    "      setupInputVariables\n"
    "      init if singleton_methods.include?(:init)\n"
    "    rescue Exception\n"
    "    end\n"
    "    loadState(state[2]) if state.is_a?(Array) && state.length > 2\n"
    "  end\n"
    "  def hlvcRunMethodTimeout(data, timeout)\n"
    "    result = nil\n"
    "    worker = Thread.new do\n"
    "      Thread.current.report_on_exception = false\n"
    "      result = [hlvcRunMethod(data)]\n"
    "    end\n"
    "    return result if worker.join(timeout)\n"
    "    @intern_hlvcTimeoutWhere = (worker.backtrace || []).find { |l| l.start_with?('eval:') }\n"
    "    worker.kill\n"
    "    worker.join(1)\n"
    "    nil\n"
    "  end\n"
    "  def hlvcEvalProc\n"
    "    instance_eval(&@intern_hlvcEvalProc) unless @intern_hlvcEvalProc.nil?\n"
    "  end\n"
    "  private :doLoad, :doSave, :setupInputVariables, :clearErrors, :hlvcEvalProc, :hlvcRunMethodTimeout, "
    ":hlvcRunMethod\n"
    "end\n"
    "class RubyEditConnector\n"
    "  include Comparable\n"
    "  def initialize(i, s)\n"
    "    @index = i\n"
    "    @name = s\n"
    "  end\n"
    "  def index\n"
    "    @index\n"
    "  end\n"
    "  def name\n"
    "    @name\n"
    "  end\n"
    "  def ==(v)\n"
    "    @index == v || @name == v\n"
    "  end\n"
    "  def coerce(v)\n"
    "    [RubyEditConnector.new(v, ''), self]\n"
    "  end\n"
    "  def <=>(v)\n"
    "    if v.is_a?(RubyEditConnector)\n"
    "      @index <=> v.index\n"
    "    elsif v.is_a?(Numeric)\n"
    "      @index <=> v\n"
    "    else\n"
    "      a, b = v.coerce(self)\n"
    "      a <=> b\n"
    "    end\n"
    "  rescue StandardError\n"
    "    nil\n"
    "  end\n"
    "  [:+, :-, :*, :/].each do |op|\n"
    "    define_method(op) do |v|\n"
    "      if v.is_a?(RubyEditConnector)\n"
    "        @index.send(op, v.index)\n"
    "      elsif v.is_a?(Numeric)\n"
    "        @index.send(op, v)\n"
    "      else\n"
    "        a, b = v.coerce(self)\n"
    "        a.index.send(op, b.index)\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n"
    "class String\n"
    "  def ==(s)\n"
    "    s.is_a?(RubyEditConnector) ? s == self : eql?(s)\n"
    "  end\n"
    "  def ===(s)\n"
    "    s.is_a?(RubyEditConnector) ? s == self : eql?(s)\n"
    "  end\n"
    "end\n";

}  // namespace

// Runs on the Ruby thread, before the first NewRubyEditObject or NewRubyEditConnector, which
// answer nil until then.
void DefineRubyEditClasses() {
  // Methods of RubyEdit that are, under the same names, global functions too.
  const std::initializer_list<RubyMethod> both = {{"input", EditInput},
                                                  {"output", EditOutput},
                                                  {"watch", EditWatch},
                                                  {"redraw", EditRedraw},
                                                  {"captureMouse", EditCaptureMouse},
                                                  {"releaseMouse", EditReleaseMouse},
                                                  {"time", EditTime},
                                                  {"isKeyPressed", EditIsKeyPressed},
                                                  {"getViewSize", EditGetViewSize},
                                                  {"getViewPos", EditGetViewPos},
                                                  {"clearEvents", EditClearEvents},
                                                  {"setViewSize", EditSetViewSize},
                                                  {"showInParent", EditShowInParent},
                                                  {"setShowInParent", EditShowInParent},
                                                  {"setupInputVariables", EditSetupInputVariables},
                                                  {"clearErrors", EditClearErrors},
                                                  {"scheduleMethod", EditScheduleMethod},
                                                  {"caption", EditCaption},
                                                  {"parent", EditParent},
                                                  {"createEdit", EditCreateEdit},
                                                  {"createDropList", EditCreateDropList},
                                                  {"setTimeout", EditSetTimeout},
                                                  {"timeout", EditTimeout},
                                                  {"setViewPassthrough", EditSetViewPassthrough},
                                                  {"getViewPassthrough", EditGetViewPassthrough}};
  // These three are methods of RubyEdit only. They are left out of the shared list because they
  // belong to the object's own running and saving, not to a script's global vocabulary.
  VALUE edit = DefineRubyClass(
      "RubyEdit", nullptr, {{"hlvcRunMethod", EditRunMethod}, {"saveState", EditNil}, {"loadState", EditNilOne}});
  DefineRubyMethods(edit, both);
  DefineRubyGlobalFunctions(both);
  g_rubyEditClass = edit;

  g_customModuleClass = DefineRubyClass("CustomModule", nullptr, {{"caption", ModuleCaption}});

  // The Ruby text also redefines == and === of String, so that a connector can be compared from
  // either side: for connector 0 named "in", connector == 0, connector == "in" and "in" ==
  // connector all hold, and so does a case with when "in".
  int state = 0;
  // Must come after the definitions above. The text reopens RubyEdit, and its private line names
  // methods written in C++, such as hlvcRunMethod and setupInputVariables; Ruby raises a NameError
  // for a method that does not exist yet.
  CRubyInterpreter::EvalString(kRubyEditRuby, &state);
  if (state) rb_set_errinfo(Qnil);
  // This class is created by the Ruby text alone, so it can only be looked up after the
  // evaluation.
  g_connectorClass = rb_const_get(rb_cObject, rb_intern("RubyEditConnector"));
  if (CRubyInterpreter* host = RubyEditClassHost()) {
    host->SetClass(RubyClassHandle::RubyEdit, edit);
    host->SetClass(RubyClassHandle::RubyEditConnector, g_connectorClass);
  }
}

// The object keeps a plain pointer to the owner and tells it when it is collected. An owner that
// goes first must call DetachRubyEditObject, or FreeRubyEdit would call into a deleted object.
RubyValue NewRubyEditObject(IRubyScriptOwner* owner) {
  if (NIL_P(g_rubyEditClass)) return Qnil;
  return TypedData_Wrap_Struct(g_rubyEditClass, &kRubyEditType, owner);
}

void DetachRubyEditObject(RubyValue object) {
  // With the pointer null, a later collection no longer reports to the owner. The type is checked
  // first, so nil or an object of another class is left alone.
  if (RB_TYPE_P(object, T_DATA) && rb_typeddata_is_kind_of(object, &kRubyEditType)) DATA_PTR(object) = nullptr;
}

RubyValue NewRubyEditConnector(int index, const CString& label) {
  if (NIL_P(g_connectorClass)) return Qnil;
  VALUE args[2] = {INT2NUM(index), CStringToRubyString(label)};
  // Runs the initialize of the Ruby text, which takes the index first and the name second.
  return rb_class_new_instance(2, args, g_connectorClass);
}

}  // namespace wb
