// wirebench types: the connector-type table, one line a type: number, name, type classes.
#include <cstdio>

#include "catalogue/ConnectorTypes.h"
#include "tools/Command.h"

namespace {

int RunTypes(const std::vector<std::string>& args) {
  if (!args.empty()) return wb::tool::UsageError("types takes no arguments, not " + args[0]);
  std::printf("%-4s %-14s %s\n", "no", "name", "classes");
  for (int type = 0; type < ConnectorTypes::Count; ++type) {
    const wb::ConnectorTypeInfo* info = wb::FindConnectorTypeInfo(type);
    // Numbers without an entry in the table are passed over, so the printed numbers can have gaps.
    if (!info) continue;
    std::string classes;
    // Tries classes 0 to 16 in turn and joins the hits with commas: a type in 1 and 4 gives "1,4",
    // and one in none prints "-" below.
    for (int c = 0; c <= 16; ++c)
      if (IsConnectorTypeInClass(type, c)) classes += (classes.empty() ? "" : ",") + std::to_string(c);
    std::string name = type == 0 ? "(none)" : GetConnectorTypeName(type).str();
    std::printf("%-4d %-14s %s\n", type, name.c_str(), classes.empty() ? "-" : classes.c_str());
  }
  return 0;
}

}  // namespace

WB_COMMAND("types", "", "print the connector types: number, name, type classes", RunTypes);
