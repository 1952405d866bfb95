// The built-in modules of retired component kinds ("MODULE" resources 4500 to 4617). They are
// data: resources/binary/RETIRED/1.tsv lists, per resource, the module's label, the inner kinds
// that take over the retired kind's stored data and conversion (if any) and the module inputs and
// outputs with their connector types and labels. On first use each row is built as a module of real
// components and saved, at the current file version, into the resource store, where
// CInstCustom::LoadFromResource finds it as it finds any built-in module.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace wb {

struct RetiredModuleIo {
  int type;           // connector type
  std::string label;  // as CInst::SetLabel takes it
};

struct RetiredModuleRow {
  UINT resource;
  std::string label;
  // The component kinds inside that take over the retired kind's data and conversion, in order;
  // the first is the one a wiring "through" links.
  std::vector<int> innerTypes;
  std::vector<RetiredModuleIo> inputs;
  std::vector<RetiredModuleIo> outputs;
  // Module input i feeds the first inner kind's input i, its output j feeds module output j.
  bool wiredThrough = false;
  // Module input i feeds module output i: what reaches an input leaves by the output of its index.
  bool passed = false;
};

// Parses the table; throws std::runtime_error naming the line of a malformed row.
std::vector<RetiredModuleRow> ParseRetiredModuleTable(const std::string& text);
// The bytes of one "MODULE" resource for a row (u32 byte count, u16 file version, u16 type id 1,
// the module body record). Throws the errors of component creation (an inner kind not built).
std::vector<BYTE> BuildRetiredModule(const RetiredModuleRow& row);
// Builds every row of the embedded table whose resource is not present yet and whose components
// can be made in this build, and registers it; once per process.
void RegisterRetiredModules();

}  // namespace wb
