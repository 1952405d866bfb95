// The pin texts of the kinds whose texts live in resources/strings/catalogue.txt say what each pin
// does: the table of pin roles (fixtures/pin_roles.tsv, written by scripts/pin-roles.py) holds,
// for every pin whose role the kinds' design notes name, the label and help text the editor must
// show beside that role; and a few kinds are spelled out here pin by pin, with the labels drawn
// beside their pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/PrimitiveSymbol.h"
#include "look/SymbolLook.h"
#include "look/SymbolParts.h"
#include "tests/support/DescriptorKinds.h"

namespace {

using wb::test::Kind;

struct RoleRow {
  int line = 0;
  int id = 0;
  bool input = true;
  size_t index = 0;
  std::string label, help, role;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

std::vector<RoleRow> ReadRoles() {
  std::ifstream file(std::string(WB_TEST_DATA_DIR) + "/fixtures/pin_roles.tsv");
  EXPECT_TRUE(file.good()) << "fixtures/pin_roles.tsv";
  std::vector<RoleRow> rows;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = SplitTabs(line);
    RoleRow row;
    row.line = number;
    char side[4] = {};
    unsigned index = 0;
    if (fields.size() != 6 || std::sscanf(fields[2].c_str(), "%3s %u", side, &index) != 2 ||
        (std::string(side) != "in" && std::string(side) != "out")) {
      ADD_FAILURE() << "pin_roles.tsv:" << number << ": expected 6 fields, the third \"in N\" or \"out N\"";
      continue;
    }
    row.id = std::stoi(fields[0]);
    row.input = std::string(side) == "in";
    row.index = index;
    row.label = fields[3];
    row.help = fields[4];
    row.role = fields[5];
    rows.push_back(row);
  }
  return rows;
}

const std::vector<CSymbolPin*>& Pins(int id, bool input) {
  return input ? Kind(id).GetInputs() : Kind(id).GetOutputs();
}

// Every pin of the table shows the label and help text written beside its role, once.
TEST(PinRoles, TheEditorShowsTheTextsOfTheTable) {
  const std::vector<RoleRow> rows = ReadRoles();
  EXPECT_GT(rows.size(), 900u);
  std::set<std::tuple<int, bool, size_t>> seen;
  std::vector<std::string> wrong;
  for (const RoleRow& row : rows) {
    EXPECT_TRUE(seen.insert({row.id, row.input, row.index}).second) << "pin_roles.tsv:" << row.line << " twice";
    EXPECT_FALSE(row.role.empty()) << "pin_roles.tsv:" << row.line;
    const std::vector<CSymbolPin*>& pins = Pins(row.id, row.input);
    if (row.index >= pins.size()) {
      wrong.push_back("pin_roles.tsv:" + std::to_string(row.line) + ": no such pin");
      continue;
    }
    const CSymbolPin& pin = *pins[row.index];
    if (pin.m_name.str() != row.label || pin.m_help.str() != row.help)
      wrong.push_back("pin_roles.tsv:" + std::to_string(row.line) + ": " + std::to_string(row.id) +
                      (row.input ? " in " : " out ") + std::to_string(row.index) + " shows \"" + pin.m_name.str() +
                      "\" / \"" + pin.m_help.str() + "\", the table \"" + row.label + "\" / \"" + row.help + "\"");
  }
  EXPECT_EQ(wrong, std::vector<std::string>());
}

// A role that only names a connector type ("String", "Trigger (9)") cannot show a label that
// says something else than what the pin does: every row says what its pin does.
TEST(PinRoles, EveryRoleSaysWhatThePinDoes) {
  std::set<std::string> types = {"Inv"};  // the short name the notes give the Invisible type
  for (int t = 1; t < 64; ++t)
    if (const wb::ConnectorTypeInfo* info = wb::FindConnectorTypeInfo(t)) {
      types.insert(GetConnectorTypeName(t).str());
      types.insert(info->name);
      types.insert(info->family);
    }
  ASSERT_TRUE(types.count("Trigger") && types.count("BitmapArray") && types.count("Paint Tool"));
  std::vector<std::string> bare;
  for (const RoleRow& row : ReadRoles()) {
    // The roles of a pin, " / " between them; a type may carry its number ("Trigger (9)").
    bool onlyTypes = true;
    for (size_t start = 0; onlyTypes && start <= row.role.size();) {
      const size_t end = std::min(row.role.find(" / ", start), row.role.size());
      std::string part = row.role.substr(start, end - start);
      const size_t number = part.find(" (");
      if (number != std::string::npos && part.back() == ')' &&
          part.find_first_not_of("0123456789", number + 2) == part.size() - 1)
        part.resize(number);
      onlyTypes = types.count(part) > 0;
      start = end + 3;
    }
    if (onlyTypes) bare.push_back("pin_roles.tsv:" + std::to_string(row.line) + ": " + row.role);
  }
  EXPECT_EQ(bare, std::vector<std::string>());
}

// Kinds whose labels once named other pins' roles, pin by pin: the label (empty where the pin has
// only a help text) and the text drawn beside the pin.
TEST(PinRoles, LabelsOfKindsThatNamedOtherPins) {
  const struct {
    int id;
    bool input;
    std::vector<std::string> labels;
  } kinds[] = {
      // GSM modem: board number, text, number, queue, remove oldest, remove all.
      {1005, true, {"Board", "Text", "Number", "Send", "Remove oldest", "Remove all"}},
      {1005, false, {"Board state", "Signal", "Send state", "Waiting", "Texts", "Senders"}},
      // Frequency counter: the filter before the timeout, the time before the count, per channel;
      // input 1 (the address) keeps its text from the device pin table.
      {1028, true,
       {"Open", "Serial", "Enabled", "Filter", "Timeout", "Reset", "Enabled", "Filter", "Timeout", "Reset"}},
      {1028, false, {"Attached", "Frequency", "Time", "Count", "Frequency", "Time", "Count"}},
      // Energy monitor: start, read, selected sensor; the started flag and the selected value.
      {1032, true, {"Start", "Read", "Sensor"}},
      {1032, false, {"Started", "Status", "Ids", "Values", "Value"}},
      // Message box: text before caption, icon before buttons.
      {18, true, {"Show", "Text", "Caption", "Icon", "Buttons"}},
      // File dialog: filter, mode, title, folder, file, extension.
      {103, true, {"Open", "Filter", "Mode", "Title", "Folder", "File", "Extension"}},
      // Up/down counter: step and reset, then maximum, minimum, mode and reset value.
      {257, true, {"Step", "Reset", "Maximum", "Minimum", "Mode", "Reset value"}},
      // Biquad response: the six coefficients, the frequency range, points, rate and options.
      {356, true,
       {"b0", "b1", "b2", "a0", "a1", "a2", "Start frequency", "End frequency", "Points", "Sample rate", "Decibels",
        "Log scale"}},
      // Array: value, index, set, clear, array in, insert, remove.
      {391, true, {"Value", "Index", "Set", "Clear", "Array", "Insert", "Remove"}},
      // Wave-table reader: the table, then frequency, phase offset and sync.
      {1184, true, {"Table", "Frequency", "Phase", "Sync"}},
      // System time: the day of the week first, then day, month and year.
      {484, false, {"Weekday", "Day", "Month", "Year", "Hour", "Minute", "Second", "Millisecond"}},
      // If-then-else: mode, value, operator, if, then, else.
      {1006, true, {"Mode", "Value", "Operator", "If", "Then", "Else"}},
      // Host information: output 0 the host's text (empty from a VST 3 host), output 1 its name,
      // output 2 its number; each input stands in for its output until a host speaks.
      {1117, true, {"Text", "Name", "Number"}},
      {1117, false, {"Text", "Host name", "Number"}},
      // Colour matrix: the text comes through the trigger input; input 0 is not read.
      {373, true, {"Unused", "Matrix"}},
      // Area alignment: one text aligns both axes; input 3 is not read.
      {69, true, {"Container", "Area", "Alignment", "Unused"}},
      // Edge detection: the two thresholds, neither of them the low or the high one by its place.
      {650, true, {"Image", "Threshold 1", "Threshold 2", "Aperture"}},
  };
  for (const auto& kind : kinds) {
    const std::vector<CSymbolPin*>& pins = Pins(kind.id, kind.input);
    ASSERT_EQ(pins.size(), kind.labels.size()) << kind.id;
    std::vector<std::string> labels, drawn;
    for (const CSymbolPin* pin : pins) labels.push_back(pin->m_name.str());
    for (const auto* item : wb::SymbolPinLabelItems(Kind(kind.id), kind.input)) drawn.push_back(item->GetText().str());
    EXPECT_EQ(labels, kind.labels) << kind.id << (kind.input ? " inputs" : " outputs");
    EXPECT_EQ(drawn, kind.labels) << kind.id << (kind.input ? " inputs" : " outputs");
  }
  // Single pins, with their help texts: the help follows the label, with the connector type after
  // it; a pin with only a help text shows no label (the coefficients).
  const struct {
    int id;
    bool input;
    size_t index;
    const char *label, *help;
  } pins[] = {
      {1005, true, 4, "Remove oldest", "Remove the oldest received message (Trigger)"},
      {1028, false, 3, "Count", "Total count of channel 0 (Int)"},
      {1032, true, 2, "Sensor", "Selected sensor id; a change also reads (Int)"},
      // The low-pass coefficients leave in the order the biquad's inputs take them.
      {41, false, 0, "", "b0 (Stream)"},
      {41, false, 2, "", "b2 (Stream)"},
      {41, false, 4, "", "a2 (Stream)"},
      {40, true, 1, "b0", "b0 (Stream)"},
      // The voice ids of the poly stream: channel, note and voice.
      {693, false, 0, "Channel id", "Channel id (Poly)"},
      {693, false, 2, "Voice id", "Voice id (Poly)"},
      // The audio outputs' only fixed output carries their status text, not the driver or device.
      {160, false, 0, "", "Status (String)"},
      {169, false, 0, "", "Status (String)"},
      // The host's name leaves from output 1.
      {1117, false, 1, "Host name", "Name of the host application (String)"},
      // Output 1 of the controller reader fires on every message of its controller, changed or not.
      {166, false, 1, "", "Received (Trigger)"},
      // The list builder stores a picture; the bitmap maker paints on a create and on a redraw.
      {280, false, 1, "", "Stored (Trigger)"},
      {282, false, 2, "", "Painted (Trigger)"},
      // The polygon's x and y range, left to right and top to bottom.
      {642, true, 4, "X left", "X left (Float)"},
      {642, true, 7, "Y bottom", "Y bottom (Float)"},
      {650, true, 2, "Threshold 2", "Threshold 2: the other edge threshold, in either order (Float)"},
  };
  for (const auto& p : pins) {
    const std::vector<CSymbolPin*>& list = Pins(p.id, p.input);
    ASSERT_LT(p.index, list.size()) << p.id;
    EXPECT_EQ(list[p.index]->m_name.str(), p.label) << p.id << " " << p.index;
    EXPECT_EQ(list[p.index]->m_help.str(), p.help) << p.id << " " << p.index;
  }
}

}  // namespace
