// How a descriptor gives a component its connectors: one per pin, in pin order, with index i,
// the pin's position truncated to whole grid units and the pin's connector type.
#include "catalogue/PrimitiveSymbol.h"
#include "model/Connector.h"

namespace {
template <typename Connector>
void CreateConnectors(CInst* owner, const std::vector<CSymbolPin*>& pins, std::vector<Connector*>& connectors) {
  connectors.reserve(connectors.size() + pins.size());
  for (size_t i = 0; i < pins.size(); ++i) {
    const CSymbolPin* pin = pins[i];
    auto* connector = new Connector(owner, static_cast<int>(i), static_cast<int>(pin->m_x), static_cast<int>(pin->m_y));
    connector->SetTypeDescriptor(pin->m_type);
    connectors.push_back(connector);
  }
}
}  // namespace

void CPrimitiveSymbol::CreateOutputConnectors(CInst* owner, std::vector<CConnectorOut*>& outputs) const {
  CreateConnectors(owner, m_outputs, outputs);
}

void CPrimitiveSymbol::CreateInputConnectors(CInst* owner, std::vector<CConnectorIn*>& inputs) const {
  CreateConnectors(owner, m_inputs, inputs);
}
