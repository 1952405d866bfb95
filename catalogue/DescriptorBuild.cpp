// The descriptor builders: each row of the generated definitions becomes one descriptor in its
// slot, built by the steps of its look, then its flag bits and group texts. A standard
// descriptor is laid out last, also when a step of its block throws. The table runs the five
// builders with a measuring graphics in run mode 0.
#include <algorithm>
#include <iterator>
#include <memory>

#include "catalogue/DescriptorRows.h"
#include "catalogue/LayoutGuard.h"
#include "catalogue/PrimitiveSymbol.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "platform/gdiplus/MeasuringSurface.h"

namespace wb::descriptors {
namespace {

#include "catalogue/DescriptorRows.inc"

// A literal, even an empty one, wins over the id. Without a literal, id 0 means no text and gives
// an empty string without a resource lookup.
CString Text(const char* literal, UINT id) {
  if (literal) return literal;
  return id ? LoadStringResource(id) : CString();
}

void AddParts(CPrimitiveSymbol* symbol, const Row& row) {
  for (int i = 0; i < row.partCount; ++i) symbol->AddPart(row.parts[i]);
}

// Adds the group labels of one side from *next on whose first slot is at most slot (all of that
// side for slot -1). The labels are in row order: inputs first, each side by first slot.
void AddGroupLabels(CPrimitiveSymbol* symbol, const Row& row, bool output, int slot, int* next) {
  // Both sides share the cursor, so output labels are reached only once the input labels are used
  // up. With labels at slots 1 and 4 and pins 1 to 4, pin 1 adds the first label, pins 2 and 3 add
  // nothing and pin 4 adds the second.
  for (; *next < row.labelCount; ++*next) {
    const GroupLabel& label = row.labels[*next];
    if (label.output != output || (slot >= 0 && label.firstSlot > slot)) return;
    const CString text = Text(label.text, label.textId);
    if (output)
      symbol->AddOutputGroupLabel(label.firstSlot, label.count, text);
    else
      symbol->AddInputGroupLabel(label.firstSlot, label.count, text);
  }
}

void BuildStd(CPrimitiveSymbol* symbol, const Row& row) {
  SetupStdPrimitiveSymbol(symbol, row.nameId, row.titleFlag);
  // AddOutput reads the body width at the moment of the call, so a minimum width has to be in
  // place before the pins. A minWidth of 12 puts the outputs at x 10; without one the width is
  // still 0 and they start at x -2.
  if (row.minWidth != 0) {
    Gdiplus::RectF body = symbol->GetBody();
    body.Width = row.minWidth;
    symbol->SetBody(body);
  }
  int label = 0;
  // The inputs and then the outputs, each side's group labels before its pins and after them.
  for (const bool outputs : {false, true}) {
    const Pin* pins = outputs ? row.outputs : row.inputs;
    const int count = outputs ? row.outputCount : row.inputCount;
    for (int i = 0; i < count; ++i) {
      const Pin& pin = pins[i];
      AddGroupLabels(symbol, row, outputs, pin.slot, &label);
      if (outputs && pin.texts)
        symbol->AddStdOutputById(pin.slot, pin.type, pin.nameId, pin.helpId, pin.labelGap);
      else if (outputs)
        symbol->AddStdOutput(pin.slot, pin.type, "", "", pin.labelGap);
      else if (pin.texts)
        symbol->AddStdInputById(pin.slot, pin.type, pin.nameId, pin.helpId, pin.labelGap);
      else
        symbol->AddStdInput(pin.slot, pin.type, "", "", pin.labelGap);
    }
    // Slot -1 takes the labels of this side that start beyond its last pin. It also moves the
    // cursor past the inputs; a leftover input label would keep the output labels from being
    // added.
    AddGroupLabels(symbol, row, outputs, -1, &label);
  }
  AddParts(symbol, row);
  // One non-zero value sets both width and height, so a row that gives one must give the other.
  // Outputs already added keep the x taken from the earlier width.
  if (row.body[2] != 0 || row.body[3] != 0) {
    Gdiplus::RectF body = symbol->GetBody();
    body.Width = row.body[2];
    body.Height = row.body[3];
    symbol->SetBody(body);
  }
}

// Direct and Custom rows: name, drawn parts (Custom: in the editor only), body, then the pins,
// so that the outputs lie at the body width - 2.
void BuildDirect(CPrimitiveSymbol* symbol, const Row& row) {
  symbol->SetName(Text(row.name, row.nameId));
  // AddPart tests only for a registered look table, not for the run mode, so this condition is
  // what keeps a Custom row's parts out of the other run modes.
  if (row.look == Look::Direct || RunMode() == 0) AddParts(symbol, row);
  symbol->SetBody(Gdiplus::RectF(row.body[0], row.body[1], row.body[2], row.body[3]));
  for (int i = 0; i < row.inputCount; ++i) {
    const Pin& pin = row.inputs[i];
    symbol->AddInput(pin.y, pin.type, "", pin.texts ? LoadStringResource(pin.helpId) : CString());
  }
  for (int i = 0; i < row.outputCount; ++i) {
    const Pin& pin = row.outputs[i];
    symbol->AddOutput(pin.y, pin.type, "", pin.texts ? LoadStringResource(pin.helpId) : CString());
  }
}

// The look's steps; the generator has checked that the row has the pins its look takes.
void BuildLook(CPrimitiveSymbol* symbol, const Row& row) {
  const CString name = Text(row.name, row.nameId);
  const float width = row.body[2];
  switch (row.look) {
    case Look::Std: BuildStd(symbol, row); break;
    case Look::Edit: SetupEditPrimitiveSymbol(symbol, row.inputs[0].type, name); break;
    case Look::Inline:
      // Without literals and with one id for both, name and drawn text are the same string, so the
      // helper loads it once and passes it twice.
      if (!row.name && !row.text && row.textId == row.nameId)
        SetupInlinePrimitiveSymbolById(symbol, row.inputs[0].type, row.outputs[0].type, row.textId, width);
      else
        SetupInlinePrimitiveSymbol(symbol, row.inputs[0].type, row.outputs[0].type, name,
                                   Text(row.text, row.textId), width);
      break;
    case Look::Inline2:
      SetupInlineSplitPrimitiveSymbol(symbol, row.inputs[0].type, row.outputs[0].type, row.outputs[1].type, name,
                                      Text(row.text, row.textId), width);
      break;
    case Look::Source: SetupInOutPrimitiveSymbol(symbol, row.outputs[0].type, row.kind, name, width); break;
    case Look::Sink: SetupInOutSinkPrimitiveSymbol(symbol, row.inputs[0].type, row.kind, name, width); break;
    case Look::Pass:
      SetupInOutPassPrimitiveSymbol(symbol, row.inputs[0].type, row.outputs[0].type, row.kind, name, width);
      break;
    case Look::Round:
      SetupRoundPrimitiveSymbol(symbol, row.inputs[0].type, row.inputs[1].type, row.outputs[0].type, row.kind, name,
                                Text(row.text, row.textId));
      break;
    case Look::Direct:
    case Look::Custom: BuildDirect(symbol, row); break;
  }
  // This has to follow the switch, which creates the pins. The empty test protects front() for a
  // Source row, which has no input. On a Std row the pin's label is already decided, so only its
  // help changes.
  if (row.inputHelpId && !symbol->GetInputs().empty())
    symbol->GetInputs().front()->m_help = LoadStringResource(row.inputHelpId);
}

void BuildRow(CPrimitiveSymbol** table, const Row& row, Gdiplus::Graphics* measuring) {
  // The table owns the descriptor from here on, so if a later step throws, the partly built
  // descriptor stays in its slot and is freed with the table.
  CPrimitiveSymbol* symbol = NewPrimitiveSymbol(table, row.id);
  // Declared before the first step, so that its destructor runs after the flags and group texts.
  // Other looks pass null and are not laid out.
  wb::CStdLayoutGuard layout(measuring, row.look == Look::Std ? symbol : nullptr);
  BuildLook(symbol, row);
  symbol->AddFlags(row.flags);
  for (int i = 0; i < row.groupCount; ++i) symbol->AddText(LoadStringResource(row.groups[i]));
}

template <size_t N>
void BuildRows(CPrimitiveSymbol** table, const Row (&rows)[N], Gdiplus::Graphics* measuring) {
  for (const Row& row : rows) BuildRow(table, row, measuring);
}

// Joins the five arrays into one, since a span and a binary search need contiguous rows. The
// copies are shallow: pins, parts, labels and groups are still those the original rows point to.
struct AllRowsTable {
  Row rows[std::size(kRows1) + std::size(kRows2) + std::size(kRows3) + std::size(kRows4) + std::size(kRows5)];
  constexpr AllRowsTable() : rows{} {
    // The copy order must keep the ids ascending over the joined array, because FindRow searches
    // it by bisection.
    Row* next = rows;
    next = std::copy(std::begin(kRows1), std::end(kRows1), next);
    next = std::copy(std::begin(kRows2), std::end(kRows2), next);
    next = std::copy(std::begin(kRows3), std::end(kRows3), next);
    next = std::copy(std::begin(kRows4), std::end(kRows4), next);
    std::copy(std::begin(kRows5), std::end(kRows5), next);
  }
};
// Being constexpr, it is filled at compile time, so AllRows and FindRow work even during the
// static initialisation of other files.
constexpr AllRowsTable kAllRows;

}  // namespace

const char* LookName(Look look) {
  switch (look) {
    case Look::Std: return "Std";
    case Look::Edit: return "Edit";
    case Look::Inline: return "Inline";
    case Look::Inline2: return "Inline2";
    case Look::Source: return "Source";
    case Look::Sink: return "Sink";
    case Look::Pass: return "Pass";
    case Look::Round: return "Round";
    case Look::Direct: return "Direct";
    case Look::Custom: return "Custom";
  }
  return "";
}

std::span<const Row> AllRows() { return kAllRows.rows; }

const Row* FindRow(int id) {
  std::span<const Row> rows = AllRows();
  // The search stops at the first id not below the key, which need not equal it. If the rows went
  // from 295 to 318, id 300 would stop at 318, and the comparison below turns that into null.
  auto it = std::lower_bound(rows.begin(), rows.end(), id, [](const Row& r, int key) { return r.id < key; });
  return it != rows.end() && it->id == id ? &*it : nullptr;
}

}  // namespace wb::descriptors

void BuildPrimitiveSymbols1(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring) {
  wb::descriptors::BuildRows(table, wb::descriptors::kRows1, measuring);
}

void BuildPrimitiveSymbols2(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring) {
  wb::descriptors::BuildRows(table, wb::descriptors::kRows2, measuring);
}

void BuildPrimitiveSymbols3(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring) {
  wb::descriptors::BuildRows(table, wb::descriptors::kRows3, measuring);
}

void BuildPrimitiveSymbols4(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring) {
  wb::descriptors::BuildRows(table, wb::descriptors::kRows4, measuring);
}

void BuildPrimitiveSymbols5(CPrimitiveSymbol** table, Gdiplus::Graphics* measuring) {
  wb::descriptors::BuildRows(table, wb::descriptors::kRows5, measuring);
}

// NewPrimitiveSymbol deletes what a slot holds, so the caller has to pass slots that are null or
// own a descriptor.
void BuildPrimitiveSymbolTable(CPrimitiveSymbol** table) {
  std::unique_ptr<wb::CMeasuringSurface> surface;
  // The surface lives until the function ends, so the raw graphics pointer stays valid for all
  // five builders. In other run modes it is null and LayoutStdPrimitiveSymbol does nothing.
  if (RunMode() == 0) surface = std::make_unique<wb::CMeasuringSurface>();
  Gdiplus::Graphics* measuring = surface ? surface->GetGraphics() : nullptr;
  BuildPrimitiveSymbols1(table, measuring);
  BuildPrimitiveSymbols2(table, measuring);
  BuildPrimitiveSymbols3(table, measuring);
  BuildPrimitiveSymbols4(table, measuring);
  BuildPrimitiveSymbols5(table, measuring);
}

void SetupStdPrimitiveSymbol(CPrimitiveSymbol* symbol, UINT nameId, bool titleFlag) {
  symbol->SetupStdPrimitive(wb::LoadStringResource(nameId), titleFlag);
}
