// CInstRubyEdit: @ins and @outs, input values, triggers and MIDI into the script, the outputs it
// sets and sends, and what the outputs answer to pulls.
#include <algorithm>

#include "code/ConnectorTypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/ruby/ScriptDrawingClasses.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "platform/gdiplus/GdiplusExtras.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyColorClass.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyEditClass.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyMidiClass.h"
#include "ruby/RubyPlaybackClasses.h"

using namespace ConnectorTypes;

namespace {

// T_Event compares these codes with GetType() before it casts an event; an event with any other
// code is dropped.
constexpr int kValueEvent = 21;
constexpr int kMidiEvent = 6;

// A label that names an instance variable of its own: not empty, none of "in", "ins", "outs",
// and a valid variable name after the "@".
bool MakesVariable(const CString& label) {
  if (label.IsEmpty() || label == "in" || label == "ins" || label == "outs") return false;
  for (int i = 0; i < label.GetLength(); ++i) {
    // Plain char may be signed, and a byte such as 0xE9 would then be negative and fail the test
    // against 0x80 below.
    const unsigned char c = static_cast<unsigned char>(label[i]);
    // Bytes from 0x80 up count as letters, so labels with non-ASCII characters make variables too.
    // A digit passes only after the first character: "a1" gives @a1, while "1a" gives no variable.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The capacity only reserves room; the array's length still starts at 0 and grows with each push,
// so the order of the floats is kept.
VALUE FloatsToRuby(const wb::FloatArray& values) {
  VALUE out = rb_ary_new_capa(static_cast<long>(values.size()));
  for (float v : values) rb_ary_push(out, rb_float_new(v));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values between the component and the script

RubyValue RubyEventValue::ToRubyValue() const {
  // Builds the Ruby object from native data. PostInputEvent calls this inside its posted work, so
  // reading an input creates no Ruby objects; they come into being where the script's values are
  // stored.
  switch (kind) {
    case String: return CStringToRubyString(text);
    case Float: return rb_float_new(number);
    case Int: return INT2NUM(integer);
    case Boolean: return flag ? Qtrue : Qfalse;
    case Midi: return wb::NewRubyMidi(midi);
    // Without an area the script gets an empty array, not nil; with one it gets [x, y, width,
    // height].
    case Area:
      return hasArea ? rb_ary_new_from_args(4, rb_float_new(area.X), rb_float_new(area.Y), rb_float_new(area.Width),
                                            rb_float_new(area.Height))
                     : rb_ary_new();
    case FloatArray: return FloatsToRuby(floats);
    case IntArray: {
      VALUE out = rb_ary_new_capa(static_cast<long>(ints.size()));
      for (int v : ints) rb_ary_push(out, INT2NUM(v));
      return out;
    }
    case PointArray: {
      VALUE out = rb_ary_new_capa(static_cast<long>(points.size()));
      for (const Gdiplus::PointF& p : points) rb_ary_push(out, rb_ary_new_from_args(2, rb_float_new(p.X), rb_float_new(p.Y)));
      return out;
    }
    case StringArray: {
      VALUE out = rb_ary_new_capa(static_cast<long>(strings.size()));
      for (const CString& v : strings) rb_ary_push(out, CStringToRubyString(v));
      return out;
    }
    // From here on, a kind whose flag or pointer shows that nothing was read becomes nil, so the
    // script can tell a missing object from a real one.
    case Colour: return hasColour ? wb::NewRubyColor(colour) : Qnil;
    case PaintTool: return tool ? wb::NewRubyPaint(*tool) : Qnil;
    case Font: return font ? wb::NewRubyFont(*font) : Qnil;
    case StringFormat: return format ? wb::NewRubyStringFormat(*format) : Qnil;
    case Bitmap: return image ? wb::NewRubyBitmap(*image) : Qnil;
    case Value:
      // Samples that came with the value are written into the frame it refers to before the script
      // sees it. A value for which RubyFrameOf finds no frame is returned as it is.
      if (hasSamples)
        if (wb::RubyFrame* frame = wb::RubyFrameOf(ruby))
          wb::SetRubyFrame(*frame, static_cast<int>(floats.size()), floats.data());
      return ruby;
    case Point: return rb_ary_new_from_args(2, rb_float_new(point.X), rb_float_new(point.Y));
    case kConnector: return wb::NewRubyEditConnector(integer, text);
    // Kinds that carry no data, such as Trigger, end here as nil.
    default: return Qnil;
  }
}

namespace {
// Copies a value that an input answers by pointer; whether it answered one.
template <class T>
bool RubyEditCopyValue(const T* value, T& into) {
  // On null the target keeps what it had, so the array members of a fresh RubyEventValue stay as
  // they were constructed. Only Area and Colour use the result, because they need a flag to tell
  // "none" from a value.
  if (value) into = *value;
  return value != nullptr;
}
}  // namespace

// Pulls the input with the getter for its type and keeps a native copy, so the result no longer
// depends on pointers that belong to the input. No Ruby call is made here; the conversion waits
// for ToRubyValue.
RubyEventValue CInstRubyEdit::ReadConnectorValue(int inIndex, DWORD triggerId) {
  RubyEventValue v;
  CConnectorIn* input = GetInput(inIndex);
  if (!input) return v;
  const int type = input->GetType();
  v.kind = type;
  switch (type) {
    case String: v.text = input->GetString(triggerId); break;
    case Float: v.number = input->GetFloat(triggerId); break;
    case Int: v.integer = input->GetInt(triggerId); break;
    case Boolean: v.flag = input->GetBoolean(triggerId); break;
    case Point: v.point = input->GetPoint(triggerId); break;
    case Area: v.hasArea = RubyEditCopyValue(input->GetArea(triggerId), v.area); break;
    case FloatArray: RubyEditCopyValue(input->GetFloatArray(triggerId), v.floats); break;
    case IntArray: RubyEditCopyValue(input->GetIntArray(triggerId), v.ints); break;
    case StringArray: RubyEditCopyValue(input->GetStringArray(triggerId), v.strings); break;
    case PointArray: RubyEditCopyValue(input->GetPointArray(triggerId), v.points); break;
    case Colour: v.hasColour = RubyEditCopyValue(input->GetColour(triggerId), v.colour); break;
    case PaintTool:
      // The tool is copied once into shared storage. PostInputEvent copies the whole
      // RubyEventValue into its work, and those copies then share this one tool instead of cloning
      // it again.
      if (const CPaintTool* tool = input->R2L_GetPaintTool(triggerId)) v.tool = std::make_shared<CPaintTool>(*tool);
      break;
    case Font:
      // The scale of 1 asks for the font at its own size.
      if (const CFontInfo* font = input->R2L_GetFont(triggerId, 1.0f)) v.font = std::make_shared<CFontInfo>(*font);
      break;
    case Bitmap:
      if (const CSharedBitmap* shared = input->GetBitmap(triggerId))
        if (shared->GetBitmap()) v.image.reset(shared->GetBitmap()->Clone());
      break;
    case StringFormat:
      if (const CStringFormatInfo* format = input->R2L_GetStringFormat(triggerId)) {
        v.format = std::make_shared<Gdiplus::StringFormat>(0);
        Gdiplus::CopyStringFormat(*format, *v.format);
      }
      break;
    // A trigger has nothing to pull, but it keeps its kind, and ToRubyValue answers nil for it.
    case Trigger: break;
    // Kind 0 marks a type that cannot be pulled here, such as Value or Midi. PostInputEvent then
    // leaves the element in @ins untouched.
    default: v.kind = 0; break;
  }
  return v;
}

namespace {
// What @ins holds for an input before any value arrived.
VALUE InitialInputValue(int type) {
  switch (type) {
    case String: return rb_str_new_cstr("");
    case Float: return rb_float_new(0.0);
    case Int: return INT2NUM(0);
    case Boolean: return Qfalse;
    case FloatArray:
    case IntArray:
    case StringArray: return rb_ary_new();
    // Other types, Area and PointArray among them, hold nil until a value arrives.
    default: return Qnil;
  }
}
}  // namespace

// Creates the Ruby containers on first use. A nil `inputs` means that none of them exist yet, so
// the methods that store values can call this each time at little cost, and values already held
// are not reset.
void CInstRubyEdit::InitRubyValues() {
  RubyRoots* roots = m_ruby;
  if (!NIL_P(roots->inputs)) return;
  VALUE inputs = rb_ary_new();
  for (const CConnectorIn* input : m_inputs) rb_ary_push(inputs, InitialInputValue(input->GetType()));
  roots->inputs = inputs;
  roots->outputs = rb_ary_new();
  roots->pending = rb_hash_new();
  // rb_ary_entry answers nil past the end, so a component without inputs gets a nil first input.
  roots->firstInput = rb_ary_entry(inputs, 0);
}

void CInstRubyEdit::FitRubyValues() {
  // Every input starts again from its type's first value (a record's saved state follows).
  RubyRoots* roots = m_ruby;
  // With no containers yet there is nothing to fit; InitRubyValues will build them from the
  // connectors present at that time.
  if (NIL_P(roots->inputs)) return;
  // The array is emptied and refilled, not replaced, so an @ins that already refers to it sees the
  // new values.
  rb_ary_clear(roots->inputs);
  for (const CConnectorIn* input : m_inputs) rb_ary_push(roots->inputs, InitialInputValue(input->GetType()));
  // Outputs are only cut, never padded: five stored values with three outputs left become three. A
  // shorter array grows when SetOutputValue stores past its end.
  if (RARRAY_LEN(roots->outputs) > GetOutputCount()) rb_ary_resize(roots->outputs, GetOutputCount());
  roots->firstInput = rb_ary_entry(roots->inputs, 0);
}

// Copies the current values into the script object's instance variables. @ins and @outs share the
// arrays themselves, but @in and the variables named after labels hold single elements, which go
// stale when an array element is replaced. That is why Draw calls this before each call of the
// script.
void CInstRubyEdit::SetupInputVariables() {
  RubyRoots* roots = m_ruby;
  if (GetInputCount() == 0 || NIL_P(roots->inputs) || NIL_P(roots->scriptObject)) return;
  const VALUE self = roots->scriptObject;
  rb_ivar_set(self, rb_intern("@ins"), roots->inputs);
  rb_ivar_set(self, rb_intern("@outs"), roots->outputs);
  rb_ivar_set(self, rb_intern("@this"), self);
  const long inputs = RARRAY_LEN(roots->inputs);
  // Both bounds are needed, since the array and the connector list can differ in length until
  // FitRubyValues has run.
  for (long i = 0; i < inputs && i < GetInputCount(); ++i) {
    const CString label = GetInput(static_cast<int>(i))->GetLabel();
    if (MakesVariable(label))
      rb_ivar_set(self, rb_intern(("@" + label).GetString()), rb_ary_entry(roots->inputs, i));
  }
  roots->firstInput = rb_ary_entry(roots->inputs, 0);
  // MakesVariable refuses the label "in", so no labelled connector can take this variable from the
  // first input.
  rb_ivar_set(self, rb_intern("@in"), roots->firstInput);
  const long outputs = RARRAY_LEN(roots->outputs);
  // Outputs come after inputs, so where both have the same label the output's value stays in the
  // variable. @outs starts empty, and an output beyond its length sets no variable here.
  for (long i = 0; i < outputs && i < GetOutputCount(); ++i) {
    const CString label = GetOutput(static_cast<int>(i))->GetLabel();
    if (MakesVariable(label))
      rb_ivar_set(self, rb_intern(("@" + label).GetString()), rb_ary_entry(roots->outputs, i));
  }
}

// Without a synth there is no clock to ask, and the time is 0.
double CInstRubyEdit::EventTime() const { return m_synth ? PhasesOf(*m_synth).GetEventTime() : 0.0; }

// Hands a new input value to the script in one of two ways: a script that defines `event` has the
// value stored in @ins and is then called, while for any other script the value is stored and
// Compile runs. The label is read before posting, so the work itself need not touch the connector.
void CInstRubyEdit::PostInputEvent(int index, const RubyEventValue& value, double time) {
  const CString label = index >= 0 && index < GetInputCount() ? GetInput(index)->GetLabel() : CString();
  if (DefinesMethod("event")) {
    // Everything is captured by copy, so the work does not depend on the caller's value staying
    // alive.
    PostWork("Event", [this, index, value, time, label] {
      // Kind 0 means that no value could be read: @ins keeps its old element, but `event` is still
      // called.
      if (value.kind != 0) {
        InitRubyValues();
        // The store comes before the call, so that `event` already finds the new value in @ins.
        rb_ary_store(m_ruby->inputs, index, value.ToRubyValue());
      }
      RubyEventValue connector;
      connector.kind = RubyEventValue::kConnector;
      connector.integer = index;
      connector.text = label;
      RubyEventValue at;
      at.kind = Float;
      at.number = static_cast<float>(time);
      CallMethod("event", {connector, value, at});
    });
    return;
  }
  PostWork("InitCode", [this, index, value] {
    // A negative index stores nothing, since rb_ary_store would count it from the end of the
    // array. Compile still runs.
    if (index >= 0 && value.kind != 0) {
      InitRubyValues();
      rb_ary_store(m_ruby->inputs, index, value.ToRubyValue());
    }
    Compile(false, false);
  });
}

// Pulls the input's value, posts it to the script, then sends the outputs that the script asked
// for meanwhile. Value inputs are turned away because their values arrive with the event in
// T_Event and cannot be pulled.
void CInstRubyEdit::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  if (!input || input->GetType() == Value || m_off) return;
  const RubyEventValue value = ReadConnectorValue(inIndex, triggerId);
  // The flag is up only while the input event is being posted, and it is down again before any
  // output is sent.
  m_inTrigger = true;
  PostInputEvent(inIndex, value, EventTime());
  m_inTrigger = false;
  std::vector<int> outputs, keys;
  // Swapping empties the members before anything is sent. If a trigger sent below leads back into
  // this component, that nested call starts with empty queues and cannot send these outputs again.
  outputs.swap(m_outputsToTrigger);
  keys.swap(m_pendingKeys);
  // The outputs the script sent while it handled the trigger, in its order: each takes its
  // value and sends a trigger of its own.
  size_t next = 0;
  for (int o : outputs) {
    if (o < 0 || o >= GetOutputCount()) continue;
    if (next < keys.size()) {
      const int key = keys[next++];
      // The value moves from the pending hash to @outs before this output's trigger goes out. With
      // outputs {0, 0} and keys {4, 5}, output 0 takes the value of key 4 and triggers, then takes
      // that of key 5 and triggers again, so neither value is lost. Clearing the key lets the hash
      // release the value.
      PostWork("SetOutValue", [this, o, key] {
        SetOutputValue(o, GetPendingOutput(key));
        ClearPendingOutput(key);
      });
    }
    GetOutput(o)->SendTrigger(NewTriggerId());
  }
}

// The message comes with the call, so nothing is pulled from the input, and the queued outputs are
// not sent from here as they are in L2R_TriggerId.
void CInstRubyEdit::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD inIndex) {
  RubyEventValue value;
  value.kind = Midi;
  value.midi = message;
  PostInputEvent(inIndex, value, EventTime());
}

void CInstRubyEdit::T_Event(CTimedEventBase* event, WORD inIndex) {
  // Timed events do not count as triggers, so the flag is lowered before anything is posted.
  m_inTrigger = false;
  if (!event || m_off) return;
  RubyEventValue value;
  if (event->GetType() == kValueEvent) {
    // The type code and the actual class must both match; otherwise the event is ignored.
    const auto* carried = dynamic_cast<const CTimedEventValue*>(event);
    if (!carried) return;
    value.kind = Value;
    value.ruby = static_cast<RubyValue>(carried->m_value);
    value.hasSamples = carried->m_hasSamples;
    // The samples are copied out of the event here, and ToRubyValue later writes them into the
    // Ruby frame.
    if (carried->m_hasSamples) value.floats = carried->m_samples;
  } else if (event->GetType() == kMidiEvent) {
    const auto* midi = dynamic_cast<const CTimedEventMIDI*>(event);
    if (!midi) return;
    value.kind = Midi;
    value.midi = midi->m_message;
  } else {
    return;
  }
  // The event's own time is passed on, not EventTime(), so the script learns when the event is
  // due.
  PostInputEvent(inIndex, value, event->m_time);
}

void CInstRubyEdit::SetInputType(int i, int type) {
  if (i < 0 || i >= GetInputCount()) return;
  // The type changes first, because ReadConnectorValue picks its getter by it.
  GetInput(i)->SetType(type);
  // Neither type can be pulled through ReadConnectorValue, so the script is told with an otherwise
  // unfilled Value event. The other types go through L2R_TriggerId, which pulls the value under
  // the new type and also sends the outputs the script sets.
  if (type == Value || type == Midi) {
    RubyEventValue nothing;
    nothing.kind = Value;
    PostInputEvent(i, nothing, EventTime());
  } else {
    L2R_TriggerId(NewTriggerId(), static_cast<WORD>(i));
  }
}

// ---------------------------------------------------------------------------------------------
// Outputs and pending values (Ruby thread)

void CInstRubyEdit::SetOutputValue(int outputIndex, RubyValue value) {
  if (outputIndex < 0) return;
  InitRubyValues();
  // Storing past the end fills the gap with nil: index 3 in an empty array gives a length of 4
  // with three nils in front, and TakeSnapshot skips those.
  rb_ary_store(m_ruby->outputs, outputIndex, value);
  // An index beyond the last output is still kept in @outs; only the variable named after a label
  // needs a real connector.
  if (outputIndex < GetOutputCount() && !NIL_P(m_ruby->scriptObject)) {
    const CString label = GetOutput(outputIndex)->GetLabel();
    if (MakesVariable(label))
      rb_ivar_set(m_ruby->scriptObject, rb_intern(("@" + label).GetString()), value);
  }
  // The stamp rises with every store, even when the value is the same as before.
  ++m_outputStamp;
}

// Parks a value under its key until the matching output is sent; storing under the same key again
// replaces it.
void CInstRubyEdit::SetPendingOutput(int key, RubyValue value) {
  InitRubyValues();
  rb_hash_aset(m_ruby->pending, INT2NUM(key), value);
}

RubyValue CInstRubyEdit::GetPendingOutput(int key) {
  // A missing hash and an unknown key both answer nil.
  return NIL_P(m_ruby->pending) ? Qnil : rb_hash_aref(m_ruby->pending, INT2NUM(key));
}

void CInstRubyEdit::ClearPendingOutput(int key) {
  if (!NIL_P(m_ruby->pending)) rb_hash_delete(m_ruby->pending, INT2NUM(key));
}

// The two lists are filled together, so that entries at the same position belong to one send.
void CInstRubyEdit::AddOutputToTrigger(int outputIndex, int key) {
  m_outputsToTrigger.push_back(outputIndex);
  m_pendingKeys.push_back(key);
}

// Accepts a connector object, an integer or a label. Integers and connector indices come back
// unchecked, so the caller must test the range; an unknown label gives -1, and among equal labels
// the first input wins.
int CInstRubyEdit::InputIndexOf(RubyValue value) {
  if (CRubyInterpreter::IsObjectOfClass(value, "RubyEditConnector"))
    return RubyValueToInt(rb_funcall(value, rb_intern("index"), 0));
  // Integers must be caught before the text conversion, or 2 would be looked up as the label "2".
  if (RB_INTEGER_TYPE_P(value)) return RubyValueToInt(value);
  const CString text = RubyValueToString(value);
  for (int i = 0; i < GetInputCount(); ++i)
    if (GetInput(i)->GetLabel() == text) return i;
  return -1;
}

// Follows the same rules as InputIndexOf, but looks labels up among the outputs.
int CInstRubyEdit::OutputIndexOf(RubyValue value) {
  if (CRubyInterpreter::IsObjectOfClass(value, "RubyEditConnector"))
    return RubyValueToInt(rb_funcall(value, rb_intern("index"), 0));
  if (RB_INTEGER_TYPE_P(value)) return RubyValueToInt(value);
  const CString text = RubyValueToString(value);
  for (int i = 0; i < GetOutputCount(); ++i)
    if (GetOutput(i)->GetLabel() == text) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// What the outputs answer: native copies of @outs made on the Ruby thread

void CInstRubyEdit::TakeSnapshot() {
  auto snapshot = std::make_shared<Snapshot>(static_cast<size_t>(GetOutputCount()));
  const VALUE outs = m_ruby->outputs;
  const long length = NIL_P(outs) ? 0 : RARRAY_LEN(outs);
  for (int i = 0; i < GetOutputCount() && i < length; ++i) {
    const VALUE v = rb_ary_entry(outs, i);
    // A nil leaves `set` false. CopyOf then answers null, and the getters fall back to false, 0,
    // an empty value or a null pointer.
    if (NIL_P(v)) continue;
    OutputCopy& c = (*snapshot)[static_cast<size_t>(i)];
    c.set = true;
    // These four are filled whatever the output's type is, because their getters do not check it.
    // The members in the switch below are filled only for the declared type.
    c.flag = RubyValueToBool(v);
    c.integer = RubyValueToInt(v);
    c.number = RubyValueToFloat(v);
    RubyValueToPointF(c.point, v, 1.0f);
    switch (GetOutput(i)->GetType()) {
      case String: c.text = RubyValueToString(v); break;
      case StringArray: RubyArrayToStringVector(c.strings, v); break;
      case FloatArray: RubyArrayToFloatVector(c.floats, v); break;
      case IntArray: RubyArrayToIntVector(c.ints, v); break;
      case PointArray: RubyArrayToPointVector(c.points, v, 1.0f); break;
      case Area:
        if (RB_TYPE_P(v, T_ARRAY)) {
          // Missing or non-numeric elements stay 0 and elements after the fourth are ignored: [10,
          // "x", 30] gives x 10, y 0, width 30, height 0.
          float f[4] = {0, 0, 0, 0};
          for (long k = 0; k < 4 && k < RARRAY_LEN(v); ++k) {
            const VALUE e = rb_ary_entry(v, k);
            if (RB_FLOAT_TYPE_P(e) || RB_INTEGER_TYPE_P(e)) f[k] = RubyValueToFloat(e);
          }
          c.area = Gdiplus::RectF(f[0], f[1], f[2], f[3]);
        }
        break;
      case Colour:
        // Any other object leaves hasColour false, and R2L_GetColor then answers null instead of a
        // made-up colour.
        if (CRubyInterpreter::IsObjectOfClass(v, "Color")) {
          c.colour = RubyValueToColor(v);
          c.hasColour = true;
        }
        break;
      case PaintTool: {
        auto tool = std::make_shared<CPaintTool>();
        if (wb::PaintToolFromRuby(v, *tool)) c.tool = std::move(tool);
        break;
      }
      case Font:
        if (const CFontInfo* font = wb::RubyFontInfo(v)) c.font = std::make_shared<CFontInfo>(*font);
        break;
      case StringFormat:
        if (const Gdiplus::StringFormat* format = wb::RubyStringFormatOf(v)) {
          auto copy = std::make_shared<CStringFormatInfo>(0);
          Gdiplus::CopyStringFormat(*format, *copy);
          c.format = std::move(copy);
        }
        break;
      case Bitmap:
        // The clone keeps the snapshot apart from the script's bitmap, so drawing the script does
        // later does not change an image already published.
        if (const Gdiplus::Bitmap* image = wb::RubyBitmapImage(v))
          if (Gdiplus::Bitmap* copy = image->Clone()) c.bitmap = std::make_shared<CSharedBitmap>(copy);
        break;
      default: break;
    }
  }
  std::shared_ptr<const Snapshot> fresh = std::move(snapshot);
  // The lock covers only the swap. As it is declared after `fresh`, it is released first, and the
  // old snapshot, now in `fresh`, is freed outside the lock unless a getter still holds it.
  std::lock_guard<std::mutex> lock(m_snapshotLock);
  m_snapshot.swap(fresh);
}

// The returned pointer points into the snapshot that `keep` holds, so it is valid only while the
// caller's `keep` lives. A snapshot published meanwhile replaces m_snapshot but does not alter the
// one held here.
const CInstRubyEdit::OutputCopy* CInstRubyEdit::CopyOf(WORD outIndex, std::shared_ptr<const Snapshot>& keep) const {
  std::lock_guard<std::mutex> lock(m_snapshotLock);
  keep = m_snapshot;
  if (!keep || outIndex >= keep->size()) return nullptr;
  const OutputCopy& c = (*keep)[outIndex];
  return c.set ? &c : nullptr;
}

bool CInstRubyEdit::R2L_GetBoolean(DWORD, WORD outIndex) {
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  return c && c->flag;
}

int CInstRubyEdit::R2L_GetInt(DWORD, WORD outIndex) {
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  return c ? c->integer : 0;
}

float CInstRubyEdit::R2L_GetFloat(DWORD, WORD outIndex) {
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  return c ? c->number : 0.0f;
}

CString CInstRubyEdit::R2L_GetString(DWORD, WORD outIndex) {
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  // The text is filled only for String outputs, so a set output of another type answers an empty
  // string here.
  return c ? c->text : CString();
}

Gdiplus::PointF CInstRubyEdit::R2L_GetPoint(DWORD, WORD outIndex) {
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  return c ? c->point : Gdiplus::PointF();
}

// The answers handed out as pointers are copies of the snapshot in storage of the pulling thread:
// a ring per value type, so that a pointer stays valid until that thread has pulled as many more
// values of the type (callers copy what they keep before they pull again), whatever the Ruby
// thread does meanwhile.
template <typename T>
const T& HeldValue(const T& value) {
  return value;
}
// Chosen over the plain version for members held by shared pointer, so that the ring stores the
// object itself. It dereferences without a test; the Present condition of the macro must rule out
// null first.
template <typename T>
const T& HeldValue(const std::shared_ptr<const T>& value) {
  return *value;
}

template <typename T>
T* PulledCopy(const T& value) {
  constexpr size_t kSlots = 16;
  // Each thread has one ring per type T, shared by all components that the thread pulls from.
  thread_local T slots[kSlots];
  thread_local size_t next = 0;
  T& slot = slots[next];
  // The index runs from 0 to 15 and wraps, so the 17th pull of a type overwrites the slot handed
  // out by the first.
  next = (next + 1) % kSlots;
  slot = value;
  return &slot;
}

// Each getter made here answers null when the index is out of range, the output has another type,
// nothing is set, or Present fails. Present is tested only after `c`, so it may use `c` freely.
#define WB_RUBY_POINTER_ANSWER(Ret, Name, Type, Member, Present)                               \
  Ret CInstRubyEdit::Name(DWORD, WORD outIndex) {                                              \
    if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != Type) return nullptr; \
    std::shared_ptr<const Snapshot> keep;                                                      \
    const OutputCopy* c = CopyOf(outIndex, keep);                                              \
    return c && (Present) ? PulledCopy(HeldValue(c->Member)) : nullptr;                            \
  }

// Where Present is true, any value other than nil gets a pointer, possibly to an empty array.
// Colour and PaintTool can fail to convert and so bring a condition of their own.
WB_RUBY_POINTER_ANSWER(Gdiplus::RectF*, R2L_GetArea, Area, area, true)
WB_RUBY_POINTER_ANSWER(wb::PointArray*, R2L_GetPointArray, PointArray, points, true)
WB_RUBY_POINTER_ANSWER(Gdiplus::ARGB*, R2L_GetColor, Colour, colour, c->hasColour)
WB_RUBY_POINTER_ANSWER(wb::IntArray*, R2L_GetIntArray, IntArray, ints, true)
WB_RUBY_POINTER_ANSWER(wb::FloatArray*, R2L_GetFloatArray, FloatArray, floats, true)
WB_RUBY_POINTER_ANSWER(wb::StringArray*, R2L_GetStringArray, StringArray, strings, true)
WB_RUBY_POINTER_ANSWER(CPaintTool*, R2L_GetPaintTool, PaintTool, tool, c->tool)
#undef WB_RUBY_POINTER_ANSWER

// A bitmap answer stays alive in storage of the pulling thread, as the copies above do.
CSharedBitmap* CInstRubyEdit::R2L_GetBitmap(DWORD, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != Bitmap) return nullptr;
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  if (!c || !c->bitmap) return nullptr;
  // The ring slot holds the shared pointer, not a copy of the pixels. It keeps the bitmap alive
  // after `keep` is gone and a newer snapshot has been published.
  return PulledCopy(c->bitmap)->get();
}

// A string format answer stays alive in storage of the pulling thread, as a bitmap does.
CStringFormatInfo* CInstRubyEdit::R2L_GetStringFormat(DWORD, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != StringFormat) return nullptr;
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  if (!c || !c->format) return nullptr;
  return PulledCopy(c->format)->get();
}

CFontInfo* CInstRubyEdit::R2L_GetFont(DWORD, float scale, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != Font) return nullptr;
  std::shared_ptr<const Snapshot> keep;
  const OutputCopy* c = CopyOf(outIndex, keep);
  if (!c || !c->font) return nullptr;
  // The snapshot keeps the font unscaled, and each pull scales its own copy: size 12 at scale 1.5
  // gives 18. The clone is freed on return, so the answer is a copy of it in the ring.
  std::unique_ptr<CFontInfo> scaled(c->font->CloneWithSize(c->font->GetSize() * scale));
  return PulledCopy(*scaled);
}
