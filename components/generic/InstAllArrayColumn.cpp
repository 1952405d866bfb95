/*
 * Keeps a column of element pins on one side, opposite an array pin, all tied to one element kind.
 * A link change on the column side runs EnsureFreePin, Trim and ResolveKindFromLinks in that
 * order: the column gets its free last pin, surplus free pins go, and the kind is read from the
 * links that remain. Removed pins are parked as spares and used again. The kind is either fixed,
 * by a preset or a choice, or follows the links, and ApplyKind carries it to the pins of both
 * sides. The body is sized and drawn from the current pin count.
 */
#include "components/generic/InstAllArrayColumn.h"

#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

namespace {
// The width of the body without a descriptor.
constexpr float kDefaultWidth = 8.0f;
// The first file versions of the single-type record and of today's record.
constexpr int kFixedFlagVersion = 128;
constexpr int kCurrentRecordVersion = 148;

bool AllArrayColumnLists(const wb::ConnectorTypeList& list, int type) { return std::find(list.begin(), list.end(), type) != list.end(); }

// Takes the last spare pin into the column as its pin at the index, of the kind; false without a
// spare.
template <typename T>
bool ArrayColumnReuse(std::vector<T*>& spare, std::vector<T*>& column, int index, int kind) {
  // Pins are parked from the end of the column, so the last spare is the one that stood lowest:
  // after pins 5 and 4 were parked, 4 comes back first.
  if (spare.empty()) return false;
  T* pin = spare.back();
  spare.pop_back();
  pin->SetIndex(index);
  // ApplyKind does not reach spares, so the kind may have changed while the pin was parked.
  pin->SetType(kind);
  column.push_back(pin);
  return true;
}

}  // namespace

CInstAllArrayColumn::CInstAllArrayColumn(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                         bool columnOnInputs)
    : CInst(kindTypeId, parent, position), m_columnOnInputs(columnOnInputs), m_kind(ConnectorTypes::Template) {
  // An id other than the component's own may stand for a fixed element kind, which links then no
  // longer change.
  const int preset = typeId != kindTypeId ? wb::PresetElementKind(typeId) : ConnectorTypes::Template;
  if (preset != ConnectorTypes::Template) {
    m_fixed = true;
    // DropData, called inside, does not reach a derived override here, because the derived part is
    // not constructed yet.
    ApplyKind(preset);
  }
}

CInstAllArrayColumn::~CInstAllArrayColumn() {
  // Spares are no longer in the pin lists of the component, so they are deleted here.
  for (CConnectorIn* in : m_spareInputs) delete in;
  for (CConnectorOut* out : m_spareOutputs) delete out;
}

void CInstAllArrayColumn::L2R_TriggerId(DWORD triggerId, WORD) {
  // With the column on the outputs, the free last one is left out.
  const int outputs = m_columnOnInputs ? GetOutputCount() : GetOutputCount() - 1;
  for (int k = 0; k < outputs; ++k) GetOutput(k)->SendTrigger(triggerId);
}

wb::ConnectorTypeList CInstAllArrayColumn::GetInputTypes(int i) {
  if (i < 0 || i >= GetInputCount()) return {};
  return m_columnOnInputs ? wb::ElementTypeList() : wb::ArrayTypeList();
}

wb::ConnectorTypeList CInstAllArrayColumn::GetOutputTypes(int i) {
  if (i < 0 || i >= GetOutputCount()) return {};
  return m_columnOnInputs ? wb::ArrayTypeList() : wb::ElementTypeList();
}

void CInstAllArrayColumn::ApplyKind(int kind) {
  // Data built for the old kind goes before the new kind is set; an unchanged kind keeps it.
  if (kind != m_kind) DropData();
  m_kind = kind;
  const int arrayType = wb::ArrayTypeOfElementKind(kind);
  for (CConnectorIn* in : m_inputs) in->SetType(m_columnOnInputs ? kind : arrayType);
  for (CConnectorOut* out : m_outputs) out->SetType(m_columnOnInputs ? arrayType : kind);
}

bool CInstAllArrayColumn::ColumnPinLinked(int k) const {
  return m_columnOnInputs ? GetInput(k)->HasLinks() : GetOutput(k)->HasLinks();
}

template <typename T>
void CInstAllArrayColumn::MoveLastToSpare(std::vector<T*>& column, std::vector<T*>& spare) {
  spare.push_back(column.back());
  column.pop_back();
}

template <typename T>
void CInstAllArrayColumn::ReturnSpare(std::vector<T*>& column, std::vector<T*>& spare) {
  // Brings back the first linked spare and all those parked after it, which stood at lower
  // indices. With spares 5, 4, 3 and a link on 4, pins 3 and 4 return and 5 stays parked.
  const auto linked = std::find_if(spare.begin(), spare.end(), [](T* pin) { return pin->HasLinks(); });
  if (linked == spare.end()) return;
  std::vector<T*> back(linked, spare.end());
  spare.erase(linked, spare.end());
  // Backwards, as the pin parked last has the lowest index and must join the column first.
  for (auto it = back.rbegin(); it != back.rend(); ++it) {
    (*it)->SetIndex(static_cast<int>(column.size()));
    column.push_back(*it);
  }
}

void CInstAllArrayColumn::AddColumnPin() {
  const int index = GetColumnCount();
  const int kind = m_kind;
  if (m_columnOnInputs) {
    // Pin k sits at 2k + 3, so pins 0, 1 and 2 are at 3, 5 and 7.
    if (!ArrayColumnReuse(m_spareInputs, m_inputs, index, kind)) AddInput(kind, 0, 2 * index + 3);
  } else if (!ArrayColumnReuse(m_spareOutputs, m_outputs, index, kind)) {
    AddOutput(kind, 6, 2 * index + 3);
  }
}

void CInstAllArrayColumn::EnsureFreePin() {
  if (m_columnOnInputs) ReturnSpare(m_inputs, m_spareInputs);
  else ReturnSpare(m_outputs, m_spareOutputs);
  for (int k = 0; k < GetColumnCount(); ++k) {
    CConnectorBase* pin = m_columnOnInputs ? static_cast<CConnectorBase*>(GetInput(k)) : GetOutput(k);
    // Pins that came back from the spares may still carry an older kind.
    pin->SetType(m_kind);
  }
  const int n = GetColumnCount();
  // A pin is added only when the last one is in use, and the column stops growing at kMaxPins.
  if (n == 0 || !ColumnPinLinked(n - 1) || n >= kMaxPins) return;
  AddColumnPin();
}

void CInstAllArrayColumn::Trim() {
  // Looks at the last two pins, so one free pin remains: of four pins with only pin 0 linked, 3
  // and 2 go and 1 stays. A free pin between linked ones is kept, since removing it would shift
  // the others.
  while (GetColumnCount() >= 2 && !ColumnPinLinked(GetColumnCount() - 1) && !ColumnPinLinked(GetColumnCount() - 2)) {
    if (m_columnOnInputs) MoveLastToSpare(m_inputs, m_spareInputs);
    else MoveLastToSpare(m_outputs, m_spareOutputs);
  }
}

void CInstAllArrayColumn::ResolveKindFromLinks() {
  if (m_fixed) return;
  // The array side is asked first; the column's links can then only confirm its kind or contradict
  // it.
  int d = m_columnOnInputs ? wb::ElementKindOfArrayType(GetOutput(0)->L2R_GetInputType(NewTriggerId()))
                           : wb::ElementKindOfArrayType(GetInput(0)->GetFirstLinkSourceType());
  const DWORD scan = NewTriggerId();
  for (int k = 0; k < GetColumnCount(); ++k) {
    if (!ColumnPinLinked(k)) continue;
    const int f = m_columnOnInputs ? GetInput(k)->GetFirstLinkSourceType() : GetOutput(k)->L2R_GetInputType(scan);
    // Links that tell no element kind have no say.
    if (f == 0 || f == ConnectorTypes::Template || !AllArrayColumnLists(wb::ElementTypeList(), f)) continue;
    if (d == 0 || d == ConnectorTypes::Template) d = f;
    else if (d != f) return;
  }
  // Dropped even if the kind stays the same, since the links may now deliver other values;
  // ApplyKind drops only on a change.
  DropData();
  ApplyKind(d == 0 ? ConnectorTypes::Template : d);
}

void CInstAllArrayColumn::ChooseKind(int type) {
  // Choosing Template releases the kind, which is then taken from the links again.
  m_fixed = type != ConnectorTypes::Template;
  if (m_fixed) {
    DropData();
    ApplyKind(type);
    return;
  }
  EnsureFreePin();
  Trim();
  ResolveKindFromLinks();
}

void CInstAllArrayColumn::SetInputType(int i, int type) {
  if (i < 0 || i >= GetInputCount()) return;
  if (m_columnOnInputs) {
    // A type outside the list is ignored.
    if (AllArrayColumnLists(wb::ElementTypeList(), type)) ChooseKind(type);
  } else if (AllArrayColumnLists(wb::ArrayTypeList(), type)) {
    ChooseKind(wb::ElementKindOfArrayType(type));
  }
}

void CInstAllArrayColumn::SetOutputType(int i, int type) {
  if (i < 0 || i >= GetOutputCount()) return;
  if (!m_columnOnInputs) {
    if (AllArrayColumnLists(wb::ElementTypeList(), type)) ChooseKind(type);
  } else if (AllArrayColumnLists(wb::ArrayTypeList(), type)) {
    ChooseKind(wb::ElementKindOfArrayType(type));
  }
}

void CInstAllArrayColumn::AdaptInputTypes(int i) {
  if (i < 0 || i >= GetInputCount()) return;
  // A link on the array side leaves the column's length alone and can only change the kind.
  if (m_columnOnInputs) {
    EnsureFreePin();
    Trim();
  }
  ResolveKindFromLinks();
}

void CInstAllArrayColumn::AdaptOutputTypes(int i) {
  if (i < 0 || i >= GetOutputCount()) return;
  if (!m_columnOnInputs) {
    EnsureFreePin();
    Trim();
  }
  ResolveKindFromLinks();
}

void CInstAllArrayColumn::LoadData(CArchive& ar, int fileVersion) {
  DropData();
  BYTE fixed = 0;
  int kind = 0, extra = 0, ignored = 0;
  if (fileVersion >= kCurrentRecordVersion) {
    ar >> fixed >> kind >> extra;
  } else if (fileVersion >= kFixedFlagVersion) {
    // This record has a type for each side, the input side's first; only the column's is used, as
    // the array type follows from it.
    if (m_columnOnInputs) ar >> fixed >> kind >> extra >> ignored;
    else ar >> fixed >> ignored >> extra >> kind;
  } else if (m_columnOnInputs) {
    // The oldest input-column record has no flag and counts as fixed. Its pin number is one short
    // of the pins to add.
    ar >> extra >> ignored >> kind;
    fixed = 1;
    ++extra;
  } else {
    ar >> extra >> kind;
  }
  // A pin count that no link could reach marks a damaged record.
  if (extra < 0 || extra >= kMaxPins) throw CArchiveException(CArchiveException::badIndex);
  m_fixed = fixed != 0;
  kind = MapOldConnectorType(kind);
  // Set before the pins are added, so that they are made with the loaded kind. A value that is no
  // element kind becomes Template.
  ApplyKind(wb::IsElementKind(kind) ? kind : ConnectorTypes::Template);
  for (int k = 0; k < extra; ++k) AddColumnPin();
}

void CInstAllArrayColumn::SaveData(CArchive& ar) {
  // The count leaves out one pin, which LoadData does not add: four pins are saved as 3.
  ar << static_cast<BYTE>(m_fixed ? 1 : 0) << m_kind << (GetColumnCount() - 1);
}

// --- the body ---

float CInstAllArrayColumn::SymbolWidth() const { return m_symbol ? m_symbol->GetBody().Width : kDefaultWidth; }

float CInstAllArrayColumn::BodyHeight() const {
  // Four pins give a height of 11; the last one sits at 9, which leaves 2 below it.
  return 2.0f * static_cast<float>(std::max(GetInputCount(), GetOutputCount())) + 3.0f;
}

Gdiplus::RectF CInstAllArrayColumn::GetRect(float zoom) {
  // One unit wider than the drawn body on either side: at width 8 the body spans 0 to 6 and this
  // rectangle -1 to 7.
  return Gdiplus::RectF((m_x - 1) * zoom, m_y * zoom, SymbolWidth() * zoom, BodyHeight() * zoom);
}

Gdiplus::RectF CInstAllArrayColumn::GetLabelRect(Gdiplus::PointF position) {
  return Gdiplus::RectF(position.X, position.Y - 1.5f, 8.0f, 2.0f);
}

namespace {
// The standard look's background and title, grown to the column.
struct ColumnBody {
  CGOStdPrimitiveBackground background;
  CGOStdPrimitiveTitle title;
  ColumnBody(float width, float height, const CString& text)
      : background(Gdiplus::RectF(0, 0, width, height)), title(Gdiplus::RectF(0, 0, width, 0), text, true) {}
};

CString TitleText(const CPrimitiveSymbol* symbol) {
  // Without a symbol or a title item in it the text is empty.
  const auto* title = symbol ? dynamic_cast<const CGOStdPrimitiveTitle*>(wb::FindSymbolItem(*symbol, kStdTitleId)) : nullptr;
  return title ? title->GetText() : CString();
}

bool Meets(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  // Rectangles that only share an edge do not meet.
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}
}  // namespace

void CInstAllArrayColumn::GetOutline(Gdiplus::GraphicsPath* path, Gdiplus::PointF position, float zoom) {
  // The same size as in DrawBody, so the outline fits what is drawn; the title plays no part in
  // it.
  ColumnBody body(SymbolWidth() - 2, BodyHeight(), CString());
  body.background.AddOutlinePath(path, zoom, position);
}

void CInstAllArrayColumn::DrawBody(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom,
                                   const Gdiplus::RectF* clip, int) {
  if (!g || zoom == 0.0f) return;
  ColumnBody body(SymbolWidth() - 2, BodyHeight(), TitleText(m_symbol));
  if (wb::HighlightPassOn()) {
    // The shadow and this first round of connectors come before the background, which covers them
    // where they overlap.
    body.background.DrawShadowIfVisible(g, zoom, position);
    DrawConnectors(g, position, zoom, true);
  }
  body.background.Draw(g, zoom, position);
  body.title.Draw(g, zoom, position);
  if (clip) m_clip = *clip;
  DrawContents(g, position, zoom);
  // The clip holds for this one call, so a later call without a clip is not cut by an old
  // rectangle.
  m_clip.reset();
  if (HasError()) DrawErrorOutline(g, position, zoom);
  DrawConnectors(g, position, zoom, false);
  DrawLabel(g, position, zoom);
}

void CInstAllArrayColumn::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  const float room = SymbolWidth() - 3;
  // The free last pin gets no number.
  for (int k = 0; k + 1 < GetColumnCount(); ++k) {
    CString text;
    text.Format("%d", k);
    auto draw = [&](CGOStdPrimitiveLabel& label, auto placeX) {
      const float width = std::min(label.GetSize(g).Width, room);
      // The label's middle, 2k + 2.2 + 0.8, is 2k + 3, the offset of pin k.
      const Gdiplus::RectF at(placeX(width), 2.0f * static_cast<float>(k) + 2.2f, width, 1.6f);
      label.SetRect(at);
      const Gdiplus::RectF onScreen((position.X + at.X) * zoom, (position.Y + at.Y) * zoom, at.Width * zoom,
                                    at.Height * zoom);
      // The clip is compared after zooming, so the label's rectangle is brought to the same scale
      // first.
      if (!m_clip || Meets(onScreen, *m_clip)) label.Draw(g, zoom, position);
    };
    if (m_columnOnInputs) {
      CGOStdPrimitiveInputLabel label(k, text, 0);
      draw(label, [](float) { return 0.0f; });
    } else {
      CGOStdPrimitiveOutputLabel label(k, text, 0);
      const float width = SymbolWidth();
      // Ends the label at the body's right edge: at width 8 a label 2 wide starts at 4 and ends at
      // 6.
      draw(label, [width](float w) { return width - w - 2; });
    }
  }
}
