// The definitions of the component descriptors as rows of data, one per type id, generated from
// catalogue/data/descriptors.tsv by scripts/gen-descriptors.py. A row names its look (the
// pattern by which it is built with the set-up helpers of PrimitiveSymbol.h), its name, body,
// pins, flags, group texts, the drawn parts it creates itself and the group labels of a standard
// look. BuildPrimitiveSymbols1 to 5 turn the rows into descriptors; the rows stay readable for
// tools and tests.
#pragma once

#include <span>

#include "platform/WinTypes.h"

namespace wb::descriptors {

// Direct and Custom rows are set field by field; a Custom row's drawn parts, like those of the
// set-up helpers, exist in the editor only, a Direct row's in every run mode. Inline2 is the
// inline look with a second output below the first (one input, two outputs).
enum class Look : unsigned char { Std, Edit, Inline, Inline2, Source, Sink, Pass, Round, Direct, Custom };

const char* LookName(Look look);

// A pin: its connector type; y for Direct and Custom rows; the string ids of its name and help
// text for Std rows (texts false: a pin without texts) and of the help text for Custom rows; the
// slot (from 1, empty slots counted) and the extra width of its label for Std rows.
struct Pin {
  int type;
  float y;
  UINT nameId;
  UINT helpId;
  bool texts;
  int slot;
  float labelGap;
};

// A bracket label of a standard look over count slots from the first (counted from 1).
struct GroupLabel {
  bool output;
  int firstSlot;
  int count;
  const char* text;  // a literal text, or null and textId (0: no text)
  UINT textId;
};

// The classes of drawn parts. The rows name the first five; the set-up helpers of the looks
// (PrimitiveSymbol.h) also make the standard look's background and title, the value edit's drag
// area and the in/out looks' background.
enum class PartClass : unsigned char {
  EditBackground,
  EditArea,
  InlineBackground,
  RoundBackground,
  TriggerButton,
  StdBackground,
  StdTitle,
  DragArea,
  InOutBackground,
};

// A drawn part that a row creates itself (Direct rows, and the button of the trigger button), or
// that a set-up helper asks the drawing layer for (catalogue/SymbolLookTable.h).
struct Part {
  PartClass cls;
  int kind;          // the background's kind; for StdTitle the title flag (0 or 1)
  const char* text;  // null: no text
  float x, y, w, h;
};

struct Row {
  int id;
  Look look;
  const char* className;  // the class its creator constructs
  const char* name;       // a literal name, or null and nameId
  UINT nameId;
  float body[4];          // x, y, w, h; Std: a non-zero w or h is set after the pins
  int kind;               // background kind of Source, Sink and Round
  const char* text;       // drawn text of Inline, Inline2 and Round, or null and textId
  UINT textId;
  const Pin* inputs;
  int inputCount;
  const Pin* outputs;
  int outputCount;
  DWORD flags;
  const UINT* groups;
  int groupCount;
  const Part* parts;
  int partCount;
  UINT inputHelpId;       // non-zero: the first input's help text becomes this string
  const GroupLabel* labels;  // Std: inputs first, each side by first slot
  int labelCount;
  float minWidth;         // Std: non-zero, the body width set before the pins
  bool titleFlag;         // Std: false for the kinds that work in the 32-bit build only
};

// Every row, in type id order (type ids 1 to 1199).
std::span<const Row> AllRows();
// The row of a type id, or null.
const Row* FindRow(int id);

}  // namespace wb::descriptors
