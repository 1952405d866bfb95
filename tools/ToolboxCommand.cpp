// wirebench toolbox list [--search T] [--kind primitive|nogui|gui]... [--connector N]... [--tag T]...
//                        [--sort alphabetic|favourites|recent|mostused]:
// builds the toolbox as the editor does (run mode 0, the user's folders and settings) and prints
// one JSON line per shown item in list order: type (the kind's type id, -1 for a module file),
// kind, file (the module file's path, "" for a kind), name, score, tags, connectors (a module
// file's connector types), shortcut, count, lastUse and favourite. Module files that cannot be
// read are named on standard error and left out. SDK module libraries come from the module
// folders and from --modules DIR (type 700, file the library).
//
// wirebench toolbox add FILE INDEX... [--tag T]...: runs "Add to Toolbox" on those top-level
// components of the module file (from 0, in the order of its contents) with those tags selected,
// and prints each file written (module files, then tag files).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "editor/items/ItemHandle.h"
#include "editor/items/ModuleFileLocation.h"
#include "engine/Synth.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicDrawing.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "startup/Vst3App.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxLibrary.h"
#include "tools/Command.h"
#include "tools/ModuleFile.h"
#include "tools/ModuleJson.h"
#include "tools/ToolboxSettings.h"

namespace {

std::string Strings(const std::vector<CString>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + wb::tool::JsonString(list[i]);
  return out + "]";
}

void PrintItem(const CGOToolboxItem& item) {
  const CToolboxItemKey key = item.GetKey();
  const char* kind = item.GetPrototype() ? "primitive" : item.HasPanel() ? "gui" : "nogui";
  std::string connectors = "[";
  if (const CModuleFileEntry* entry = item.GetEntry())
    for (size_t i = 0; i < entry->GetConnectorTypes().size(); ++i)
      connectors += (i ? ", " : "") + std::to_string(entry->GetConnectorTypes()[i]);
  connectors += "]";
  std::printf("{\"type\": %d, \"kind\": \"%s\", \"file\": %s, \"name\": %s, \"score\": %d, \"tags\": %s, "
              "\"connectors\": %s, \"shortcut\": %s, \"count\": %llu, \"lastUse\": %lld, \"favourite\": %s}\n",
              key.typeId, kind, wb::tool::JsonString(key.location.GetPath()).c_str(),
              wb::tool::JsonString(item.GetName()).c_str(), item.GetScore(), Strings(item.GetTags()).c_str(),
              connectors.c_str(), wb::tool::JsonString(item.GetShortcutText()).c_str(),
              static_cast<unsigned long long>(item.GetInsertCount()),
              static_cast<long long>(item.GetLastUse()), item.IsFavorite() ? "true" : "false");
}

int RunToolboxList(const std::vector<std::string>& args) {
  wb::ScopedRunMode mode(0);
  StartupGdiplus();
  CToolbox toolbox;
  std::vector<CString> tags;
  std::vector<int> connectors;
  unsigned kinds = 0;
  std::string modules;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string error;
    if (wb::tool::ParseModulesOption(args, i, modules, error)) {
      if (!error.empty()) return wb::tool::UsageError("toolbox list: " + error);
      continue;
    }
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return wb::tool::UsageError("toolbox list: " + a + " needs a value");
    const std::string& v = args[++i];
    if (a == "--search") {
      toolbox.SetSearchText(CString(v));
    } else if (a == "--kind") {
      if (v == "primitive") kinds |= kKindPrimitive;
      else if (v == "nogui") kinds |= kKindNoGui;
      else if (v == "gui") kinds |= kKindGui;
      else return wb::tool::UsageError("toolbox list: " + wb::tool::Takes(a, "primitive, nogui or gui", v));
    } else if (a == "--connector") {
      long long n = 0;
      if (!wb::tool::ParseWholeNumber(v, 0, 63, n))
        return wb::tool::UsageError("toolbox list: " + wb::tool::Takes(a, "a connector type from 0 to 63", v));
      connectors.push_back(static_cast<int>(n));
    } else if (a == "--tag") {
      tags.emplace_back(v);
    } else if (a == "--sort") {
      const char* names[] = {"alphabetic", "favourites", "recent", "mostused"};
      int sort = -1;
      for (int k = 0; k < 4; ++k)
        if (v == names[k]) sort = k;
      if (sort < 0)
        return wb::tool::UsageError("toolbox list: " + wb::tool::Takes(a, "alphabetic, favourites, recent or mostused", v));
      toolbox.SetSortMode(sort);
    } else {
      return wb::tool::UsageError("toolbox list: unknown option " + a);
    }
  }
  // The folder whose module libraries the list shows: one that is not there is named, not passed over.
  if (const int refused = wb::tool::RefuseMissingModulesFolder("toolbox list", modules)) return refused;
  wb::ScopedSdkBaseFolder sdkFolder(modules.c_str());
  toolbox.SetKindMask(kinds);
  toolbox.SetSelectedConnectorTypes(connectors);
  toolbox.SetSelectedTags(tags);
  FillToolboxFromUserFolders(toolbox);
  toolbox.ApplyFilter(true);
  for (const CGOToolboxItem* item : toolbox.GetShownItems()) PrintItem(*item);
  return 0;
}

int RunAdd(const std::vector<std::string>& args) {
  if (args.size() < 2) return wb::tool::Fail("usage: wirebench toolbox add FILE INDEX... [--tag T]...");
  wb::ScopedRunMode mode(0);
  StartupGdiplus();
  wb::RegisterSchematicDrawing();
  std::vector<long long> indexes;
  std::vector<CString> tags;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--tag" && i + 1 < args.size()) {
      tags.emplace_back(args[++i]);
      continue;
    }
    long long n = 0;
    if (!wb::tool::ParseWholeNumber(args[i], 0, 65535, n))
      return wb::tool::UsageError("toolbox add: " + wb::tool::Takes("INDEX", "a component's place in the module, a whole number from 0", args[i]));
    indexes.push_back(n);
  }
  CSynth synth(false);
  std::unique_ptr<CInstCustom> module;
  try {
    module = wb::tool::LoadModuleFile(args[0], &synth);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  const auto& components = module->GetContents()->GetComponents();
  std::vector<CItemHandle> selection;
  for (long long n : indexes) {
    if (static_cast<size_t>(n) >= components.size())
      return wb::tool::Fail("toolbox add: " + std::to_string(n) + ": the module holds " + std::to_string(components.size()) +
                            " components" +
                            (components.empty() ? "" : " (INDEX takes 0 to " + std::to_string(components.size() - 1) + ")"));
    selection.emplace_back(components[static_cast<size_t>(n)]);
  }
  int status = 0;
  {
    CToolbox toolbox;
    FillToolboxFromUserFolders(toolbox);
    toolbox.SetSelectedTags(tags);
    std::vector<CString> written;
    toolbox.AddModulesToToolbox(selection, &written, 0);
    for (const CString& path : written) std::printf("%s\n", path.GetString());
    size_t modules = 0;
    for (const CItemHandle& h : selection) modules += h.IsModule();
    size_t files = 0;
    for (const CString& path : written) files += path.str().size() > 4 && path.str().ends_with(".hom");
    if (files < modules) {
      std::fprintf(stderr, "wirebench: %zu of %zu modules could not be written\n", modules - files, modules);
      status = 1;
    }
  }
  return status;
}

}  // namespace

WB_COMMAND("toolbox list",
           "[--search T] [--kind primitive|nogui|gui]... [--connector N]... [--tag T]... [--sort alphabetic|favourites|recent|mostused] [--modules DIR]",
           "list the toolbox's items as the editor shows them (one JSON line per item)", RunToolboxList);
WB_COMMAND("toolbox add", "FILE INDEX... [--tag T]...",
           "add the modules at those indexes of a module file to the user's toolbox, with tags", RunAdd);
