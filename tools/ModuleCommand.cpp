// wirebench module dump FILE: prints a module blob (the layout of the built-in "MODULE"
// resources: u32 byte count, u16 file version, u16 type id, module body record) as a JSON tree;
// a code component shows its text as "code".
// wirebench module resave IN OUT: reads such a blob and writes it again at the current version.
// wirebench module build JSON OUT: the inverse of dump. It reads the same JSON shape, makes every
// component through the creator of its type id, hands each "code" to its code component as the
// code editor hands over a committed text (so that it compiles, in an engine of its own), links
// the components and writes the module blob at the current file version. Labels, positions,
// code texts and links are what it sets; the pin lists only choose the connector type of module
// inputs and outputs (other pins follow their components).
// All run in the editing environment (run mode 0), so editor-only state is kept.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/stream/InstStreamCode.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "model/TimedEventQueue.h"
#include "platform/CodePage.h"
#include "platform/RunMode.h"
#include "util/StringUtils.h"
#include "tools/Command.h"

namespace {

constexpr int kModuleInputTypeId = TypeIds::AllIn;
constexpr int kModuleOutputTypeId = TypeIds::AllOut;

bool ReadFile(const std::string& path, std::vector<BYTE>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string JsonText(const CString& ansi) {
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

template <class Connector>
std::string ConnectorList(const std::vector<Connector*>& connectors) {
  std::string out = "[";
  for (size_t i = 0; i < connectors.size(); ++i) {
    if (i) out += ", ";
    out += "{\"type\": " + std::to_string(connectors[i]->GetType()) + ", \"name\": " + JsonText(connectors[i]->GetLabel()) + "}";
  }
  return out + "]";
}

void Dump(CInst* component, const std::string& indent, std::string& out) {
  const int typeId = component->GetTypeId();
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  const std::string inner = indent + "  ";
  out += "{\n";
  out += inner + "\"type\": " + std::to_string(typeId) + ",\n";
  out += inner + "\"class\": " + JsonText(row ? row->className : "") + ",\n";
  out += inner + "\"label\": " + JsonText(component->GetLabel()) + ",\n";
  out += inner + "\"x\": " + std::to_string(component->GetX()) + ",\n";
  out += inner + "\"y\": " + std::to_string(component->GetY()) + ",\n";
  out += inner + "\"inputs\": " + ConnectorList(component->GetInputs()) + ",\n";
  out += inner + "\"outputs\": " + ConnectorList(component->GetOutputs());
  if (auto* code = dynamic_cast<CInstStreamCode*>(component))
    out += ",\n" + inner + "\"code\": " + JsonText(code->GetEditorState().m_text);
  if (auto* module = dynamic_cast<CInstCustom*>(component)) {
    const auto& components = module->GetContents()->GetComponents();
    out += ",\n" + inner + "\"components\": [";
    for (size_t i = 0; i < components.size(); ++i) {
      out += i ? ", " : "";
      Dump(components[i], inner, out);
    }
    out += "],\n" + inner + "\"links\": [";
    const auto& links = module->GetContents()->GetLinks();
    for (size_t i = 0; i < links.size(); ++i) {
      const CLink* link = links[i];
      out += i ? ",\n" + inner + "  " : "\n" + inner + "  ";
      out += "{\"from\": [" + std::to_string(link->GetOutput()->GetOwner()->GetIndex()) + ", " +
             std::to_string(link->GetOutput()->GetIndex()) + "], \"to\": [" +
             std::to_string(link->GetInput()->GetOwner()->GetIndex()) + ", " + std::to_string(link->GetInput()->GetIndex()) + "]}";
    }
    out += links.empty() ? "]" : "\n" + inner + "]";
  }
  out += "\n" + indent + "}";
}

std::unique_ptr<CInstCustom> LoadBlob(const std::string& path, WORD* headerTypeId = nullptr) {
  std::vector<BYTE> bytes;
  if (!ReadFile(path, bytes)) throw std::runtime_error("cannot read " + path);
  try {
    return wb::ReadModuleBlob(bytes, nullptr, headerTypeId);
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  } catch (const CString& text) {
    throw std::runtime_error(path + ": " + text.str());
  }
}

int RunDump(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench module dump FILE\n");
    return 2;
  }
  wb::ScopedRunMode mode(0);
  try {
    std::unique_ptr<CInstCustom> root = LoadBlob(args[0]);
    std::string out;
    Dump(root.get(), "", out);
    std::printf("%s\n", out.c_str());
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  return 0;
}

int RunResave(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: wirebench module resave IN OUT\n");
    return 2;
  }
  wb::ScopedRunMode mode(0);
  try {
    WORD headerTypeId = TypeIds::Custom;
    std::unique_ptr<CInstCustom> root = LoadBlob(args[0], &headerTypeId);
    const std::vector<BYTE> bytes = wb::WriteModuleBlob(*root, headerTypeId);
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return wb::tool::Fail("cannot write " + args[1]);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  return 0;
}

// ===========================================================================================
// module build
// ===========================================================================================

using Json = nlohmann::json;

// A JSON text as an ANSI text (the schematic's strings are ANSI).
CString AnsiText(const Json& value) {
  const std::string utf8 = value.get<std::string>();
  for (unsigned char c : utf8)
    if (c >= 0x80) return ConvertCodePage(CString(utf8), CP_UTF8, CP_ACP);
  return CString(utf8);
}

// The pin types of a list in the JSON ("inputs" or "outputs").
std::vector<int> PinTypes(const Json& component, const char* list) {
  std::vector<int> types;
  if (component.contains(list))
    for (const Json& pin : component.at(list)) types.push_back(pin.value("type", 0));
  return types;
}

// The type id that makes the component. A module input (AllIn) or output (AllOut) records its own
// connector's type, which only the creation ids of the older kinds preset: the id whose
// catalogue row presets that type makes it; without one the plain id (an adaptive pin).
int CreationTypeId(int typeId, const Json& component) {
  if (typeId != kModuleInputTypeId && typeId != kModuleOutputTypeId) return typeId;
  const std::vector<int> own = PinTypes(component, typeId == kModuleInputTypeId ? "outputs" : "inputs");
  if (own.empty()) return typeId;
  const wb::TypeIdRow* canonical = wb::FindTypeIdRow(typeId);
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (row->savedAs == typeId && row->creator == canonical->creator && row->presets.connectorType == own[0])
      return id;
  }
  return typeId;
}

// Fills a module with the components and links of its JSON object.
void BuildContents(CInstCustom* module, const Json& object, const std::string& where) {
  std::vector<CInst*> made;
  if (object.contains("components")) {
    size_t index = 0;
    for (const Json& c : object.at("components")) {
      const std::string at = where + "/" + std::to_string(index++);
      const int typeId = c.at("type").get<int>();
      const float position[2] = {c.value("x", 0.0f), c.value("y", 0.0f)};
      CInst* component = wb::CreateComponentChecked(CreationTypeId(typeId, c), module, position);
      module->GetContents()->AddComponent(component);
      made.push_back(component);
      if (c.contains("label")) component->SetLabel(AnsiText(c.at("label")));
      if (auto* sub = dynamic_cast<CInstCustom*>(component)) BuildContents(sub, c, at);
      if (c.contains("code")) {
        auto* code = dynamic_cast<CInstStreamCode*>(component);
        if (!code) throw std::runtime_error(at + ": \"code\" on a component that holds no code");
        // As the code editor hands over a committed text.
        CMultiLineStateData state;
        state.m_text = AnsiText(c.at("code"));
        code->SetData(&state);
        if (!code->GetCompileError().IsEmpty())
          std::fprintf(stderr, "wirebench: %s: the code does not compile (%s); saved with its error mark\n",
                       at.c_str(), code->GetCompileError().GetString());
      }
    }
  }
  if (!object.contains("links")) return;
  size_t index = 0;
  for (const Json& link : object.at("links")) {
    const std::string at = where + " link " + std::to_string(index++);
    const Json& from = link.at("from");
    const Json& to = link.at("to");
    const size_t source = from.at(0).get<size_t>(), target = to.at(0).get<size_t>();
    const int output = from.at(1).get<int>(), input = to.at(1).get<int>();
    if (source >= made.size() || target >= made.size()) throw std::runtime_error(at + ": no such component");
    if (output < 0 || output >= made[source]->GetOutputCount())
      throw std::runtime_error(at + ": component " + std::to_string(source) + " has no output " + std::to_string(output));
    if (input < 0 || input >= made[target]->GetInputCount())
      throw std::runtime_error(at + ": component " + std::to_string(target) + " has no input " + std::to_string(input));
    module->CreateLink(made[source], output, made[target], input);
  }
}

int RunBuild(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: wirebench module build JSON OUT\n");
    return 2;
  }
  wb::ScopedRunMode mode(0);
  std::vector<BYTE> blob;
  try {
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return wb::tool::Fail("cannot read " + args[0]);
    const Json root = Json::parse(in);
    if (!root.is_object()) return wb::tool::Fail(args[0] + ": the top is no JSON object");
    if (root.value("type", int{TypeIds::Custom}) != TypeIds::Custom)
      return wb::tool::Fail(args[0] + ": the top component is no module (type 1)");
    // An engine, so that code components compile their texts as they do in the editor.
    CSynth synth;
    synth.GetEventQueue()->StopTimer();
    CInstCustom* module = synth.GetRootModule();
    if (root.contains("label")) module->SetLabel(AnsiText(root.at("label")));
    module->SetPosition(root.value("x", WORD{0}), root.value("y", WORD{0}));
    BuildContents(module, root, "");
    blob = wb::WriteModuleBlob(*module);
  } catch (const Json::exception& e) {
    return wb::tool::Fail(args[0] + ": " + e.what());
  } catch (const std::exception& e) {
    return wb::tool::Fail(args[0] + ": " + e.what());
  }
  // Written in full beside the target first, so that a failed write leaves the old file.
  const std::string temporary = args[1] + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return wb::tool::Fail("cannot write " + args[1]);
    }
  }
  if (std::rename(temporary.c_str(), args[1].c_str()) != 0) {
    std::remove(temporary.c_str());
    return wb::tool::Fail("cannot write " + args[1]);
  }
  return 0;
}

}  // namespace

WB_COMMAND("module dump", "FILE", "print a module blob (\"MODULE\" resource layout) as JSON", RunDump);
WB_COMMAND("module resave", "IN OUT", "read a module blob and write it at the current file version", RunResave);
WB_COMMAND("module build", "JSON OUT",
           "make a module blob from the JSON shape that module dump prints (with \"code\" texts)", RunBuild);
