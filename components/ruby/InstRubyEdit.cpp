// CInstRubyEdit: construction, connectors and geometry, the saved record, on and off.
#include "components/ruby/InstRubyEdit.h"

#include <algorithm>
#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "components/ruby/ScriptDrawingClasses.h"
#include "engine/TimedEvents.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/MultiLineStateData.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "ruby/RubyEditClass.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubySettings.h"
#include "ruby/RubyThreadEvent.h"
#include "ruby/RubyApi.h"

using namespace ConnectorTypes;

namespace {

// Builds and tears down the script component, lays out its pins, reads and writes its saved
// record, and switches its script on and off. Connector edits change the component's own pins,
// while matching edits of the script's `@ins` and `@outs` arrays are posted to the Ruby thread, so
// both sides keep the same order. Loading takes the text, size, pins, state and line flags in
// record order, then compiles, and only then hands the state to the script. Saving writes the same
// layout back and falls back on the last known state when the script gives none.
constexpr UINT kTimeoutMessage = 0x2be8;

// The connector types a script handles, as the type menus offer them.
const wb::ConnectorTypeList& ScriptTypes() {
  // Built once, at the first call. The type menus and the check in `SetOutputType` both draw on
  // this list, so a type added here is offered and accepted together.
  static const wb::ConnectorTypeList types = {Float, Int, String, Point, FloatArray, IntArray, StringArray,
                                              PointArray, Trigger, Boolean, Value, View, Area, Mouse,
                                              Colour, PaintTool, Font, StringFormat, Bitmap, Midi};
  return types;
}

bool IsScriptType(int type) {
  const auto& types = ScriptTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

// The outer size of 44 by 27 gives a body of 40 by 25, because `Resize` takes off the margins. The
// Ruby host is started before the first compilation, which also runs the script's `init`.
CInstRubyEdit::CInstRubyEdit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), IKeyboardListener(CInst::GetSynth()) {
  IKeyboardListener::Subscribe();
  Resize(Gdiplus::SizeF(44.0f, 27.0f));
  PlaceOutputs();
  wb::StartRubyHostForScripts();
  Recompile(true);
}

CInstRubyEdit::~CInstRubyEdit() {
  IKeyboardListener::Unsubscribe();
  // Either service can be absent. Where present, it is told to drop this component before the
  // object's memory goes.
  if (ICodeEditors* editors = wb::CodeEditors()) editors->Forget(*this);
  if (IPanelControls* controls = wb::PanelControls()) controls->Forget(*this);
  // Timed events that would reach this component or leave from its outputs go with it.
  if (m_synth && !IsSynthClosing()) CancelTimedEventsOf(*m_synth, this, true, {});
  CRubyInterpreter* host = GetRubyInterpreterPointer();
  if (host) host->ForgetOwner(this);
  // The roots are held by a local pointer because they can outlive the component. Roots that were
  // never registered with the collector can be deleted here at once; registered ones have to be
  // released on the Ruby thread first.
  RubyRoots* roots = m_ruby;
  if (!roots->registered) {
    delete roots;
    return;
  }
  // The collector lets go of the values on the Ruby thread; the script object stops standing
  // for this component.
  auto* event = new CRubyThreadEventCustom(
      nullptr, "Detach",
      [roots] {
        // The lambda captures `roots` and not `this`, so it touches no member of the component.
        // The script object is detached while its root still keeps it alive, and the roots are
        // unregistered after that.
        wb::DetachRubyEditObject(roots->scriptObject);
        rb_gc_unregister_address(&roots->firstInput);
        rb_gc_unregister_address(&roots->inputs);
        rb_gc_unregister_address(&roots->outputs);
        rb_gc_unregister_address(&roots->scriptObject);
        rb_gc_unregister_address(&roots->pending);
        roots->registered = false;
      },
      true);
  // `registered` turns false only at the end of the event, so it proves that the event ran.
  // Without that proof the memory is kept, since the collector may still hold the addresses of its
  // fields.
  if (host && host->PostEvent(event) && !roots->registered) delete roots;
}

// Takes this component's error mark off the parent, unless the whole engine is closing. `Register`
// puts the mark back if the error still stands when the component returns.
void CInstRubyEdit::Unregister(CInst*) {
  IKeyboardListener::Unsubscribe();
  if (m_synth) CancelTimedEventsOf(*m_synth, this, false, {});
  if (m_parent && !IsSynthClosing()) m_parent->UnmarkError(true);
}

void CInstRubyEdit::Register(CInst*) {
  IKeyboardListener::Subscribe();
  if (m_parent && HasError()) m_parent->MarkError();
  // Whatever shows the View inputs draws them again, now with this script.
  RedrawViewInputs();
}

void CInstRubyEdit::RedrawViewInputs() {
  // One trigger id serves the whole pass, so the redraws sent through the several View inputs
  // belong to the same trigger.
  const DWORD id = NewTriggerId();
  for (int i = 0; i < GetInputCount(); ++i)
    if (GetInput(i)->GetType() == View) GetInput(i)->R2L_Redraw(id);
}

// ---------------------------------------------------------------------------------------------
// Connectors and geometry

void CInstRubyEdit::PlaceOutputs() {
  // Outputs sit two units right of the body and inputs at its left edge, with pins two units apart
  // starting at 1. For a body 40 wide, the outputs are at x 42 and y 1, 3, 5 and so on.
  const int x = static_cast<int>(m_width) + 2;
  for (int i = 0; i < GetOutputCount(); ++i) GetOutput(i)->SetOffset(x, 2 * i + 1);
  for (int j = 0; j < GetInputCount(); ++j) GetInput(j)->SetOffset(0, 2 * j + 1);
}

// Takes the outer size and stores the body size, which is 4 narrower and 2 lower. The height never
// falls below two units for each pin on the fuller side: with 3 inputs and 1 output, an outer
// height of 5 asks for 3 but gives 6. Outputs are placed again because they follow the right edge.
// The result tells whether the body size changed.
bool CInstRubyEdit::Resize(Gdiplus::SizeF size) {
  const float width = std::round(std::max(1.0f, size.Width - 4.0f));
  const float pins = static_cast<float>(2 * std::max(GetInputCount(), GetOutputCount()));
  const float height = std::round(std::max(pins, size.Height - 2.0f));
  const bool changed = width != m_width || height != m_height;
  m_width = width;
  m_height = height;
  const int x = static_cast<int>(m_width) + 2;
  for (int i = 0; i < GetOutputCount(); ++i) GetOutput(i)->SetOffset(x, 2 * i + 1);
  return changed;
}

// Adds back the margins that `Resize` takes off. A 40 by 25 body at (10, 10) and zoom 2 gives the
// rectangle (18, 18) with size 88 by 54.
Gdiplus::RectF CInstRubyEdit::GetRect(float zoom) {
  return Gdiplus::RectF((GetX() - 1.0f) * zoom, (GetY() - 1.0f) * zoom, (m_width + 4.0f) * zoom,
                        (m_height + 2.0f) * zoom);
}

Gdiplus::RectF CInstRubyEdit::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, std::trunc(m_width + 4.0f), 2.0f);
}

wb::ConnectorTypeList CInstRubyEdit::GetInputTypes(int) { return ScriptTypes(); }
wb::ConnectorTypeList CInstRubyEdit::GetOutputTypes(int) { return ScriptTypes(); }

void CInstRubyEdit::SetOutputType(int i, int type) {
  if (i < 0 || i >= GetOutputCount() || !IsScriptType(type)) return;
  GetOutput(i)->SetType(type);
  // The work is empty on purpose: `PostWork` takes the output snapshot afterwards, and that copy
  // has to be made again for the new type.
  PostWork("SetOutputType", [] {});
}

void CInstRubyEdit::PostConnectorEdit(const char* name, const CString& rubyText, bool outputs) {
  RubyRoots* roots = m_ruby;
  // Before the script's arrays exist there is nothing to keep in step, so the edit is dropped and
  // no compilation follows.
  if (NIL_P(outputs ? roots->outputs : roots->inputs)) return;
  PostWork(name, [roots, rubyText] {
    int state = 0;
    CRubyInterpreter::EvalStringInObject(roots->scriptObject, rubyText, &state);
    // Clears the Ruby error left by a failed edit, so that it does not linger in the interpreter
    // and show up in later work.
    if (state) rb_set_errinfo(Qnil);
  });
  Recompile(false);
}

// Inserting nil shifts the later elements by one, so each value stays with its pin. After an
// insertion at 1, the old `@ins[1]` is `@ins[2]`.
void CInstRubyEdit::OnInsertInput(int i) { PostConnectorEdit("InsertInput", FormatString("@ins.insert(%d,nil)", i), false); }
void CInstRubyEdit::OnRemoveInput(int i) { PostConnectorEdit("RemoveInput", FormatString("@ins.delete_at(%d)", i), false); }
// The element and its neighbour towards the first (up) or the last swap.
void CInstRubyEdit::OnMoveInput(int i, bool up) {
  // Moving input 2 up gives j = 1 and the text `@ins[2],@ins[1] = @ins[1],@ins[2]`. Ruby evaluates
  // the right side first, so the swap needs no temporary.
  const int j = i + (up ? -1 : 1);
  PostConnectorEdit("MoveInput", FormatString("@ins[%d],@ins[%d] = @ins[%d],@ins[%d]", i, j, j, i), false);
}
void CInstRubyEdit::OnInsertOutput(int i) { PostConnectorEdit("InsertOutput", FormatString("@outs.insert(%d,nil)", i), true); }
void CInstRubyEdit::OnRemoveOutput(int i) { PostConnectorEdit("RemoveOutput", FormatString("@outs.delete_at(%d)", i), true); }
void CInstRubyEdit::OnMoveOutput(int i, bool up) {
  const int j = i + (up ? -1 : 1);
  PostConnectorEdit("MoveOutput", FormatString("@outs[%d],@outs[%d] = @outs[%d],@outs[%d]", i, j, j, i), true);
}

// ---------------------------------------------------------------------------------------------
// The saved record

void CInstRubyEdit::LoadData(CArchive& ar, int v) {
  {
    std::lock_guard<std::mutex> lock(m_scriptLock);
    ar >> m_script;
    // The version rises under the same lock as the text changes, so a compilation cannot pair the
    // new text with the old version.
    ++m_codeVersion;
  }
  m_defaultCodePending = false;
  float width = 0, height = 0;
  ar >> width >> height;
  // The record holds the body size while `Resize` expects the outer one, so the margins are added
  // first.
  Resize(Gdiplus::SizeF(width + 4.0f, height + 2.0f));
  if (v >= 119) ar >> m_paneHeight >> m_restoreHeight;
  bool off = m_off;
  if (v >= 120) {
    BYTE byte = 0;
    ar >> byte;
    off = byte == 1;
  }
  if (wb::ForceOnAllRubyComponents()) off = false;
  // Comes second so that forcing off wins when both settings are on.
  if (wb::ForceOffAllRubyComponents()) off = true;
  m_off = off;
  std::vector<BYTE> state;
  if (v >= 116) {
    int n = 0, m = 0;
    ar >> n >> m;
    // Counts beyond what a record can hold are damage: the archive ends first.
    if (n < 0 || m < 0 || n > 0xFFFF || m > 0xFFFF) throw CArchiveException(CArchiveException::badIndex);
    std::vector<Pin> inputs(static_cast<size_t>(n)), outputs(static_cast<size_t>(m));
    for (Pin& pin : inputs) ar >> pin.type >> pin.label;
    for (Pin& pin : outputs) ar >> pin.type >> pin.label;
    SetConnectors(inputs, outputs);
    if (v >= 118) {
      int k = 0;
      ar >> k;
      if (k < 0) throw CArchiveException(CArchiveException::badIndex);
      state = ar.ReadBytes(static_cast<ULONGLONG>(k));
    }
    // From version 153 on the flags are stored as pairs of line and value. Versions 144 to 152
    // store one value for each line from 0, and only the nonzero ones are kept: the values 0, 5, 0
    // become the single entry 1 → 5.
    if (v >= 153) {
      int c = 0;
      ar >> c;
      if (c < 0) throw CArchiveException(CArchiveException::badIndex);
      m_lineFlags.clear();
      for (int e = 0; e < c; ++e) {
        int line = 0, flags = 0;
        ar >> line >> flags;
        m_lineFlags[line] = flags;
      }
    } else if (v >= 144) {
      int c = 0;
      ar >> c;
      if (c < 0) throw CArchiveException(CArchiveException::badIndex);
      if (c > 0) m_lineFlags.clear();
      for (int line = 0; line < c; ++line) {
        int flags = 0;
        ar >> flags;
        if (flags) m_lineFlags[line] = flags;
      }
    }
  }
  if (!state.empty()) {
    // Kept before anything runs, and marked as not yet given. Until the script receives it,
    // `SaveData` writes these bytes back instead of asking the script.
    m_lastState = state;
    m_stateGiven = false;
  }
  // Switched off by "ADV Force Off All Ruby Components", a schematic's scripts do not run at all:
  // neither the script nor the reading of its saved state. The state stays as it was read.
  if (wb::ForceOffAllRubyComponents()) return;
  if (m_script.Find("def ") >= 0) {
    Recompile(false);
  } else {
    for (const auto& [line, flags] : m_lineFlags)
      if (flags & 0xFF) {
        std::lock_guard<std::mutex> lock(m_messageLock);
        m_errorText = FormatString("Line %d: ", line + 1) + "error";
        m_errorLine = line;
        break;
      }
  }
  // Comes after the compilation, so that the script's methods are there when the state is handed
  // over.
  if (!state.empty()) LoadState(state);
}

void CInstRubyEdit::SetConnectors(const std::vector<Pin>& inputs, const std::vector<Pin>& outputs) {
  const int n = static_cast<int>(inputs.size()), m = static_cast<int>(outputs.size());
  // Surplus pins go from the end, so the remaining ones keep their objects and positions. The
  // loops below reuse those and add only what is lacking.
  while (GetInputCount() > n) {
    delete m_inputs.back();
    m_inputs.pop_back();
  }
  while (GetOutputCount() > m) {
    delete m_outputs.back();
    m_outputs.pop_back();
  }
  for (int j = 0; j < n; ++j) {
    const Pin& pin = inputs[static_cast<size_t>(j)];
    CConnectorIn* input = j < GetInputCount() ? GetInput(j) : AddInput(pin.type, 0, 2 * j + 1);
    input->SetIndex(j);
    input->SetType(pin.type);
    input->SetLabel(pin.label);
  }
  const int x = static_cast<int>(m_width) + 2;
  for (int i = 0; i < m; ++i) {
    const Pin& pin = outputs[static_cast<size_t>(i)];
    CConnectorOut* output = i < GetOutputCount() ? GetOutput(i) : AddOutput(pin.type, x, 2 * i + 1);
    output->SetIndex(i);
    output->SetType(pin.type);
    output->SetLabel(pin.label);
  }
  // The body size is passed back unchanged, but the new pin count may demand more height.
  Resize(Gdiplus::SizeF(m_width + 4.0f, m_height + 2.0f));
  // Runs even while the component is off, because the script's arrays must match the pins whether
  // or not the script is running.
  PostWork("SetConnectors", [this] { FitRubyValues(); }, true);
}

void CInstRubyEdit::SaveData(CArchive& ar) {
  // The order and widths must match what `LoadData` reads for the newest layout, including the pin
  // types as WORD and the line flags as pairs.
  ar << m_script << m_width << m_height << m_paneHeight << m_restoreHeight;
  ar << static_cast<BYTE>(m_off ? 1 : 0);
  ar << GetInputCount() << GetOutputCount();
  // Each pin's own name, empty for an unnamed pin (not the help text that shows in its place).
  for (const CConnectorIn* input : m_inputs) ar << static_cast<WORD>(input->GetType()) << input->GetStoredLabel();
  for (const CConnectorOut* output : m_outputs) ar << static_cast<WORD>(output->GetType()) << output->GetStoredLabel();
  // A save that cannot ask the script (switched off without save IO, the Ruby thread busy or
  // not running) writes the state it last knew rather than none; so does one whose script was
  // never handed the state it loaded (switched off by the setting).
  std::vector<BYTE> state;
  if ((m_stateGiven || m_lastState.empty()) && SaveState(state)) m_lastState = state;
  ar << static_cast<int>(m_lastState.size());
  if (!m_lastState.empty()) ar.Write(m_lastState.data(), static_cast<UINT>(m_lastState.size()));
  ar << static_cast<int>(m_lineFlags.size());
  for (const auto& [line, flags] : m_lineFlags) ar << line << flags;
}

void CInstRubyEdit::AfterLoad() {
  // Loading compiles without `init`, so `ready` is how the script hears that it has been loaded.
  if (DefinesMethod("ready")) CallEventMethod("ready", {});
}

CStateData* CInstRubyEdit::GetData() {
  auto* state = new CMultiLineStateData;
  state->m_text = GetScript();
  state->m_lineFlags = m_lineFlags;
  return state;
}

void CInstRubyEdit::SetData(CStateData* data) {
  const auto* state = dynamic_cast<const CMultiLineStateData*>(data);
  if (!state) return;
  // The flags go in before `SetScript`, which compiles and redraws and so already finds the ones
  // that belong to the new text.
  m_lineFlags = state->m_lineFlags;
  SetScript(state->m_text);
}

// ---------------------------------------------------------------------------------------------
// On and off

void CInstRubyEdit::SetOff(bool off, bool timedOut) {
  // The exchange sets the flag and reads the old value in one step, so when two threads switch the
  // component off together only one goes on. A call that changes nothing ends here.
  if (m_off.exchange(off) == off) return;
  if (off) {
    // A time-out leaves its message as the error, with -1 for no particular line. An ordinary
    // switch-off clears the error text.
    SetErrorText(timedOut ? wb::LoadStringResource(kTimeoutMessage) : CString(), -1);
    {
      std::lock_guard<std::mutex> lock(m_messageLock);
      m_resultText.Empty();
    }
    if (timedOut && m_parent && !IsSynthClosing() && !m_parent->HasError()) m_parent->MarkError();
    return;
  }
  SetScript(m_script);
  // A script switched on for the first time since its record was read gets the state it saved.
  if (!m_stateGiven && !m_lastState.empty()) LoadState(m_lastState);
}
