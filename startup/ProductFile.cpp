/*
 * Packs a module and what it needs into one VST 3 library built on a template file, and takes such
 * archives apart again. On export the schematic goes into memory first, then it, the tracks,
 * resources and module libraries become typed entries of one archive writer, and Finish produces
 * the target. The entry types and storage flags chosen there are what the reading side sorts by:
 * one path moves the entries into a payload and registers resources and modules with the process,
 * the other only fills a listing. Schematic, module and resource entries therefore have to change
 * on both sides together.
 */
#include "startup/ProductFile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "components/devices/sdk/InstSdk.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "engine/CompressedSchematicArchive.h"
#include "engine/EnginePhases.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/Debug.h"
#include "platform/File.h"
#include "platform/Resources.h"
#include "startup/ExportPayload.h"
#include "startup/ExportedSchematic.h"
#include "util/Folders.h"

namespace wb {

// The ZIP container is closed explicitly because a ZIP's directory is written last; before that
// `out` holds no complete archive.
void WriteVst3SchematicEntry(CInstCustom& module, const CVst3ExportOptions& options, bool x64, CMemFile& out) {
  CCompressedSchematicArchive zip(&out, false, 5);
  WriteVst3Schematic(module, zip.GetArchive(), options, x64);
  zip.Close();
}

// A cleaned name of "Gain" in folder "/p" gives "/p/Gain.vst3/Contents/x86_64-linux/Gain.so" for
// x64. The 32-bit folder name has to stay the one LinkI686Folder compares with.
CString Vst3BundleLibraryPath(const CString& folder, const CString& name, bool x64) {
  CString file = CleanExportName(name);
  if (file.IsEmpty()) file = "noname";
  return AddTrailingSeparator(folder) + file + ".vst3/Contents/" + (x64 ? "x86_64-linux/" : "i386-linux/") + file + ".so";
}

namespace {

// A 32-bit bundle's library folder is "i386-linux", as the bundle format names it; hosts built
// with the SDK's own module loader look for "<uname -m>-linux" instead, "i686-linux" on most
// 32-bit systems. The bundle gets "i686-linux" as a relative link to the same folder (a link
// already there is made again; anything else of that name is left as it is).
void LinkI686Folder(const CString& libraryFolder) {
  namespace fs = std::filesystem;
  const fs::path folder(libraryFolder.GetString());
  if (folder.filename() != "i386-linux") return;
  const fs::path link = folder.parent_path() / "i686-linux";
  std::error_code error;
  // symlink_status looks at the link itself, not its target, so a link whose target is gone still
  // counts as present and is replaced.
  const fs::file_status there = fs::symlink_status(link, error);
  if (fs::exists(there) || fs::is_symlink(there)) {
    if (!fs::is_symlink(there)) return;
    fs::remove(link, error);
  }
  // The call overwrites `error`, so a failed removal shows up here as a failure to create. It is
  // only logged: the bundle is already written and the export still succeeds.
  fs::create_directory_symlink("i386-linux", link, error);
  if (error) OutputDebugString(CString("Wirebench export: no i686-linux link: ") + error.message().c_str());
}

// The modules bound to SDK components, and the names of those that no module is bound to.
void CollectSdkModules(CInstCustom& module, std::vector<CSdkModule*>& found, std::vector<CString>& unbound) {
  CModuleContents* contents = module.GetContents();
  if (!contents) return;
  // Walks nested modules depth first. Bound modules are told apart by pointer and unbound ones by
  // name, so ten components sharing one module yield one entry, in the order first met.
  for (CInst* component : contents->GetComponents()) {
    if (auto* sdk = dynamic_cast<CInstSdk*>(component)) {
      CSdkModule* bound = sdk->GetModule();
      if (bound && std::find(found.begin(), found.end(), bound) == found.end()) found.push_back(bound);
      if (!bound && std::find(unbound.begin(), unbound.end(), sdk->GetModuleName()) == unbound.end())
        unbound.push_back(sdk->GetModuleName());
    } else if (auto* inner = dynamic_cast<CInstCustom*>(component)) {
      CollectSdkModules(*inner, found, unbound);
    }
  }
}

}  // namespace

// Returns the entry names of all modules the product will not carry: unbound ones, those that
// forbid embedding, those without a library path, and those whose file is absent or refused by the
// writer.
std::vector<CString> EmbedModuleLibraries(CInstCustom& module, CArchiveWriter& writer, bool x64) {
  std::vector<CSdkModule*> modules;
  std::vector<CString> missing;
  CollectSdkModules(module, modules, missing);
  const CString extension = x64 ? ".wb64" : ".wb32";
  for (CString& name : missing) name += extension;  // components whose module was not found
  for (CSdkModule* sdk : modules) {
    const CString entry = sdk->GetName() + extension;
    const uint32_t mode = sdk->GetInfo().embedMode;
    CString path = sdk->GetLibrary() ? sdk->GetLibrary()->GetLocation().GetPath() : CString();
    if (mode == WB_SDK_EMBED_NEVER || path.IsEmpty()) {
      missing.push_back(entry);
      continue;
    }
    // The path is that of the library loaded now, which may be for the other word size. Swapping
    // the extension picks its neighbour for the target: "/m/gain.wb64" becomes "/m/gain.wb32" in a
    // 32-bit export.
    SplitOffExtension(path);
    path += extension;
    const bool inMemory = mode == WB_SDK_EMBED_IN_MEMORY;
    if (!FileExists(path) || !writer.AddFile(entry, inMemory ? kArchiveEntryModuleMemory : kArchiveEntryModuleFile,
                                             inMemory ? kStoreInMemory : kStoreAsFile, path))
      missing.push_back(entry);
  }
  return missing;
}

// A module without an engine counts as not stopped.
bool IsExportStopped(CInstCustom& module) {
  CSynth* engine = module.GetSynth();
  return engine && PhasesOf(*engine).IsLoadStopped();
}

int WriteVst3Product(CInstCustom& module, const CVst3ExportOptions& options, bool x64, const CString& templatePath,
                     const CString& targetPath, std::vector<CString>* missing, const std::vector<BYTE>* sequencerEntry,
                     const std::vector<ProductResourceFile>* resources, std::string* why) {
  CMemFile stream(100000);
  WriteVst3SchematicEntry(module, options, x64, stream);
  // Checked after serialising but before any folder is made, so a stopped export leaves nothing on
  // disk.
  if (IsExportStopped(module)) return kProductStopped;
  const CString folder = GetFolderOfPath(targetPath);
  CMadeFolders made(folder);  // a failed write leaves none of them behind
  CArchiveWriter writer(templatePath, folder);
  writer.AddData("mod.wbsc", kArchiveEntrySchematic, kStoreInMemory, &stream);
  // Declared outside the `if` so that the buffer lives until Finish, whether or not the writer
  // copies it.
  CMemFile tracks(4096);
  if (sequencerEntry) {
    tracks.Write(sequencerEntry->data(), static_cast<UINT>(sequencerEntry->size()));
    writer.AddData("seq.wbsq", kArchiveEntrySequencer, kStoreInMemory, &tracks);
  }
  if (resources)
    for (const ProductResourceFile& r : *resources)
      if (!writer.AddFile(r.type + "\\" + r.name, kArchiveEntryResource, kStoreInMemory, r.path)) return kProductResourceUnreadable;
  // Handed to the caller before Finish, so the list is filled even when writing the target then
  // fails; the earlier returns leave it untouched.
  std::vector<CString> left = EmbedModuleLibraries(module, writer, x64);
  if (missing) *missing = std::move(left);
  EmbedRubyLibrariesForMode(writer, options.m_embedRubyLibs, x64);
  const int result = writer.Finish(targetPath);
  if (result != 0) {
    // A folder that could not be made is why the writer found no place for its work file.
    if (why) *why = made.Why().empty() ? writer.Why() : made.Why();
    return result;
  }
  // Reached only after a successful Finish; every return above lets `made` remove the folders it
  // created.
  made.Keep();
  if (!x64) LinkI686Folder(folder);
  return result;
}

void TakeProductPayload(CAppendedArchiveContents& contents, ProductPayload& payload) {
  // The reader hands the entries over in reverse file order: the last one taken wins.
  for (CArchiveMemoryEntry& entry : contents.m_memoryEntries) {
    // The separate flag tells an empty schematic entry from an absent one.
    if (entry.m_type == kArchiveEntrySchematic) {
      payload.schematic = std::move(entry.m_data);
      payload.hasSchematic = true;
    }
    if (entry.m_type == kArchiveEntrySequencer) payload.sequencer = std::move(entry.m_data);
    if (entry.m_type == kArchiveEntryIcon) payload.icon = std::move(entry.m_data);
    if (entry.m_type == kArchiveEntryResource) {
      // Undoes the type and name joining of the export: "PNG\logo" has its backslash at 3 and
      // splits into "PNG" and "logo". Only the first backslash counts, and an entry with none, or
      // with an empty type, is skipped.
      const int slash = entry.m_name.Find('\\');
      if (slash > 0) SetNamedResource(entry.m_name.Left(slash), entry.m_name.Mid(slash + 1), entry.m_data);
    }
    // The registration happens inside the condition, so it runs only for in-memory module entries;
    // a refusal is logged and the remaining entries are still taken.
    if (entry.m_type == kArchiveEntryModuleMemory &&
        !CSdkModuleRegistry::GetInstance().AddEmbeddedModule(entry.m_name, std::move(entry.m_data)))
      OutputDebugString(CString("Wirebench start-up: module library entry refused: ") + entry.m_name);
  }
  for (const CArchiveLibraryEntry& entry : contents.m_libraryEntries)
    if (entry.m_handle) payload.libraries.push_back(entry.m_handle);
}

// A file without an in-memory schematic entry is still a success, with its entries listed and
// hasSchematic left as it was. On failure the listing may be partly filled.
bool ReadProductListing(const CString& path, ProductListing& listing, CString& error) {
  try {
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &openError)) {
      error = CString("cannot open ") + path + ": " + openError.what();
      return false;
    }
    std::vector<CArchiveDirEntry> entries;
    if (!ReadArchiveDirectory(file, entries, &error)) return false;
    std::reverse(entries.begin(), entries.end());  // file order
    listing.entries = entries;
    // Takes the first match in file order, the same schematic TakeProductPayload ends up with:
    // from A, icon, B both choose A.
    const auto schematic = std::find_if(entries.begin(), entries.end(), [](const CArchiveDirEntry& e) {
      return e.m_type == kArchiveEntrySchematic && e.m_storageFlag == kStoreInMemory;
    });
    if (schematic == entries.end()) return true;
    CAppendedArchiveContents contents;
    ExtractArchiveEntry(contents, file, *schematic, CString());
    if (contents.m_memoryEntries.empty()) {
      error = "the schematic entry is empty";
      return false;
    }
    std::vector<BYTE>& bytes = contents.m_memoryEntries.front().m_data;
    // Works directly on the extracted bytes, so `contents` has to outlive every read below.
    CMemFile memory(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    listing.hasSchematic = true;
    listing.zipped = IsZipStream(&memory);
    try {
      ReadSchematicHeader(&memory, listing.header);
    } catch (int code) {
      // Other codes pass to the outer handler, which puts the number into the error text.
      if (code != kPluginHeaderBadMagic) throw;
      // A program's stream starts with its title, not with a plug-in header.
      ReadSchematicStart(&memory, [&](CArchive& ar) { ReadProgramStreamHead(ar, listing.programFields); });
      // Set only once the program's head has been read; a failure there also ends in the outer
      // handlers.
      listing.program = true;
    }
    return true;
  } catch (int code) {
    error = FormatString("the schematic has no plug-in header (%d)", code);
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

}  // namespace wb
