// How component descriptors look: the drawn parts of a descriptor (made, found, drawn and
// freed), the standard look with its pin and group labels, the set-up helpers of the other looks
// and the layout of the standard look, which sizes the body from measured texts. These are
// members and helpers of the catalogue's descriptors (catalogue/PrimitiveSymbol.h,
// catalogue/DescriptorRows.h) that only the drawing layer can define.
#include <algorithm>
#include <cmath>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/DescriptorRows.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolParts.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"

namespace {

bool EditorMode() { return RunMode() == 0; }

}  // namespace

void CPrimitiveSymbol::DeleteItems() {
  for (CGraphicsObj* item : m_items) delete item;
  m_items.clear();
}

// --- the standard look ---

void CPrimitiveSymbol::SetupStdPrimitive(const CString& name, bool titleFlag) {
  m_name = name;
  m_body = Gdiplus::RectF(-1, 0, 0, 2);
  if (!EditorMode()) return;
  AddItem(new CGOStdPrimitiveBackground(Gdiplus::RectF(0, 0, 9, 11)));
  AddItem(new CGOStdPrimitiveTitle(Gdiplus::RectF(0, 0, 9, 0), name, titleFlag));
}

namespace {
// The pin text rule: a pin without a help text shows no label and uses its name as help.
void ApplyPinTextRule(CString& name, CString& help) {
  if (help.IsEmpty()) {
    help = name;
    name.Empty();
  }
}
float StdPinY(int pin) { return 2.0f * static_cast<float>(pin) + 1.0f; }
}  // namespace

void CPrimitiveSymbol::AddStdInput(int pin, int type, const CString& name, const CString& help, float middleGap) {
  CString label = name, text = help;
  ApplyPinTextRule(label, text);
  AddInput(StdPinY(pin), type, label, text);
  if (EditorMode() && !label.IsEmpty()) AddItem(new CGOStdPrimitiveInputLabel(pin - 1, label, middleGap));
}

void CPrimitiveSymbol::AddStdOutput(int pin, int type, const CString& name, const CString& help, float middleGap) {
  CString label = name, text = help;
  ApplyPinTextRule(label, text);
  AddOutput(StdPinY(pin), type, label, text);
  if (EditorMode() && !label.IsEmpty()) AddItem(new CGOStdPrimitiveOutputLabel(pin - 1, label, middleGap));
}

namespace {
CString LoadText(UINT id) { return id ? wb::LoadStringResource(id) : CString(); }
}  // namespace

void CPrimitiveSymbol::AddStdInputById(int pin, int type, UINT nameId, UINT helpId, float middleGap) {
  AddStdInput(pin, type, LoadText(nameId), LoadText(helpId), middleGap);
}

void CPrimitiveSymbol::AddStdOutputById(int pin, int type, UINT nameId, UINT helpId, float middleGap) {
  AddStdOutput(pin, type, LoadText(nameId), LoadText(helpId), middleGap);
}

void CPrimitiveSymbol::AddInputGroupLabel(int firstPin, int pinCount, const CString& text) {
  if (EditorMode()) AddItem(new CGOStdPrimitiveInputGroupLabel(firstPin - 1, pinCount, text));
}

void CPrimitiveSymbol::AddOutputGroupLabel(int firstPin, int pinCount, const CString& text) {
  if (EditorMode()) AddItem(new CGOStdPrimitiveOutputGroupLabel(firstPin - 1, pinCount, text));
}

// --- drawn parts ---

void CPrimitiveSymbol::AddItem(CGraphicsObj* item) {
  if (item) m_items.push_back(item);
}

void CPrimitiveSymbol::DrawItems(Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin,
                                 bool shadowPass) const {
  for (CGraphicsObj* item : m_items) {
    if (!item->IsVisible()) continue;
    if (!shadowPass) {
      item->Draw(graphics, zoom, origin);
    } else if (auto* element = dynamic_cast<CGOPrimitiveElement*>(item); element && element->IsBackground()) {
      static_cast<CGOPrimitiveBackground*>(element)->DrawShadowIfVisible(graphics, zoom, origin);
    }
  }
}

CGraphicsObj* CPrimitiveSymbol::FindItemById(int id) const {
  for (CGraphicsObj* item : m_items)
    if (item->GetId() == id) return item;
  return nullptr;
}

CGOPrimitiveBackground* CPrimitiveSymbol::FindOutlineItem() const {
  for (CGraphicsObj* item : m_items)
    if (auto* element = dynamic_cast<CGOPrimitiveElement*>(item); element && element->IsBackground())
      return static_cast<CGOPrimitiveBackground*>(element);
  return nullptr;
}

std::vector<CGOStdPrimitiveLabel*> CPrimitiveSymbol::GetPinLabelItems(bool inputs) const {
  const int id = inputs ? kInputLabelId : kOutputLabelId;
  std::vector<CGOStdPrimitiveLabel*> labels;
  for (CGraphicsObj* item : m_items)
    if (item->GetId() == id)
      if (auto* label = dynamic_cast<CGOStdPrimitiveLabel*>(item)) labels.push_back(label);
  std::stable_sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->GetRow() < b->GetRow(); });
  return labels;
}

// --- set-up helpers of the looks ---

void SetupEditPrimitiveSymbol(CPrimitiveSymbol* symbol, int type, const CString& name) {
  const float w = type == ConnectorTypes::Boolean ? 10.0f : 14.0f;
  symbol->SetName(name);
  symbol->SetBody(Gdiplus::RectF(-1, -1, w, 4));
  symbol->AddInput(1, type, "", "");
  symbol->AddOutput(1, type, "", "");
  if (!EditorMode()) return;
  symbol->AddItem(new CGOEditPrimitiveBackground(0, Gdiplus::RectF(0, -0.4f, w - 2, 2.8f)));
  if (type == ConnectorTypes::Float || type == ConnectorTypes::Int) {
    symbol->AddItem(new CGOEditPrimitiveEditArea(0, Gdiplus::RectF(1, 0, w - 5, 2)));
    symbol->AddItem(new CGOEditPrimitiveDragArea(Gdiplus::RectF(w - 4, 0, 1, 2)));
  } else {
    symbol->AddItem(new CGOEditPrimitiveEditArea(0, Gdiplus::RectF(1, 0, w - 4, 2)));
  }
}

namespace {

constexpr int kNoPin = -1;

// The in/out look: a body WIDTH wide with an input of INPUTTYPE and an output of OUTPUTTYPE
// (kNoPin for none), and in the editor its background from LEFT, BACKGROUNDWIDTH wide.
void SetupInOutLook(CPrimitiveSymbol* symbol, int inputType, int outputType, int kind, const CString& name,
                    float width, float left, float backgroundWidth) {
  symbol->SetName(name);
  symbol->SetBody(Gdiplus::RectF(-1, 0, width, 2));
  if (inputType != kNoPin) symbol->AddInput(1, inputType, "", "");
  if (outputType != kNoPin) symbol->AddOutput(1, outputType, "", "");
  if (EditorMode())
    symbol->AddItem(new CGOInOutPrimitiveBackground(kind, name, Gdiplus::RectF(left, 0, backgroundWidth, 2)));
}

}  // namespace

void SetupInOutPrimitiveSymbol(CPrimitiveSymbol* symbol, int outputType, int kind, const CString& name,
                               float width) {
  SetupInOutLook(symbol, kNoPin, outputType, kind, name, width, -1, width - 1);
}

void SetupInOutSinkPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int kind, const CString& name,
                                   float width) {
  SetupInOutLook(symbol, inputType, kNoPin, kind, name, width, 0, width - 1);
}

void SetupInOutPassPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, int kind,
                                   const CString& name, float width) {
  SetupInOutLook(symbol, inputType, outputType, kind, name, width, 0, width - 2);
}

void SetupInlinePrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, const CString& name,
                                const CString& text, float width) {
  symbol->SetName(name);
  symbol->SetBody(Gdiplus::RectF(-1, 0, width, 2));
  symbol->AddInput(1, inputType, "", "");
  symbol->AddOutput(1, outputType, "", "");
  if (EditorMode())
    symbol->AddItem(new CGOInlinePrimitiveBackground(0, text, Gdiplus::RectF(0, 0.125f, width - 2, 1.75f)));
}

void SetupInlinePrimitiveSymbolById(CPrimitiveSymbol* symbol, int inputType, int outputType, UINT textId,
                                    float width) {
  const CString text = wb::LoadStringResource(textId);
  SetupInlinePrimitiveSymbol(symbol, inputType, outputType, text, text, width);
}

void SetupInlineSplitPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType1,
                                     int outputType2, const CString& name, const CString& text, float width) {
  symbol->SetName(name);
  symbol->SetBody(Gdiplus::RectF(-1, 0, width, 4));
  symbol->AddInput(1, inputType, "", "");
  symbol->AddOutput(1, outputType1, "", "");
  symbol->AddOutput(3, outputType2, "", "");
  if (EditorMode())
    symbol->AddItem(new CGOInlinePrimitiveBackground(0, text, Gdiplus::RectF(0, 0.125f, width - 2, 1.75f)));
}

void SetupRoundPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType1, int inputType2, int outputType,
                               int kind, const CString& name, const CString& text) {
  symbol->SetName(name);
  symbol->SetBody(Gdiplus::RectF(-1, 0, 6, 4));
  symbol->AddInput(1, inputType1, "", "");
  symbol->AddInput(3, inputType2, "", "");
  symbol->AddOutput(2, outputType, "", "");
  if (EditorMode()) symbol->AddItem(new CGORoundPrimitiveBackground(kind, text, Gdiplus::RectF(1, 1, 2, 2)));
}

// --- layout of the standard look ---

namespace {
// A pin's label or the label of a group of pins, on either side.
bool IsPinLabel(int id) {
  return id == kInputGroupLabelId || id == kOutputGroupLabelId || id == kInputLabelId || id == kOutputLabelId;
}
}  // namespace

void LayoutStdPrimitiveSymbol(Gdiplus::Graphics* measuring, CPrimitiveSymbol* symbol) {
  if (!EditorMode() || !measuring) return;
  std::vector<CGraphicsObj*>& items = symbol->m_items;
  if (items.size() < 2 || items[0]->GetId() != kStdBackgroundId || items[1]->GetId() != kStdTitleId) throw 42;

  // The lowest pin (or the body) decides the height and the number of rows.
  float lowest = symbol->m_body.Height;
  for (const auto* pins : {&symbol->m_inputs, &symbol->m_outputs})
    for (const CSymbolPin* pin : *pins) lowest = std::max(lowest, pin->m_y);
  const int rows = static_cast<int>(lowest) / 2;
  std::vector<float> in(static_cast<size_t>(rows)), out(in), gap(in);
  // Rows outside the body (a group label reaching past the last pin) are not counted.
  auto at = [rows](std::vector<float>& v, int row) -> float* {
    return row >= 0 && row < rows ? &v[static_cast<size_t>(row)] : nullptr;
  };
  auto add = [&](std::vector<float>& v, int row, float value) {
    if (float* cell = at(v, row)) *cell += value;
  };

  // First pass: measure the labels and add up what each row needs on either side.
  for (size_t i = 2; i < items.size(); ++i) {
    CGraphicsObj* item = items[i];
    const int id = item->GetId();
    if (!IsPinLabel(id)) continue;
    Gdiplus::RectF r = item->GetRect();
    r.Width = item->GetSize(measuring).Width;
    item->SetRect(r);
    if (id == kInputGroupLabelId || id == kOutputGroupLabelId) {
      auto* group = static_cast<CGOStdPrimitiveGroupLabel*>(item);
      if (group->GetText().IsEmpty()) continue;
      for (int row = group->GetFirstRow(); row < group->GetFirstRow() + group->GetRowCount(); ++row)
        add(id == kInputGroupLabelId ? in : out, row, r.Width);
    } else {
      auto* label = static_cast<CGOStdPrimitiveLabel*>(item);
      add(id == kInputLabelId ? in : out, label->GetRow(), r.Width);
      add(gap, label->GetRow(), label->GetMiddleGap());
    }
  }

  // The width inside the body: the title's, the starting width, and every row's needs.
  float h = std::ceil(items[1]->GetSize(measuring).Width);
  if (symbol->m_body.Width > h) h = symbol->m_body.Width;
  auto consider = [&h](float candidate) {
    if (candidate > h) h = std::trunc(candidate);
  };
  for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
    if (gap[r] > 0) {
      consider(2 * in[r] + gap[r] + 2);
      consider(2 * out[r] + gap[r] + 2);
    }
    consider(in[r] + out[r] + 2);
  }

  // Second pass: group label widths, then the output side aligned to the right edge.
  for (size_t i = 2; i < items.size(); ++i) {
    CGraphicsObj* item = items[i];
    const int id = item->GetId();
    if (!IsPinLabel(id)) continue;
    Gdiplus::RectF r = item->GetRect();
    if (id == kInputGroupLabelId || id == kOutputGroupLabelId) {
      auto* group = static_cast<CGOStdPrimitiveGroupLabel*>(item);
      if (group->GetText().IsEmpty()) {
        r.Width = h;
      } else {
        float widest = 0;
        for (int row = group->GetFirstRow(); row < group->GetFirstRow() + group->GetRowCount(); ++row)
          if (const float* cell = at(id == kInputGroupLabelId ? in : out, row)) widest = std::max(widest, *cell);
        r.Width = widest;
      }
    }
    if (id == kOutputGroupLabelId || id == kOutputLabelId) r.X = h - r.Width;
    item->SetRect(r);
  }

  const float height = lowest + 2;
  Gdiplus::RectF background = items[0]->GetRect();
  items[0]->SetRect(Gdiplus::RectF(background.X, background.Y, h, height));
  Gdiplus::RectF title = items[1]->GetRect();
  items[1]->SetRect(Gdiplus::RectF(title.X, title.Y, h, title.Height));
  symbol->m_body.Width = h + 2;
  symbol->m_body.Height = height;
  for (CSymbolPin* pin : symbol->m_outputs) pin->m_x = h;
}

// --- the drawn parts of the descriptor rows ---

namespace wb::descriptors {

CGraphicsObj* NewPart(const Part& part) {
  const Gdiplus::RectF rect(part.x, part.y, part.w, part.h);
  const CString text = part.text ? part.text : "";
  switch (part.cls) {
    case PartClass::EditBackground: return new CGOEditPrimitiveBackground(part.kind, rect);
    case PartClass::EditArea: return new CGOEditPrimitiveEditArea(part.kind, rect);
    case PartClass::InlineBackground: return new CGOInlinePrimitiveBackground(part.kind, text, rect);
    case PartClass::RoundBackground: return new CGORoundPrimitiveBackground(part.kind, text, rect);
    case PartClass::TriggerButton: return new CGOTriggerPrimitiveButton(rect);
  }
  return nullptr;
}

}  // namespace wb::descriptors
