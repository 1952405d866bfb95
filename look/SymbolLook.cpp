// How component descriptors look: the look table of the catalogue (catalogue/SymbolLookTable.h),
// which makes the drawn parts of every look (backgrounds, the standard look's title and pin and
// group labels, edit fields, the trigger button), lays out the standard look by measured texts
// and frees the parts; and the finding and drawing of a descriptor's parts (look/SymbolLook.h).
// The table registers itself as the program starts: this file is the library wbsymbollook, which
// the programs link whole (wbkinds), since nothing calls into it.
#include "look/SymbolLook.h"

#include <algorithm>
#include <cmath>

#include "catalogue/DescriptorRows.h"
#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/SymbolLookTable.h"
#include "look/SymbolParts.h"

// --- finding and drawing the parts ---

namespace wb {

void DrawSymbolItems(const CPrimitiveSymbol& symbol, Gdiplus::Graphics* graphics, float zoom, Gdiplus::PointF origin,
                     bool shadowPass) {
  for (CGraphicsObj* item : symbol.GetItems()) {
    if (!item->IsVisible()) continue;
    if (!shadowPass) {
      item->Draw(graphics, zoom, origin);
    } else if (auto* element = dynamic_cast<CGOPrimitiveElement*>(item); element && element->IsBackground()) {
      static_cast<CGOPrimitiveBackground*>(element)->DrawShadowIfVisible(graphics, zoom, origin);
    }
  }
}

CGraphicsObj* FindSymbolItem(const CPrimitiveSymbol& symbol, int id) {
  for (CGraphicsObj* item : symbol.GetItems())
    if (item->GetId() == id) return item;
  return nullptr;
}

CGOPrimitiveBackground* FindSymbolOutlineItem(const CPrimitiveSymbol& symbol) {
  for (CGraphicsObj* item : symbol.GetItems())
    if (auto* element = dynamic_cast<CGOPrimitiveElement*>(item); element && element->IsBackground())
      return static_cast<CGOPrimitiveBackground*>(element);
  return nullptr;
}

std::vector<CGOStdPrimitiveLabel*> SymbolPinLabelItems(const CPrimitiveSymbol& symbol, bool inputs) {
  const int id = inputs ? kInputLabelId : kOutputLabelId;
  std::vector<CGOStdPrimitiveLabel*> labels;
  for (CGraphicsObj* item : symbol.GetItems())
    if (item->GetId() == id)
      if (auto* label = dynamic_cast<CGOStdPrimitiveLabel*>(item)) labels.push_back(label);
  std::stable_sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->GetRow() < b->GetRow(); });
  return labels;
}

}  // namespace wb

// --- the look table ---

namespace {

using wb::descriptors::Part;
using wb::descriptors::PartClass;

CGraphicsObj* NewPart(const Part& part) {
  const Gdiplus::RectF rect(part.x, part.y, part.w, part.h);
  const CString text = part.text ? part.text : "";
  switch (part.cls) {
    case PartClass::EditBackground: return new CGOEditPrimitiveBackground(part.kind, rect);
    case PartClass::EditArea: return new CGOEditPrimitiveEditArea(part.kind, rect);
    case PartClass::InlineBackground: return new CGOInlinePrimitiveBackground(part.kind, text, rect);
    case PartClass::RoundBackground: return new CGORoundPrimitiveBackground(part.kind, text, rect);
    case PartClass::TriggerButton: return new CGOTriggerPrimitiveButton(rect);
    case PartClass::StdBackground: return new CGOStdPrimitiveBackground(rect);
    case PartClass::StdTitle: return new CGOStdPrimitiveTitle(rect, text, part.kind != 0);
    case PartClass::DragArea: return new CGOEditPrimitiveDragArea(rect);
    case PartClass::InOutBackground: return new CGOInOutPrimitiveBackground(part.kind, text, rect);
  }
  return nullptr;
}

CGraphicsObj* NewPinLabel(bool input, int row, const CString& text, float middleGap) {
  if (input) return new CGOStdPrimitiveInputLabel(row, text, middleGap);
  return new CGOStdPrimitiveOutputLabel(row, text, middleGap);
}

CGraphicsObj* NewGroupLabel(bool input, int firstRow, int rowCount, const CString& text) {
  if (input) return new CGOStdPrimitiveInputGroupLabel(firstRow, rowCount, text);
  return new CGOStdPrimitiveOutputGroupLabel(firstRow, rowCount, text);
}

void DeletePart(CGraphicsObj* part) { delete part; }

// --- layout of the standard look ---

// A pin's label or the label of a group of pins, on either side.
bool IsPinLabel(int id) {
  return id == kInputGroupLabelId || id == kOutputGroupLabelId || id == kInputLabelId || id == kOutputLabelId;
}

void LayoutStd(Gdiplus::Graphics* measuring, CPrimitiveSymbol& symbol) {
  const std::vector<CGraphicsObj*>& items = symbol.GetItems();
  if (items.size() < 2 || items[0]->GetId() != kStdBackgroundId || items[1]->GetId() != kStdTitleId) throw 42;

  // The lowest pin (or the body) decides the height and the number of rows.
  Gdiplus::RectF body = symbol.GetBody();
  float lowest = body.Height;
  for (const auto* pins : {&symbol.GetInputs(), &symbol.GetOutputs()})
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
  if (body.Width > h) h = body.Width;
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
  body.Width = h + 2;
  body.Height = height;
  symbol.SetBody(body);
  for (CSymbolPin* pin : symbol.GetOutputs()) pin->m_x = h;
}

constexpr wb::SymbolLookTable kSymbolLook = {NewPart, NewPinLabel, NewGroupLabel, LayoutStd, DeletePart};

[[maybe_unused]] const bool SymbolLookRegistered = (wb::RegisterSymbolLook(&kSymbolLook), true);

}  // namespace
