// The source and the probe of `wirebench run`, and the JSON form of the values they carry.
#include "tools/RunTerminals.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/values/SharedBitmap.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "tools/ModuleJson.h"

namespace wb::tool {

namespace {

using Json = nlohmann::json;
namespace CT = ConnectorTypes;

// No descriptor: the ends make their own pins and are never saved.
constexpr int kNoDescriptor = wb::kComponentTypeIdCount;

// The number stands in when the catalogue has no name for the type, so the result is never empty
// and AnInput has a first letter to look at.
std::string TypeName(int type) {
  const CString name = GetConnectorTypeName(type);
  return name.IsEmpty() ? "type " + std::to_string(type) : name.str();
}

// "a Float input", "an Int input".
std::string AnInput(int type) {
  const std::string name = TypeName(type);
  // The names start with a capital, so only capital vowels are looked up: "Int" gives "an Int
  // input", while an unnamed type 999 gives "a type 999 input".
  return (std::string("AEIOU").find(name[0]) != std::string::npos ? "an " : "a ") + name + " input";
}

// Being noreturn is what lets WholeNumber end on a call to it without a return statement.
[[noreturn]] void Refuse(int type, const std::string& takes, const Json& value) {
  throw std::runtime_error(AnInput(type) + " takes " + takes + ", not " + value.dump());
}

// The size is tested before the elements are indexed, since indexing a const JSON array past its
// end is undefined.
bool IsNumberPair(const Json& v) { return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number(); }

// The type a JSON value has of its own (for an input whose type is not settled yet).
int OwnType(const Json& value) {
  if (value.is_boolean()) return CT::Boolean;
  if (value.is_number()) return CT::Float;
  if (value.is_string()) return CT::String;
  if (value.is_array()) {
    // Each flag survives only if every element fits it, so [1, 2] is a FloatArray and not a point,
    // [[1, 2], [3, 4]] is a PointArray and [1, "a"] is nothing. An empty list leaves all three
    // true and becomes a FloatArray by the order of the tests below.
    bool numbers = true, texts = true, pairs = true;
    for (const Json& v : value) {
      numbers = numbers && v.is_number();
      texts = texts && v.is_string();
      pairs = pairs && IsNumberPair(v);
    }
    if (numbers) return CT::FloatArray;
    if (texts) return CT::StringArray;
    if (pairs) return CT::PointArray;
  }
  // Null, an object or a mixed list has no type; ValueFromJson turns this 0 into its error.
  return 0;
}

float Number(const Json& v, int type) {
  if (!v.is_number()) Refuse(type, "a number", v);
  return v.get<float>();
}

// Accepts a number in any of the three forms the JSON library stores, provided it is whole and in
// range: 2 and 2.0 both give 2, 2.5 is refused. The unsigned form is tested first because
// is_number_integer is true for it as well. That branch compares with high alone, which relies on
// low being 0 or less and high not negative, as in the calls here.
long long WholeNumber(const Json& v, int type, long long low, long long high) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    if (u <= static_cast<unsigned long long>(high)) return static_cast<long long>(u);
  } else if (v.is_number_integer()) {
    const auto s = v.get<long long>();
    if (s >= low && s <= high) return s;
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined.
    if (std::floor(d) == d && d >= static_cast<double>(low) && d <= static_cast<double>(high))
      return static_cast<long long>(d);
  }
  // Reached by a value of another kind and by a number that failed its branch, such as 3000000000
  // for an Int.
  Refuse(type, "a whole number from " + std::to_string(low) + " to " + std::to_string(high), v);
}

Gdiplus::PointF PointOf(const Json& v, int type) {
  if (!IsNumberPair(v)) Refuse(type, "[x, y]", v);
  return Gdiplus::PointF(v[0].get<float>(), v[1].get<float>());
}

// The element function converts one item and throws on a bad one, so a list is returned whole or
// not at all, and the error quotes the item rather than the list.
template <typename T, typename Element>
std::vector<T> ListOf(const Json& v, int type, const char* takes, Element element) {
  if (!v.is_array()) Refuse(type, takes, v);
  std::vector<T> list;
  for (const Json& item : v) list.push_back(element(item));
  return list;
}

// Pairs of hexadecimal digits, blanks between the pairs allowed ("90 3C 64").
CMidiMessage MidiFromText(const Json& v) {
  if (!v.is_string()) Refuse(CT::Midi, "its bytes as hexadecimal text (\"90 3C 64\")", v);
  std::string digits;
  for (char c : v.get<std::string>()) {
    if (c == ' ') continue;
    // The cast keeps bytes above 127, as in non-ASCII UTF-8 text, from reaching isxdigit as
    // negative numbers, which is undefined.
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      Refuse(CT::Midi, "its bytes as hexadecimal text (\"90 3C 64\")", v);
    digits += c;
  }
  // Two digits make a byte, so "90 3" with its three digits is refused, as is a text of blanks
  // alone.
  if (digits.empty() || digits.size() % 2) Refuse(CT::Midi, "whole bytes as hexadecimal text (\"90 3C 64\")", v);
  CMidiMessage message;
  message.FromHexText(CString(digits));
  return message;
}

}  // namespace

// Trigger is included although ValueFromJson refuses it a value: it is driven by
// CRunSource::SendTrigger and read as a count.
bool IsReadableValueType(int type) {
  switch (type) {
    case CT::String: case CT::Float: case CT::Int: case CT::Boolean: case CT::Point: case CT::Area: case CT::Colour:
    case CT::FloatArray: case CT::IntArray: case CT::StringArray: case CT::PointArray: case CT::Value: case CT::Trigger:
    case CT::Midi: case CT::Bitmap:
      return true;
    default:
      return false;
  }
}

// Settles the source's type first, then fills the one member of HeldValue that belongs to it; the
// others keep their defaults. The same JSON can thus give different values: [1, 2] is a point for
// a Point input and a FloatArray for a Template one.
HeldValue ValueFromJson(const Json& value, int inputType) {
  int type = inputType;
  if (type == CT::Template || type == CT::None) {
    type = OwnType(value);
    if (!type) throw std::runtime_error("no connector type takes " + value.dump());
  } else if (IsConnectorTypeInClass(type, CT::ClassStream)) {
    // Tested while type is still the stream's, so that the error names the input the user sees and
    // not Float.
    if (!value.is_number()) Refuse(type, "a number (a Float value read by its stream)", value);
    type = CT::Float;
  }
  HeldValue held;
  held.type = type;
  switch (type) {
    case CT::Float:
    case CT::Value: held.number = Number(value, type); break;
    case CT::Int:
      held.integer =
          static_cast<int>(WholeNumber(value, type, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
      break;
    case CT::Boolean:
      if (!value.is_boolean()) Refuse(type, "true or false", value);
      held.boolean = value.get<bool>();
      break;
    case CT::String:
      if (!value.is_string()) Refuse(type, "a text in quotes", value);
      held.text = AnsiFromUtf8(value.get<std::string>());
      break;
    case CT::Point: held.point = PointOf(value, type); break;
    case CT::Area: {
      if (!value.is_array() || value.size() != 4) Refuse(type, "[x, y, width, height]", value);
      float a[4];
      // Each of the four goes through Number, so [0, 0, "a", 5] is refused with "a" quoted.
      for (size_t k = 0; k < 4; ++k) a[k] = Number(value[k], type);
      held.area = Gdiplus::RectF(a[0], a[1], a[2], a[3]);
      break;
    }
    // The number is alpha, red, green and blue from the top byte down: 4294901760 (0xFFFF0000) is
    // opaque red, and 255 is blue with alpha 0.
    case CT::Colour: held.colour = static_cast<Gdiplus::ARGB>(WholeNumber(value, type, 0, 0xFFFFFFFFLL)); break;
    case CT::FloatArray:
      held.floats = ListOf<float>(value, type, "a list of numbers", [type](const Json& v) { return Number(v, type); });
      break;
    case CT::IntArray:
      held.ints = ListOf<int>(value, type, "a list of whole numbers", [type](const Json& v) {
        return static_cast<int>(WholeNumber(v, type, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
      });
      break;
    case CT::StringArray:
      held.texts = ListOf<CString>(value, type, "a list of texts", [type](const Json& v) {
        if (!v.is_string()) Refuse(type, "a list of texts", v);
        return AnsiFromUtf8(v.get<std::string>());
      });
      break;
    case CT::PointArray:
      held.points =
          ListOf<Gdiplus::PointF>(value, type, "a list of [x, y]", [type](const Json& v) { return PointOf(v, type); });
      break;
    case CT::Midi: held.midi = MidiFromText(value); break;
    case CT::Bitmap:
      if (!value.is_string()) Refuse(type, "the path of an image file in quotes", value);
      // Only the path is kept here; the file is looked for in CRunSource::Send, so a missing one
      // raises no error at this point.
      held.text = AnsiFromUtf8(value.get<std::string>());
      break;
    case CT::Trigger: throw std::runtime_error("a Trigger input takes no value (NAME! sends a trigger)");
    default: throw std::runtime_error(AnInput(type) + " takes no value from the command line");
  }
  return held;
}

// ===========================================================================================
// CRunSource
// ===========================================================================================

CRunSource::CRunSource(CInstCustom* root, int type) : CInst(kNoDescriptor, root, Gdiplus::PointF(0, 0)) {
  // The single output, index 0, which Send and SendTrigger both use.
  AddOutput(type, 0, 1);
  m_value.type = type;
}

CRunSource::~CRunSource() = default;

// The value, the flag and the bitmap are all in place before anything is sent, so a component that
// pulls while the trigger is passing gets the new value and not the previous one. The value's type
// is not compared with the output's; the caller must match them.
void CRunSource::Send(const HeldValue& value) {
  m_value = value;
  m_holds = true;
  if (value.type == CT::Bitmap) {
    // The image file decoded by the GDI+ layer; a path that names no file gives no bitmap.
    m_bitmap.reset(wb::FileExistsAt(value.text) ? new CSharedBitmap(value.text) : nullptr);
    // An object without a decoded image is dropped, so pulls answer null for it, just as for a
    // missing file.
    if (m_bitmap && !m_bitmap->GetBitmap()) m_bitmap.reset();
  }
  CConnectorOut* output = GetOutput(0);
  if (value.type == CT::Midi)
    output->SendMidi(NewTriggerId(), value.midi);
  else
    output->SendTrigger(NewTriggerId());
}

// Needs no held value, which makes it the way to fire a Trigger input.
void CRunSource::SendTrigger() { GetOutput(0)->SendTrigger(NewTriggerId()); }

// The getters that return by value need no test of m_holds, as the defaults of HeldValue already
// are the zero or empty answer.
bool CRunSource::R2L_GetBoolean(DWORD, WORD) { return m_value.boolean; }
int CRunSource::R2L_GetInt(DWORD, WORD) { return m_value.integer; }
float CRunSource::R2L_GetFloat(DWORD, WORD) { return m_value.number; }
CString CRunSource::R2L_GetString(DWORD, WORD) { return m_value.text; }
Gdiplus::PointF CRunSource::R2L_GetPoint(DWORD, WORD) { return m_value.point; }
// The pointer getters answer null until the first Send, then point into m_value, which the source
// owns and the next Send overwrites. An empty list that was sent is therefore a pointer to an
// empty list, not null.
Gdiplus::RectF* CRunSource::R2L_GetArea(DWORD, WORD) { return m_holds ? &m_value.area : nullptr; }
Gdiplus::ARGB* CRunSource::R2L_GetColor(DWORD, WORD) { return m_holds ? &m_value.colour : nullptr; }
wb::FloatArray* CRunSource::R2L_GetFloatArray(DWORD, WORD) { return m_holds ? &m_value.floats : nullptr; }
wb::IntArray* CRunSource::R2L_GetIntArray(DWORD, WORD) { return m_holds ? &m_value.ints : nullptr; }
wb::StringArray* CRunSource::R2L_GetStringArray(DWORD, WORD) { return m_holds ? &m_value.texts : nullptr; }
wb::PointArray* CRunSource::R2L_GetPointArray(DWORD, WORD) { return m_holds ? &m_value.points : nullptr; }

// ===========================================================================================
// CRunProbe
// ===========================================================================================

CRunProbe::CRunProbe(CInstCustom* root, CInstCustom* top) : CInst(kNoDescriptor, root, Gdiplus::PointF(0, 0)) {
  // An input is added even for an output that will not be read, so that input i always stands for
  // output i and one index serves both sides.
  for (int i = 0; i < top->GetOutputCount(); ++i) AddInput(top->GetOutput(i)->GetType(), 0, 2 * i + 1);
  // Sized after the inputs exist, one counter and one message queue for each.
  m_triggers.assign(static_cast<size_t>(GetInputCount()), 0);
  m_midi.resize(static_cast<size_t>(GetInputCount()));
  for (int i = 0; i < GetInputCount(); ++i)
    if (Reads(i)) root->CreateLink(top, i, this, i);
}

bool CRunProbe::Reads(int i) const {
  // A missing input makes the answer false, which ReadingOf relies on before it indexes its
  // counters and queues.
  const CConnectorIn* input = GetInput(i);
  // A colour matrix, a bitmap and a list of bitmaps are printed but never set from a step.
  return input && (IsReadableValueType(input->GetType()) || input->GetType() == CT::ColourMatrix ||
                   input->GetType() == CT::Bitmap || input->GetType() == CT::BitmapArray);
}

void CRunProbe::L2R_TriggerId(DWORD, WORD inIndex) {
  // Triggers are counted on whichever input they arrive; ReadingOf looks at the count only for a
  // Trigger input.
  if (inIndex < m_triggers.size()) ++m_triggers[inIndex];
}

void CRunProbe::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD inIndex) {
  if (inIndex < m_midi.size()) m_midi[inIndex].push_back(message);
}

namespace {

std::string Pair(Gdiplus::PointF p) { return "[" + JsonNumber(p.X) + ", " + JsonNumber(p.Y) + "]"; }

// A null list prints as [], the same as an empty one; a caller that must tell them apart tests for
// null first, as the BitmapArray case does.
template <typename T, typename Text>
std::string ListText(const std::vector<T>* list, Text text) {
  std::string out = "[";
  if (list)
    for (size_t k = 0; k < list->size(); ++k) out += (k ? ", " : "") + text((*list)[k]);
  return out + "]";
}

// Gives null for a missing image too, so in a list of bitmaps each entry keeps its position.
std::string BitmapSize(const CSharedBitmap* shared) {
  if (!shared || !shared->GetBitmap()) return "null";
  return "{\"width\": " + std::to_string(shared->GetBitmap()->GetWidth()) + ", \"height\": " +
         std::to_string(shared->GetBitmap()->GetHeight()) + "}";
}

}  // namespace

CSharedBitmap* CRunProbe::BitmapOf(int i) {
  CConnectorIn* input = GetInput(i);
  return input && input->GetType() == CT::Bitmap ? input->GetBitmap(NewTriggerId()) : nullptr;
}

// Reading trigger and MIDI outputs uses up what was gathered, so a second reading straight after
// shows a count of 0 or an empty list. Value outputs are pulled afresh, under one new trigger id
// per reading.
std::string CRunProbe::ReadingOf(int i) {
  if (!Reads(i)) return "null";
  CConnectorIn* input = GetInput(i);
  const size_t k = static_cast<size_t>(i);
  const DWORD id = NewTriggerId();
  switch (input->GetType()) {
    case CT::Trigger: {
      const int count = m_triggers[k];
      // Cleared so that each trigger is reported once: three triggers read as 3, and the next
      // reading starts again from 0.
      m_triggers[k] = 0;
      return "{\"trigger\": " + std::to_string(count) + "}";
    }
    case CT::Midi: {
      std::vector<CMidiMessage> messages;
      // The swap takes the messages and leaves an empty queue behind in one step.
      messages.swap(m_midi[k]);
      return ListText(&messages, [](const CMidiMessage& m) { return JsonString(m.ToHexText(" ")); });
    }
    case CT::String: return JsonString(input->GetString(id));
    case CT::Float:
    case CT::Value: return JsonNumber(input->GetFloat(id));
    case CT::Int: return std::to_string(input->GetInt(id));
    case CT::Boolean: return input->GetBoolean(id) ? "true" : "false";
    case CT::Point: return Pair(input->GetPoint(id));
    case CT::Area: {
      const Gdiplus::RectF* r = input->GetArea(id);
      if (!r) return "null";
      return "[" + JsonNumber(r->X) + ", " + JsonNumber(r->Y) + ", " + JsonNumber(r->Width) + ", " +
             JsonNumber(r->Height) + "]";
    }
    case CT::Colour: {
      const Gdiplus::ARGB* c = input->GetColour(id);
      // Printed in decimal, the form ValueFromJson takes for a Colour input.
      return c ? std::to_string(*c) : "null";
    }
    case CT::FloatArray: return ListText(input->GetFloatArray(id), [](float v) { return JsonNumber(v); });
    case CT::IntArray: return ListText(input->GetIntArray(id), [](int v) { return std::to_string(v); });
    case CT::StringArray: return ListText(input->GetStringArray(id), [](const CString& v) { return JsonString(v); });
    case CT::PointArray: return ListText(input->GetPointArray(id), Pair);
    case CT::Bitmap: return BitmapSize(input->GetBitmap(id));
    case CT::BitmapArray: {
      const wb::BitmapArray* list = input->R2L_GetBitmapArray(id);
      return list ? ListText(list, BitmapSize) : "null";
    }
    case CT::ColourMatrix: {
      const Gdiplus::ColorMatrix* m = input->R2L_GetColorMatrix(id);
      if (!m) return "null";
      // The matrix is 5 by 5 floats stored without gaps, so 25 values from the first element give
      // it row by row as one flat list.
      const std::vector<float> values(&m->m[0][0], &m->m[0][0] + 25);
      return ListText(&values, [](float v) { return JsonNumber(v); });
    }
    // Every type that Reads accepts has its case above; one added there without a case here would
    // read as null.
    default: return "null";
  }
}

// The fallback is a format that takes one number, counted from 1 while i counts from 0: connector
// 0 without a label becomes "In1". A label of blanks alone counts as none.
CString ConnectorName(const CConnectorBase* connector, const char* fallback, int i) {
  CString name = connector->GetLabel();
  name.Trim();
  return name.IsEmpty() ? FormatString(fallback, i + 1) : name;
}

}  // namespace wb::tool
