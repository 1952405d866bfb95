// The standard drawing tables: once registered, connectors colour their links from their type's
// symbol, and a connector without a type descriptor has no colour.
#include <gtest/gtest.h>

#include "look/ConnectorSymbol.h"
#include "look/SchematicDrawing.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

TEST(SchematicDrawing, ConnectorsColourTheirLinksFromTheirTypesSymbol) {
  wb::RegisterSchematicDrawing();
  wbtest::CProbe probe(nullptr, {Midi}, {Float});
  for (CConnectorBase* connector : {static_cast<CConnectorBase*>(probe.GetOutput(0)),
                                    static_cast<CConnectorBase*>(probe.GetInput(0))}) {
    const CGOConnectorSymbol* symbol = GetConnectorTypeSymbol(connector->GetType());
    ASSERT_NE(symbol, nullptr);
    for (float t : {0.0f, 0.5f, 1.0f}) {
      EXPECT_EQ(connector->GetColourAt(t), symbol->GetColourAt(t)) << t;
      EXPECT_EQ(connector->GetColourAt2(t), symbol->GetColourAt2(t)) << t;
    }
    EXPECT_NE(connector->GetColourAt(0), 0u);
    EXPECT_NE(connector->GetColourAt(1), connector->GetColourAt2(1));
  }
  probe.GetOutput(0)->SetType(999);  // no such type: no descriptor
  EXPECT_EQ(probe.GetOutput(0)->GetTypeDescriptor(), nullptr);
  EXPECT_EQ(probe.GetOutput(0)->GetColourAt(0.5f), 0u);
}

}  // namespace
