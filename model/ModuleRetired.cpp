// Building the "MODULE" resources of retired component kinds from their table.
#include "model/ModuleRetired.h"

#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"
#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/Resources.h"

namespace wb {

namespace {

// Turns a tab-separated table into stored module resources. RegisterRetiredModules parses the
// whole table first, then builds a temporary module for each row whose resource is missing, wires
// it, writes it to bytes and stores those. A malformed table therefore registers nothing, while a
// row that cannot be built is dropped alone. Split serves both levels of the format, tabs between
// columns and semicolons inside a cell, and an empty text gives it no cells at all.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(text);
  while (std::getline(in, cell, separator)) cells.push_back(cell);
  // getline reports nothing after a final separator, so "a;" would give one cell; the added empty
  // cell makes it two and keeps the column count exact.
  if (!text.empty() && text.back() == separator) cells.emplace_back();
  return cells;
}

// Accepts a number only when it fills the whole cell: for "12x" stoi returns 12 but uses 2 of 3
// characters, so the call falls through to the throw. Text without digits and values too large for
// int make stoi throw, and the empty handler leads them to the same error naming the line.
int ParseNumber(const std::string& text, int line) {
  try {
    size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  throw std::runtime_error("retired module table, line " + std::to_string(line) + ": not a number: \"" + text + "\"");
}

// "-" or a list "type:label;type:label".
std::vector<RetiredModuleIo> ParseIoList(const std::string& cell, int line) {
  std::vector<RetiredModuleIo> list;
  if (cell == "-") return list;
  // A trailing semicolon yields an empty item, which ParseNumber rejects.
  for (const std::string& item : Split(cell, ';')) {
    // Only the first colon divides, so "5:In:A" gives type 5 and label "In:A". Without a colon the
    // whole item is the type and the label stays empty.
    const size_t colon = item.find(':');
    RetiredModuleIo io;
    io.type = ParseNumber(item.substr(0, colon), line);
    if (colon != std::string::npos) io.label = item.substr(colon + 1);
    list.push_back(io);
  }
  return list;
}

}  // namespace

std::vector<RetiredModuleRow> ParseRetiredModuleTable(const std::string& text) {
  std::vector<RetiredModuleRow> rows;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the table.
    ++number;
    // getline splits at the line feed only; a carriage return left here would end up in the last
    // cell and spoil comparisons such as "pass".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = Split(line, '\t');
    if (cells.size() != 5 && cells.size() != 6)
      throw std::runtime_error("retired module table, line " + std::to_string(number) + ": expected 5 or 6 columns");
    RetiredModuleRow row;
    row.resource = static_cast<UINT>(ParseNumber(cells[0], number));
    row.label = cells[1];
    if (cells[2] != "-")
      for (const std::string& kind : Split(cells[2], ';')) row.innerTypes.push_back(ParseNumber(kind, number));
    row.inputs = ParseIoList(cells[3], number);
    row.outputs = ParseIoList(cells[4], number);
    // A missing sixth column and "-" both mean no wiring. Equal counts are required for "pass"
    // because the builder pairs inputs and outputs by index.
    if (cells.size() == 6 && cells[5] == "pass") {
      if (row.inputs.size() != row.outputs.size())
        throw std::runtime_error("retired module table, line " + std::to_string(number) +
                                 ": the wiring \"pass\" needs as many outputs as inputs");
      row.passed = true;
    } else if (cells.size() == 6 && cells[5] != "-") {
      // Any other word is refused here too, so a misspelt wiring stops the table instead of
      // yielding an unwired module.
      if (cells[5] != "through" || row.innerTypes.empty())
        throw std::runtime_error("retired module table, line " + std::to_string(number) +
                                 ": the wiring \"through\" needs an inner kind");
      row.wiredThrough = true;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<BYTE> BuildRetiredModule(const RetiredModuleRow& row) {
  // The module exists only to be written out; the unique_ptr also frees it when a component or
  // link cannot be made and an exception leaves the function.
  auto module = std::make_unique<CInstCustom>(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0));
  module->SetLabel(row.label.c_str());
  CModuleContents* contents = module->GetContents();
  auto place = [&](int typeId, float x, float y) {
    const float position[2] = {x, y};
    CInst* component = CreateComponentChecked(typeId, module.get(), position);
    contents->AddComponent(component);
    return component;
  };
  // The module inputs down the left (their output takes the type), the module outputs down the
  // right (their input does), 3 units apart.
  auto placeSide = [&](const std::vector<RetiredModuleIo>& ios, bool inputSide) {
    // Keeps the order of the table, since the wiring below uses the position in this list as the
    // connector index. Three entries land at y 2, 5 and 8.
    std::vector<CInst*> placed;
    float y = 2.0f;
    for (const RetiredModuleIo& io : ios) {
      CInst* c = place(inputSide ? TypeIds::AllIn : TypeIds::AllOut, inputSide ? 2.0f : 30.0f, y);
      if (inputSide)
        c->SetOutputType(0, io.type);
      else
        c->SetInputType(0, io.type);
      c->SetLabel(io.label.c_str());
      placed.push_back(c);
      y += 3.0f;
    }
    return placed;
  };
  const std::vector<CInst*> inputs = placeSide(row.inputs, true);
  const std::vector<CInst*> outputs = placeSide(row.outputs, false);
  CInst* inner = nullptr;
  float y = 2.0f;
  for (int kind : row.innerTypes) {
    CInst* component = place(kind, 15.0f, y);
    // Only the first inner component is remembered for wiring; later ones are placed below it, at
    // y 10, 18 and so on, without links.
    if (!inner) inner = component;
    y += 8.0f;
  }
  if (inner && row.wiredThrough) {
    // With two inputs and one output, input 0 feeds connector 0 of the inner component, input 1
    // feeds connector 1, and its output 0 feeds module output 0. A refused link abandons the whole
    // row.
    for (size_t i = 0; i < inputs.size(); ++i)
      if (!module->CreateLink(inputs[i], 0, inner, static_cast<int>(i)))
        throw std::runtime_error("retired module " + std::to_string(row.resource) + ": the inner kind has no input " +
                                 std::to_string(i));
    for (size_t j = 0; j < outputs.size(); ++j)
      if (!module->CreateLink(inner, static_cast<int>(j), outputs[j], 0))
        throw std::runtime_error("retired module " + std::to_string(row.resource) + ": the inner kind has no output " +
                                 std::to_string(j));
  }
  // Indexes the outputs by input number, so a row with this flag must have at least as many
  // outputs as inputs; the parser ensures equal counts.
  if (row.passed)
    for (size_t i = 0; i < inputs.size(); ++i)
      if (!module->CreateLink(inputs[i], 0, outputs[i], 0))
        throw std::runtime_error("retired module " + std::to_string(row.resource) + ": input " + std::to_string(i) +
                                 " cannot feed its output");
  module->RebuildConnectors();

  return WriteModuleBlob(*module);
}

void RegisterRetiredModules() {
  static std::once_flag once;
  // Both handlers keep errors inside the lambda, so the flag counts as done even after a failed
  // parse and the table is not tried again in this process.
  std::call_once(once, [] {
    const std::span<const BYTE> table = FindBinaryResource("RETIRED", 1);
    std::vector<RetiredModuleRow> rows;
    try {
      // The size is passed explicitly because the resource bytes need not end in a zero.
      rows = ParseRetiredModuleTable(std::string(reinterpret_cast<const char*>(table.data()), table.size()));
    } catch (const std::exception& e) {
      LogOnce("RetiredModuleTable", e.what());
      return;
    }
    for (const RetiredModuleRow& row : rows) {
      // A resource that already has content wins over the table row.
      if (!FindBinaryResource("MODULE", row.resource).empty()) continue;
      try {
        const std::vector<BYTE> bytes = BuildRetiredModule(row);
        SetBinaryResource("MODULE", row.resource, bytes);
      } catch (const std::exception& e) {
        // An inner kind not built yet: the resource stays missing, and the retired kind fails to
        // load with the missing-resource error.
        OutputDebugString(FormatString("retired module %u not built: %s\n", row.resource, e.what()).GetString());
      }
    }
  });
}

}  // namespace wb
