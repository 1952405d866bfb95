// wirebench module dump FILE: prints a module blob (the layout of the built-in "MODULE"
// resources: u32 byte count, u16 file version, u16 type id, module body record) as a JSON tree,
// read into an engine as the editor reads a module file (a code component whose record holds no
// code for this build compiles its text there, as build does).
// wirebench module resave IN OUT: reads such a blob into an engine, as the editor reads a module
// file, and writes it again at the current version; with --modules DIR its SDK components find
// their module libraries there, so each module saves its current state.
// wirebench module build JSON OUT: the inverse of dump: what dump prints, build takes back, and
// build then dump gives the same JSON. The JSON form and how build reads it are described in
// tools/ModuleJson.h: labels, positions, pins, code texts and links in readable form, each
// component's own record as "data", the module's sizes and view.
// wirebench module builtin ID OUT: writes the built-in module ID (4000 to 4008, the property
// editors; 4500 to 4617, the retired kinds) as a module blob, its scripts' saved states as stored.
// wirebench module stats FILE: the statistics of the module's tree as "NAME: N" lines, those
// inside the modules of property editors apart, then "reading order:" and the labels of the top
// module's edit fields in the order Tab steps through them.
// Every FILE and IN may be a blob or its JSON tree (tools/ModuleFile.h).
// All run in the editing environment (run mode 0), so editor-only state is kept.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

#include "catalogue/TypeIdNames.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "engine/WirelessOutputs.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleBlob.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "tools/Command.h"
#include "tools/HostedModule.h"
#include "tools/ModuleFile.h"
#include "tools/ModuleJson.h"

namespace {

// The commands that show one module file (`wirebench module NAME FILE`): the file is read in an
// engine, as the editor reads it (a code component whose record holds no code for this build
// compiles its text, so its pins are those the editor shows), and `show` prints what it shows.
int ShowModuleFile(const char* name, const std::vector<std::string>& args,
                   const std::function<void(CSynth&, CInstCustom&)>& show) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: wirebench module %s FILE\n", name);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  return wb::tool::FailOnThrow([&] {
    CSynth synth(false);
    std::unique_ptr<CInstCustom> root = wb::tool::LoadModuleFile(args[0], &synth);
    show(synth, *root);
    return 0;
  });
}

int RunDump(const std::vector<std::string>& args) {
  return ShowModuleFile("dump", args,
                        [](CSynth&, CInstCustom& root) { std::printf("%s\n", wb::tool::ModuleToJson(root).c_str()); });
}

int RunResave(const std::vector<std::string>& arguments) {
  std::vector<std::string> args;
  std::string modules, error;
  for (size_t i = 0; i < arguments.size(); ++i)
    if (!wb::tool::ParseModulesOption(arguments, i, modules, error)) args.push_back(arguments[i]);
  if (args.size() != 2 || !error.empty()) {
    std::fprintf(stderr, "usage: wirebench module resave IN OUT [--modules DIR]\n");
    return 2;
  }
  if (const int refused = wb::tool::RefuseMissingModulesFolder("module resave", modules)) return refused;
  wb::ScopedRunMode mode(0);
  wb::ScopedSdkBaseFolder base(modules.c_str());
  try {
    // In an engine, as the editor opens a module file: what a record writes can depend on it (a
    // module notes whether it needs its after-load pass only when it has an engine), and the
    // steps after the load run (the wireless outputs take their partners, a panel chain's input
    // its place among them), so that an edit saving the file unchanged writes the same bytes.
    CSynth synth(false);
    WORD headerTypeId = TypeIds::Custom;
    const wb::tool::ModuleInRoot root = wb::tool::LoadModuleIntoRoot(args[0], synth, &headerTypeId);
    WirelessOutputsOf(synth).ResolveLinks();
    synth.Phases().RunQueuedAfterLoad();
    wb::tool::WriteOutputFile(args[1], wb::WriteModuleBlob(*root, headerTypeId));
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  return 0;
}

int WriteBlob(const std::vector<BYTE>& blob, const std::string& path) {
  return wb::tool::FailOnThrow([&] {
    wb::tool::WriteOutputFile(path, blob);
    return 0;
  });
}

int RunBuiltin(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: wirebench module builtin ID OUT (ID 4000 to 4008 or 4500 to 4617)\n");
    return 2;
  }
  long long id = 0;
  if (!wb::tool::ParseWholeNumber(args[0], 4000, 4617, id) || (id > 4008 && id < 4500))
    return wb::tool::UsageError(wb::tool::Takes("module builtin", "a built-in module's id, 4000 to 4008 or 4500 to 4617", args[0]));
  wb::ScopedRunMode mode(0);
  // The module as it is stored: its scripts do not run, so each Ruby component keeps the state
  // that the resource holds (a script would save what this machine's after-load pass fetched).
  struct ScriptsOff {
    bool was = wb::RubyInterpreterOn();
    ScriptsOff() { wb::SetRubyInterpreterOn(false); }
    ~ScriptsOff() { wb::SetRubyInterpreterOn(was); }
  } scriptsOff;
  std::vector<BYTE> blob;
  try {
    CSynth synth(false);
    CInstCustom module(TypeIds::Custom, nullptr, Gdiplus::PointF(0, 0), &synth);
    module.LoadFromResource(static_cast<UINT>(id));
    blob = wb::WriteModuleBlob(module);
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  } catch (const CString& text) {
    return wb::tool::Fail(text.str());
  }
  return WriteBlob(blob, args[1]);
}

int RunStats(const std::vector<std::string>& args) {
  return ShowModuleFile("stats", args, [](CSynth& synth, CInstCustom& root) {
    // Wireless partners as a loaded schematic has them.
    WirelessOutputsOf(synth).ResolveLinks();
    CModuleStats s;
    root.GetContents()->CountComponents(s, true);
    const struct {
      const char* name;
      int value;
    } lines[] = {{"links", s.links},
                 {"modules", s.modules},
                 {"components", s.components},
                 {"Ruby components", s.rubyComponents},
                 {"wireless partner links", s.wirelessPartnerLinks},
                 {"synchronised modules", s.synchronisedModules},
                 {"links inside editors", s.editorLinks},
                 {"modules inside editors", s.editorModules},
                 {"components inside editors", s.editorComponents}};
    for (const auto& line : lines) std::printf("%s: %d\n", line.name, line.value);
    std::vector<CInst*> order;
    root.GetContents()->CollectInReadingOrder(order, true);
    std::string labels;
    for (CInst* field : order) labels += (labels.empty() ? "" : ", ") + field->GetLabel().str();
    std::printf("reading order: %s\n", labels.c_str());
  });
}

int RunBuild(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: wirebench module build JSON OUT\n");
    return 2;
  }
  std::vector<BYTE> blob;
  try {
    std::string text;
    if (!wb::tool::ReadWholeFile(args[0], text)) return wb::tool::Fail(wb::tool::CannotRead(args[0], errno));
    blob = wb::tool::BuildModuleBlob(text);
  } catch (const std::exception& e) {
    return wb::tool::Fail(args[0] + ": " + e.what());
  }
  return WriteBlob(blob, args[1]);
}

}  // namespace

WB_COMMAND("module dump", "FILE", "print a module file (a blob in the \"MODULE\" resource layout, or JSON) as JSON", RunDump);
WB_COMMAND("module resave", "IN OUT [--modules DIR]", "read a module file and write it as a blob at the current file version", RunResave);
WB_COMMAND("module builtin", "ID OUT", "write the built-in module ID (4000 to 4008, 4500 to 4617) as a module blob", RunBuiltin);
WB_COMMAND("module stats", "FILE", "print the statistics of a module tree and its edit fields' reading order", RunStats);
WB_COMMAND("module build", "JSON OUT",
           "make a module blob from the JSON that module dump prints (its inverse: build then dump gives the same JSON)",
           RunBuild);
