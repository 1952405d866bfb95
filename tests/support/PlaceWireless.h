// Wireless outputs and inputs placed by name, their pin of a connector type, and labelled
// sub-modules to hold them, for the tests of wireless links.
#pragma once

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "tests/support/PlaceComponent.h"

namespace wb::test {

// An output of the wireless kind `typeId` (one of the WirelessOut ids).
inline CInstWirelessOut* PlaceWirelessOut(CInstCustom* module, int typeId, const char* name,
                                          int type = ConnectorTypes::Float) {
  auto* out = static_cast<CInstWirelessOut*>(Place(module, typeId));
  out->SetWirelessName(name);
  out->GetInput(0)->SetType(type);
  return out;
}

inline CInstWirelessIn* PlaceWirelessIn(CInstCustom* module, const char* name, int type = ConnectorTypes::Float) {
  auto* in = static_cast<CInstWirelessIn*>(Place(module, TypeIds::WirelessInStatic));
  in->SetWirelessName(name);
  in->GetOutput(0)->SetType(type);
  return in;
}

inline CInstCustom* PlaceSubModule(CInstCustom* module, const char* label) {
  auto* sub = static_cast<CInstCustom*>(Place(module, TypeIds::Custom));
  sub->SetLabel(label);
  return sub;
}

}  // namespace wb::test
