// wirebench bundle MODULE OUT_DIR [--name NAME] [--vendor V] [--category N] [--class-id HEX32] [--modules DIR]
//                  [--sequencer] [--resource TYPE:NAME=FILE]... [--arch x64|x86|both]:
// turns a module file (a blob or its JSON tree) into a Linux VST 3 product,
// OUT_DIR/NAME.vst3/Contents/x86_64-linux/NAME.so (i386-linux for x86; --arch both writes the two
// into one bundle, default the processor of this program): a copy of the built plug-in library of
// that processor with an archive appended that holds the module as the
// exported plug-in stream in the ZIP container, as the VST 3 export writes it. The other header
// values are the settings' VST 3 export options of the 64-bit record. With --modules DIR the SDK
// components find their module libraries there, and the product carries each bound library as its
// module's embedding mode says; the libraries left out are named in a warning. With --sequencer
// the product also carries the tracks of the module's sequenceable components in an archive
// entry of their own (components/media/sequencer/SeqProductEntry.h), which it applies after its
// schematic has loaded; the exported stream itself holds no track either way. Each --resource
// makes the file a resource of the product's own file by type and name (an archive entry of type
// 7): a "WAVE" or "WAV" resource is the sound a wave reader opens when its path names no file.
//
// Without --class-id the class id is made from the vendor and the plug-in name: the name-based
// UUID (RFC 4122 version 5, SHA-1) of the vendor's bytes, one zero byte and the name's bytes in
// the namespace kClassIdNamespace, stored in the UUID's own byte order (the order of its text,
// which is also how a VST 3 class id lies in memory on Linux). The same vendor and name give the
// same id on every run and every machine, so a host knows a rebuilt product again, and two
// products of different names do not share one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "components/devices/sdk/SdkModuleRegistry.h"
#include "components/media/sequencer/SeqProductEntry.h"
#include "components/media/sequencer/SeqTrack.h"
#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"
#include "startup/AppSettings.h"
#include "startup/ProductFile.h"
#include "tools/Command.h"
#include "tools/ModuleFile.h"
#include "util/Folders.h"
#include "util/NameUuid.h"

namespace {

constexpr const char* kBundleUsage =
    "MODULE OUT_DIR [--name NAME] [--vendor V] [--category N] [--class-id HEX32] [--modules DIR] [--sequencer] "
    "[--resource TYPE:NAME=FILE]... [--arch x64|x86|both]";
constexpr UINT kMissingModuleLibraries = 11205;

// 73ba6aaf-e200-461b-a879-0491e81e8c7b
constexpr wb::Uuid kClassIdNamespace = {0x73, 0xba, 0x6a, 0xaf, 0xe2, 0x00, 0x46, 0x1b,
                                        0xa8, 0x79, 0x04, 0x91, 0xe8, 0x1e, 0x8c, 0x7b};

GUID ClassIdOfName(const CString& vendor, const CString& name) {
  std::string text(vendor.GetString(), static_cast<size_t>(vendor.GetLength()));
  text += '\0';
  text.append(name.GetString(), static_cast<size_t>(name.GetLength()));
  const wb::Uuid id = wb::NameBasedUuid(kClassIdNamespace, text);
  GUID guid;
  std::memcpy(&guid, id.data(), 16);
  return guid;
}

// 32 hexadecimal digits, the class id's 16 bytes in the order they are stored.
bool ParseClassId(const std::string& text, GUID& id) {
  if (text.size() != 32) return false;
  BYTE bytes[16];
  for (size_t i = 0; i < 16; ++i) {
    char* end = nullptr;
    const std::string pair = text.substr(2 * i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (!end || *end || pair.find_first_of("+- ") != std::string::npos) return false;
    bytes[i] = static_cast<BYTE>(value);
  }
  std::memcpy(&id, bytes, 16);
  return true;
}

int RunBundle(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: wirebench bundle %s\n", kBundleUsage);
    return 2;
  }
  wb::ScopedRunMode mode(0);
  CVst3ExportOptions options = GetAppSettings().m_vst3[1];
  options.m_embedRubyLibs = 0;  // a bundle carries no Ruby library files (the export does)
  bool classIdGiven = false;
  std::string modules;
  bool sequencer = false;
  std::vector<wb::ProductResourceFile> resources;
  std::vector<bool> processors = {sizeof(void*) == 8};  // x64 or not, each a library in the bundle
  for (size_t i = 2; i < args.size(); i += 2) {
    if (args[i] == "--sequencer") {
      sequencer = true;
      --i;  // takes no value
      continue;
    }
    if (i + 1 >= args.size()) return wb::tool::Fail("option " + args[i] + " needs a value");
    const std::string& value = args[i + 1];
    if (args[i] == "--modules") {
      modules = value;
    } else if (args[i] == "--arch") {
      if (value == "x64" || value == "x86")
        processors = {value == "x64"};
      else if (value == "both")
        processors = {true, false};
      else
        return wb::tool::Fail(wb::tool::Takes("--arch", "x64, x86 or both", value));
    } else if (args[i] == "--resource") {
      const size_t colon = value.find(':'), equals = value.find('=');
      if (colon == 0 || colon == std::string::npos || equals == std::string::npos || equals < colon + 2 ||
          equals + 1 == value.size())
        return wb::tool::Fail(wb::tool::Takes("--resource", "TYPE:NAME=FILE", value));
      resources.push_back({value.substr(0, colon).c_str(), value.substr(colon + 1, equals - colon - 1).c_str(),
                           value.substr(equals + 1).c_str()});
    } else if (args[i] == "--name") {
      // The name is also the bundle's and library's file name: a character that no file name
      // holds is refused, not dropped from the file name unseen.
      if (wb::CleanExportName(value.c_str()) != value.c_str())
        return wb::tool::UsageError(wb::tool::Takes("--name", std::string("a name without any of ") + wb::kNotInFileNames, value));
      options.m_name = value.c_str();
    } else if (args[i] == "--vendor") {
      options.m_vendor = value.c_str();
    } else if (args[i] == "--category") {
      char* end = nullptr;
      const long category = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || category < 0 || category > 255)
        return wb::tool::Fail(wb::tool::Takes("--category", "a whole number from 0 to 255", value));
      options.m_exportType = static_cast<int>(category);
    } else if (args[i] == "--class-id") {
      if (!ParseClassId(value, options.m_classId))
        return wb::tool::Fail(wb::tool::Takes("--class-id", "32 hexadecimal digits", value));
      classIdGiven = true;
    } else {
      std::fprintf(stderr, "usage: wirebench bundle %s\n", kBundleUsage);
      return 2;
    }
  }
  if (!classIdGiven) options.m_classId = ClassIdOfName(options.m_vendor, options.m_name);
  if (const int refused = wb::tool::RefuseMissingModulesFolder("bundle", modules)) return refused;

  try {
    wb::ScopedSdkBaseFolder base(modules.c_str());
    const std::vector<BYTE> blob = wb::tool::ReadModuleFile(args[0]);
    CSynth engine(false);  // exported from an engine, as the editor exports (tables, export-save state)
    std::unique_ptr<CInstCustom> module =
        wb::tool::ReadNamedModuleBlob(blob, args[0], &engine, nullptr, engine.GetRootModule());
    for (const bool x64 : processors) {
      const CString templatePath = GetVst3TemplatePath(x64);
      if (!FileExists(templatePath)) return wb::tool::Fail("no plug-in library at " + templatePath.str());
    }
    std::vector<BYTE> tracks;
    if (sequencer) {
      InstallSeqMedia();
      tracks = wb::WriteSequencerEntry(engine, *module);
    }
    for (const bool x64 : processors) {
      const CString target = wb::Vst3BundleLibraryPath(args[1].c_str(), options.m_name, x64);
      std::vector<CString> missing;
      std::string why;
      const int result = wb::WriteVst3Product(*module, options, x64, GetVst3TemplatePath(x64), target, &missing,
                                              sequencer ? &tracks : nullptr, &resources, &why);
      if (result == wb::kProductResourceUnreadable) return wb::tool::Fail("cannot read a --resource file");
      if (result != 0) return wb::tool::Fail("cannot write " + target.str() + ": " + why);
      if (!missing.empty()) {
        CString text = wb::LoadStringResource(kMissingModuleLibraries);
        for (const CString& name : missing) text += "\n" + name;
        std::fprintf(stderr, "wirebench: warning: %s\n", text.GetString());
      }
      std::printf("%s\n", target.GetString());
    }
  } catch (const std::exception& e) {
    return wb::tool::Fail(e.what());
  }
  return 0;
}

}  // namespace

WB_COMMAND("bundle", kBundleUsage, "write a VST 3 product (plug-in library + appended schematic) of a module file", RunBundle);
