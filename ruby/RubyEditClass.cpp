// The script classes RubyEdit, RubyEditConnector and CustomModule.
#include "ruby/RubyEditClass.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/TimedEvent.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyMidiClass.h"
#include "ruby/RubyPlaybackClasses.h"
#include "ruby/RubyScriptOwner.h"
#include "ruby/RubySettings.h"
#include "ruby/RubyApi.h"

namespace wb {

namespace {

constexpr int kMidiType = 4;
constexpr int kValueType = 51;

VALUE g_rubyEditClass = Qnil;
VALUE g_connectorClass = Qnil;
VALUE g_customModuleClass = Qnil;

void FreeRubyEdit(void* data) {
  if (data) static_cast<IRubyScriptOwner*>(data)->ScriptObjectFreed();
}

const rb_data_type_t kRubyEditType = {"RubyEdit", {nullptr, FreeRubyEdit, nullptr, nullptr, {nullptr}}, nullptr,
                                      nullptr, 0};
const rb_data_type_t kCustomModuleType = {"CustomModule", {nullptr, nullptr, nullptr, nullptr, {nullptr}}, nullptr,
                                          nullptr, 0};

CRubyInterpreter* Host() { return GetRubyInterpreterPointer(); }

IRubyScriptOwner* Owner(VALUE self) {
  CRubyInterpreter* host = Host();
  return host ? host->GetScriptComponent(self) : nullptr;
}

double Now(CSynth* engine) { return engine ? engine->Phases().GetEventTime() : 0.0; }

// (value) for connector 0; (designator, value); (designator, value, time).
struct Addressed {
  VALUE designator = Qnil;
  VALUE value = Qnil;
  bool timed = false;
  double time = 0.0;
};

Addressed Address(int argc, VALUE* argv) {
  Addressed a;
  if (argc == 1) {
    a.value = argv[0];
  } else {
    a.designator = argv[0];
    a.value = argv[1];
    if (argc >= 3) {
      a.timed = true;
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
  if (argc == 0) return Qnil;
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  if (!component || !engine) return Qnil;
  const Addressed a = Address(argc, argv);
  const int index = argc == 1 ? 0 : owner->InputIndexOf(a.designator);
  if (index < 0) return Qnil;
  const DWORD key = component->NewTriggerId();
  owner->SetPendingOutput(static_cast<int>(key), a.value);
  auto* event = new CTimedEventValue(component);
  event->m_time = a.timed ? a.time : Now(engine);
  event->m_index = index;
  event->m_value = a.value;
  event->m_key = static_cast<int>(key);
  Host()->AddEngineEvent(event);
  return Qnil;
}

VALUE EditOutput(int argc, VALUE* argv, VALUE self) {
  if (argc == 0) return Qnil;
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  if (!component || !engine) return Qnil;
  Addressed a = Address(argc, argv);
  const int index = argc == 1 ? 0 : owner->OutputIndexOf(a.designator);
  if (index < 0 || index >= component->GetOutputCount()) return Qnil;
  CConnectorOut* output = component->GetOutput(index);
  const int type = output->GetType();
  const double now = Now(engine);
  const double time = a.timed ? a.time : now;
  if (type != kValueType && CRubyInterpreter::IsObjectOfClass(a.value, "ConsoleOut")) {
    int state = 0;
    VALUE text = rb_protect(ToSBody, a.value, &state);
    if (state) rb_set_errinfo(Qnil);
    a.value = state ? rb_str_new_cstr("") : text;
  }
  if (type == kMidiType) {
    if (const CMidiMessage* message = RubyMidiMessage(a.value)) {
      auto* event = new CTimedEventMIDI(nullptr);
      event->m_time = time;
      event->m_output = output;
      event->m_message = *message;
      Host()->AddEngineEvent(event);
      return Qnil;
    }
  }
  const int key = static_cast<int>(component->NewTriggerId());
  owner->SetPendingOutput(key, a.value);
  if (type == kValueType || time > now) {
    if (time == now) owner->SetOutputValue(index, a.value);
    auto* event = new CTimedEventValue(nullptr);
    event->m_time = time;
    event->m_output = output;
    event->m_value = a.value;
    event->m_outIndex = index;
    event->m_key = key;
    if (type == kValueType) event->m_hasSamples = CopySamples(a.value, event->m_samples);
    Host()->AddEngineEvent(event);
    return Qnil;
  }
  owner->SetOutputValue(index, a.value);
  if (owner->IsInTrigger()) {
    owner->AddOutputToTrigger(index, key);
    return Qnil;
  }
  auto* event = new CTimedEventTrigger;
  event->m_time = time;
  event->m_output = output;
  event->m_value = a.value;
  event->m_key = key;
  Host()->AddGuiEvent(event);
  return Qnil;
}

CString WatchText(VALUE value) {
  if (NIL_P(value)) return "nil";
  if (value == Qfalse) return "false";
  return RubyValueToString(value);
}

VALUE EditWatch(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  if (!owner || argc == 0) return Qnil;
  const VALUE value = argc == 1 ? argv[0] : argv[1];
  if (value == Qundef) return Qnil;
  owner->SetWatch(argc == 1 ? CString() : RubyValueToString(argv[0]), WatchText(value));
  return Qnil;
}

VALUE EditTime(VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  CSynth* engine = owner ? owner->GetScriptEngine() : nullptr;
  return engine ? rb_float_new(engine->Phases().GetEventTime()) : Qnil;
}

VALUE EditClearEvents(int, VALUE*, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component) return Qnil;
  if (CSynth* engine = owner->GetScriptEngine()) engine->CancelTimedEventsOf(component, false, {TimedEventKinds::RefreshEditor});
  CRubyInterpreter* host = Host();
  for (CTimedEventBase* event : host->GetEngineEvents()) delete event;
  host->GetEngineEvents().clear();
  std::vector<CTimedEventBase*>& gui = host->GetGuiEvents();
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
  if (argc < 2) return Qnil;
  const CString name = RubyValueToString(argv[0]);
  if (name.IsEmpty()) return Qnil;
  IRubyScriptOwner* owner = Owner(self);
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component || !owner->GetScriptEngine()) return Qnil;
  VALUE arguments = rb_ary_new();
  for (int i = 1; i < argc - 1; ++i) rb_ary_push(arguments, argv[i]);
  const int key = static_cast<int>(component->NewTriggerId());
  owner->SetPendingOutput(key, arguments);
  auto* event = new CTimedEventScheduleMethod(component);
  event->m_time = RubyValueToDouble(argv[argc - 1]);
  event->m_method = name;
  event->m_arguments = arguments;
  event->m_key = key;
  Host()->AddEngineEvent(event);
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
  return TypedData_Wrap_Struct(g_customModuleClass, &kCustomModuleType, component->GetParent());
}

int EffectiveTimeout(int own) { return own >= 0 ? own : RubyTimeout(); }

VALUE EditSetTimeout(VALUE self, VALUE value) {
  IRubyScriptOwner* owner = Owner(self);
  if (!owner) return INT2NUM(0);
  int timeout = RB_TYPE_P(value, T_STRING) ? -1000 : RubyValueToInt(value);
  if (timeout < 0) timeout = -1000;
  owner->SetScriptTimeout(timeout);
  return INT2NUM(EffectiveTimeout(timeout));
}

VALUE EditTimeout(VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  return INT2NUM(owner ? EffectiveTimeout(owner->GetScriptTimeout()) : 0);
}

VALUE EditSetViewPassthrough(VALUE self, VALUE output, VALUE flag) {
  if (IRubyScriptOwner* owner = Owner(self)) owner->SetViewPassthrough(owner->OutputIndexOf(output) & 63, RubyValueToBool(flag));
  return Qnil;
}

VALUE EditGetViewPassthrough(VALUE self, VALUE output) {
  IRubyScriptOwner* owner = Owner(self);
  return owner && owner->GetViewPassthrough(owner->OutputIndexOf(output) & 63) ? Qtrue : Qfalse;
}

VALUE EditRunMethod(VALUE self, VALUE token) { return CRubyInterpreter::RunCallRecordToken(token); }

VALUE EditNil(VALUE self) { return Qnil; }
VALUE EditNilOne(VALUE self, VALUE) { return Qnil; }
VALUE EditNilAny(int, VALUE*, VALUE) { return Qnil; }

// --- the views of the component's View inputs ---

// The input a view method names by its first argument (absent, nil or false: input 0); -1 when
// there is no component or engine or the designator names no input.
int ViewInputIndex(IRubyScriptOwner* owner, int argc, VALUE* argv) {
  CInst* component = owner ? owner->GetComponent() : nullptr;
  if (!component || !owner->GetScriptEngine()) return -1;
  const VALUE designator = argc > 0 ? argv[0] : Qnil;
  const int index = NIL_P(designator) || designator == Qfalse || designator == Qundef ? 0 : owner->InputIndexOf(designator);
  return index >= 0 && index < component->GetInputCount() ? index : -1;
}

// ([input [, area]]): whatever shows the view draws it again (the area of it, in grid units),
// from the UI thread.
VALUE EditRedraw(int argc, VALUE* argv, VALUE self) {
  IRubyScriptOwner* owner = Owner(self);
  const int index = ViewInputIndex(owner, argc, argv);
  if (index < 0) return Qnil;
  CInst* component = owner->GetComponent();
  Gdiplus::RectF area;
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
  Host()->AddGuiEvent(event);
  return Qnil;
}

// ([input]): the view area that the input's view answers, its size or its position.
VALUE ViewAreaPart(int argc, VALUE* argv, VALUE self, bool size) {
  IRubyScriptOwner* owner = Owner(self);
  const int index = ViewInputIndex(owner, argc, argv);
  if (index < 0) return Qnil;
  CInst* component = owner->GetComponent();
  const Gdiplus::RectF* area = component->GetInput(index)->R2L_GetViewArea(component->NewTriggerId());
  if (!area) return Qnil;
  return size ? rb_ary_new_from_args(2, rb_float_new(area->Width), rb_float_new(area->Height))
              : rb_ary_new_from_args(2, rb_float_new(area->X), rb_float_new(area->Y));
}
VALUE EditGetViewSize(int argc, VALUE* argv, VALUE self) { return ViewAreaPart(argc, argv, self, true); }
VALUE EditGetViewPos(int argc, VALUE* argv, VALUE self) { return ViewAreaPart(argc, argv, self, false); }
VALUE EditFalseAny(int, VALUE*, VALUE) { return Qfalse; }
VALUE EditFalseOne(VALUE, VALUE) { return Qfalse; }

// --- CustomModule ------------------------------------------------------------------------------

VALUE ModuleCaption(VALUE self) {
  auto* module = static_cast<CInstCustom*>(rb_check_typeddata(self, &kCustomModuleType));
  return CStringToRubyString(module ? module->GetLabel() : CString());
}

// --- the part written in Ruby ------------------------------------------------------------------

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
    "    worker.priority = 100\n"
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

// A method of RubyEdit and, under the same name, a global function.
#define DefineTwice(klass, name, function, arity) \
  do {                                            \
    rb_define_method(klass, name, function, arity); \
    rb_define_global_function(name, function, arity); \
  } while (0)

}  // namespace

void DefineRubyEditClasses() {
  VALUE edit = rb_define_class("RubyEdit", rb_cObject);
  rb_undef_alloc_func(edit);
  DefineTwice(edit, "input", EditInput, -1);
  DefineTwice(edit, "output", EditOutput, -1);
  DefineTwice(edit, "watch", EditWatch, -1);
  DefineTwice(edit, "redraw", EditRedraw, -1);
  // The window-bound methods answer nothing until the schematic window exists.
  DefineTwice(edit, "captureMouse", EditNilAny, -1);
  DefineTwice(edit, "releaseMouse", EditNilAny, -1);
  DefineTwice(edit, "time", EditTime, 0);
  DefineTwice(edit, "isKeyPressed", EditFalseOne, 1);
  DefineTwice(edit, "getViewSize", EditGetViewSize, -1);
  DefineTwice(edit, "getViewPos", EditGetViewPos, -1);
  DefineTwice(edit, "clearEvents", EditClearEvents, -1);
  DefineTwice(edit, "setViewSize", EditNilAny, -1);
  DefineTwice(edit, "showInParent", EditNilAny, -1);
  DefineTwice(edit, "setShowInParent", EditNilAny, -1);
  DefineTwice(edit, "setupInputVariables", EditSetupInputVariables, -1);
  DefineTwice(edit, "clearErrors", EditClearErrors, -1);
  DefineTwice(edit, "scheduleMethod", EditScheduleMethod, -1);
  DefineTwice(edit, "caption", EditCaption, 0);
  DefineTwice(edit, "parent", EditParent, 0);
  DefineTwice(edit, "createEdit", EditFalseAny, -1);
  DefineTwice(edit, "createDropList", EditFalseAny, -1);
  DefineTwice(edit, "setTimeout", EditSetTimeout, 1);
  DefineTwice(edit, "timeout", EditTimeout, 0);
  DefineTwice(edit, "setViewPassthrough", EditSetViewPassthrough, 2);
  DefineTwice(edit, "getViewPassthrough", EditGetViewPassthrough, 1);
  rb_define_method(edit, "hlvcRunMethod", EditRunMethod, 1);
  rb_define_method(edit, "saveState", EditNil, 0);
  rb_define_method(edit, "loadState", EditNilOne, 1);
  g_rubyEditClass = edit;

  VALUE module = rb_define_class("CustomModule", rb_cObject);
  rb_undef_alloc_func(module);
  rb_define_method(module, "caption", ModuleCaption, 0);
  g_customModuleClass = module;

  int state = 0;
  CRubyInterpreter::EvalString(kRubyEditRuby, &state);
  if (state) rb_set_errinfo(Qnil);
  g_connectorClass = rb_const_get(rb_cObject, rb_intern("RubyEditConnector"));
  if (CRubyInterpreter* host = Host()) {
    host->SetClass(RubyClassHandle::RubyEdit, edit);
    host->SetClass(RubyClassHandle::RubyEditConnector, g_connectorClass);
  }
}

RubyValue NewRubyEditObject(IRubyScriptOwner* owner) {
  if (NIL_P(g_rubyEditClass)) return Qnil;
  return TypedData_Wrap_Struct(g_rubyEditClass, &kRubyEditType, owner);
}

void DetachRubyEditObject(RubyValue object) {
  if (RB_TYPE_P(object, T_DATA) && rb_typeddata_is_kind_of(object, &kRubyEditType)) DATA_PTR(object) = nullptr;
}

RubyValue NewRubyEditConnector(int index, const CString& label) {
  if (NIL_P(g_connectorClass)) return Qnil;
  VALUE args[2] = {INT2NUM(index), CStringToRubyString(label)};
  return rb_class_new_instance(2, args, g_connectorClass);
}

}  // namespace wb
