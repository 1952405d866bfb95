// wirebench descriptor ID: the descriptor of a component kind as the editor builds it: id, name,
// look, flags, body rectangle, every input and output pin (index, connector type, position,
// label, help text) and the drawn parts. Standard looks are laid out, as the command line runs
// in run mode 0.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/DescriptorRows.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolParts.h"
#include "tools/Command.h"

namespace {

// Walks the table in its order and joins the names of the set bits, so the order of the rows is
// the order of the output. A set bit without a row adds nothing, and flags made up only of such
// bits give "none", as 0 does; RunDescriptor prints the hex value beside the names, where these
// bits still show.
std::string FlagNames(DWORD flags) {
  static const struct {
    DWORD bit;
    const char* name;
  } kNames[] = {
      {CPrimitiveSymbol::FlagListed, "listed"},
      {CPrimitiveSymbol::FlagBit2, "0x2"},
      {CPrimitiveSymbol::FlagBit4, "0x4"},
      {CPrimitiveSymbol::FlagSuperseded, "superseded"},
      {CPrimitiveSymbol::FlagExperimental, "experimental"},
      {CPrimitiveSymbol::FlagDmx, "DMX"},
      {CPrimitiveSymbol::FlagKestrix, "Kestrix"},
      {CPrimitiveSymbol::FlagIRacing, "iRacing"},
      {CPrimitiveSymbol::FlagLabJack, "LabJack"},
      {CPrimitiveSymbol::FlagMeasurementComputing, "Measurement Computing"},
      {CPrimitiveSymbol::FlagNetvox, "Netvox"},
      {CPrimitiveSymbol::FlagOwl, "OWL"},
      {CPrimitiveSymbol::FlagPhidgets, "Phidgets"},
      {CPrimitiveSymbol::FlagWii, "Wii"},
      {CPrimitiveSymbol::FlagXBox, "XBox"},
      {CPrimitiveSymbol::FlagXimea, "Ximea"},
      {CPrimitiveSymbol::FlagSdkModule, "module library"},
  };
  std::string text;
  // The first name goes in bare and later ones after a comma: bits 0x2 and 0x4 give "0x2", then
  // "0x2, 0x4". The std::string makes this a string concatenation, since two char pointers cannot
  // be added.
  for (const auto& n : kNames)
    if (flags & n.bit) text += (text.empty() ? "" : ", ") + std::string(n.name);
  return text.empty() ? "none" : text;
}

// Inputs and outputs are each numbered from 0. An empty side still prints its heading, with a
// count of 0.
void PrintPins(const char* side, const std::vector<CSymbolPin*>& pins) {
  std::printf("%s: %zu\n", side, pins.size());
  for (size_t i = 0; i < pins.size(); ++i) {
    const CSymbolPin& pin = *pins[i];
    const int type = pin.GetConnectorType();
    std::printf("  %zu  type %d %-13s at %g, %g  label \"%s\"  help \"%s\"\n", i, type,
                GetConnectorTypeName(type).GetString(), pin.m_x, pin.m_y, pin.m_name.GetString(),
                pin.m_help.GetString());
  }
}

// The text a drawn part shows, if it has one.
const CString* PartText(const CGraphicsObj* item) {
  // The first cast that matches wins. The result points at the text GetText refers to, not at a
  // copy, so it must not be kept beyond the part.
  if (auto* p = dynamic_cast<const CGOStdPrimitiveTitle*>(item)) return &p->GetText();
  if (auto* p = dynamic_cast<const CGOStdPrimitiveLabel*>(item)) return &p->GetText();
  if (auto* p = dynamic_cast<const CGOStdPrimitiveGroupLabel*>(item)) return &p->GetText();
  if (auto* p = dynamic_cast<const CGOInlinePrimitiveBackground*>(item)) return &p->GetText();
  if (auto* p = dynamic_cast<const CGORoundPrimitiveBackground*>(item)) return &p->GetText();
  if (auto* p = dynamic_cast<const CGOInOutPrimitiveBackground*>(item)) return &p->GetText();
  return nullptr;
}

void PrintParts(const std::vector<CGraphicsObj*>& items) {
  std::printf("drawn parts: %zu\n", items.size());
  for (const CGraphicsObj* item : items) {
    const Gdiplus::RectF r = item->GetRect();
    std::printf("  %d  at %g, %g  size %g x %g", item->GetId(), r.X, r.Y, r.Width, r.Height);
    // A part of a kind without text gets no text column, while one whose text is empty prints text
    // "".
    if (const CString* text = PartText(item)) std::printf("  text \"%s\"", text->GetString());
    std::printf("\n");
  }
}

// Both refusals of the id come before the first printf, so a run that fails leaves standard output
// empty.
int RunDescriptor(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench descriptor ID\n");
    return 2;
  }
  int id = 0;
  std::string error;
  if (!wb::tool::ParseDescriptorId(args[0], id, error)) return wb::tool::Fail(error);
  const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
  // ParseDescriptorId checks only the range, and an id within it can still have no descriptor.
  if (!symbol) return wb::tool::Fail("type id " + std::to_string(id) + " has no descriptor");

  std::printf("id: %d\n", symbol->GetId());
  std::printf("name: %s\n", symbol->GetName().GetString());
  // Without a row the class and look lines are left out, so a reader of the output should go by
  // the labels, not by line positions.
  if (const wb::descriptors::Row* row = wb::descriptors::FindRow(symbol->GetId()))
    std::printf("class: %s\nlook: %s\n", row->className, wb::descriptors::LookName(row->look));
  std::printf("flags: 0x%x (%s)\n", static_cast<unsigned>(symbol->GetFlags()), FlagNames(symbol->GetFlags()).c_str());
  const Gdiplus::RectF& body = symbol->GetBody();
  std::printf("body: x %g, y %g, width %g, height %g\n", body.X, body.Y, body.Width, body.Height);
  std::string groups;
  for (const CString& text : symbol->GetGroupTexts()) groups += (groups.empty() ? "" : ", ") + text.str();
  std::printf("groups: %s\n", groups.empty() ? "none" : groups.c_str());
  PrintPins("inputs", symbol->GetInputs());
  PrintPins("outputs", symbol->GetOutputs());
  PrintParts(symbol->GetItems());
  return 0;
}

}  // namespace

namespace wb::tool {

// On failure id keeps its earlier value and only error is set.
bool ParseDescriptorId(const std::string& text, int& id, std::string& error) {
  // strtol sets errno on overflow but never clears it, so an ERANGE left by an earlier call would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // For an empty text strtol leaves end at the terminator, so the second test alone would let it
  // through as 0. "12x" stops at the x and is refused.
  if (text.empty() || *end != '\0') {
    error = "'" + text + "' is not a type id (a number)";
    return false;
  }
  // The range is checked on the long, before the cast to int: where long has 64 bits, 4294967450
  // fits and would narrow to 154, a plausible id. Where it has 32 bits, ERANGE catches it.
  if (errno == ERANGE || value < 1 || value >= wb::kPrimitiveSymbolSlots) {
    error = text + " is not a type id (1 to " + std::to_string(wb::kPrimitiveSymbolSlots - 1) + ")";
    return false;
  }
  id = static_cast<int>(value);
  return true;
}

}  // namespace wb::tool

// Command stores these strings as bare pointers, so they must live as long as the command list, as
// literals do.
WB_COMMAND("descriptor", "ID", "print the descriptor of a component type id: body, flags and pins", RunDescriptor);
