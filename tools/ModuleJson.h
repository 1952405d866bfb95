// The JSON form of a module tree, which `wirebench module dump` prints, `wirebench module build`
// turns back into a module blob and `wirebench run` loads. The form:
//
// A component: "type" (the type id it is saved under), "class", "label", "x", "y", "inputs" and
// "outputs" (each pin's connector "type" and "name": the label it shows, or for a Ruby component
// the name it stores, empty for an unnamed pin), then what the kind keeps:
//   "code"   the text of a code component, as its editor shows it;
//   "data"   the kind's own record (what its SaveData writes after the common record of position
//            and label), as hexadecimal bytes; absent when the record is empty. The records of
//            the tree are written and read as one module record is: what records share (a
//            sequencer medium of several clips) is in the first in full and in the later ones
//            by its number.
// A module besides: "width", "height", "zoom" (its view's zoom), "scroll" ([x, y] of its view),
// "syncId", "errorMark", "propertiesPinned" and "excludedFromExport" (each only when set),
// "help" (the text of its first help component, only when it has one; build ignores it), then
// "components" and "links". A link: "from" [component, output] and "to" [component, input], and
// only where they hold something: "points" (bend points [[x, y], ...]), "straight",
// "blocksTriggers", "pushFrozen", "pullFrozen", and "order" ([order at the output, order at the
// input] when it is not the one that the list of links gives: the count of the links before it
// in the list at the same output, and at the same input).
//
// Building reads the same shape. A component with "data" is made from its type id and handed its
// record (position, label and data) through its own Load, as a schematic being read does, so
// every kind takes back what it saved. Its pin lists are then only what dump shows; a "code"
// that differs from the text in the data is compiled in its place, as the code editor hands over
// a committed text. A component without "data" is made with its kind's defaults and labelled;
// a module input or output is made through the older type id that presets the connector type of
// its pin list, where one exists, and any pin the user may retype (module inputs and outputs,
// wireless ends) takes the type its pin list gives, as the editor's choice of a type gives it;
// a code component compiles its "code". The links of a module join in two rounds. First every
// link with an end at a restored component (one with "data", or a module) joins as a module's
// record joins it, nobody told, and the restored components get the after-load pass of a
// schematic being read. Then, in the order of the list, a component made anew hears of each of
// its links as when the user draws it in the schematic window (the value on the link is not
// sent, as when the editor rebuilds the links of a group), so that type-adaptive kinds take their
// types from their links (pins listed with a type are the user's choice and keep it) and kinds
// that grow a connector when their last one is linked grow it before the next link joins. A link
// between two components made anew meets the window's link rules first and fails with the
// reason where the window refuses it, unless it is marked "forced" (drawn with Shift held, which
// the rules let through). Every link keeps its place in the list at both ends and in the module.
// "data" may also be written as a list of typed values, which build
// writes in the record's layout:
//   {"u8": n} {"i8": n} {"u16": n} {"i16": n} {"u32": n} {"i32": n} {"u64": n} {"i64": n}
//   {"bool": b} {"f32": x} {"f64": x} {"str": "text"} {"hex": "00ff..."}
// ("str" is an archive string: its length, then its bytes in the ANSI code page).
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class CInstCustom;

namespace wb::tool {

// The JSON text of a module tree (indented; ends without a line feed).
std::string ModuleToJson(CInstCustom& module);

// The module blob at the current file version of a JSON tree, built in an engine of its own in
// the editing environment (run mode 0) so that code compiles as the editor compiles it. Throws
// std::runtime_error with the place in the tree, its JSON pointer and the line of the text where it
// stands ("/components/2/components/0 (line 14)" is component 0 of component 2 of the top), for a
// tree that cannot be built; a value of the wrong JSON kind or a number that does not fit its
// field is named with what the field takes. A code text that does not compile is saved with its error
// mark; the reason goes to standard error.
std::vector<BYTE> BuildModuleBlob(const std::string& jsonText);

// Why a text is no JSON, the one message of every command that reads a JSON file: "its JSON does
// not parse at line L, column C: REASON" (L and C counted from 1, the column in bytes); empty
// when it parses. BuildModuleBlob throws it for such a text.
std::string JsonParseFailure(const std::string& text);

// A text of the schematic (ANSI code page) as a JSON string, quoted and escaped.
std::string JsonString(const CString& ansi);
// A number as JSON: "%.9g", or NaN, Infinity and -Infinity as Python's json module writes them.
std::string JsonNumber(double value);
// A JSON string's UTF-8 text in the ANSI code page of the schematic.
CString AnsiFromUtf8(const std::string& utf8);

}  // namespace wb::tool
