// The JSON form of a module tree: the printer (dump) and the builder (build), each the other's
// inverse for what the model stores.
#include "engine/WirelessOutputs.h"
#include "tools/ModuleJson.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/ruby/InstRubyEdit.h"
#include "components/stream/InstStreamCode.h"
#include "editor/items/ItemHandle.h"
#include "editor/items/LinkHandle.h"
#include "engine/BitmapStore.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/FileVersion.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/PanelChains.h"
#include "model/RecordScope.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/HexDigit.h"
#include "platform/RunMode.h"
#include "util/StringUtils.h"

namespace wb::tool {

namespace {

using Json = nlohmann::json;

constexpr int kModuleInputTypeId = TypeIds::AllIn;
constexpr int kModuleOutputTypeId = TypeIds::AllOut;

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (BYTE b : bytes) {
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 15];
  }
  return text;
}

// A place in the tree being built, for its messages (below).
std::string Place(const std::string& pointer);

// Pairs of hexadecimal digits; blanks between pairs are allowed. `where` is the JSON pointer of the text.
std::vector<BYTE> FromHex(const std::string& text, const std::string& where) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const int high = HexDigitValue(text[i]);
    const int low = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    if (high < 0 || low < 0) throw std::runtime_error(Place(where) + ": \"" + text + "\" is not pairs of hexadecimal digits");
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
    i += 2;
  }
  return bytes;
}

// What a storing archive wrote into a memory file.
template <typename Write>
std::vector<BYTE> Written(Write write) {
  CMemFile file(4096);
  {
    CArchive ar(&file, CArchive::store, 4096);
    write(ar);
    ar.Close();
  }
  const BYTE* data = file.GetData();
  return std::vector<BYTE>(data, data + file.GetLength());
}

// ===========================================================================================
// dump
// ===========================================================================================

// The pins with their types and names: the names a component stores (a Ruby component's, empty
// for an unnamed pin) or else the labels the pins show.
template <class Connector>
std::string ConnectorList(const std::vector<Connector*>& connectors, bool storedNames) {
  std::string out = "[";
  for (size_t i = 0; i < connectors.size(); ++i) {
    if (i) out += ", ";
    const CString name = storedNames ? connectors[i]->GetStoredLabel() : connectors[i]->GetLabel();
    out += "{\"type\": " + std::to_string(connectors[i]->GetType()) + ", \"name\": " + JsonString(name) + "}";
  }
  return out + "]";
}

// The order a link takes at a connector when it is built without an explicit one: the count of
// the links before it in the module's list at the same connector.
template <class End>
int ImpliedOrder(const std::vector<CLink*>& links, size_t k, End end) {
  int order = 0;
  for (size_t j = 0; j < k; ++j)
    if ((links[j]->*end)() == (links[k]->*end)()) ++order;
  return order;
}

std::string LinkText(const std::vector<CLink*>& links, size_t k) {
  const CLink* link = links[k];
  std::string out = "{\"from\": [" + std::to_string(link->GetOutput()->GetOwner()->GetIndex()) + ", " +
                    std::to_string(link->GetOutput()->GetIndex()) + "], \"to\": [" +
                    std::to_string(link->GetInput()->GetOwner()->GetIndex()) + ", " +
                    std::to_string(link->GetInput()->GetIndex()) + "]";
  if (const CLinkPoints* points = link->GetPoints(); points && points->GetCount() > 0) {
    out += ", \"points\": [";
    for (int p = 0; p < points->GetCount(); ++p)
      out += (p ? ", [" : "[") + std::to_string(points->GetX(p)) + ", " + std::to_string(points->GetY(p)) + "]";
    out += "]";
  }
  if (link->IsStraight()) out += ", \"straight\": true";
  if (link->BlocksTriggers()) out += ", \"blocksTriggers\": true";
  if (link->IsPushFrozen()) out += ", \"pushFrozen\": true";
  if (link->IsPullFrozen()) out += ", \"pullFrozen\": true";
  if (link->GetOutputOrder() != ImpliedOrder(links, k, &CLink::GetOutput) ||
      link->GetInputOrder() != ImpliedOrder(links, k, &CLink::GetInput))
    out += ", \"order\": [" + std::to_string(link->GetOutputOrder()) + ", " +
           std::to_string(link->GetInputOrder()) + "]";
  return out + "}";
}

// A module's panel mode and the record parts of its enabled built-in panel chains.
void DumpPanels(CInstCustom* module, const std::string& inner, std::string& out) {
  if (module->GetPanelMode() != 0) out += ",\n" + inner + "\"panelMode\": " + std::to_string(module->GetPanelMode());
  if (module->IsShowingPropertyPanel())
    out += ",\n" + inner + "\"openShift\": [" + std::to_string(module->GetOpenShift().first) + ", " +
           std::to_string(module->GetOpenShift().second) + "]";
  if (module->IsFrontPanelChainOn())
    out += ",\n" + inner + "\"frontChain\": \"" + Hex(Written([module](CArchive& ar) { module->GetFrontChain()->Save(ar); })) + "\"";
  if (module->IsPropertyPanelChainOn())
    out += ",\n" + inner + "\"propertyChain\": \"" +
           Hex(Written([module](CArchive& ar) { module->GetPropertyChain()->Save(ar); })) + "\"";
}

void Dump(CInst* component, const std::string& indent, std::string& out) {
  const int typeId = component->GetTypeId();
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  const std::string inner = indent + "  ";
  out += "{\n";
  out += inner + "\"type\": " + std::to_string(typeId) + ",\n";
  out += inner + "\"class\": " + JsonString(row ? row->className : "") + ",\n";
  out += inner + "\"label\": " + JsonString(component->GetLabel()) + ",\n";
  out += inner + "\"x\": " + std::to_string(component->GetX()) + ",\n";
  out += inner + "\"y\": " + std::to_string(component->GetY()) + ",\n";
  const bool storedNames = dynamic_cast<CInstRubyEdit*>(component) != nullptr;
  out += inner + "\"inputs\": " + ConnectorList(component->GetInputs(), storedNames) + ",\n";
  out += inner + "\"outputs\": " + ConnectorList(component->GetOutputs(), storedNames);
  auto* module = dynamic_cast<CInstCustom*>(component);
  if (!module) {
    if (auto* code = dynamic_cast<CInstStreamCode*>(component))
      out += ",\n" + inner + "\"code\": " + JsonString(code->GetEditorState().m_text);
    if (auto* ruby = dynamic_cast<CInstRubyEdit*>(component)) out += ",\n" + inner + "\"code\": " + JsonString(ruby->GetScript());
    const std::vector<BYTE> data = Written([component](CArchive& ar) { component->SaveData(ar); });
    if (!data.empty()) out += ",\n" + inner + "\"data\": \"" + Hex(data) + "\"";
    out += "\n" + indent + "}";
    return;
  }
  const Gdiplus::PointF scroll = module->GetViewScroll();
  out += ",\n" + inner + "\"width\": " + std::to_string(module->GetWidth()) + ",\n";
  out += inner + "\"height\": " + std::to_string(module->GetHeight()) + ",\n";
  out += inner + "\"zoom\": " + JsonNumber(module->GetViewZoom()) + ",\n";
  out += inner + "\"scroll\": [" + JsonNumber(scroll.X) + ", " + JsonNumber(scroll.Y) + "]";
  if (module->GetSyncId() != 0) out += ",\n" + inner + "\"syncId\": " + std::to_string(module->GetSyncId());
  if (module->HasError()) out += ",\n" + inner + "\"errorMark\": true";
  if (module->ArePropertiesPinned()) out += ",\n" + inner + "\"propertiesPinned\": true";
  if (module->IsExcludedFromExport()) out += ",\n" + inner + "\"excludedFromExport\": true";
  // The module's help, as the editor shows it (build takes it back from the help component).
  if (module->FindHelpComponent()) out += ",\n" + inner + "\"help\": " + JsonString(module->GetHelpText());
  DumpPanels(module, inner, out);
  const auto& components = module->GetContents()->GetComponents();
  out += ",\n" + inner + "\"components\": [";
  for (size_t i = 0; i < components.size(); ++i) {
    out += i ? ", " : "";
    Dump(components[i], inner, out);
  }
  out += "],\n" + inner + "\"links\": [";
  const std::vector<CLink*>& links = module->GetContents()->GetLinks();
  for (size_t k = 0; k < links.size(); ++k) out += (k ? ",\n" : "\n") + inner + "  " + LinkText(links, k);
  out += links.empty() ? "]" : "\n" + inner + "]";
  out += "\n" + indent + "}";
}

// ===========================================================================================
// build
// ===========================================================================================

// The text of the tree being built, for the lines of its messages (BuildModuleBlob sets it).
thread_local const std::string* g_buildText = nullptr;

constexpr size_t kNowhere = std::string::npos;

// The end of the JSON string that starts at `at` (its closing quotation mark included).
size_t SkipJsonString(const std::string& text, size_t at) {
  size_t i = at + 1;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  return std::min(i + 1, text.size());
}

size_t SkipJsonBlanks(const std::string& text, size_t at) {
  while (at < text.size() && std::strchr(" \t\r\n", text[at]) && text[at]) ++at;
  return at;
}

// The end of the JSON value that starts at `at`.
size_t SkipJsonValue(const std::string& text, size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return SkipJsonString(text, at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && !std::strchr(",]} \t\r\n", text[at])) ++at;
    return at;
  }
  int depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == '"') {
      i = SkipJsonString(text, i) - 1;
    } else if (text[i] == '{' || text[i] == '[') {
      ++depth;
    } else if ((text[i] == '}' || text[i] == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Where the value at a JSON pointer ("/components/2/x") starts in a text that parses; kNowhere when
// the text holds no such value.
size_t FindJsonValue(const std::string& text, const std::string& pointer) {
  size_t at = SkipJsonBlanks(text, 0);
  for (size_t start = 1; start <= pointer.size() && !pointer.empty();) {
    const size_t slash = std::min(pointer.find('/', start), pointer.size());
    std::string token = pointer.substr(start, slash - start);
    for (size_t k = 0; (k = token.find('~', k)) != std::string::npos; ++k)
      token.replace(k, 2, token.compare(k, 2, "~1") == 0 ? "/" : "~");
    start = slash + 1;
    if (at >= text.size() || (text[at] != '{' && text[at] != '[')) return kNowhere;
    const bool object = text[at] == '{';
    if (!object && (token.empty() || token.size() > 12 || token.find_first_not_of("0123456789") != std::string::npos))
      return kNowhere;
    const long long index = object ? -1 : std::stoll(token);
    at = SkipJsonBlanks(text, at + 1);
    for (long long k = 0;; ++k) {
      if (at >= text.size() || text[at] == '}' || text[at] == ']') return kNowhere;
      if (object) {
        const size_t keyEnd = SkipJsonString(text, at);
        const Json key = Json::parse(text.substr(at, keyEnd - at), nullptr, false);
        at = SkipJsonBlanks(text, SkipJsonBlanks(text, keyEnd) + 1);
        if (key.is_string() && key.get<std::string>() == token) break;
      } else if (k == index) {
        break;
      }
      at = SkipJsonBlanks(text, SkipJsonValue(text, at));
      if (at < text.size() && text[at] == ',') at = SkipJsonBlanks(text, at + 1);
    }
  }
  return at;
}

// A place in the tree for a message: its JSON pointer and the line (from 1) of the text where its
// value stands, or where the nearest value above it stands ("/components/0/x (line 3)").
std::string Place(const std::string& pointer) {
  std::string name = pointer.empty() ? "the top" : pointer;
  if (!g_buildText) return name;
  for (std::string p = pointer;;) {
    const size_t at = FindJsonValue(*g_buildText, p);
    if (at != kNowhere)
      return name + " (line " + std::to_string(1 + std::count(g_buildText->begin(), g_buildText->begin() + at, '\n')) + ")";
    if (p.empty()) return name;
    const size_t slash = p.rfind('/');
    p.resize(slash == std::string::npos ? 0 : slash);
  }
}

// Refuses the tree: the place, then why.
[[noreturn]] void Refuse(const std::string& pointer, const std::string& why) {
  throw std::runtime_error(Place(pointer) + ": " + why);
}

// The name a message gives the value at a pointer: its key, or "it" for an item of a list.
std::string KeyOf(const std::string& pointer) {
  const std::string key = pointer.substr(pointer.rfind('/') + 1);
  return key.empty() || std::isdigit(static_cast<unsigned char>(key[0])) ? std::string("it") : key;
}

// A value shown in a message as the text has it (a number as written, not as it was rounded).
std::string Shown(const Json& value, const std::string& pointer) {
  if (g_buildText) {
    const size_t at = FindJsonValue(*g_buildText, pointer);
    if (at != kNowhere && !value.is_structured()) return g_buildText->substr(at, SkipJsonValue(*g_buildText, at) - at);
  }
  const std::string dump = value.dump();
  return dump.size() > 40 ? dump.substr(0, 37) + "..." : dump;
}

// The whole number at `pointer`, within [low, high]: a JSON number without a fraction (2 or 2.0).
// Anything else is refused with the value, its place and what it takes.
long long Whole(const Json& value, const std::string& pointer, long long low, long long high, const char* name = nullptr) {
  const std::string takes = (name ? std::string(name) : KeyOf(pointer)) + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (!value.is_number()) Refuse(pointer, Shown(value, pointer) + " is no number: " + takes);
  if (value.is_number_unsigned()) {
    const auto v = value.get<unsigned long long>();
    if (v <= static_cast<unsigned long long>(high) && static_cast<long long>(v) >= low) return static_cast<long long>(v);
  } else if (value.is_number_integer()) {
    const auto v = value.get<long long>();
    if (v >= low && v <= high) return v;
  } else {
    const double v = value.get<double>();
    if (v != std::floor(v)) Refuse(pointer, Shown(value, pointer) + " is not a whole number: " + takes);
    if (v >= static_cast<double>(low) && v <= static_cast<double>(high)) return static_cast<long long>(v);
  }
  Refuse(pointer, Shown(value, pointer) + " does not fit: " + takes);
}

// Whole() for a field of type T, over all of T's range.
template <typename T>
T Ranged(const Json& value, const std::string& pointer) {
  if constexpr (std::is_same_v<T, ULONGLONG>)
    if (value.is_number_unsigned()) return value.get<ULONGLONG>();  // above the signed range too
  return static_cast<T>(Whole(value, pointer, static_cast<long long>(std::numeric_limits<T>::min()),
                              static_cast<long long>(std::min<unsigned long long>(std::numeric_limits<T>::max(),
                                                                                  std::numeric_limits<long long>::max()))));
}

// A number that a 32-bit float holds (1e300 does not).
float Float32(const Json& value, const std::string& pointer) {
  const std::string takes = KeyOf(pointer) + " takes a number that a 32-bit float holds (up to 3.4e38 either way)";
  if (!value.is_number()) Refuse(pointer, Shown(value, pointer) + " is no number: " + takes);
  // A number up to half a step beyond the largest float rounds to it (3.4028235e+38, as python
  // prints that float, is such a number).
  constexpr double kLargest = std::numeric_limits<float>::max();
  const double v = value.get<double>();
  if (!(std::fabs(v) < kLargest + std::ldexp(1.0, 103))) Refuse(pointer, Shown(value, pointer) + " does not fit: " + takes);
  return static_cast<float>(std::clamp(v, -kLargest, kLargest));
}

bool Flag(const Json& value, const std::string& pointer) {
  if (!value.is_boolean()) Refuse(pointer, Shown(value, pointer) + " is no boolean: " + KeyOf(pointer) + " takes true or false");
  return value.get<bool>();
}

const std::string& Text(const Json& value, const std::string& pointer) {
  if (!value.is_string()) Refuse(pointer, Shown(value, pointer) + " is no text: " + KeyOf(pointer) + " takes a JSON string");
  return value.get_ref<const std::string&>();
}

// A list, of `count` items when `count` is not 0; `takes` says what it holds.
const Json& List(const Json& value, const std::string& pointer, const char* takes, size_t count = 0) {
  if (!value.is_array() || (count && value.size() != count))
    Refuse(pointer, Shown(value, pointer) + (value.is_array() ? " has " + std::to_string(value.size()) + " items" : " is no list") +
                        ": " + KeyOf(pointer) + " takes " + takes);
  return value;
}

const Json& Object(const Json& value, const std::string& pointer, const char* what) {
  if (!value.is_object()) Refuse(pointer, Shown(value, pointer) + " is no JSON object: " + what + " is one");
  return value;
}

// A member of an object, null when the object has none of that key.
const Json* Member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// An optional member read by `read` at its pointer, or `fallback` when absent.
template <typename T, typename Read>
T Optional(const Json& object, const std::string& pointer, const char* key, T fallback, Read read) {
  const Json* member = Member(object, key);
  return member ? static_cast<T>(read(*member, pointer + "/" + key)) : fallback;
}

bool OptionalFlag(const Json& object, const std::string& pointer, const char* key) {
  return Optional(object, pointer, key, false, Flag);
}

WORD Coordinate(const Json& object, const std::string& pointer, const char* key) {
  return Optional(object, pointer, key, WORD{0}, Ranged<WORD>);
}

CString OptionalText(const Json& object, const std::string& pointer, const char* key) {
  const Json* member = Member(object, key);
  return member ? AnsiFromUtf8(Text(*member, pointer + "/" + key)) : CString();
}

// The pin types of a list in the JSON ("inputs" or "outputs"): connector types.
std::vector<int> PinTypes(const Json& component, const std::string& at, const char* list) {
  std::vector<int> types;
  const Json* pins = Member(component, list);
  if (!pins) return types;
  const std::string where = at + "/" + list;
  List(*pins, where, "a list of pins, each {\"type\": CONNECTOR_TYPE, \"name\": TEXT}");
  for (size_t i = 0; i < pins->size(); ++i) {
    const std::string pin = where + "/" + std::to_string(i);
    Object((*pins)[i], pin, "a pin");
    types.push_back(Optional((*pins)[i], pin, "type", 0, [](const Json& v, const std::string& p) {
      return Whole(v, p, 0, ConnectorTypes::Count - 1);
    }));
  }
  return types;
}

// The type id that makes a component without "data". A module input (138) or output (139)
// records its own connector's type, which only the creation ids of the older kinds preset: the id
// whose catalogue row presets that type makes it; without one the plain id (an adaptive pin).
int CreationTypeId(int typeId, const Json& component, const std::string& at) {
  if (typeId != kModuleInputTypeId && typeId != kModuleOutputTypeId) return typeId;
  const std::vector<int> own = PinTypes(component, at, typeId == kModuleInputTypeId ? "outputs" : "inputs");
  if (own.empty()) return typeId;
  const wb::TypeIdRow* canonical = wb::FindTypeIdRow(typeId);
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (row->savedAs == typeId && row->creator == canonical->creator && row->presets.connectorType == own[0])
      return id;
  }
  return typeId;
}

// "data" (at `where`) as bytes: a hexadecimal text, or a list of typed values written in the
// archive's layout.
std::vector<BYTE> DataBytes(const Json& data, const std::string& where) {
  if (data.is_string()) return FromHex(data.get<std::string>(), where);
  if (!data.is_array())
    Refuse(where, Shown(data, where) + ": data takes hexadecimal text or a list of typed values");
  return Written([&](CArchive& ar) {
    size_t index = 0;
    for (const Json& item : data) {
      const std::string itemAt = where + "/" + std::to_string(index++);
      if (!item.is_object() || item.size() != 1) Refuse(itemAt, Shown(item, itemAt) + " is not {\"kind\": value}");
      const std::string& kind = item.begin().key();
      const std::string at = itemAt + "/" + kind;
      const Json& v = item.begin().value();
      if (kind == "u8") ar << Ranged<BYTE>(v, at);
      else if (kind == "i8") ar << Ranged<signed char>(v, at);
      else if (kind == "u16") ar << Ranged<WORD>(v, at);
      else if (kind == "i16") ar << Ranged<short>(v, at);
      else if (kind == "u32") ar << Ranged<unsigned>(v, at);
      else if (kind == "i32") ar << Ranged<int>(v, at);
      else if (kind == "u64") ar << Ranged<ULONGLONG>(v, at);
      else if (kind == "i64") ar << Ranged<LONGLONG>(v, at);
      else if (kind == "bool") ar << Flag(v, at);
      else if (kind == "f32") ar << Float32(v, at);
      else if (kind == "f64" && v.is_number()) ar << v.get<double>();
      else if (kind == "str") ar << AnsiFromUtf8(Text(v, at));
      else if (kind == "hex") {
        const std::vector<BYTE> bytes = FromHex(Text(v, at), at);
        if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
      } else if (kind == "f64") {
        Refuse(at, Shown(v, at) + " is no number: f64 takes a number");
      } else {
        Refuse(itemAt, "no value kind \"" + kind + "\" (u8, i8, u16, i16, u32, i32, u64, i64, bool, f32, f64, str, hex)");
      }
    }
  });
}

// An engine flag set for the life of the object and then restored.
template <bool (CEnginePhases::*Get)() const, void (CEnginePhases::*Set)(bool)>
class ScopedEngineFlag {
 public:
  explicit ScopedEngineFlag(CSynth& synth) : m_phases(synth.Phases()), m_saved((m_phases.*Get)()) { (m_phases.*Set)(true); }
  ~ScopedEngineFlag() { (m_phases.*Set)(m_saved); }
  ScopedEngineFlag(const ScopedEngineFlag&) = delete;
  ScopedEngineFlag& operator=(const ScopedEngineFlag&) = delete;

 private:
  CEnginePhases& m_phases;
  bool m_saved;
};

// The engine's loading phase while a component reads its record, as while a schematic is read.
using ReadingRecord = ScopedEngineFlag<&CEnginePhases::IsLoading, &CEnginePhases::SetLoading>;
// Components made meanwhile join the engine's after-load queue, as while a schematic is read.
using CollectingAfterLoad =
    ScopedEngineFlag<&CEnginePhases::IsCollectingAfterLoad, &CEnginePhases::SetCollectingAfterLoad>;

// The process-wide switch of value propagation on link off for the life of the object.
class NoValuePropagationOnLink {
 public:
  NoValuePropagationOnLink() : m_saved(wb::RelinkTriggerOn()) { wb::SetRelinkTrigger(false); }
  ~NoValuePropagationOnLink() { wb::SetRelinkTrigger(m_saved); }
  NoValuePropagationOnLink(const NoValuePropagationOnLink&) = delete;
  NoValuePropagationOnLink& operator=(const NoValuePropagationOnLink&) = delete;

 private:
  bool m_saved;
};

// Hands a component its record: the common record (position and label, in the layout of the
// current file version) followed by the data, through the component's own Load.
void LoadRecord(CInst* component, const Json& c, const std::vector<BYTE>& data, CSynth& synth, const std::string& at) {
  std::vector<BYTE> record = Written([&](CArchive& ar) {
    ar << Coordinate(c, at, "x") << Coordinate(c, at, "y");
    ar << OptionalText(c, at, "label");
    if (!data.empty()) ar.Write(data.data(), static_cast<UINT>(data.size()));
  });
  CMemFile file(record.data(), static_cast<UINT>(record.size()));
  CArchive ar(&file, CArchive::load, 4096);
  try {
    ReadingRecord reading(synth);
    component->Load(ar, wb::kCurrentFileVersion);
  } catch (const CArchiveException&) {
    Refuse(at + "/data", "the data ends before the component's record does");
  } catch (const std::exception& e) {
    Refuse(at, e.what());
  } catch (const CString& text) {
    Refuse(at, text.str());
  }
  BYTE extra = 0;
  if (ar.Read(&extra, 1) != 0) Refuse(at + "/data", "the data holds more than the component's record reads");
}

// As the code editor hands over a committed text: it compiles (in the engine of the build).
void SetCode(CInst* component, const Json& code, const std::string& at) {
  const CString text = AnsiFromUtf8(Text(code, at + "/code"));
  if (auto* ruby = dynamic_cast<CInstRubyEdit*>(component)) {
    if (text != ruby->GetScript()) ruby->SetScript(text);
    if (!ruby->GetErrorText().IsEmpty())
      std::fprintf(stderr, "wirebench: %s: %s\n", at.c_str(), ruby->GetErrorText().GetString());
    return;
  }
  auto* codeComponent = dynamic_cast<CInstStreamCode*>(component);
  if (!codeComponent) Refuse(at + "/code", "\"code\" on a component that holds no code");
  if (text == codeComponent->GetEditorState().m_text && codeComponent->GetCode()) return;  // as the data holds it
  CMultiLineStateData state;
  state.m_text = text;
  codeComponent->SetData(&state);
  if (!codeComponent->GetCompileError().IsEmpty())
    std::fprintf(stderr, "wirebench: %s: the code does not compile (%s); saved with its error mark\n", at.c_str(),
                 codeComponent->GetCompileError().GetString());
}

// A module's size in grid units, as its record keeps it (a 32-bit number that the module then
// brings within its own limits, as it does a record's).
int ModuleSize(const Json& value, const std::string& at) { return Ranged<int>(value, at); }

void SetModuleFields(CInstCustom* module, const Json& m, const std::string& at) {
  if (Member(m, "label")) module->SetLabel(OptionalText(m, at, "label"));
  module->SetPosition(Coordinate(m, at, "x"), Coordinate(m, at, "y"));
  // As reading a module record does: the height follows the connectors.
  module->Resize(Gdiplus::SizeF(static_cast<float>(Optional(m, at, "width", module->GetWidth(), ModuleSize) + 2),
                                static_cast<float>(Optional(m, at, "height", module->GetHeight(), ModuleSize))));
  if (const Json* zoom = Member(m, "zoom")) module->SetViewZoom(Float32(*zoom, at + "/zoom"));
  if (const Json* scroll = Member(m, "scroll")) {
    List(*scroll, at + "/scroll", "[x, y]", 2);
    module->SetViewScroll(Gdiplus::PointF(Float32((*scroll)[0], at + "/scroll/0"), Float32((*scroll)[1], at + "/scroll/1")));
  }
  if (const Json* sync = Member(m, "syncId")) module->SetSyncId(Ranged<short>(*sync, at + "/syncId"));
  module->SetPropertiesPinned(OptionalFlag(m, at, "propertiesPinned"));
  module->SetExcludedFromExport(OptionalFlag(m, at, "excludedFromExport"));
  if (OptionalFlag(m, at, "errorMark")) module->MarkError();
}

// The pins whose listed type differs from the component's and that the user may retype take the
// listed type, as the editor's choice of a connector type gives it.
void RetypePins(CInst* component, const Json& c, const std::string& at) {
  const std::vector<int> inputs = PinTypes(c, at, "inputs"), outputs = PinTypes(c, at, "outputs");
  for (size_t i = 0; i < inputs.size() && static_cast<int>(i) < component->GetInputCount(); ++i)
    if (inputs[i] && inputs[i] != component->GetInput(static_cast<int>(i))->GetType() &&
        component->CanRetypeInput(static_cast<int>(i)))
      component->SetInputType(static_cast<int>(i), inputs[i]);
  for (size_t i = 0; i < outputs.size() && static_cast<int>(i) < component->GetOutputCount(); ++i)
    if (outputs[i] && outputs[i] != component->GetOutput(static_cast<int>(i))->GetType() &&
        component->CanRetypeOutput(static_cast<int>(i)))
      component->SetOutputType(static_cast<int>(i), outputs[i]);
}

// A Ruby component takes the inputs and outputs its JSON lists, with their types and names.
void SetRubyPins(CInstRubyEdit* ruby, const Json& c, const std::string& at) {
  auto pins = [&](const char* list) {
    std::vector<CInstRubyEdit::Pin> out;
    const std::vector<int> types = PinTypes(c, at, list);
    for (size_t i = 0; i < types.size(); ++i)
      out.push_back({static_cast<WORD>(types[i]),
                     OptionalText(c.at(list)[i], at + "/" + list + "/" + std::to_string(i), "name")});
    return out;
  };
  ruby->SetConnectors(pins("inputs"), pins("outputs"));
}

void BuildModule(CInstCustom* module, const Json& m, CSynth& synth, const std::string& where);

CInst* BuildComponent(CInstCustom* module, const Json& c, CSynth& synth, const std::string& at) {
  Object(c, at, "a component");
  const Json* type = Member(c, "type");
  if (!type) Refuse(at, "a component without \"type\": it takes the type id it is saved under");
  // The field of the record is 16 bits wide; an id without a kind is the loader's to refuse.
  const int typeId = Ranged<WORD>(*type, at + "/type");
  const float origin[2] = {0.0f, 0.0f};
  if (const Json* data = Member(c, "data")) {
    const std::vector<BYTE> bytes = DataBytes(*data, at + "/data");
    const CollectingAfterLoad collecting(synth);
    CInst* component = wb::CreateComponentChecked(typeId, module, origin);
    module->GetContents()->AddComponent(component);
    if (component->IsInstCustom()) Refuse(at + "/data", "a module keeps no \"data\"");
    LoadRecord(component, c, bytes, synth, at);
    if (const Json* code = Member(c, "code")) SetCode(component, *code, at);
    return component;
  }
  const float position[2] = {static_cast<float>(Coordinate(c, at, "x")), static_cast<float>(Coordinate(c, at, "y"))};
  CInst* component = wb::CreateComponentChecked(CreationTypeId(typeId, c, at), module, position);
  module->GetContents()->AddComponent(component);
  if (auto* sub = dynamic_cast<CInstCustom*>(component)) {
    BuildModule(sub, c, synth, at);
    return component;
  }
  if (Member(c, "label")) component->SetLabel(OptionalText(c, at, "label"));
  if (auto* ruby = dynamic_cast<CInstRubyEdit*>(component)) SetRubyPins(ruby, c, at);
  RetypePins(component, c, at);
  if (const Json* code = Member(c, "code")) SetCode(component, *code, at);
  return component;
}

// One link of the list: its ends by component and connector index, its stored orders (its place
// in the list at each end unless it names others) and, once joined, the link.
struct LinkEntry {
  const Json* json = nullptr;
  std::string at;
  size_t source = 0, target = 0;
  int output = 0, input = 0;
  BYTE outputOrder = 0, inputOrder = 0;
  CLink* link = nullptr;
};

// One end of a link, [component, connector]: the component's place in the module's list and the
// connector's index on its side.
std::pair<size_t, int> LinkEnd(const Json& link, const std::string& at, const char* key, size_t componentCount) {
  const Json* end = Member(link, key);
  if (!end) Refuse(at, std::string("a link without \"") + key + "\": it takes [component, connector]");
  const std::string where = at + "/" + key;
  List(*end, where, "[component, connector]", 2);
  if (componentCount == 0) Refuse(where + "/0", "the module has no components to link");
  const long long component = Whole((*end)[0], where + "/0", 0, static_cast<long long>(componentCount) - 1,
                                    "the component (its place in the module's list)");
  return {static_cast<size_t>(component), static_cast<int>(Whole((*end)[1], where + "/1", 0, 65535, "the connector"))};
}

std::vector<LinkEntry> ReadLinks(const Json& m, size_t componentCount, const std::string& where) {
  std::vector<LinkEntry> entries;
  const Json* links = Member(m, "links");
  if (!links) return entries;
  List(*links, where + "/links", "a list of links, each {\"from\": [component, output], \"to\": [component, input]}");
  for (const Json& l : *links) {
    LinkEntry e;
    e.json = &l;
    e.at = where + "/links/" + std::to_string(entries.size());
    Object(l, e.at, "a link");
    std::tie(e.source, e.output) = LinkEnd(l, e.at, "from", componentCount);
    std::tie(e.target, e.input) = LinkEnd(l, e.at, "to", componentCount);
    for (const LinkEntry& earlier : entries) {
      if (earlier.source == e.source && earlier.output == e.output) ++e.outputOrder;
      if (earlier.target == e.target && earlier.input == e.input) ++e.inputOrder;
    }
    if (const Json* order = Member(l, "order")) {
      List(*order, e.at + "/order", "[order at the output, order at the input]", 2);
      e.outputOrder = Ranged<BYTE>((*order)[0], e.at + "/order/0");
      e.inputOrder = Ranged<BYTE>((*order)[1], e.at + "/order/1");
    }
    // The marks, checked before anything joins.
    for (const char* mark : {"straight", "blocksTriggers", "pushFrozen", "pullFrozen", "forced"}) OptionalFlag(l, e.at, mark);
    if (const Json* points = Member(l, "points")) {
      List(*points, e.at + "/points", "a list of bend points, each [x, y]");
      for (size_t p = 0; p < points->size(); ++p) {
        const std::string point = e.at + "/points/" + std::to_string(p);
        List((*points)[p], point, "[x, y]", 2);
        Ranged<short>((*points)[p][0], point + "/0");
        Ranged<short>((*points)[p][1], point + "/1");
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// Joins the link of an entry at its stored orders, with its bend points and marks; false when a
// connector it names does not exist (yet).
bool JoinLink(LinkEntry& e, const std::vector<CInst*>& made) {
  if (!made[e.source]->GetOutput(e.output) || !made[e.target]->GetInput(e.input)) return false;
  const Json& l = *e.json;
  e.link = CItemHandle(made[e.source])
               .Links()
               .AddLink(made[e.source]->GetInputCount() + e.output, CItemHandle(made[e.target]), e.input, false,
                        e.outputOrder, e.inputOrder);
  // The record keeps the straight mark in the list of bend points, so a straight link has one.
  if (l.contains("points") || l.value("straight", false)) {
    CLinkPoints* points = e.link->MakePoints();
    if (l.contains("points"))
      for (const Json& p : l.at("points")) points->Add(p[0].get<short>(), p[1].get<short>());
  }
  e.link->SetStraight(l.value("straight", false));
  e.link->SetBlocksTriggers(l.value("blocksTriggers", false));
  if (l.value("pushFrozen", false)) e.link->SetLoopMark(true, false);
  if (l.value("pullFrozen", false)) e.link->SetLoopMark(true, true);
  return true;
}

// A component restored from its record ("data"; a module from its own fields) takes its links as
// a module's record gives them: first, all of them, at their stored orders, nobody told, and then
// the after-load pass of a schematic being read. Then,
// in the order of the list, each component made anew hears of its links as when the user draws
// them in the schematic window, so that adaptive types follow the links and a component whose
// last free connector is linked grows another before the next link is joined; a link between
// two components made anew meets the window's link rules before it is joined. Every link keeps
// its place in the list at both ends.
void BuildLinks(CInstCustom* module, const Json& m, const std::vector<CInst*>& made, const std::vector<bool>& restored,
                CSynth& synth, const std::string& where) {
  std::vector<LinkEntry> entries = ReadLinks(m, made.size(), where);
  for (LinkEntry& e : entries)
    if (restored[e.source] || restored[e.target]) JoinLink(e, made);
  // With their links, the restored components get the after-load pass of a schematic being read.
  synth.Phases().RunQueuedAfterLoad();
  for (LinkEntry& e : entries) {
    CInst* source = made[e.source];
    CInst* target = made[e.target];
    if (!e.link) {
      if (!source->GetOutput(e.output))
        Refuse(e.at + "/from", "component " + std::to_string(e.source) + " has no output " + std::to_string(e.output));
      if (!target->GetInput(e.input))
        Refuse(e.at + "/to", "component " + std::to_string(e.target) + " has no input " + std::to_string(e.input));
      const CItemHandle sourceItem(source), targetItem(target);
      const int outputNumber = source->GetInputCount() + e.output;
      if (!restored[e.source] && !restored[e.target]) {
        if (targetItem.Links().FindInputLinkPosition(e.input, sourceItem, outputNumber) >= 0)
          Refuse(e.at, "the input already has a link from that output");
        const CLinkRecord record(sourceItem, outputNumber, targetItem, e.input);
        if (!e.json->value("forced", false) && !record.CanLink()) {
          if (record.WouldJoinPolyEnds())
            Refuse(e.at, "the link would join poly end points of both kinds");
          Refuse(e.at, "a " + GetConnectorTypeName(source->GetOutput(e.output)->GetType()).str() +
                           " output cannot be linked to a " + GetConnectorTypeName(target->GetInput(e.input)->GetType()).str() +
                           " input");
        }
      }
      JoinLink(e, made);
    }
    CItemLinks::NotifyNewLink(e.link, !restored[e.target], !restored[e.source]);
  }
  // The module lists its links in the order of the list.
  for (const LinkEntry& e : entries) {
    module->GetContents()->RemoveLink(e.link);
    module->GetContents()->AddLink(e.link);
  }
}

// The chains' record parts (read as a module record reads them, at the current version), then the
// panel mode; the outline follows the shown panel as after a read.
void BuildPanels(CInstCustom* module, const Json& m, CSynth& synth, const std::string& where) {
  auto chain = [&](const char* key, auto enable, auto get) {
    const Json* part = Member(m, key);
    if (!part) return;
    const std::string at = where + "/" + key;
    const std::vector<BYTE> bytes = FromHex(Text(*part, at), at);
    // Made as a read makes it: its wireless links are those of the record.
    ReadingRecord reading(synth);
    (module->*enable)();
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    try {
      (module->*get)()->Load(ar, wb::kCurrentFileVersion);
    } catch (const CArchiveException&) {
      Refuse(at, "the data ends before the chain's record does");
    } catch (const std::exception& e) {
      Refuse(at, e.what());
    }
    BYTE extra = 0;
    if (ar.Read(&extra, 1) != 0) Refuse(at, "the data holds more than the chain's record reads");
  };
  chain("frontChain", &CInstCustom::EnableFrontPanelChain, &CInstCustom::GetFrontChain);
  chain("propertyChain", &CInstCustom::EnablePropertyPanelChain, &CInstCustom::GetPropertyChain);
  if (module->GetPanels().empty()) return;
  module->ChoosePanels(Optional(m, where, "panelMode", BYTE{0}, Ranged<BYTE>));
  if (module->GetShownPanel())
    module->SetOwnSize(Optional(m, where, "width", module->GetWidth(), ModuleSize),
                       Optional(m, where, "height", module->GetHeight(), ModuleSize));
  if (const Json* shift = Member(m, "openShift")) {
    List(*shift, where + "/openShift", "[x, y]", 2);
    module->SetOpenShift(Ranged<BYTE>((*shift)[0], where + "/openShift/0"), Ranged<BYTE>((*shift)[1], where + "/openShift/1"));
  }
  module->Resize(Gdiplus::SizeF(static_cast<float>(module->GetOutlineWidth()) + 2.0f,
                                static_cast<float>(module->GetOutlineHeight())));
}

void BuildModule(CInstCustom* module, const Json& m, CSynth& synth, const std::string& where) {
  std::vector<CInst*> made;
  std::vector<bool> restored;
  if (const Json* components = Member(m, "components")) {
    List(*components, where + "/components", "a list of components");
    size_t index = 0;
    for (const Json& c : *components) {
      made.push_back(BuildComponent(module, c, synth, where + "/components/" + std::to_string(index++)));
      restored.push_back(c.contains("data") || made.back()->IsInstCustom());
    }
  }
  BuildLinks(module, m, made, restored, synth, where);
  module->AddPanel(nullptr);  // the module's own size first; the panels are chosen after it
  SetModuleFields(module, m, where);
  BuildPanels(module, m, synth, where);
}

}  // namespace

// ===========================================================================================
// shared helpers
// ===========================================================================================

std::string JsonString(const CString& ansi) {
  const CString utf8 = ToUtf8(ansi.GetString());
  std::string out = "\"";
  for (unsigned char c : utf8.str()) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

CString AnsiFromUtf8(const std::string& utf8) {
  for (unsigned char c : utf8)
    if (c >= 0x80) return ConvertCodePage(CString(utf8), CP_UTF8, CP_ACP);
  return CString(utf8);
}

std::string ModuleToJson(CInstCustom& module) {
  // The records as a module blob holds them: pictures themselves, not positions in the engine's
  // bitmap table.
  struct PicturesInline {
    bool saved = BitmapsByReference();
    PicturesInline() { SetBitmapsByReference(false); }
    ~PicturesInline() { SetBitmapsByReference(saved); }
  } inlinePictures;
  std::string out;
  {
    // One write of the tree, as a module's record is written: a record that numbers what it
    // shares (a sequencer medium) writes it once and then its number.
    const wb::COutermostRecordScope scope;
    Dump(&module, "", out);
  }
  return out;
}

namespace {

// The message of a parse error of `text`: the place from the byte where the parser stopped, the
// reason as the library words it without its own prefix and place.
std::string DescribeParseError(const std::string& text, const Json::parse_error& e) {
  // e.byte counts from 1 and names the byte where the parser stopped.
  const size_t at = std::min<size_t>(e.byte ? e.byte - 1 : 0, text.size());
  size_t line = 1, lineStart = 0;
  for (size_t k = 0; k < at; ++k)
    if (text[k] == '\n') {
      ++line;
      lineStart = k + 1;
    }
  std::string reason = e.what();
  const size_t head = reason.find("parse error");
  if (head != std::string::npos) {
    const size_t colon = reason.find(": ", head);
    reason = colon == std::string::npos ? reason.substr(head) : reason.substr(colon + 2);
  }
  return "its JSON does not parse at line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1) +
         ": " + reason;
}

}  // namespace

std::string JsonParseFailure(const std::string& text) {
  try {
    [[maybe_unused]] const Json parsed = Json::parse(text);
    return std::string();
  } catch (const Json::parse_error& e) {
    return DescribeParseError(text, e);
  }
}

std::vector<BYTE> BuildModuleBlob(const std::string& jsonText) {
  wb::ScopedRunMode mode(0);
  Json root;
  try {
    root = Json::parse(jsonText);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(DescribeParseError(jsonText, e));
  }
  // The text, for the lines of the messages, while the tree is built.
  struct Source {
    explicit Source(const std::string& text) { g_buildText = &text; }
    ~Source() { g_buildText = nullptr; }
  } source(jsonText);
  try {
    if (!root.is_object()) throw std::runtime_error("the top is no JSON object");
    if (Optional(root, "", "type", int{TypeIds::Custom}, Ranged<WORD>) != TypeIds::Custom)
      throw std::runtime_error("the top component is no module (type 1)");
    // An engine, so that code components compile their texts as they do in the editor, and
    // wireless outputs find their partners.
    CSynth synth(false);
    CInstCustom* module = synth.GetRootModule();
    // As when the editor makes a module of items and rebuilds their links: a new link adapts
    // types and grows connectors, but sends no value on.
    const NoValuePropagationOnLink quiet;
    {
      // One read of the tree, as a module's record is read: numbered records (the sequencer's
      // shared media) find what an earlier record of the tree gave the number.
      const wb::COutermostRecordScope scope;
      BuildModule(module, root, synth, "");
    }
    WirelessOutputsOf(synth).ResolveLinks();
    return wb::WriteModuleBlob(*module);
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
}

}  // namespace wb::tool
