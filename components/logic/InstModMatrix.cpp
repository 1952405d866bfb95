// The modulation matrix.
#include "components/logic/InstModMatrix.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/RedrawQueue.h"
#include "engine/StreamEndPoint.h"
#include "model/Connector.h"
#include "model/VoiceInitContext.h"
#include "platform/Archive.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/StringUtils.h"

using namespace ConnectorTypes;

namespace {
// Data-block offset of 16 bytes that always hold zeros (in the engine's reserved area).
constexpr int kZeroOffset = 4096;
// More connectors than any schematic shows: a saved count beyond it is a damaged record.
constexpr int kMaxSavedConnectors = 4096;
const BYTE kLoad[] = {0x0F, 0x28, 0x85};   // movaps xmm0,[rbp+disp32]
const BYTE kModMatrixAdd[] = {0x0F, 0x58, 0x85};    // addps xmm0,[rbp+disp32]
const BYTE kStore[] = {0x0F, 0x29, 0x85};  // movaps [rbp+disp32],xmm0

// Appends one seven-byte instruction: the three opcode bytes, then the offset with its low byte
// first. Offset 4096 becomes 00 10 00 00. The aligned SSE forms used here fault unless rbp plus
// the offset is a multiple of 16.
void ModMatrixEmit(const BYTE (&op)[3], int offset, BYTE* buffer, int& position) {
  BYTE bytes[7] = {op[0], op[1], op[2]};
  for (int k = 0; k < 4; ++k) bytes[3 + k] = static_cast<BYTE>(static_cast<unsigned>(offset) >> (8 * k));
  wb::AppendCode(buffer, position, bytes, 7);
}

int SymbolWidth(const CInst* component) {
  return component->GetSymbol() ? static_cast<int>(component->GetSymbol()->GetBody().Width) : 8;
}
}  // namespace

// Spares have been taken out of m_inputs and m_outputs by Trim, so they are freed here separately.
CInstModMatrix::~CInstModMatrix() {
  for (CConnectorIn* spare : m_spareInputs) delete spare;
  for (CConnectorOut* spare : m_spareOutputs) delete spare;
}

bool CInstModMatrix::IsStream() const { return IsConnectorTypeInClass(m_streamType, ClassStream); }

// --- the routing text ---

void CInstModMatrix::ClearRoutes() {
  // Sized for the routable connectors: the text input and the free last input do not count, nor
  // does the free last output. The lower bound of 0 keeps a negative count from turning into a
  // huge size_t.
  m_byInput.assign(static_cast<size_t>(std::max(0, StreamInputCount())), {});
  m_byOutput.assign(static_cast<size_t>(std::max(0, RoutedOutputCount())), {});
}

// Fills two mirrored tables from the same pairs. With two stream inputs and three routed outputs,
// "0,0,1,0,1,2" gives m_byInput {0}, {0,2} and m_byOutput {0,1}, {}, {1}. A pair written twice is
// entered twice, so that input is added twice.
void CInstModMatrix::Parse() {
  ClearRoutes();
  std::vector<CString> tokens;
  if (!m_text.IsEmpty()) SplitString(m_text, tokens, ",", true, true);
  // An odd token at the end has no partner and is dropped.
  for (size_t k = 0; k + 1 < tokens.size(); k += 2) {
    const int input = std::atoi(tokens[k].GetString());
    const int output = std::atoi(tokens[k + 1].GetString());
    // Out-of-range pairs are skipped but remain in m_text, so they take effect on a later Parse
    // once enough connectors exist.
    if (input < 0 || output < 0 || input >= StreamInputCount() || output >= RoutedOutputCount()) continue;
    m_byInput[static_cast<size_t>(input)].push_back(output);
    m_byOutput[static_cast<size_t>(output)].push_back(input);
  }
}

// Returns whether the text differs from the last one. It parses even when the text is the same,
// because the connector counts that limit the pairs may have changed since.
bool CInstModMatrix::ReadRouting(DWORD triggerId) {
  CConnectorIn* input = GetInput(0);
  const CString text = input ? input->GetString(triggerId) : CString();
  const bool changed = text != m_text;
  m_text = text;
  Parse();
  if (changed && m_synth && IsInCurrentModule()) RedrawsOf(*m_synth).RedrawImmediately(this, nullptr);
  return changed;
}

void CInstModMatrix::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 0) return;
  // The same text again needs no relink, so the running audio is left alone.
  if (!ReadRouting(triggerId)) return;
  // Before R2L_AllocateOffsets has run there are no output offsets to relink to.
  if (!m_synth || !m_offsetsAssigned || AudioRoadOf(*m_synth).IsRebuildSuspended() || !IsStream()) return;
  for (CConnectorOut* output : m_outputs) {
    output->L2R_OffsetChange(triggerId);
    // The lock is taken per output and covers the relink alone; the offset change is passed on
    // before it.
    std::lock_guard<CMutex> lock(GlobalEngineMutex());
    output->L2R_ReLink(triggerId);
  }
}

// --- connector growth ---

void CInstModMatrix::Grow() {
  // The front spare comes back at the end of its list, of the type.
  auto takeFront = [](auto& spares, auto& list, int type) {
    // The new index is the list's size before the push, which is the position the connector is
    // about to take.
    auto* spare = spares.front();
    spares.erase(spares.begin());
    spare->SetType(type);
    spare->SetIndex(static_cast<int>(list.size()));
    list.push_back(spare);
  };
  // Spares linked again (an undone unlink) come back, with every spare in front of them.
  auto putBack = [&](auto& spares, auto& list) {
    // Searches from the back for the last linked spare and returns it with all those in front,
    // since spares are kept in connector order. Of spares A, B and C with B linked, A and B return
    // and C stays. The type given is provisional for outputs; ApplyTypes sets the right one in
    // Settle.
    for (size_t k = spares.size(); k-- > 0;) {
      if (!spares[k]->HasLinks()) continue;
      for (size_t n = 0; n <= k; ++n) takeFront(spares, list, m_inputType);
      break;
    }
  };
  const bool inputSparesWereEmpty = m_spareInputs.empty();
  const bool outputSparesWereEmpty = m_spareOutputs.empty();
  putBack(m_spareInputs, m_inputs);
  putBack(m_spareOutputs, m_outputs);
  // A linked last input means no free one is left, so one is appended: a spare if there is one,
  // otherwise a new connector.
  if (!m_inputs.empty() && m_inputs.back()->HasLinks()) {
    if (inputSparesWereEmpty || m_spareInputs.empty()) {
      m_inputs.back()->SetType(m_inputType);
      // Rows are 2 units apart starting at 3, so connector 1, the first stream input, sits at 5.
      // DrawContents relies on the same spacing.
      AddInput(Template, 0, 2 * GetInputCount() + 3);
    } else {
      takeFront(m_spareInputs, m_inputs, Template);
    }
  }
  if (!m_outputs.empty() && m_outputs.back()->HasLinks()) {
    if (outputSparesWereEmpty || m_spareOutputs.empty()) AddOutput(Template, 6, 2 * GetOutputCount() + 3);
    else takeFront(m_spareOutputs, m_outputs, Template);
  }
}

// Types outside the stream class fall back to Stream, while 0 and Template are left as they are.
// Input 0 carries the text and keeps its type. The last connectors are typed as well, so Trim has
// to come afterwards to make them Template again.
void CInstModMatrix::ApplyTypes() {
  if (m_streamType != 0 && m_streamType != Template && !IsConnectorTypeInClass(m_streamType, ClassStream))
    m_streamType = Stream;
  if (m_inputType != 0 && m_inputType != Template && !IsConnectorTypeInClass(m_inputType, ClassStream))
    m_inputType = Stream;
  for (int i = 1; i < GetInputCount(); ++i) m_inputs[static_cast<size_t>(i)]->SetType(m_inputType);
  const int x = SymbolWidth(this) - 2;
  for (CConnectorOut* output : m_outputs) {
    output->SetType(m_streamType);
    output->SetOffset(x, static_cast<int>(output->GetPosition().Y - m_y));
  }
}

// Removes connectors from the end while the last two are both unlinked, which leaves one free. Of
// inputs 0 to 4 with only 1 linked, 4 and then 3 go and 2 stays free. The text input and one
// stream input remain in any case, as does one output.
void CInstModMatrix::Trim() {
  while (GetInputCount() >= 3 && !m_inputs.back()->HasLinks() && !m_inputs[m_inputs.size() - 2]->HasLinks()) {
    // Inserting at the front keeps the spares in connector order, which Grow needs when it takes
    // from the front.
    m_spareInputs.insert(m_spareInputs.begin(), m_inputs.back());
    m_inputs.pop_back();
  }
  if (GetInputCount() >= 2) m_inputs.back()->SetType(Template);
  while (GetOutputCount() >= 2 && !m_outputs.back()->HasLinks() && !m_outputs[m_outputs.size() - 2]->HasLinks()) {
    m_spareOutputs.insert(m_spareOutputs.begin(), m_outputs.back());
    m_outputs.pop_back();
  }
  if (!m_outputs.empty()) m_outputs.back()->SetType(Template);
}

// Types applied, surplus connectors trimmed, Template again when nothing is linked, the routing
// text read again.
void CInstModMatrix::Settle() {
  ApplyTypes();
  Trim();
  // A link on the text input does not count here; the matrix loses its type when no stream link is
  // left.
  if (GetInputCount() == 2 && GetOutputCount() == 1 && !GetInput(1)->HasLinks() && !GetOutput(0)->HasLinks()) {
    m_streamType = m_inputType = Template;
    ApplyTypes();
  }
  // Read last, because Parse checks the pairs against the connector counts that Trim has just
  // settled.
  ReadRouting(NewTriggerId());
}

void CInstModMatrix::AdaptInputTypes(int inputIndex) {
  if (inputIndex == 0 && !GetInput(0)->HasLinks()) ClearRoutes();
  Grow();
  CConnectorIn* input = GetInput(inputIndex);
  const int source = input && input->HasLinks() ? input->GetFirstLinkSourceType() : Template;
  // The first typed source sets the type of a matrix that is still Template; another typed source
  // linked later does not change it.
  if (inputIndex > 0 && (m_streamType == Template || source == Template)) {
    if (source == Template) {
      if (GetInputCount() >= 3) m_streamType = m_inputType = m_savedType;
    } else if (source != 0) {
      m_streamType = m_inputType = source;
    }
  }
  Settle();
}

// Takes over the type the linked input asks for, but only into those of the two types that are
// still Template, so an established type is kept.
void CInstModMatrix::AdaptOutputTypes(int outputIndex) {
  Grow();
  if (CConnectorOut* output = GetOutput(outputIndex)) {
    const int asked = output->L2R_GetInputType(NewTriggerId());
    if (m_inputType == Template && asked != 0 && asked != Template) m_inputType = asked;
    if (m_streamType == Template && asked != 0 && asked != Template) m_streamType = asked;
  }
  Settle();
}

// --- record and drawing ---

void CInstModMatrix::LoadData(CArchive& ar, int) {
  int type = Template, inputs = 0, outputs = 0;
  ar >> type >> inputs >> outputs >> m_text;
  // Checked before the loops below create that many connectors.
  if (inputs < 0 || outputs < 0 || inputs > kMaxSavedConnectors || outputs > kMaxSavedConnectors)
    throw std::runtime_error(FormatString("Schematic Load: damaged connector counts (%d, %d) of a modulation matrix", inputs, outputs).str());
  m_streamType = m_inputType = m_savedType = MapOldConnectorType(type);
  for (int k = 0; k < inputs; ++k) AddInput(Template, 0, 2 * GetInputCount() + 3);
  for (int k = 0; k < outputs; ++k) AddOutput(m_streamType, 6, 2 * GetOutputCount() + 3);
  ApplyTypes();
  // The free connectors at the end are Template, as Trim leaves them, so a link of another type
  // can be tried on them.
  if (!m_inputs.empty()) m_inputs.back()->SetType(Template);
  if (!m_outputs.empty()) m_outputs.back()->SetType(Template);
  // Works from the saved text without asking input 0. When the input later delivers the same text,
  // ReadRouting sees no change.
  Parse();
}

void CInstModMatrix::SaveData(CArchive& ar) {
  ar << m_inputType << GetInputCount() - 2 << GetOutputCount() - 2 << m_text;
}

Gdiplus::RectF CInstModMatrix::GetRect(float zoom) {
  // One row more than the longer side, and at least 3. With 4 inputs and 2 outputs there are 5
  // rows and a height of 11, which encloses the last input at 9.
  const int rows = std::max(3, std::max(GetInputCount(), GetOutputCount()) + 1);
  return Gdiplus::RectF((m_x - 1.0f) * zoom, m_y * zoom, static_cast<float>(SymbolWidth(this)) * zoom,
                        static_cast<float>(2 * rows + 1) * zoom);
}

Gdiplus::RectF CInstModMatrix::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, 8.0f, 2.0f);
}

void CInstModMatrix::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  CConnectorOut* first = GetOutput(0);
  if (!g || !first) return;
  Gdiplus::Pen pen(first->GetColourAt(0.0f), 0.4f * zoom);
  const float w = static_cast<float>(SymbolWidth(this));
  for (size_t k = 0; k < m_byInput.size(); ++k)
    for (int j : m_byInput[k])
      g->DrawLine(&pen, position.X * zoom, (position.Y + 5.0f + 2.0f * static_cast<float>(k)) * zoom,
                  (position.X + w - 2.0f) * zoom, (position.Y + 3.0f + 2.0f * static_cast<float>(j)) * zoom);
}

// --- the stream passes ---

void CInstModMatrix::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  // A call can come through each linked output, but only the first in a pass may allocate; a
  // second would move offsets already handed out.
  if (!IsStream() || passId == m_offsetPass) return;
  m_offsetPass = passId;
  m_outputOffsets.clear();
  // Each output, the free one included, gets 16 bytes for four float lanes. Three outputs from
  // 8192 on take 8192, 8208 and 8224, and the inputs continue from 8240.
  for (size_t j = 0; j < m_outputs.size(); ++j) {
    m_outputOffsets.push_back(nextOffset);
    nextOffset += 16;
  }
  for (int i = 1; i < GetInputCount(); ++i) m_inputs[static_cast<size_t>(i)]->R2L_AllocateOffsets(passId, nextOffset);
  m_offsetsAssigned = true;
}

int CInstModMatrix::R2L_GetOffset(DWORD, WORD outIndex) {
  return outIndex < m_outputOffsets.size() ? m_outputOffsets[outIndex] : 0;
}

void CInstModMatrix::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  if (!IsStream() || passId == m_initPass) return;
  m_initPass = passId;
  SetOwnSoundProcess(process);
  for (int i = 1; i < GetInputCount() - 1; ++i) m_inputs[static_cast<size_t>(i)]->R2L_InitData(passId, process);
}

// Has no pass check, unlike the neighbouring passes, because each output has its own routes and
// has to be walked for itself.
void CInstModMatrix::R2L_InitSound(DWORD passId, CSoundObject* sound, WORD outIndex) {
  if (!IsStream()) return;
  const std::vector<int>* routes = outIndex < m_byOutput.size() ? &m_byOutput[outIndex] : nullptr;
  for (int i = 1; i < GetInputCount() - 1; ++i) {
    CConnectorIn* input = m_inputs[static_cast<size_t>(i)];
    // Routes hold stream input numbers, one less than the connector index.
    if (routes && std::find(routes->begin(), routes->end(), i - 1) != routes->end()) {
      input->R2L_InitSound(passId, sound);
    } else if (!sound) {
      input->R2L_InitSound(passId, sound);
    } else if (!sound->selectedRoutesOnly) {
      // The flag is put back after each input, so the caller and the next routed input see the
      // context as it was passed in.
      const bool active = sound->active;
      sound->active = false;
      input->R2L_InitSound(passId, sound);
      sound->active = active;
    }
  }
}

// Input 0 (the matrix text) takes no part in the stream network.
void CInstModMatrix::L2R_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  FloodPolyEndPoints(*this, m_endPointPass, passId, collector, true, 1);
}

// Shares m_endPointPass with the forward walk; the boolean argument selects the direction.
void CInstModMatrix::R2L_GetPolyStreamEndPoints(DWORD passId, CStreamEndPoints* collector, WORD) {
  FloodPolyEndPoints(*this, m_endPointPass, passId, collector, false, 1);
}

// Code of the routed inputs is appended first, so their values are ready when the sums load them.
// For "0,0,1,0,1,2", output 0 becomes load input 0, add input 1, store; output 2 becomes load
// input 1, store.
void CInstModMatrix::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  // The pass is remembered per stage, since one pass id may be used for several stages.
  if (!IsStream() || stage < 0 || stage > 3 || passId == m_compilePass[stage]) return;
  m_compilePass[stage] = passId;
  for (size_t k = 0; k < m_byInput.size(); ++k)
    if (!m_byInput[k].empty()) m_inputs[k + 1]->R2L_Compile(passId, stage, buffer, position);
  bool unrouted = false;
  for (size_t j = 0; j < m_byOutput.size() && j < m_outputOffsets.size(); ++j) {
    const std::vector<int>& routes = m_byOutput[j];
    if (routes.empty()) {
      unrouted = true;
      continue;
    }
    // The + 1 steps over the text input. The first route loads and so replaces whatever the
    // register held; the others add to it.
    for (size_t r = 0; r < routes.size(); ++r)
      ModMatrixEmit(r == 0 ? kLoad : kModMatrixAdd, m_inputs[static_cast<size_t>(routes[r] + 1)]->GetOffset(passId), buffer, position);
    ModMatrixEmit(kStore, m_outputOffsets[j], buffer, position);
  }
  // Zeros for unrouted outputs are written in stage 1 alone, with one load serving all the stores.
  if (stage != 1 || !unrouted) return;
  ModMatrixEmit(kLoad, kZeroOffset, buffer, position);
  for (size_t j = 0; j < m_byOutput.size() && j < m_outputOffsets.size(); ++j)
    if (m_byOutput[j].empty()) ModMatrixEmit(kStore, m_outputOffsets[j], buffer, position);
}

void CInstModMatrix::R2L_SetInOutType(DWORD passId, int type, WORD) {
  if (passId == m_typePass) return;
  m_typePass = passId;
  CConnectorOut* first = GetOutput(0);
  const int current = first ? first->GetType() : 0;
  // A change is accepted only within the float streams or within the boolean streams; a request
  // across the two leaves everything as it is.
  const bool same = (IsConnectorTypeInClass(current, ClassFloatStream) && IsConnectorTypeInClass(type, ClassFloatStream)) ||
                    (IsConnectorTypeInClass(current, ClassBooleanStream) && IsConnectorTypeInClass(type, ClassBooleanStream));
  if (!same) return;
  // Both loops stop before the last connector, so the free ones stay Template.
  for (int i = 1; i < GetInputCount() - 1; ++i) {
    m_inputs[static_cast<size_t>(i)]->SetType(type);
    m_inputs[static_cast<size_t>(i)]->R2L_SetInOutType(passId, type);
  }
  for (int j = 0; j < GetOutputCount() - 1; ++j) m_outputs[static_cast<size_t>(j)]->SetType(type);
  m_streamType = m_inputType = type;
}

void CInstModMatrix::L2R_ReLink(DWORD passId, WORD) {
  if (passId == m_relinkPass) return;
  m_relinkPass = passId;
  for (size_t j = 0; j < m_byOutput.size() && j < m_outputs.size(); ++j) {
    // An output without routes takes nothing from the inputs, so a relink ends there.
    if (m_byOutput[j].empty()) continue;
    m_outputs[j]->L2R_OffsetChange(passId);
    m_outputs[j]->L2R_ReLink(passId);
  }
}

bool CInstModMatrix::L2R_StreamIsActive(DWORD passId, WORD) {
  if (passId == m_activePass) return m_activeCached;
  m_activePass = passId;
  // Set before the outputs are asked, so a feedback path that returns here in the same pass gets
  // false instead of recursing without end.
  m_activeCached = false;
  for (CConnectorOut* output : m_outputs)
    if (output->L2R_StreamIsActive(passId)) m_activeCached = true;
  return m_activeCached;
}
