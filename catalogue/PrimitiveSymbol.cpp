// Component descriptors: pins, questions and the process-wide table of 1200 slots. The drawn parts,
// the looks and their layout are the drawing layer's (look/SymbolLook.cpp).
#include "catalogue/PrimitiveSymbol.h"

#include <algorithm>
#include <array>

#include "catalogue/ConnectorTypes.h"

// --- pins ---

int CSymbolPin::GetConnectorType() const { return m_type ? m_type->number : 0; }

CPrimitiveSymbol::~CPrimitiveSymbol() {
  DeleteItems();
  for (CSymbolPin* pin : m_inputs) delete pin;
  for (CSymbolPin* pin : m_outputs) delete pin;
}

void CPrimitiveSymbol::AddPin(std::vector<CSymbolPin*>& pins, float x, float y, int type, const CString& name,
                              const CString& help, const char* side) {
  const wb::ConnectorTypeInfo* descriptor = wb::FindConnectorTypeInfo(type);
  if (!descriptor) throw FormatString("Symbol %d: %s symbol %d not found", GetId(), side, type);
  pins.push_back(new CSymbolPin(descriptor, name, help, x, y));
}

void CPrimitiveSymbol::AddInput(float y, int type, const CString& name, const CString& help) {
  AddPin(m_inputs, 0.0f, y, type, name, help, "input");
}

void CPrimitiveSymbol::AddOutput(float y, int type, const CString& name, const CString& help) {
  AddPin(m_outputs, m_body.Width - 2.0f, y, type, name, help, "output");
}

void CPrimitiveSymbol::AddText(const CString& text) {
  if (!text.IsEmpty()) m_groupTexts.push_back(text);
}

// --- questions ---

bool CPrimitiveSymbol::HasPinOfConnectorType(int type) const {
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

PrimitiveSymbolTable& Slots() {
  static PrimitiveSymbolTable slots{};
  return slots;
}

}  // namespace

CPrimitiveSymbol** GetPrimitiveSymbolTable() {
  static CPrimitiveSymbol** const table = [] {
    CPrimitiveSymbol** t = Slots().data();
    std::fill_n(t, wb::kPrimitiveSymbolSlots, nullptr);
    BuildPrimitiveSymbolTable(t);
    return t;
  }();
  return table;
}

CPrimitiveSymbol* GetPrimitiveSymbol(int id) {
  if (id < 1 || id >= wb::kPrimitiveSymbolSlots) return nullptr;
  return GetPrimitiveSymbolTable()[id];
}

CPrimitiveSymbol* NewPrimitiveSymbol(CPrimitiveSymbol** table, int id) {
  // Negative ids are refused like ids past the end, instead of writing before the table.
  if (id < 0 || id >= wb::kPrimitiveSymbolSlots) throw "Symbols array is too small";
  auto* symbol = new CPrimitiveSymbol(id);
  delete table[id];  // a slot is built once; a second build replaces it rather than leaking it
  table[id] = symbol;
  return symbol;
}

namespace wb {
void FreePrimitiveSymbolTable(CPrimitiveSymbol** table) {
  for (int id = 0; id < kPrimitiveSymbolSlots; ++id) {
    delete table[id];
    table[id] = nullptr;
  }
}
}  // namespace wb

void FreePrimitiveSymbols() { wb::FreePrimitiveSymbolTable(Slots().data()); }
