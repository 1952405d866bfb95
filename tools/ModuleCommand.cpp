// wirebench module dump FILE: prints a module blob (the layout of the built-in "MODULE"
// resources: u32 byte count, u16 file version, u16 type id, module body record) as a JSON tree.
// wirebench module resave IN OUT: reads such a blob and writes it again at the current version.
// Both run in the editing environment (run mode 0), so editor-only state is kept.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "util/StringUtils.h"
#include "platform/RunMode.h"
#include "tools/Command.h"

namespace {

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
    WORD headerTypeId = 1;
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

}  // namespace

WB_COMMAND("module dump", "FILE", "print a module blob (\"MODULE\" resource layout) as JSON", RunDump);
WB_COMMAND("module resave", "IN OUT", "read a module blob and write it at the current file version", RunResave);
