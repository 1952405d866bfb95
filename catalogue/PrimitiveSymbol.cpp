// Component descriptors: pins, the looks with their set-up helpers, questions and the
// process-wide table of 1200 slots. The drawn parts are made, laid out and freed through the look
// table that the drawing layer registers (catalogue/SymbolLookTable.h).
#include "catalogue/PrimitiveSymbol.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/DescriptorRows.h"
#include "catalogue/SymbolLookTable.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"

// --- the look table ---

namespace wb {
namespace {
std::atomic<const SymbolLookTable*> g_symbolLook{nullptr};
}  // namespace

// The release store pairs with the acquire load below, so a thread that sees the pointer also sees
// the table filled in. The table is not copied: it must outlive its registration and stay
// registered while any descriptor holds parts, because DeleteItems frees them through it.
void RegisterSymbolLook(const SymbolLookTable* table) { g_symbolLook.store(table, std::memory_order_release); }

const SymbolLookTable* RegisteredSymbolLook() { return g_symbolLook.load(std::memory_order_acquire); }
}  // namespace wb

namespace {
// The look table where drawn parts are made: in the editor, once the drawing layer has registered.
const wb::SymbolLookTable* EditorLook() { return RunMode() == 0 ? wb::RegisteredSymbolLook() : nullptr; }

using LookPart = wb::descriptors::Part;
using LookPartClass = wb::descriptors::PartClass;
}  // namespace

// --- pins ---

int CSymbolPin::GetConnectorType() const { return m_type ? m_type->number : 0; }

CPrimitiveSymbol::~CPrimitiveSymbol() {
  DeleteItems();
  for (CSymbolPin* pin : m_inputs) delete pin;
  for (CSymbolPin* pin : m_outputs) delete pin;
}

// --- drawn parts ---

void CPrimitiveSymbol::DeleteItems() {
  // Only the look table makes parts, so a descriptor with parts has a table to free them.
  if (const wb::SymbolLookTable* look = wb::RegisteredSymbolLook())
    for (CGraphicsObj* item : m_items) look->deletePart(item);
  m_items.clear();
}

// A null is dropped, so the look table can decline a part without leaving a hole in the list.
void CPrimitiveSymbol::AddItem(CGraphicsObj* item) {
  if (item) m_items.push_back(item);
}

void CPrimitiveSymbol::AddPart(const LookPart& part) {
  if (const wb::SymbolLookTable* look = wb::RegisteredSymbolLook()) AddItem(look->newPart(part));
}

// The type is resolved before anything is appended, so an unknown type leaves the pin list
// unchanged. Type 99 for an input of descriptor 12 throws "Symbol 12: input symbol 99 not found".
void CPrimitiveSymbol::AddPin(std::vector<CSymbolPin*>& pins, float x, float y, int type, const CString& name,
                              const CString& help, const char* side) {
  const wb::ConnectorTypeInfo* descriptor = wb::FindConnectorTypeInfo(type);
  if (!descriptor) throw FormatString("Symbol %d: %s symbol %d not found", GetId(), side, type);
  pins.push_back(new CSymbolPin(descriptor, name, help, x, y));
}

void CPrimitiveSymbol::AddInput(float y, int type, const CString& name, const CString& help) {
  AddPin(m_inputs, 0.0f, y, type, name, help, "input");
}

// The x is fixed from the width at call time, and a later SetBody does not move it. For a body at
// x -1 that is 14 wide, the output lies at 12, one unit inside the right edge at 13.
void CPrimitiveSymbol::AddOutput(float y, int type, const CString& name, const CString& help) {
  AddPin(m_outputs, m_body.Width - 2.0f, y, type, name, help, "output");
}

void CPrimitiveSymbol::AddText(const CString& text) {
  if (!text.IsEmpty()) m_groupTexts.push_back(text);
}

// --- the standard look ---

void CPrimitiveSymbol::SetupStdPrimitive(const CString& name, bool titleFlag) {
  m_name = name;
  // The width is provisional: until a caller or the layout sets it, outputs are placed at x -2.
  m_body = Gdiplus::RectF(-1, 0, 0, 2);
  if (!EditorLook()) return;
  // The layout expects the background and then the title as the first two parts, so nothing may be
  // added before them.
  AddPart({LookPartClass::StdBackground, 0, nullptr, 0, 0, 9, 11});
  AddPart({LookPartClass::StdTitle, titleFlag ? 1 : 0, name.GetString(), 0, 0, 9, 0});
}

namespace {
// The pin text rule: a pin without a help text shows no label and uses its name as help.
void ApplyPinTextRule(CString& name, CString& help) {
  // A pin named Gain without a help text gets the help Gain and no label; with a help text, both
  // stay as given. If both are empty, both stay empty.
  if (help.IsEmpty()) {
    help = name;
    name.Empty();
  }
}
// Pin 1 lies at y 3 and pin 2 at y 5, so an empty slot leaves a gap of two units.
float StdPinY(int pin) { return 2.0f * static_cast<float>(pin) + 1.0f; }
CString TextOfId(UINT id) { return id ? wb::LoadStringResource(id) : CString(); }

// A standard look's pin with the pin text rule, and in the editor its label part.
void AddStdPin(CPrimitiveSymbol& symbol, bool input, int pin, int type, const CString& name, const CString& help,
               float middleGap) {
  CString label = name, text = help;
  ApplyPinTextRule(label, text);
  if (input)
    symbol.AddInput(StdPinY(pin), type, label, text);
  else
    symbol.AddOutput(StdPinY(pin), type, label, text);
  // The pin exists in every run mode, its label only in the editor. The look table is given an
  // index from 0, hence pin - 1.
  if (const wb::SymbolLookTable* look = EditorLook(); look && !label.IsEmpty())
    symbol.AddItem(look->newPinLabel(input, pin - 1, label, middleGap));
}
}  // namespace

void CPrimitiveSymbol::AddStdInput(int pin, int type, const CString& name, const CString& help, float middleGap) {
  AddStdPin(*this, true, pin, type, name, help, middleGap);
}

void CPrimitiveSymbol::AddStdOutput(int pin, int type, const CString& name, const CString& help, float middleGap) {
  AddStdPin(*this, false, pin, type, name, help, middleGap);
}

void CPrimitiveSymbol::AddStdInputById(int pin, int type, UINT nameId, UINT helpId, float middleGap) {
  AddStdInput(pin, type, TextOfId(nameId), TextOfId(helpId), middleGap);
}

void CPrimitiveSymbol::AddStdOutputById(int pin, int type, UINT nameId, UINT helpId, float middleGap) {
  AddStdOutput(pin, type, TextOfId(nameId), TextOfId(helpId), middleGap);
}

// A group over pins 3 and 4 is passed as index 2 with count 2. Unlike a pin label, a group label
// is asked for even when its text is empty.
void CPrimitiveSymbol::AddInputGroupLabel(int firstPin, int pinCount, const CString& text) {
  if (const wb::SymbolLookTable* look = EditorLook()) AddItem(look->newGroupLabel(true, firstPin - 1, pinCount, text));
}

void CPrimitiveSymbol::AddOutputGroupLabel(int firstPin, int pinCount, const CString& text) {
  if (const wb::SymbolLookTable* look = EditorLook()) AddItem(look->newGroupLabel(false, firstPin - 1, pinCount, text));
}

void LayoutStdPrimitiveSymbol(Gdiplus::Graphics* measuring, CPrimitiveSymbol* symbol) {
  if (const wb::SymbolLookTable* look = EditorLook(); look && measuring) look->layoutStd(measuring, *symbol);
}

// --- set-up helpers of the looks ---

void SetupEditPrimitiveSymbol(CPrimitiveSymbol* symbol, int type, const CString& name) {
  const float w = type == ConnectorTypes::Boolean ? 10.0f : 14.0f;
  symbol->SetName(name);
  // Set before AddOutput, which reads the width: the output lies at x 8 for Boolean and at 12
  // otherwise.
  symbol->SetBody(Gdiplus::RectF(-1, -1, w, 4));
  symbol->AddInput(1, type, "", "");
  symbol->AddOutput(1, type, "", "");
  if (!EditorLook()) return;
  symbol->AddPart({LookPartClass::EditBackground, 0, nullptr, 0, -0.4f, w - 2, 2.8f});
  // Number types give the last unit of the edit area to the drag area. With w 14 the edit area
  // runs from 1 to 10 and the drag area from 10 to 11; without a drag area it runs from 1 to 11.
  if (type == ConnectorTypes::Float || type == ConnectorTypes::Int) {
    symbol->AddPart({LookPartClass::EditArea, 0, nullptr, 1, 0, w - 5, 2});
    symbol->AddPart({LookPartClass::DragArea, 0, nullptr, w - 4, 0, 1, 2});
  } else {
    symbol->AddPart({LookPartClass::EditArea, 0, nullptr, 1, 0, w - 4, 2});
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
  if (EditorLook()) symbol->AddPart({LookPartClass::InOutBackground, kind, name.GetString(), left, 0, backgroundWidth, 2});
}

// The inline background of the inline looks, in the editor.
void AddInlineBackground(CPrimitiveSymbol* symbol, const CString& text, float width) {
  // The background runs from the input's centre at x 0 to the output's at width - 2, and its
  // height leaves 0.125 free above and below within two units.
  if (EditorLook()) symbol->AddPart({LookPartClass::InlineBackground, 0, text.GetString(), 0, 0.125f, width - 2, 1.75f});
}

}  // namespace

void SetupInOutPrimitiveSymbol(CPrimitiveSymbol* symbol, int outputType, int kind, const CString& name,
                               float width) {
  // With width 10 the body spans -1 to 9. The background runs from the left edge at -1 to 8, the
  // centre of the output.
  SetupInOutLook(symbol, kNoPin, outputType, kind, name, width, -1, width - 1);
}

void SetupInOutSinkPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int kind, const CString& name,
                                   float width) {
  // With width 10 the background runs from the input's centre at 0 to the right edge of the body
  // at 9.
  SetupInOutLook(symbol, inputType, kNoPin, kind, name, width, 0, width - 1);
}

void SetupInOutPassPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, int kind,
                                   const CString& name, float width) {
  // With a pin on both sides the background stops at both centres, 0 and 8 for width 10.
  SetupInOutLook(symbol, inputType, outputType, kind, name, width, 0, width - 2);
}

void SetupInlinePrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType, const CString& name,
                                const CString& text, float width) {
  symbol->SetName(name);
  symbol->SetBody(Gdiplus::RectF(-1, 0, width, 2));
  symbol->AddInput(1, inputType, "", "");
  symbol->AddOutput(1, outputType, "", "");
  AddInlineBackground(symbol, text, width);
}

void SetupInlinePrimitiveSymbolById(CPrimitiveSymbol* symbol, int inputType, int outputType, UINT textId,
                                    float width) {
  const CString text = wb::LoadStringResource(textId);
  SetupInlinePrimitiveSymbol(symbol, inputType, outputType, text, text, width);
}

void SetupInlineSplitPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType, int outputType1,
                                     int outputType2, const CString& name, const CString& text, float width) {
  symbol->SetName(name);
  // The height of 4 makes room for the second output at y 3; the background still covers only the
  // upper two units.
  symbol->SetBody(Gdiplus::RectF(-1, 0, width, 4));
  symbol->AddInput(1, inputType, "", "");
  symbol->AddOutput(1, outputType1, "", "");
  symbol->AddOutput(3, outputType2, "", "");
  AddInlineBackground(symbol, text, width);
}

void SetupRoundPrimitiveSymbol(CPrimitiveSymbol* symbol, int inputType1, int inputType2, int outputType,
                               int kind, const CString& name, const CString& text) {
  symbol->SetName(name);
  // Width 6 puts the output at x 4, and its y lies midway between the inputs. The 2 by 2
  // background is centred on the body at (2, 2).
  symbol->SetBody(Gdiplus::RectF(-1, 0, 6, 4));
  symbol->AddInput(1, inputType1, "", "");
  symbol->AddInput(3, inputType2, "", "");
  symbol->AddOutput(2, outputType, "", "");
  if (EditorLook()) symbol->AddPart({LookPartClass::RoundBackground, kind, text.GetString(), 1, 1, 2, 2});
}

// --- questions ---

bool CPrimitiveSymbol::HasPinOfConnectorType(int type) const {
  // The test runs one way: a pin of one of these three stream types also accepts the types of its
  // class, while a pin of any other type matches only its own number.
  auto accepts = [type](const CSymbolPin* pin) {
    switch (const int own = pin->GetConnectorType()) {
      case ConnectorTypes::Stream: return own == type || IsConnectorTypeInClass(type, ConnectorTypes::ClassFloatStream);
      case ConnectorTypes::StreamBoolean:
        return own == type || IsConnectorTypeInClass(type, ConnectorTypes::ClassBooleanStream);
      case ConnectorTypes::StreamDouble:
        return own == type || IsConnectorTypeInClass(type, ConnectorTypes::ClassDoubleStream);
      default: return own == type;
    }
  };
  return std::any_of(m_inputs.begin(), m_inputs.end(), accepts) ||
         std::any_of(m_outputs.begin(), m_outputs.end(), accepts);
}

bool CPrimitiveSymbol::HasTag(const CString& tag) const {
  return std::find(m_tags.begin(), m_tags.end(), tag) != m_tags.end();
}

// --- the table ---

namespace {

using PrimitiveSymbolTable = std::array<CPrimitiveSymbol*, wb::kPrimitiveSymbolSlots>;

// The array holds plain pointers, so nothing is deleted when the program ends unless
// FreePrimitiveSymbols has been called.
PrimitiveSymbolTable& Slots() {
  static PrimitiveSymbolTable slots{};
  return slots;
}

}  // namespace

CPrimitiveSymbol** GetPrimitiveSymbolTable() {
  // The initialiser runs once, and threads that arrive meanwhile wait for it. No builder may call
  // this function or GetPrimitiveSymbol with a valid id, because re-entering the initialisation is
  // undefined. After FreePrimitiveSymbols the table is not built again and its slots stay null.
  static CPrimitiveSymbol** const table = [] {
    CPrimitiveSymbol** t = Slots().data();
    std::fill_n(t, wb::kPrimitiveSymbolSlots, nullptr);
    BuildPrimitiveSymbolTable(t);
    return t;
  }();
  return table;
}

CPrimitiveSymbol* GetPrimitiveSymbol(int id) {
  // Slot 0 exists but is never handed out here. The range test comes first, so an id outside it
  // does not trigger the build.
  if (id < 1 || id >= wb::kPrimitiveSymbolSlots) return nullptr;
  return GetPrimitiveSymbolTable()[id];
}

CPrimitiveSymbol* NewPrimitiveSymbol(CPrimitiveSymbol** table, int id) {
  // Negative ids are refused like ids past the end, instead of writing before the table.
  if (id < 0 || id >= wb::kPrimitiveSymbolSlots) throw "Symbols array is too small";
  // Created before the old descriptor is deleted, so a failed allocation leaves the slot as it
  // was.
  auto* symbol = new CPrimitiveSymbol(id);
  delete table[id];  // a slot is built once; a second build replaces it rather than leaking it
  table[id] = symbol;
  return symbol;
}

namespace wb {
// Setting each slot to null makes a second call harmless and lets the same table be built again.
void FreePrimitiveSymbolTable(CPrimitiveSymbol** table) {
  for (int id = 0; id < kPrimitiveSymbolSlots; ++id) {
    delete table[id];
    table[id] = nullptr;
  }
}
}  // namespace wb

// Takes the slots directly, because GetPrimitiveSymbolTable would first build the whole table if
// nothing had used it yet.
void FreePrimitiveSymbols() { wb::FreePrimitiveSymbolTable(Slots().data()); }
