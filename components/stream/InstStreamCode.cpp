// CInstStreamCode: text, compilation, pins that follow the code, the stream passes with the
// code's own variable names, and the saved record with its compiled code.
#include "components/stream/InstStreamCode.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIdNames.h"
#include "code/CodeUsers.h"
#include "code/CodeVar.h"
#include "code/CompiledCode.h"
#include "compiler/asm/Assembler.h"
#include "compiler/dsp/DspTranslator.h"
#include "components/stream/CodeInputBinding.h"
#include "components/stream/CodeParser.h"
#include "engine/AudioRoad.h"
#include "engine/RedrawQueue.h"
#include "engine/EnginePhases.h"
#include "engine/GlobalEngineMutex.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/FileVersion.h"
#include "platform/Archive.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/BoundSetting.h"
#include "util/StringUtils.h"

namespace {

// Sizes beyond this many grid units come only from damaged records.
constexpr float kLargestSide = 1000.0f;
constexpr const char* kCompatibilityLine = "# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n";

// A code object's saved record, as Save writes it.
std::vector<BYTE> RecordOf(const CCompiledCode& code) {
  // The archive buffers what Save writes, so it is closed, and its scope left, before the file's
  // bytes are copied. Reading earlier could miss the tail of the record.
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store);
    code.Save(ar);
    ar.Close();
  }
  return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

bool StreamCodeIsStreamType(int type) { return IsConnectorTypeInClass(type, ConnectorTypes::ClassStream); }
bool IsPolyOrMonoType(int type) { return IsConnectorTypeInClass(type, ConnectorTypes::ClassPolyOrMono); }
// Template is the placeholder type that loaded pins carry until the code names them, so such a pin
// counts neither as a stream nor as a value input and is never bound or pushed.
bool IsValueInputType(int type) { return !StreamCodeIsStreamType(type) && type != ConnectorTypes::Template; }

// "line L, column C: why" for a byte offset into a text.
CString PositionedError(const CString& text, int offset, const CString& why) {
  // The offset is held within the text before the rest of the line is taken: a negative one reads
  // from the start, one past the end gives an empty rest, and the " near: " part then drops out.
  // At most 40 characters of the rest are shown, followed by "..." when more were cut.
  int line = 1, column = 1;
  wb::LineAndColumn(text.view(), offset, line, column);
  // What follows the place on its line, as `dsp translate` shows it.
  std::string rest(text.view().substr(std::min(static_cast<size_t>(std::max(offset, 0)), text.view().size())));
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  if (rest.size() > 40) rest = rest.substr(0, 40) + "...";
  return FormatString("line %d, column %d: %s%s%s", line, column, why.IsEmpty() ? "syntax error" : why.GetString(),
                      rest.empty() ? "" : " near: ", rest.c_str());
}

}  // namespace


// ---------------------------------------------------------------------------------------------
// Life

CInstStreamCode::CInstStreamCode(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInstStreamBase(typeId, parent, position, engine), m_streamKind(ConnectorTypes::Stream) {
  m_language = typeId == TypeIds::StreamCodeDsp ? 1 : 0;
  if (m_synth) {
    // Resize takes the outer size and subtracts the frame, so 24 by 20 leaves 20 by 18 for the
    // code unless the pins need more height. The symbol branch below subtracts the same 4 and 2
    // itself.
    Resize(Gdiplus::SizeF(24, 20));
  } else if (m_symbol) {
    m_width = m_symbol->GetBody().Width - 4;
    m_height = m_symbol->GetBody().Height - 2;
  }
  QueueForAfterLoad();
}

CInstStreamCode::~CInstStreamCode() {
  // The editors are told first, while the component is still whole. The bindings were built from
  // the input pins, so they go before any pin does. Parked pins are in neither m_inputs nor
  // m_outputs, so they have to be deleted here.
  if (ICodeEditors* editors = wb::CodeEditors()) editors->Forget(*this);
  m_inputBindings.clear();
  for (CConnectorIn* input : m_parkedInputs) delete input;
  for (CConnectorOut* output : m_parkedOutputs) delete output;
}

bool CInstStreamCode::IsExportedSchematic() const { return m_synth && PhasesOf(*m_synth).GetExportFlag(); }

// ---------------------------------------------------------------------------------------------
// Compilation

bool CInstStreamCode::TranslatePending() {
  if (!m_translationPending) return true;
  // Cleared before the translation runs, so a failed text is not translated again until something
  // sets a new text and the flag with it. The DSP text is copied because m_codeText is overwritten
  // even on failure, while the error offset still refers to the DSP text.
  m_translationPending = 0;
  const CString dsp = m_codeText;
  // The translator reports its internal errors (a thrown text, or a number) as a result; none
  // leaves this call.
  const wb::DspTranslation t = wb::TranslateDspText(dsp);
  m_codeText = t.assembler;
  if (t.ok) return true;
  m_compileError = t.errorOffset >= 0 ? PositionedError(dsp, t.errorOffset, t.error)
                                      : FormatString("translation failed: %s", t.error.GetString());
  return false;
}

CCompiledCode* CInstStreamCode::AssembleForTarget(int target) {
  // The error text describes this build's code only. It is emptied for the run below and put back
  // at the end when the target is another one, so saving for the other bitness cannot change what
  // the hover text says.
  const CString kept = m_compileError;
  m_compileError.Empty();
  CCompiledCode* code = nullptr;
  if (TranslatePending()) {
    code = AssembleCode(m_codeText, target);
    // The assembler's outcome is read straight after AssembleCode, as it describes the last run
    // only. The position counts within m_codeText, which for the DSP component is the generated
    // assembler text and not the lines the user typed.
    if (const int at = wb::LastAsmErrorOffset(); at >= 0)
      m_compileError = PositionedError(m_codeText, at, "assembler error");
    else if (!wb::LastAsmSucceeded())
      m_compileError = "assembler error: a jump names a label that is not defined";
  } else {
    // After a failed translation the text the translator left is assembled anyway, so the caller
    // gets whatever AssembleCode makes of it. The assembler's result is not consulted, which keeps
    // the translator's message as the reported error.
    code = AssembleCode(m_codeText, target);
  }
  // Assembling for another target (a save for the other bitness) says nothing about this
  // build's code.
  if (target != wb::kBuildCodeTarget) m_compileError = kept;
  return code;
}

void CInstStreamCode::TakeCode(CCompiledCode* code) {
  SetCode(code);
  m_codeRecord = code ? RecordOf(*code) : std::vector<BYTE>();
}

void CInstStreamCode::AssembleOwnCode() {
  // Compile already holds this mutex when it calls here, so the mutex has to admit the same thread
  // twice. LoadData calls this method directly, which is why the lock is also taken here.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  TakeCode(AssembleForTarget(wb::kBuildCodeTarget));
  if (m_compileError.IsEmpty())
    ClearError();
  else
    SetError();
}

void CInstStreamCode::Compile() {
  if (!m_synth) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  AssembleOwnCode();
  // The order matters: the pins get their labels from the new code object, and binding then
  // matches variables to pins by those labels. Binding first would compare against the names of
  // the previous code.
  RebuildPins(false);
  BindConnectorVariables();
}

void CInstStreamCode::BindConnectorVariables() {
  // The variables hold plain pointers to the bindings, and this vector owns them. Clearing it
  // leaves the pointers in any code still in use dangling until the loop below sets them again, so
  // the two steps belong together, under the lock that Compile takes around them.
  m_inputBindings.clear();
  if (!m_code) return;
  for (CConnectorIn* input : m_inputs) {
    if (!IsValueInputType(input->GetType())) continue;
    auto binding = std::make_unique<wb::CodeInputBinding>(input);
    const CString label = input->GetLabel();
    bool used = false;
    for (CVar* var : m_code->GetVars())
      if (var->GetName() == label) {
        var->SetConnector(binding.get());
        used = true;
      }
    // Variables that share the label share one binding. A binding that no variable took is
    // destroyed at the end of its round.
    if (used) m_inputBindings.push_back(std::move(binding));
  }
}

void CInstStreamCode::PushInputValue(DWORD passId, int inputIndex) {
  // Stream inputs are filtered out below because their samples are read in place at the offsets
  // given by R2L_AllocateOffsets. Only value inputs need pushing, and the pin's label is the
  // variable name under which the processes find them.
  if (!m_code || inputIndex < 0 || inputIndex >= GetInputCount()) return;
  CConnectorIn* input = GetInput(inputIndex);
  if (!IsValueInputType(input->GetType())) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_code->PushVarToProcesses(input->GetLabel(), passId);
}

void CInstStreamCode::RetypeStreamPins(int incomingType, DWORD passId) {
  // Remembered even when there is no code yet, because CompletePins applies this kind to the pins
  // of the next code object. Code output k is pin k + 1, since pin 0 is the listing, while code
  // input k is pin k.
  m_streamKind = incomingType;
  if (!m_code) return;
  const auto& outputs = m_code->GetOutputs();
  for (size_t k = 0; k < outputs.size(); ++k) RetypeOutput(static_cast<int>(k) + 1, incomingType, outputs[k].type);
  const auto& inputs = m_code->GetInputs();
  for (size_t k = 0; k < inputs.size(); ++k) RetypeInput(static_cast<int>(k), incomingType, passId, inputs[k].type);
}

// ---------------------------------------------------------------------------------------------
// Pins

CConnectorIn* CInstStreamCode::AddCodeInput(int type) {
  const int index = GetInputCount();
  // Input k sits at height 2k + 3 and output k at 2k + 1, so input 0 is level with output 1, the
  // first output of the code. A parked pin still has the index and place of its earlier use, so
  // both are set again before it returns to the list.
  if (m_parkedInputs.empty()) return AddInput(type, 0, 2 * index + 3);
  CConnectorIn* input = m_parkedInputs.front();
  m_parkedInputs.erase(m_parkedInputs.begin());
  input->SetType(type);
  input->SetIndex(index);
  input->SetOffset(0, 2 * index + 3);
  m_inputs.push_back(input);
  return input;
}

CConnectorOut* CInstStreamCode::AddCodeOutput(int type) {
  const int index = GetOutputCount();
  // The outputs stand at the right edge, so their place depends on the width at this moment.
  // Loading therefore sets the size before it adds outputs, and Resize moves them when the width
  // changes.
  const int x = static_cast<int>(m_width) + 2;
  if (m_parkedOutputs.empty()) return AddOutput(type, x, 2 * index + 1);
  CConnectorOut* output = m_parkedOutputs.front();
  m_parkedOutputs.erase(m_parkedOutputs.begin());
  output->SetType(type);
  output->SetIndex(index);
  output->SetOffset(x, 2 * index + 1);
  m_outputs.push_back(output);
  return output;
}

namespace {

// Moves up to `surplus` pins from the end of the list to the front of the parked list. A linked
// pin stays, and so does every pin before it. True when any pin moved.
template <class Connector>
bool ParkSurplus(std::vector<Connector*>& pins, std::vector<Connector*>& parked, int surplus) {
  bool moved = false;
  // Stops at the first linked pin from the end, so indices never get a gap. With pins 0 to 4,
  // three declared and pin 3 linked, pin 4 is parked and pin 3 stays. Inserting at the front keeps
  // the order: parking c and then b leaves b, c, and taking from the front later returns b first,
  // then c.
  for (int round = 0; round < surplus && !pins.back()->HasLinks(); ++round) {
    parked.insert(parked.begin(), pins.back());
    pins.pop_back();
    moved = true;
  }
  return moved;
}

// Gives pin first + k the declared type, index and name of code pin k, for as many as exist.
template <class Connector>
void NamePins(const std::vector<Connector*>& pins, int first, const std::vector<wb::CodeIo>& declared) {
  // Pins past the declared ones, kept because of a link or by keepSurplus, retain their old type
  // and label.
  for (size_t k = 0; k < declared.size() && first + k < pins.size(); ++k) {
    Connector* pin = pins[first + k];
    pin->SetType(declared[k].type);
    pin->SetIndex(static_cast<int>(first + k));
    pin->SetLabel(declared[k].name);
  }
}

}  // namespace

bool CInstStreamCode::CompletePins(bool keepSurplus) {
  bool changed = false;
  const auto& codeOutputs = m_code->GetOutputs();
  const int n = static_cast<int>(codeOutputs.size());
  // Output 0 is the listing and belongs to the component, so it is left out of the count. The
  // surplus d - n can therefore never reach it.
  const int d = GetOutputCount() - 1;
  for (int k = d; k < n; ++k) AddCodeOutput(codeOutputs[static_cast<size_t>(k)].type);
  changed = d < n || (n < d && !keepSurplus && ParkSurplus(m_outputs, m_parkedOutputs, d - n));
  NamePins(m_outputs, 1, codeOutputs);

  const auto& codeInputs = m_code->GetInputs();
  const int c = static_cast<int>(codeInputs.size());
  const int m = GetInputCount();
  for (int k = m; k < c; ++k) AddCodeInput(codeInputs[static_cast<size_t>(k)].type);
  changed = changed || m < c;
  // ParkSurplus stands on the left of the || so that it runs even when the outputs have already
  // set changed. The other way round it would be skipped and the surplus inputs would stay.
  if (c < m && !keepSurplus) changed = ParkSurplus(m_inputs, m_parkedInputs, m - c) || changed;
  NamePins(m_inputs, 0, codeInputs);
  // Declared types travel upstream, so that adaptable sources take the fixed poly or mono type.
  for (int k = 0; k < c && k < GetInputCount(); ++k)
    if (m_inputs[static_cast<size_t>(k)]->HasLinks())
      m_inputs[static_cast<size_t>(k)]->R2L_SetInOutType(NewTriggerId(), codeInputs[static_cast<size_t>(k)].type);

  // NamePins has just put the declared types back on the pins, which undoes any earlier
  // adaptation. This gives the adaptable ones the stream kind in force again.
  RetypeStreamPins(m_streamKind, NewTriggerId());
  if (changed) {
    // The body only grows here: two units for each output, or for each input plus one because the
    // inputs start a row lower. Three inputs and two outputs need 2 * max(2, 4) = 8. A taller body
    // keeps the height the user gave it.
    m_height = std::max(m_height, 2.0f * static_cast<float>(std::max(GetOutputCount(), GetInputCount() + 1)));
    // The schematic window that shows this component draws its new pins at its next tick.
    if (m_synth) RedrawsOf(*m_synth).QueueRedraw(this, Gdiplus::RectF());
  }
  return changed;
}

void CInstStreamCode::RebuildPins(bool keepSurplus) {
  if (m_code) CompletePins(keepSurplus);
}

bool CInstStreamCode::IsAdaptableCodeOutput(int codeOutput) const {
  // Counts the code's own outputs from 0, so callers that hold a pin index pass it less one.
  if (!m_code || codeOutput < 0 || codeOutput >= static_cast<int>(m_code->GetOutputs().size())) return false;
  return IsConnectorTypeInClass(m_code->GetOutputs()[static_cast<size_t>(codeOutput)].type,
                                ConnectorTypes::ClassAdaptableStream);
}

// False for value inputs such as arrays, although they are inputs of the code too.
// R2L_AllocateOffsets relies on this to give their variables room of their own.
bool CInstStreamCode::IsStreamInputName(const CString& name) const {
  if (!m_code) return false;
  for (const wb::CodeIo& io : m_code->GetInputs())
    if (io.name == name && StreamCodeIsStreamType(io.type)) return true;
  return false;
}

bool CInstStreamCode::IsInputVarName(const CString& name) { return IsStreamInputName(name); }

bool CInstStreamCode::IsOutputVarName(const CString& name) {
  if (!m_code) return false;
  for (const wb::CodeIo& io : m_code->GetOutputs())
    if (io.name == name) return true;
  return false;
}

bool CInstStreamCode::IsOutputStream(int outputIndex) { return outputIndex >= 1 && IsAdaptableCodeOutput(outputIndex - 1); }

void CInstStreamCode::AdaptInputTypes(int inputIndex) {
  const int count = GetInputCount();
  // An index past the live inputs refers to the parked list. With 2 live inputs, index 3 is parked
  // pin 1; if it is linked, parked pins 0 and 1 both return, so that it ends up at index 3. The
  // rebuild that follows cannot park them again, because it stops at the linked last pin.
  const int parked = inputIndex - count;
  if (inputIndex >= count && parked < static_cast<int>(m_parkedInputs.size()) &&
      m_parkedInputs[static_cast<size_t>(parked)]->HasLinks())
    for (int i = 0; i <= parked; ++i) AddCodeInput(ConnectorTypes::Template);
  RebuildPins(false);
}

void CInstStreamCode::AdaptOutputTypes(int outputIndex) {
  if (outputIndex >= 1 && IsAdaptableCodeOutput(outputIndex - 1)) {
    const DWORD id = NewTriggerId();
    // Puts the adaptable pins back to plain Stream and then relinks each adaptable output under
    // the same pass id. RebuildPins ends by applying m_streamKind, so the kind that stands after
    // the relinking is the one the pins keep.
    RetypeStreamPins(ConnectorTypes::Stream, id);
    for (int k = 1; k < GetOutputCount(); ++k)
      if (IsAdaptableCodeOutput(k - 1)) GetOutput(k)->L2R_ReLink2(id);
  }
  RebuildPins(false);
}

// ---------------------------------------------------------------------------------------------
// Geometry

bool CInstStreamCode::Resize(Gdiplus::SizeF size) {
  const float width = m_width, height = m_height;
  // The constant comes first in std::max on purpose worth keeping: a comparison with NaN is false
  // and the first argument is returned, so a NaN width from a damaged record becomes 1 instead of
  // spreading into the geometry. The height below is guarded by least in the same way.
  m_width = std::min(kLargestSide, std::round(std::max(1.0f, size.Width - 4)));
  const float least = 2.0f * static_cast<float>(std::max(GetOutputCount(), GetInputCount() + 1));
  // The pins win over both the requested size and the cap. With 4 inputs and 2 outputs least is
  // 10, so an outer height of 8 still gives 10. The cap itself rises to least, so that even a
  // component with very many pins has room for them.
  m_height = std::min(std::max(kLargestSide, least), std::round(std::max(least, size.Height - 2)));
  for (CConnectorOut* output : m_outputs) output->SetOffset(static_cast<int>(m_width) + 2, 2 * output->GetIndex() + 1);
  return m_width != width || m_height != height;
}

Gdiplus::RectF CInstStreamCode::GetRect(float zoom) {
  // The inverse of the subtraction in Resize: the outer box adds 4 to the width and 2 to the
  // height. It begins one unit left of and above the position, which leaves the code area a margin
  // of 2 units at each side and 1 above and below.
  return Gdiplus::RectF((static_cast<float>(GetX()) - 1) * zoom, (static_cast<float>(GetY()) - 1) * zoom,
                        (m_width + 4) * zoom, (m_height + 2) * zoom);
}

Gdiplus::RectF CInstStreamCode::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, std::trunc(m_width + 4), 2);
}

// ---------------------------------------------------------------------------------------------
// The code view in the body and its editor window

void CInstStreamCode::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF p, float z) {
  ICodeEditors* editors = wb::CodeEditors();
  if (!g || !editors) return;
  m_drawn = 1;
  const Gdiplus::RectF area(std::round((p.X + 1) * z), std::round(p.Y * z), std::round(m_width * z),
                            std::round(m_height * z));
  // Drawing is what finds out whether lines remain below, so m_moreBelow is only as fresh as the
  // last draw. The lower arrow depends on this call coming first.
  m_moreBelow = editors->DrawInSchematic(*this, m_editorState, g, area, z);
  // Marks that the text goes on above or below what shows.
  if (!m_synth) return;
  const float s = 0.8f * z;
  // Each arrow is 0.8 units wide and ends at width + 0.5, half a unit inside the code area, whose
  // right edge is at width + 1. The lower arrow keeps the same half unit from the bottom edge.
  const float d = (p.X + 0.5f + m_width - 0.8f) * z;
  if (m_editorState.m_topLine > 0) {
    const float t = (p.Y + 0.5f) * z;
    const Gdiplus::PointF up[3] = {{d, t + s}, {d + s, t + s}, {d + s / 2, t}};
    const Gdiplus::SolidBrush brush(
        GetSchematicStyle(m_language ? StyleIds::ColorDspPrimitiveScrollUp : StyleIds::ColorAsmPrimitiveScrollUp).GetColour());
    g->FillPolygon(&brush, up, 3);
  }
  if (m_moreBelow) {
    const float u = (m_height - 1 + p.Y + 0.5f - 0.8f) * z;
    const Gdiplus::PointF down[3] = {{d, u}, {d + s, u}, {d + s / 2, u + s}};
    const Gdiplus::SolidBrush brush(
        GetSchematicStyle(m_language ? StyleIds::ColorDspPrimitiveScrollDown : StyleIds::ColorAsmPrimitiveScrollDown).GetColour());
    g->FillPolygon(&brush, down, 3);
  }
}

CMousePositionInfo* CInstStreamCode::GetItemAt(Gdiplus::PointF point) {
  // The point is relative to the component, and the bounds are those of the code area that
  // DrawContents fills.
  if (point.X < 1 || point.X >= m_width + 1 || point.Y < 0 || point.Y >= m_height) return nullptr;
  m_itemAt.m_cursor = -1;
  // Over the text, a failed compile says why (the editor shows it as the hover text and in the
  // status bar).
  m_itemAt.m_hint = m_compileError.IsEmpty() ? CString() : "The code does not compile\n" + m_compileError;
  // The result points at a member: the component keeps ownership, and the next call overwrites it.
  return &m_itemAt;
}

bool CInstStreamCode::OpenCodeEditor(Gdiplus::PointF at) {
  const Gdiplus::RectF area(static_cast<float>(GetX()) + 1, static_cast<float>(GetY()), m_width, m_height);
  return wb::OpenCodeEditorOver(*this, *this, m_editorState, area, at);
}

void CInstStreamCode::OnMouse(CGuiMouseEvent* event) {
  if (!event) return;
  if (event->m_kind == CGuiMouseEvent::LeftDown) {
    if (OpenCodeEditor(Gdiplus::PointF(event->m_x, event->m_y))) event->m_handled = true;
  } else if (event->m_kind == CGuiMouseEvent::Wheel) {
    // Three lines a notch, within the text.
    const int lines = static_cast<int>(std::count(m_editorState.m_text.str().begin(), m_editorState.m_text.str().end(), '\r')) + 1;
    // A line takes two grid units, so a body 18 high shows 9 lines.
    const int visible = std::max(1, static_cast<int>(m_height / 2));
    // With 30 lines, 9 of them visible, the top line can be at most 21: from 20, one notch down
    // asks for 23 and gets 21. The outer max comes last because a text shorter than the view makes
    // the upper limit negative, as 5 - 9 = -4, and the top must then be 0.
    const int top = std::max(0, std::min(lines - visible, m_editorState.m_topLine - static_cast<int>(std::lround(3 * event->m_wheel))));
    if (top != m_editorState.m_topLine) {
      m_editorState.m_topLine = top;
      if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
    }
    event->m_handled = true;
  }
}

// --- the editors' owner ---

void CInstStreamCode::ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) {
  wb::CodeColouring c = wb::ColourCode(text, m_language, wb::kBuildCodeTarget);
  lines = std::move(c.lines);
  errorLine = c.errorLine;
  // Colouring a text therefore also updates the component's error mark, though not m_compileError,
  // which only a compile sets.
  MarkSyntax(c.errorOffset);
}

void CInstStreamCode::MarkSyntax(int errorOffset) {
  if (errorOffset >= 0)
    SetError();
  else if (m_compileError.IsEmpty())
    ClearError();
}

namespace {
wb::BoundSetting<bool> g_compileAsYouType{false};
}  // namespace

bool wb::CompileAsYouType() { return g_compileAsYouType.Get(); }
void wb::BindCompileAsYouTypeSetting(bool* member) { g_compileAsYouType.Bind(member); }

void CInstStreamCode::OnTextChanged(const CMultiLineStateData& state) {
  m_editorState = state;
  m_codeText = state.m_text;
  // The language number doubles as the flag: 1 for DSP text, which must be translated before it is
  // assembled, and 0 for assembler text. Every place that puts a new text into m_codeText has to
  // set it as well, or DSP text would go to the assembler untranslated.
  m_translationPending = m_language;
  const bool compile = wb::CompileAsYouType();
  // With "Compile as you type" the code runs as it is typed: compiled and the engine relinked.
  // The listing follows the text either way.
  if (compile) Compile();
  if (!m_synth) return;
  if (GetOutputCount() > 0) GetOutput(0)->SendTrigger(NewTriggerId());
  if (!compile) return;
  AudioRoadOf(*m_synth).ApplyChanges(true, false, true);
  RedrawsOf(*m_synth).QueueRedraw(nullptr, Gdiplus::RectF());
}

void CInstStreamCode::OnEditorClosed(const CMultiLineStateData& before, const CMultiLineStateData& after) {
  // The change becomes one undoable edit from the text as editing began; the edit applies it
  // (and compiles it). A text that did not change only keeps where it was scrolled to.
  m_editorState = before;
  m_codeText = before.m_text;
  // DSP text is back in its untranslated form here, even when the edit changed nothing. It is
  // translated again when the listing is read or the code is next assembled.
  m_translationPending = m_language;
  if (after.m_text == before.m_text) {
    m_editorState.m_topLine = after.m_topLine;
  } else {
    PushDataChangeUndo(after.Clone());
  }
  if (m_synth) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
}

Gdiplus::ARGB CInstStreamCode::GetEditorColour(int index, bool background) {
  const int entry = GetEditorColourEntry(index, background);
  // An index outside the palette shows as opaque red. An unknown token kind, in GetTokenColour,
  // gives white with alpha 0 instead, which is fully transparent.
  return entry < 0 ? 0xFFFF0000 : GetSchematicStyle(entry).GetColour();
}

Gdiplus::ARGB CInstStreamCode::GetTokenColour(int kind, bool background) {
  const int entry = GetTokenColourEntry(kind, background);
  return entry < 0 ? 0x00FFFFFF : GetSchematicStyle(entry).GetColour();
}

// The palettes are runs of entries from their first one.
int CInstStreamCode::GetEditorColourEntry(int index, bool background) const {
  using namespace StyleIds;
  if (index < 0 || index > 15) return -1;
  const int first = m_language ? (background ? ColorDspCodeBackground : ColorDspCodeForeground)
                               : (background ? ColorAsmCodeBackground : ColorAsmCodeForeground);
  return first + index;
}

int CInstStreamCode::GetTokenColourEntry(int kind, bool background) const {
  using namespace StyleIds;
  // The last valid token kind differs: 25 for DSP, 34 for assembler. Kind 30 is thus an entry in
  // one language and -1 in the other. The check keeps the sum below from running into the next
  // palette.
  const int last = m_language ? 25 : 34;
  if (kind < 0 || kind > last) return -1;
  const int first = m_language ? (background ? ColorDspFormatBackground : ColorDspFormatForeground)
                               : (background ? ColorAsmFormatBackground : ColorAsmFormatForeground);
  return first + kind;
}

// ---------------------------------------------------------------------------------------------
// The state the editor and its undo exchange

void CInstStreamCode::SetData(CStateData* data) {
  // A null pointer or a state of another type fails the cast and leaves the component as it was.
  const auto* state = dynamic_cast<const CMultiLineStateData*>(data);
  if (!state) return;
  m_editorState = *state;
  m_codeText = state->m_text;
  m_translationPending = m_language;
  Compile();
  if (m_synth && GetOutputCount() > 0) GetOutput(0)->SendTrigger(NewTriggerId());
}

// ---------------------------------------------------------------------------------------------
// Stream passes and messages

void CInstStreamCode::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  // Several outputs can ask within one pass, and only the first request may lay out the data; a
  // second one would move offsets already handed out.
  if (passId == m_allocationPassId) return;
  m_allocationPassId = passId;
  m_outputOffsets.clear();
  m_inputOffsets.clear();
  if (!m_code) {
    // Without code the sources upstream still need their places, so the pass goes on through the
    // inputs. m_outputOffsets stays empty, and R2L_GetOffset then answers 0.
    for (CConnectorIn* input : m_inputs) {
      input->R2L_AllocateOffsets(passId, nextOffset);
      m_inputOffsets.push_back(input->GetOffset(passId));
    }
    return;
  }
  // The outputs are placed before the pass moves upstream, so a path that leads back to this
  // component meets the pass check and finds its offsets ready. If the pass arrives with 64 and
  // two outputs take 16 each, they get 64 and 80, and the inputs continue from 96.
  for (const wb::CodeIo& io : m_code->GetOutputs()) {
    m_code->SetVarOffset(io.name, nextOffset);
    m_outputOffsets.push_back(nextOffset);
    nextOffset += OffsetSizeOfType(io.type);
  }
  for (CConnectorIn* input : m_inputs) input->R2L_AllocateOffsets(passId, nextOffset);
  for (CVar* var : m_code->GetVars()) {
    // Outputs were placed above, and stream inputs get their source's offset below. What remains,
    // the internal variables and the value inputs, receives its own block here.
    if (IsStreamInputName(var->GetName()) || IsOutputVarName(var->GetName())) continue;
    m_code->SetVarOffset(var->GetName(), nextOffset);
    nextOffset += var->GetTotalSize();
  }
  const auto& codeInputs = m_code->GetInputs();
  for (int i = 0; i < GetInputCount(); ++i) {
    const int offset = GetInput(i)->GetOffset(passId);
    m_inputOffsets.push_back(offset);
    // A stream input variable is laid over the data of its source and read without a copy. Value
    // inputs fail the name test and keep the block they got above; their pin's offset is only
    // recorded.
    if (i < static_cast<int>(codeInputs.size()) && IsStreamInputName(codeInputs[static_cast<size_t>(i)].name))
      m_code->SetVarOffset(codeInputs[static_cast<size_t>(i)].name, offset);
  }
}

int CInstStreamCode::R2L_GetOffset(DWORD, WORD outIndex) {
  // The listing has no place in the data block, hence 0. Pin 1 maps to the first entry.
  if (outIndex == 0 || outIndex > m_outputOffsets.size()) return 0;
  return m_outputOffsets[outIndex - 1u];
}

CString CInstStreamCode::R2L_GetString(DWORD, WORD outIndex) {
  if (outIndex != 0 || !m_code) return CString();
  if (m_language) {
    // A text not compiled yet is translated for its listing; that says nothing of the code's
    // errors, which are those of its last compile.
    const CString compiled = m_compileError;
    TranslatePending();
    m_compileError = compiled;
    return m_codeText;
  }
  return m_code->DumpText();
}

void CInstStreamCode::L2R_TriggerId(DWORD triggerId, WORD inIndex) { PushInputValue(triggerId, inIndex); }

void CInstStreamCode::L2R_ReLink2(DWORD passId, WORD inIndex) {
  const auto* inputs = m_code ? &m_code->GetInputs() : nullptr;
  // The index is checked against both lists because a kept surplus pin has no counterpart in the
  // code. A fixed poly or mono input answers a relink by sending its own type upstream under a new
  // id, and it neither pushes a value nor calls the base class. m_typePassId stops the pass from
  // being answered twice.
  if (inputs && inIndex < inputs->size() && inIndex < m_inputs.size() && IsPolyOrMonoType((*inputs)[inIndex].type)) {
    if (passId == m_typePassId) return;
    m_typePassId = passId;
    CConnectorIn* input = GetInput(inIndex);
    input->R2L_SetInOutType(NewTriggerId(), input->GetType());
    return;
  }
  PushInputValue(passId, inIndex);
  CInst::L2R_ReLink2(passId, inIndex);
}

void CInstStreamCode::R2L_SetInOutType(DWORD passId, int type, WORD outIndex) {
  if (passId == m_typePassId) return;
  m_typePassId = passId;
  // Outputs with a fixed type and the listing ignore the request, though the pass id above is
  // noted all the same.
  if (outIndex >= 1 && IsAdaptableCodeOutput(outIndex - 1)) RetypeStreamPins(type, passId);
}

// ---------------------------------------------------------------------------------------------
// The saved record

void CInstStreamCode::ReadLineFlags(CArchive& ar, bool positional) {
  int count = 0;
  ar >> count;
  // A negative count can only come from a damaged record, and reading on would misplace every
  // field after it.
  if (count < 0) throw std::runtime_error("Schematic Load: damaged code line flags");
  m_editorState.m_lineFlags.clear();
  for (int i = 0; i < count; ++i) {
    int line = i, flags = 0;
    if (!positional) ar >> line;
    ar >> flags;
    if (flags != 0) m_editorState.m_lineFlags[line] = flags;
  }
}

void CInstStreamCode::LoadOldRecord(CArchive& ar, int fileVersion) {
  auto skipCode = [&] {
    BYTE hasCode = 0;
    ar >> hasCode;
    // The old code is loaded into a temporary and dropped. It still has to be read, because that
    // is what moves the archive on to the next field; the same goes for the discarded text and
    // byte below.
    if (hasCode) CCompiledCode().Load(ar, fileVersion);
  };
  skipCode();
  if (!IsExportedSchematic()) ar >> m_editorState.m_text;
  float width = 0, height = 0;
  ar >> width >> height;
  BYTE inputs = 0, outputs = 0;
  ar >> inputs >> outputs;
  CString discardedText;
  BYTE discardedByte = 0;
  ar >> discardedText >> discardedByte;
  if (fileVersion >= 86) skipCode();
  if (!IsExportedSchematic()) {
    // Version 153 stores pairs of line and flags, versions 144 to 152 one number for each line,
    // and earlier records have no flags at all.
    if (fileVersion == 153)
      ReadLineFlags(ar, false);
    else if (fileVersion >= 144)
      ReadLineFlags(ar, true);
  }
  // The record holds the inner size while Resize expects the outer one, so the frame is added
  // back.
  Resize(Gdiplus::SizeF(width + 4, height + 2));
  for (int i = 0; i < inputs; ++i) AddCodeInput(ConnectorTypes::Template);
  for (int i = 0; i < outputs; ++i) AddCodeOutput(ConnectorTypes::Template);
  if (!IsExportedSchematic()) UpgradeOldText(fileVersion);
}

void CInstStreamCode::UpgradeOldText(int fileVersion) {
  // A reference into the editor state: LoadData copies that text into m_codeText afterwards, so
  // the compiled code comes from the upgraded text.
  CString& text = m_editorState.m_text;
  bool changed = false;
  if (fileVersion <= 112) {
    // Stage 1 of old texts is stage 2 of today's.
    int at = 0;
    while ((at = text.Find("stage", at)) >= 0) {
      int open = at + 5;
      if (m_language) {
        while (open < text.GetLength() && (text[open] == ' ' || text[open] == '\t')) ++open;
        if (open >= text.GetLength() || text[open] != '(') {
          at += 5;
          continue;
        }
        ++open;
      }
      const int close = text.Find(m_language ? ')' : ';', open);
      if (close < 0) break;
      CString between = text.Mid(open, close - open);
      if (between.Trim() == "1") {
        // "stage1;" in assembler becomes "stage2;", and "stage (1)" in DSP text becomes
        // "stage(2)", whereas "stage0;" is left alone. Replace changes every place with the same
        // spelling at once; other spellings are met later as the search goes on.
        const CString old = text.Mid(at, close - at + 1);
        text.Replace(old, m_language ? "stage(2)" : "stage2;");
        changed = true;
      }
      at += 5;
    }
  }
  if (fileVersion <= 138) {
    text.Insert(0, kCompatibilityLine);
    changed = true;
  }
  if (changed && m_synth) PhasesOf(*m_synth).SetSchematicChanged(true);
}

void CInstStreamCode::LoadData(CArchive& ar, int fileVersion) {
  // Keeps AfterLoad from overwriting the loaded text with the category's default code.
  m_new = 0;
  TakeCode(nullptr);
  m_compileError.Empty();
  m_inputBindings.clear();
  if (fileVersion >= 154) {
    float width = 0, height = 0;
    ar >> width >> height;
    Resize(Gdiplus::SizeF(width + 4, height + 2));
    BYTE inputs = 0, outputs = 0;
    ar >> inputs >> outputs;
    for (int i = 0; i < inputs; ++i) AddCodeInput(ConnectorTypes::Template);
    for (int i = 0; i < outputs; ++i) AddCodeOutput(ConnectorTypes::Template);
    if (!IsExportedSchematic()) {
      ar >> m_editorState.m_text;
      ReadLineFlags(ar, false);
    }
    BYTE count = 0;
    ar >> count;
    std::unique_ptr<CCompiledCode> kept;
    for (int i = 0; i < count; ++i) {
      auto code = std::make_unique<CCompiledCode>();
      // Each saved code object is read in full, even one that will not be used, to keep the
      // archive in step. The first for this build's target is kept, and only from a record of the
      // current file version.
      code->Load(ar, fileVersion);
      if (!kept && code->GetTarget() == wb::kBuildCodeTarget && fileVersion == GetCurrentFileVersion())
        kept = std::move(code);
    }
    TakeCode(kept.release());
  } else {
    LoadOldRecord(ar, fileVersion);
  }

  if (IsExportedSchematic()) {
    m_codeText.Empty();
    m_translationPending = 0;
  } else if (!m_language) {
    m_codeText = m_editorState.m_text;
    m_translationPending = 0;
  } else {
    m_codeText = m_synth ? m_editorState.m_text : CString();
    m_translationPending = m_synth ? 1 : 0;
  }
  m_drawn = 0;

  if (!m_code && m_synth) {
    AssembleOwnCode();
    m_fireListingAfterLoad = 1;
  } else {
    m_fireListingAfterLoad = 0;
    // The saved code was taken as it is: the text's syntax check gives the error mark, as the
    // first colouring of the text would, so that the component and its modules show it at once.
    if (m_code && !IsExportedSchematic())
      MarkSyntax(wb::ColourCode(m_editorState.m_text, m_language, wb::kBuildCodeTarget).errorOffset);
  }
  if (m_code) {
    // Surplus pins from the record are kept here even when nothing is linked to them. A later
    // RebuildPins(false), as in Compile, parks those at the end that are still unlinked.
    RebuildPins(true);
    BindConnectorVariables();
  }
}

void CInstStreamCode::SaveData(CArchive& ar) {
  // Must match the order in which LoadData reads. The listing is left out of the output count,
  // since loading adds only the code's outputs, and each count is a single byte.
  ar << m_width << m_height << static_cast<BYTE>(GetInputCount()) << static_cast<BYTE>(GetOutputCount() - 1);
  if (!IsExportedSchematic()) {
    ar << m_editorState.m_text;
    ar << static_cast<int>(m_editorState.m_lineFlags.size());
    for (const auto& [line, flags] : m_editorState.m_lineFlags) ar << line << flags;
  }
  const int target = m_synth && PhasesOf(*m_synth).GetSaveCodeTarget() != 0 ? PhasesOf(*m_synth).GetSaveCodeTarget() : wb::kBuildCodeTarget;
  if (target == wb::kBuildCodeTarget) {
    // The record kept from before the engine placed the variables: the running code holds
    // data-block offsets that belong to this run only.
    ar << static_cast<BYTE>(m_code ? 1 : 0);
    if (m_code) ar.Write(m_codeRecord.data(), static_cast<UINT>(m_codeRecord.size()));
    return;
  }
  std::unique_ptr<CCompiledCode> other;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // The other target's code is made only for the record: the running code object stays in place,
    // and the result is freed when this method returns.
    other.reset(AssembleForTarget(target));
  }
  if (other) {
    ar << static_cast<BYTE>(1);
    other->Save(ar);
  } else {
    ar << static_cast<BYTE>(0);
  }
}

void CInstStreamCode::AfterLoad() {
  if (RunMode() == 0 && m_new) {
    // A new component starts with its category's default code.
    m_editorState = CMultiLineStateData();
    if (ICodeEditors* editors = wb::CodeEditors()) m_editorState.m_text = editors->LoadDefaultCode(GetSnippetCategory());
    m_codeText = m_editorState.m_text;
    m_translationPending = m_language;
    Compile();
    m_fireListingAfterLoad = 1;
    m_new = 0;
  }
  if (m_code) {
    const auto& inputs = m_code->GetInputs();
    // CompletePins sends the fixed types only through pins that are linked at that moment, so they
    // are sent once more when loading is over.
    for (size_t k = 0; k < inputs.size() && k < m_inputs.size(); ++k)
      if (IsPolyOrMonoType(inputs[k].type)) m_inputs[k]->R2L_SetInOutType(NewTriggerId(), m_inputs[k]->GetType());
  }
  if (m_fireListingAfterLoad && GetOutputCount() > 0) GetOutput(0)->SendTrigger(NewTriggerId());
}
