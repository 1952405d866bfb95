// The math evaluator component.
#include "components/logic/InstMathEvaluator.h"

#include <algorithm>
#include <cmath>

#include "catalogue/PrimitiveSymbol.h"
#include "look/GrownBody.h"
#include "look/SymbolParts.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

namespace {
const char* const kNotAvailable = "*n/a";
constexpr int kMathEvaluatorDefaultWidth = 11;  // without a descriptor
}  // namespace

CInstMathEvaluator::CInstMathEvaluator(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstGrownBody(typeId, parent, position) {
  // m_width leaves out the two pin columns: the default body width of 11 gives 9.
  m_width = DefaultWidth() - 2;
  QueueForAfterLoad();
}

CInstMathEvaluator::~CInstMathEvaluator() = default;

float CInstMathEvaluator::DefaultWidth() const {
  return m_symbol ? m_symbol->GetBody().Width : static_cast<float>(kMathEvaluatorDefaultWidth);
}

// Moves the outputs to the right edge and keeps their rows. Has to follow each change of m_width,
// or the pins stay at the old edge.
void CInstMathEvaluator::PlaceOutputs() {
  for (CConnectorOut* output : m_outputs) {
    const Gdiplus::PointF at = output->GetPosition();
    output->SetOffset(static_cast<int>(std::lround(m_width)), static_cast<int>(at.Y) - m_y);
  }
}

void CInstMathEvaluator::CompileText() {
  CConnectorIn* text = GetInput(0);
  const CString expression = text ? text->GetString(NewTriggerId()) : CString();
  // Names of the previous text would otherwise still count as variables and keep their pins.
  m_evaluator.ClearVariables();
  m_compiled = m_evaluator.Compile(expression.GetString());
  if (m_compiled && m_evaluator.GetVariableCount() > static_cast<size_t>(kMaxVariables)) {
    // More names than the record can count pins for: refused as a text that does not compile.
    m_evaluator.Clear();
    m_evaluator.ClearVariables();
    m_compiled = false;
  }
}

// Input 0 is the text, so variable k (from 0) belongs to input k + 1. Without removeSurplus, pins
// beyond the variables stay and are labelled as not available.
void CInstMathEvaluator::AdjustInputs(bool removeSurplus) {
  const int wanted = static_cast<int>(std::min<size_t>(m_evaluator.GetVariableCount(), kMaxVariables));
  m_spares.Restore(
      m_inputs, 1, wanted, [](CConnectorIn*) { return ConnectorTypes::Float; }, ConnectorTypes::Float,
      [this](int i) { AddInput(ConnectorTypes::Float, 0, 2 * i + 3); });
  if (removeSurplus) m_spares.Keep(m_inputs, 1, wanted);
  const std::vector<std::string> names = m_evaluator.GetVariableNames();
  for (int i = 1; i < GetInputCount(); ++i) {
    m_inputs[i]->SetType(ConnectorTypes::Float);
    m_inputs[i]->SetLabel(i <= wanted ? CString(names[i - 1].c_str()) : CString(kNotAvailable));
  }
}

void CInstMathEvaluator::BindAndEvaluate() {
  const DWORD id = NewTriggerId();
  for (int i = 1; i < GetInputCount(); ++i) {
    // Pins are matched to variables by label, so AdjustInputs must have set the labels first; a
    // pin whose label names no variable is skipped.
    if (double* variable = m_evaluator.FindVariable(m_inputs[i]->GetLabel().GetString()))
      *variable = m_inputs[i]->GetFloat(id);
  }
  double value = 0;
  // A failed evaluation gives 0 rather than the previous result.
  m_result = m_evaluator.Evaluate(value) ? static_cast<float>(value) : 0.0f;
}

void CInstMathEvaluator::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // A text that did not compile is tried again at each trigger, at a variable's input too. Once
  // compiled, it is read again only on a trigger at input 0.
  if (inIndex == 0 || !m_compiled) {
    CompileText();
    AdjustInputs(true);
  }
  // Comes before the trigger is sent, because R2L_GetFloat only hands out the stored result.
  BindAndEvaluate();
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

float CInstMathEvaluator::R2L_GetFloat(DWORD, WORD) { return m_result; }

void CInstMathEvaluator::AfterLoad() {
  CompileText();
  // Surplus pins are kept after a load, and nothing is evaluated: the output answers the saved
  // result until the first trigger.
  AdjustInputs(false);
}

void CInstMathEvaluator::LoadData(CArchive& ar, int) {
  BYTE count = 0;
  float width = 0;
  ar >> count >> width >> m_result;
  // A width that is not finite or is below the default is replaced by the default, so the body
  // never loads narrower than its descriptor.
  m_width = std::isfinite(width) ? std::max(width, DefaultWidth() - 2) : DefaultWidth() - 2;
  while (GetInputCount() - 1 < count) AddInput(ConnectorTypes::Float, 0, 2 * GetInputCount() + 3);
  PlaceOutputs();
}

void CInstMathEvaluator::SaveData(CArchive& ar) {
  ar << static_cast<BYTE>(std::clamp(GetInputCount() - 1, 0, kMaxVariables)) << m_width << m_result;
}

bool CInstMathEvaluator::Resize(Gdiplus::SizeF size) {
  // The size includes the pin columns. With a default width of 11, a width of 14.6 gives 13, and 8
  // gives 9.
  const float width = std::round(std::max(size.Width, DefaultWidth()) - 2);
  if (width == m_width) return false;
  m_width = width;
  PlaceOutputs();
  return true;
}

void CInstMathEvaluator::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  if (m_width <= 2) return;
  // Labels go by position: inputs up to this count show their names, later ones the not-available
  // mark.
  const int names = static_cast<int>(std::min<size_t>(m_evaluator.GetVariableCount(), kMaxVariables));
  const float room = m_width - 2;
  for (int i = 1; i < GetInputCount(); ++i) {
    const CString full = i <= names ? m_inputs[i]->GetLabel() : CString(kNotAvailable);
    if (full.IsEmpty()) continue;
    wb::DrawFittedPinLabel(g, zoom, position, true, i, full,
                           Gdiplus::RectF(0, 2.0f * static_cast<float>(i) + 2.2f, room, 1.6f));
  }
}
