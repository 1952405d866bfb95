// The bus creator and the bus extractor.
#include "components/bus/InstBus.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/GlobalEngineMutex.h"
#include "look/GrownBody.h"
#include "model/Connector.h"
#include "model/VoiceInitContext.h"
#include "platform/Archive.h"
#include "platform/Mutex.h"
#include "util/StringUtils.h"

using namespace ConnectorTypes;

namespace {
const char* const kNotApplicable = "*not applicable";
// Drawn in place of the label on a pin that has no name; the pin itself is labelled with the
// longer text.
const char* const kNotApplicableShort = "*n/a";

float BusSymbolWidth(const CInst* component) {
  return component->GetSymbol() ? component->GetSymbol()->GetBody().Width : 8.0f;
}

// What the far end of the input's first link gives: Template when unlinked.
int LinkedType(CConnectorIn* input) {
  const int t = input->HasLinks() ? input->GetFirstLinkSourceType() : 0;
  // A linked source that reports type 0 is treated like a missing link.
  return t ? t : Template;
}

bool EngineEditable(CSynth* synth) { return synth && !AudioRoadOf(*synth).IsRebuildSuspended(); }

// The engine mutex is held for the whole recompilation and released by the guard on return, also
// when an exception leaves it.
void RecompileUnderMutex(CSynth* synth) {
  std::lock_guard<CMutex> lock(GlobalEngineMutex());
  AudioRoadOf(*synth).RecompileAll();
}
}  // namespace

namespace wb {
std::vector<CString> ReadBusNames(const CString& text) {
  std::vector<CString> names;
  // Empty text does not reach the splitter, so it gives no names at all.
  if (!text.IsEmpty()) SplitString(text, names, ",", true, true);
  return names;
}
}  // namespace wb

// --- the common part of both ends ---

CInstBusEnd::CInstBusEnd(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstGrownBody(typeId, parent, position) {
  // The body is 2 units narrower than the symbol. The names wait for AfterLoad or the first
  // GetNames: a virtual call made here would not yet reach the derived class's OnNamesRead.
  m_width = BusSymbolWidth(this) - 2.0f;
  QueueForAfterLoad();
}

// Replaces only the list and leaves the pins alone, so until GrowPins or FitPins has run, names
// and pins may differ in number. The flag is set before the hook, so a GetNames inside it would
// not start another read.
void CInstBusEnd::ReadNames() {
  CConnectorIn* input = GetInput(0);
  const CString text = input ? input->GetString(NewTriggerId()) : CString();
  m_names = wb::ReadBusNames(text);
  m_namesRead = true;
  OnNamesRead();
}

// Grows without trimming: pins beyond the names stay and are labelled as not applicable. FitPins
// is the variant that also takes the surplus away.
void CInstBusEnd::ReadNamesAndGrow() {
  ReadNames();
  GrowPins();
  LabelPins();
}

void CInstBusEnd::AfterLoad() { ReadNamesAndGrow(); }

// Labelling comes last because it works on the final set of pins and also settles their types.
void CInstBusEnd::FitPins() {
  GrowPins();
  TrimPins();
  LabelPins();
}

const std::vector<CString>& CInstBusEnd::GetNames() {
  if (!m_namesRead) ReadNames();
  return m_names;
}

// Gives the first match, so for the names a,b,a the text "a" finds 0. Names beyond kMaxBusElements
// are not found, as they get no pin.
int CInstBusEnd::FindName(const CString& name) {
  const std::vector<CString>& names = GetNames();
  for (size_t k = 0; k < names.size() && k < static_cast<size_t>(wb::kMaxBusElements); ++k)
    if (names[k] == name) return static_cast<int>(k);
  return -1;
}

bool CInstBusEnd::Resize(Gdiplus::SizeF size) {
  // A width of 20.4 becomes 18, and nothing gets narrower than the symbol less 2: with the
  // fallback width of 8 that is 6.
  const float width = std::round(std::max(size.Width, BusSymbolWidth(this)) - 2.0f);
  const bool changed = width != m_width;
  m_width = width;
  for (CConnectorOut* output : m_outputs) {
    const Gdiplus::PointF at = output->GetPosition();
    // The outputs follow the right edge; subtracting m_y turns the position back into an offset
    // from the component, so their height is kept.
    output->SetOffset(static_cast<int>(m_width), static_cast<int>(at.Y - m_y));
  }
  return changed;
}

void CInstBusEnd::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  // At 2 units or less no room is left for a label.
  if (m_width <= 2.0f) return;
  const bool inputs = ElementPinsAreInputs();
  const int names = static_cast<int>(GetNames().size());
  // The creator's element pins follow its names input; the extractor's are its outputs.
  const int first = inputs ? 1 : 0;
  const int count = inputs ? GetInputCount() : GetOutputCount();
  const float room = m_width - 2.0f;
  for (int pin = first; pin < count; ++pin) {
    // The creator's pin 1 is element 0, while the extractor's pin 0 is; the names are indexed by
    // element, the rows by pin.
    const int element = pin - first;
    CConnectorBase* connector = inputs ? static_cast<CConnectorBase*>(GetInput(pin)) : GetOutput(pin);
    const CString text = element < names ? connector->GetLabel() : CString(kNotApplicableShort);
    // Pin k lies at y = 2k + 3; its label's rectangle starts 0.8 above it (an output's 2 units
    // in from the left edge).
    const Gdiplus::RectF rect(inputs ? 0.0f : 2.0f, 2.0f * static_cast<float>(pin) + 2.2f, room, 1.6f);
    wb::DrawFittedPinLabel(g, zoom, position, inputs, pin, text, rect);
  }
}

// Reads in the order SaveCountAndWidth writes: one byte of count, then the width. Files up to
// version 90 have no width, and reading one would eat the bytes that follow.
int CInstBusEnd::LoadCountAndWidth(CArchive& ar, int fileVersion) {
  BYTE count = 0;
  ar >> count;
  if (fileVersion > 90) {
    float width = 0.0f;
    // A finite width that is too small, a negative one included, is raised to the symbol's width
    // less 2.
    ar >> width;
    // A damaged width (not a number, or beyond any schematic) keeps the constructor's.
    if (std::isfinite(width) && width < 4096.0f) m_width = std::max(width, BusSymbolWidth(this) - 2.0f);
  }
  return count;
}

void CInstBusEnd::SaveCountAndWidth(CArchive& ar, int count) {
  // Clamping before the cast keeps a count of -1, from a creator with no inputs, from turning into
  // 255.
  ar << static_cast<BYTE>(std::clamp(count, 0, wb::kMaxBusElements)) << m_width;
}

// --- CInstBusCreate ---

CInstBusCreate::CInstBusCreate(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstBusEnd(typeId, parent, position) {
  if (CConnectorOut* output = GetOutput(0)) output->SetOffset(static_cast<int>(m_width), 1);
}

CInstBusCreate::~CInstBusCreate() = default;

CConnectorIn* CInstBusCreate::ElementInput(const CString& name) {
  const int k = FindName(name);
  // Input 0 carries the names, so element k is input k + 1.
  return k >= 0 ? GetInput(k + 1) : nullptr;
}

void CInstBusCreate::GrowPins() {
  // A new pin i goes to y = 2i + 3, the row its label is drawn in: element 0 is pin 1 at y = 5.
  m_spares.Restore(m_inputs, 1, std::min(static_cast<int>(m_names.size()), wb::kMaxBusElements), &LinkedType, Template,
                   [this](int i) { AddInput(Template, 0, 2 * i + 3); });
}

void CInstBusCreate::TrimPins() { m_spares.Keep(m_inputs, 1, static_cast<int>(m_names.size())); }

void CInstBusCreate::LabelPins() {
  for (int i = 1; i < GetInputCount(); ++i) {
    CConnectorIn* input = m_inputs[static_cast<size_t>(i)];
    if (i - 1 < static_cast<int>(m_names.size())) {
      input->SetLabel(m_names[static_cast<size_t>(i - 1)]);
      // Only an input whose previous type is 0 is typed from its link here; any other keeps its
      // present type.
      if (input->GetPreviousType() == 0) input->SetType(LinkedType(input));
    } else {
      // A surplus input loses its type and its name, so the bus no longer finds it under the old
      // one.
      input->SetType(Template);
      input->SetLabel(kNotApplicable);
    }
  }
}

void CInstBusCreate::AdaptInputTypes(int inputIndex) {
  if (!m_namesRead) ReadNames();
  if (inputIndex == 0) return;
  // The type is set before FitPins, which may take this very pin away; the pointer is not used
  // after that.
  if (CConnectorIn* input = GetInput(inputIndex)) input->SetType(LinkedType(input));
  FitPins();
}

void CInstBusCreate::AdaptOutputTypes(int outputIndex) {
  CInst::AdaptOutputTypes(outputIndex);
  LabelPins();
}

// A trigger at input 0 means new names: pins are refitted and the code is rebuilt, and nothing
// goes into the bus from here. A trigger at an element goes on under that input's label with its
// id unchanged, which lets the extractor recognise a wave it has already sent.
void CInstBusCreate::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (!m_namesRead) ReadNames();
  if (inIndex == 0) {
    ReadNames();
    FitPins();
    if (EngineEditable(m_synth)) RecompileUnderMutex(m_synth);
    return;
  }
  CConnectorIn* input = GetInput(inIndex);
  CConnectorOut* output = GetOutput(0);
  if (input && output) output->L2R_BusTriggerId(input->GetLabel(), triggerId);
}

void CInstBusCreate::L2R_ReLink(DWORD passId, WORD inIndex) {
  // One forward a pass is enough for all elements, because the extractor ignores the name and
  // relinks every float stream output it has.
  if (passId == m_lastRelink) return;
  m_lastRelink = passId;
  CConnectorIn* input = GetInput(inIndex);
  CConnectorOut* output = GetOutput(0);
  if (inIndex >= 1 && inIndex <= GetNames().size() && input && output) output->L2R_BusReLink(input->GetLabel(), passId);
}

// Has no pass check, unlike L2R_ReLink: the extractor forwards an offset change only to outputs of
// the given name, so a second element in the same pass must get through.
void CInstBusCreate::L2R_OffsetChange(DWORD passId, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  CConnectorOut* output = GetOutput(0);
  if (inIndex >= 1 && inIndex <= GetNames().size() && input && output)
    output->L2R_BusOffsetChange(input->GetLabel(), passId);
}

// The answer is that of the whole bus output; which element asks makes no difference.
bool CInstBusCreate::L2R_StreamIsActive(DWORD passId, WORD) {
  CConnectorOut* output = GetOutput(0);
  return output && output->L2R_StreamIsActive(passId);
}

void CInstBusCreate::LoadData(CArchive& ar, int fileVersion) {
  const int count = LoadCountAndWidth(ar, fileVersion);
  // The position is computed before the pin is added: with only the names input present, the first
  // element lands at y = 5. Labels follow when the names are read.
  for (int k = 0; k < count; ++k) AddInput(Template, 0, 2 * GetInputCount() + 3);
  // The width may just have changed, so the output has to be moved to the new right edge.
  for (CConnectorOut* output : m_outputs) output->SetOffset(static_cast<int>(m_width), 1);
}

void CInstBusCreate::SaveData(CArchive& ar) { SaveCountAndWidth(ar, GetInputCount() - 1); }

// For each entry of the list this defines the pull that arrives from the bus. It looks up the
// first input of that name and pulls it under a new trigger id, not the caller's; an unknown name
// gives the neutral value.
#define WB_BUS_VALUE(Ret, Pull, BusPull, InputPull, Neutral)   \
  Ret CInstBusCreate::BusPull(const CString& name, DWORD, WORD) { \
    CConnectorIn* input = ElementInput(name);                     \
    return input ? input->InputPull(NewTriggerId()) : Neutral;    \
  }
#include "components/bus/BusValues.def"
#undef WB_BUS_VALUE

void CInstBusCreate::R2L_BusGetNames(DWORD, wb::StringArray* names, WORD) {
  if (!names) return;
  // Appends to the caller's list without clearing it, and includes names beyond kMaxBusElements.
  for (const CString& name : GetNames()) names->push_back(name);
}

// The smaller of names and element pins. The loops below index both m_names and m_inputs without
// further checks and rely on this limit; the GetNames call also makes sure m_names has been read.
// Without inputs the result is -1 and the loops do not run.
int CInstBusCreate::ElementCount() {
  return std::min(static_cast<int>(GetNames().size()), GetInputCount() - 1);
}

void CInstBusCreate::R2L_AllocateOffsets2(void*, DWORD passId, int& nextOffset, WORD) {
  const int count = ElementCount();
  // Every element gets its room in pin order, whether an extractor reads it or not; each call
  // moves nextOffset on for the next.
  for (int k = 0; k < count; ++k) m_inputs[static_cast<size_t>(k + 1)]->R2L_AllocateOffsets(passId, nextOffset);
}

void CInstBusCreate::R2L_Compile2(const CString& name, DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  const int count = ElementCount();
  // Inputs sharing a name are all compiled, in pin order, but R2L_GetOffset2 reports only the
  // first one's offset.
  for (int k = 0; k < count; ++k)
    if (m_names[static_cast<size_t>(k)] == name) m_inputs[static_cast<size_t>(k + 1)]->R2L_Compile(passId, stage, buffer, position);
}

// The elements are initialised for the sound process the request names: the one whose code reads
// them through the extractor.
void CInstBusCreate::R2L_BusInitData(const CString& name, DWORD passId, CMonoSoundProcess* process, WORD) {
  const int count = ElementCount();
  for (int k = 0; k < count; ++k)
    if (m_names[static_cast<size_t>(k)] == name) m_inputs[static_cast<size_t>(k + 1)]->R2L_InitData(passId, process);
}

// Works in two modes. With a name, the elements of that name are initialised and, in a
// selected-routes pass, marked. With an empty name the whole bus is initialised, and elements
// without a mark see the sound as inactive. With a, b, c and a mark on b, a and c get active =
// false while b gets the caller's value.
void CInstBusCreate::R2L_BusInitSound(const CString& name, DWORD passId, CSoundObject* sound, WORD) {
  const int count = ElementCount();
  const bool fullPass = sound && sound->selectedRoutesOnly;
  if (passId != m_initSoundPass && fullPass) {
    m_initSoundPass = passId;
    // A new pass drops the marks of the one before. The list is one longer than needed, as the
    // names input is counted too; the index is the element's, not the pin's.
    m_initMarks.assign(static_cast<size_t>(GetInputCount()), false);
  }
  if (!name.IsEmpty()) {
    for (int k = 0; k < count; ++k)
      if (m_names[static_cast<size_t>(k)] == name) {
        m_inputs[static_cast<size_t>(k + 1)]->R2L_InitSound(passId, sound);
        // Outside a selected-routes pass the list may be empty, hence the bound.
        if (static_cast<size_t>(k) < m_initMarks.size()) m_initMarks[static_cast<size_t>(k)] = true;
      }
    return;
  }
  // The whole bus: marks count only within the full pass that made them.
  if (!sound || sound->passId != m_initSoundPass) m_initMarks.clear();
  for (int k = 0; k < count; ++k) {
    const bool marked = static_cast<size_t>(k) < m_initMarks.size() && m_initMarks[static_cast<size_t>(k)];
    const bool active = sound && sound->active;
    if (sound && !marked) sound->active = false;
    m_inputs[static_cast<size_t>(k + 1)]->R2L_InitSound(passId, sound);
    // Put back after each element, so the next marked one and the caller see the original flag.
    if (sound) sound->active = active;
  }
  // The marks serve one whole-bus call; a further one finds every element unmarked.
  m_initMarks.clear();
}

void CInstBusCreate::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD inIndex) {
  const std::vector<CString>& names = GetNames();
  CConnectorOut* output = GetOutput(0);
  // Checked before the list is indexed; the names input and surplus pins have no element to look
  // up.
  if (inIndex < 1 || inIndex > names.size() || !output) return;
  output->L2R_BusGetPolyStreamEndPoints(names[inIndex - 1u], passId, collector);
}

// An empty name stands for all elements.
void CInstBusCreate::R2L_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                                   WORD) {
  const int count = ElementCount();
  for (int k = 0; k < count; ++k)
    if (name.IsEmpty() || m_names[static_cast<size_t>(k)] == name)
      m_inputs[static_cast<size_t>(k + 1)]->R2L_GetPolyStreamEndPoints(passId, collector);
}

void CInstBusCreate::R2L_BusVoiceGetIds(const CString& name, DWORD passId, wb::VoiceIdList* ids, WORD) {
  const int count = ElementCount();
  for (int k = 0; k < count; ++k)
    if (m_names[static_cast<size_t>(k)] == name) m_inputs[static_cast<size_t>(k + 1)]->R2L_VoiceGetIds(passId, ids);
}

int CInstBusCreate::L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) {
  CConnectorIn* input = GetInput(inIndex);
  CConnectorOut* output = GetOutput(0);
  // The names input and surplus pins contribute no voices.
  if (inIndex < 1 || inIndex > GetNames().size() || !input || !output) return 0;
  return output->L2R_BusVoices(input->GetLabel(), passId, event, kind);
}

int CInstBusCreate::R2L_GetOffset2(const CString& name, DWORD passId, WORD) {
  CConnectorIn* input = ElementInput(name);
  return input ? input->GetOffset(passId) : 0;
}

void CInstBusCreate::R2L_BusSetInOutType(const CString& name, DWORD passId, int type, WORD) {
  const int count = ElementCount();
  for (int k = 0; k < count; ++k)
    if (m_names[static_cast<size_t>(k)] == name) {
      CConnectorIn* input = m_inputs[static_cast<size_t>(k + 1)];
      // The creator's own pin takes the type first, then the request travels on to the source
      // linked to it.
      input->SetType(type);
      input->R2L_SetInOutType(passId, type);
    }
}

// --- CInstBusExtract ---

CInstBusExtract::CInstBusExtract(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstBusEnd(typeId, parent, position) {
  m_minRows = 3;
}

CInstBusExtract::~CInstBusExtract() = default;

// One remembered trigger id for each name, set to a value meaning no wave yet. Reading the names
// again forgets the earlier waves.
void CInstBusExtract::OnNamesRead() { m_lastTriggers.assign(m_names.size(), 0xFFFFFFFFu); }

int CInstBusExtract::AskedType(CConnectorOut* output) { return output->L2R_GetInputType(NewTriggerId()); }

// Turns an output number into the element's name and the bus input, which is input 1 here. One
// null result covers both a number without a name and a missing bus, so callers test only the
// pointer; name is filled only when the number is in range.
CConnectorIn* CInstBusExtract::Bus(int j, CString& name) {
  const std::vector<CString>& names = GetNames();
  if (j < 0 || j >= static_cast<int>(names.size()) || j >= wb::kMaxBusElements) return nullptr;
  name = names[static_cast<size_t>(j)];
  return GetInput(1);
}

void CInstBusExtract::GrowPins() {
  m_spares.Restore(
      m_outputs, 0, std::min(static_cast<int>(m_names.size()), wb::kMaxBusElements),
      [this](CConnectorOut* spare) {
        // A restored output takes the type its receivers ask for, or Template when they ask for
        // none.
        const int t = AskedType(spare);
        return t ? t : Template;
      },
      Template, [this](int j) { AddOutput(Template, static_cast<int>(m_width), 2 * j + 3); });
}

void CInstBusExtract::TrimPins() { m_spares.Keep(m_outputs, 0, static_cast<int>(m_names.size())); }

// Types run from right to left here. A stream type asked for by the receivers is also passed
// through the bus to the creator's input of that name; other types stay on this output.
void CInstBusExtract::LabelPins() {
  CConnectorIn* bus = GetInput(1);
  for (int j = 0; j < GetOutputCount(); ++j) {
    CConnectorOut* output = m_outputs[static_cast<size_t>(j)];
    if (j >= static_cast<int>(m_names.size())) {
      output->SetType(Template);
      output->SetLabel(kNotApplicable);
      continue;
    }
    const CString& name = m_names[static_cast<size_t>(j)];
    output->SetLabel(name);
    const int t = AskedType(output);
    if (t && IsConnectorTypeInClass(t, ClassStream)) {
      if (bus) bus->R2L_BusSetInOutType(name, NewTriggerId(), t);
      output->SetType(t);
    } else if (t) {
      output->SetType(t);
    } else {
      // An unlinked output that was a float stream sets the creator's input back to plain Stream.
      // This must come before the output becomes Template, since its old type is what the test
      // looks at.
      if (!output->HasLinks() && IsConnectorTypeInClass(output->GetType(), ClassFloatStream) && bus)
        bus->R2L_BusSetInOutType(name, NewTriggerId(), Stream);
      output->SetType(Template);
    }
  }
}

void CInstBusExtract::AdaptOutputTypes(int outputIndex) {
  if (!m_namesRead) ReadNames();
  if (CConnectorOut* output = GetOutput(outputIndex)) {
    int t = AskedType(output);
    if (t == 0) {
      CConnectorIn* bus = GetInput(1);
      // The same reset as in LabelPins, again while the output still has its old type.
      if (!output->HasLinks() && IsConnectorTypeInClass(output->GetType(), ClassFloatStream) &&
          outputIndex < static_cast<int>(m_names.size()) && bus)
        bus->R2L_BusSetInOutType(m_names[static_cast<size_t>(outputIndex)], NewTriggerId(), Stream);
      t = Template;
    }
    output->SetType(t);
  }
  // Comes last because trimming may remove the output handled above.
  FitPins();
}

void CInstBusExtract::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) {
    ReadNames();
    FitPins();
  } else if (inIndex != 1) {
    return;
  }
  const int named = std::min(static_cast<int>(GetNames().size()), GetOutputCount());
  // Surplus outputs are left out; input 0 gets here only after the refit, so the new names count.
  for (int j = 0; j < named; ++j) m_outputs[static_cast<size_t>(j)]->SendTrigger(triggerId);
  // A trigger that came in through the bus leaves the code as it is; only new names can call for a
  // rebuild.
  if (inIndex != 0 || !EngineEditable(m_synth)) return;
  for (CConnectorOut* output : m_outputs)
    if (IsConnectorTypeInClass(output->GetType(), ClassStream) || output->GetType() == Template) RecompileUnderMutex(m_synth);
}

void CInstBusExtract::L2R_BusTriggerId(const CString& name, DWORD triggerId, WORD) {
  const std::vector<CString>& names = GetNames();
  for (size_t j = 0; j < names.size() && j < m_outputs.size(); ++j) {
    // The id is remembered for each output, so two outputs with the same name both fire, each once
    // a wave.
    if (names[j] != name || j >= m_lastTriggers.size() || m_lastTriggers[j] == triggerId) continue;
    m_lastTriggers[j] = triggerId;  // the same wave over two paths fires once
    m_outputs[j]->SendTrigger(triggerId);
  }
}

int CInstBusExtract::L2R_BusGetInputType(const CString& name, DWORD passId, WORD) {
  const int j = FindName(name);
  // With duplicate names the first output alone decides the type; 0 means that none is asked for.
  return j >= 0 && j < GetOutputCount() ? m_outputs[static_cast<size_t>(j)]->L2R_GetInputType(passId) : 0;
}

void CInstBusExtract::L2R_BusReLink(const CString&, DWORD passId, WORD) {
  for (CConnectorOut* output : m_outputs)
    if (IsConnectorTypeInClass(output->GetType(), ClassFloatStream)) output->L2R_ReLink(passId);
}

void CInstBusExtract::L2R_BusOffsetChange(const CString& name, DWORD passId, WORD) {
  const std::vector<CString>& names = GetNames();
  for (size_t j = 0; j < names.size() && j < m_outputs.size(); ++j)
    if (names[j] == name) m_outputs[j]->L2R_OffsetChange(passId);
}

void CInstBusExtract::LoadData(CArchive& ar, int fileVersion) {
  const int count = LoadCountAndWidth(ar, fileVersion);
  // The width must have been read by now, as it places the outputs. With none present the first
  // goes to y = 3, and each further one 2 lower.
  for (int k = 0; k < count; ++k) AddOutput(Template, static_cast<int>(m_width), 2 * GetOutputCount() + 3);
}

void CInstBusExtract::SaveData(CArchive& ar) { SaveCountAndWidth(ar, GetOutputCount()); }

// The counterpart of the creator's macro: a pull at output j becomes a pull by name on the bus,
// with the trigger id passed along. Without a name or a bus it yields the neutral value.
#define WB_BUS_VALUE(Ret, Pull, BusPull, InputPull, Neutral) \
  Ret CInstBusExtract::Pull(DWORD triggerId, WORD j) {        \
    CString name;                                             \
    CConnectorIn* bus = Bus(j, name);                         \
    return bus ? bus->BusPull(name, triggerId) : Neutral;     \
  }
#include "components/bus/BusValues.def"
#undef WB_BUS_VALUE

bool CInstBusExtract::R2L_GetBoolean(DWORD triggerId, WORD j) { return R2L_GetInt(triggerId, j) != 0; }

// --- the extractor's stream passes ---

void CInstBusExtract::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD j) {
  CString name;
  CConnectorIn* bus = Bus(j, name);
  // Each output may ask, but the first one in a pass reserves the block for all of them.
  if (!bus || passId == m_allocationPass) return;
  m_allocationPass = passId;
  // R2L_GetOffset counts from this base, so it has to be set before the next line.
  m_baseOffset = nextOffset;
  nextOffset = R2L_GetOffset(passId, static_cast<WORD>(GetOutputCount()));  // past the whole block
  bus->R2L_AllocateOffsets2(nullptr, passId, nextOffset);                  // every element after it
}

// The first 32 from the base stay ahead of the output slots and are handed to the load conversion.
// With a base of 100 and outputs stream, non-stream, stream, the results for k = 0 to 3 are 132,
// 164, 164 and 196. Slots depend on the outputs' types, so a type change after allocation would
// shift them.
int CInstBusExtract::R2L_GetOffset(DWORD, WORD k) {
  int offset = m_baseOffset + 32;
  for (int j = 0; j < k && j < GetOutputCount(); ++j)
    if (IsConnectorTypeInClass(m_outputs[static_cast<size_t>(j)]->GetType(), ClassStream)) offset += 32;
  return offset;
}

void CInstBusExtract::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD j) {
  CString name;
  CConnectorIn* bus = Bus(j, name);
  if (!bus || j >= GetOutputCount()) return;
  bus->R2L_Compile2(name, passId, stage, buffer, position);  // the element's own code first
  // Then the element's four lanes (of floats, masks or doubles) into output j's slot.
  const int variant = GetStreamTypeVariant(m_outputs[static_cast<size_t>(j)]->GetType());
  auto append = [&](CCompiledCode* code) {
    if (!code) return;
    wb::AppendStageCode(*code, stage, buffer, position);
    // The conversion's code object belongs to this lambda once it is passed in, and is deleted
    // after its stage has been copied.
    delete code;
  };
  // Loads from the creator's input and stores into this output's own slot; the same variant on
  // both sides keeps the value type.
  append(GetStreamLoadConversion(variant, variant, bus->R2L_GetOffset2(name, passId), m_baseOffset));
  append(GetStreamStoreConversion(variant, R2L_GetOffset(passId, j)));
}

void CInstBusExtract::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD j) {
  // Set even when output j has no bus to pass the request to.
  SetOwnSoundProcess(process);
  CString name;
  if (CConnectorIn* bus = Bus(j, name)) bus->R2L_BusInitData(name, passId, process);
}

void CInstBusExtract::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD j) {
  CString name;
  CConnectorIn* bus = Bus(j, name);
  if (!bus) return;
  // A selected-routes pass names the element, which the creator then marks; otherwise the empty
  // name asks for the whole bus.
  bus->R2L_BusInitSound(sound && sound->selectedRoutesOnly ? name : CString(), passId, sound);
}

void CInstBusExtract::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD j) {
  CString name;
  if (CConnectorIn* bus = Bus(j, name)) bus->R2L_BusGetPolyStreamEndPoints(name, passId, collector);
}

void CInstBusExtract::L2R_BusGetPolyStreamEndPoints(const CString& name, DWORD passId, CStreamEndPoints* collector,
                                                    WORD) {
  const std::vector<CString>& names = GetNames();
  for (size_t j = 0; j < names.size() && j < m_outputs.size(); ++j)
    if (name.IsEmpty() || names[j] == name) m_outputs[j]->L2R_GetPolyStreamEndPoints(passId, collector);
}

void CInstBusExtract::R2L_SetInOutType(DWORD passId, int type, WORD j) {
  // The check is for the component, not the output: a second output asking under the same pass id
  // is turned away.
  if (passId == m_typePass) return;
  m_typePass = passId;
  if (CConnectorOut* output = GetOutput(j)) output->SetType(type);
  CConnectorIn* names = GetInput(0);
  // An empty list with a linked names input is read once more, since without a name Bus could not
  // pass the type on.
  if (GetNames().empty() && names && names->HasLinks()) {
    ReadNamesAndGrow();
  }
  CString name;
  if (CConnectorIn* bus = Bus(j, name)) bus->R2L_BusSetInOutType(name, passId, type);
}

void CInstBusExtract::R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD j) {
  CString name;
  if (CConnectorIn* bus = Bus(j, name)) bus->R2L_BusVoiceGetIds(name, passId, ids);
}

bool CInstBusExtract::L2R_StreamIsActive(DWORD passId, WORD) {
  if (passId == m_activePass) return m_active;
  // The pass and a false result are noted before the outputs are asked, so a path that leads back
  // here ends with false instead of recursing without end. Later calls in the pass get the stored
  // answer.
  m_activePass = passId;
  m_active = false;
  for (CConnectorOut* output : m_outputs) {
    const int type = output->GetType();
    if ((IsConnectorTypeInClass(type, ClassFloatStream) || type == Template) && output->L2R_StreamIsActive(passId)) {
      m_active = true;
      break;
    }
  }
  return m_active;
}

int CInstBusExtract::L2R_BusVoices(const CString& name, DWORD passId, CVoiceEvent* event, int kind, WORD) {
  // Outputs sharing the name add up; an unknown name gives 0.
  int sum = 0;
  const std::vector<CString>& names = GetNames();
  for (size_t j = 0; j < names.size() && j < m_outputs.size(); ++j)
    if (names[j] == name) sum += m_outputs[j]->L2R_Voices(passId, event, kind);
  return sum;
}
