/*
 * Fills the toolbox with rows for component kinds and module files, then keeps them in step with
 * the module folders and the settings store. A module file is identified throughout by its folder
 * kind and its path relative to that folder, with "\" between the parts. That pair is the row's
 * key, the match for a changed path and the name of its usage record. Usage is read into rows that
 * already exist, so LoadToolboxUsage has to come after FillToolbox.
 */
#include "toolbox/ToolboxLibrary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/PrimitiveSymbol.h"
#include "model/Inst.h"
#include "toolbox/ModuleFileEntry.h"
#include "toolbox/Toolbox.h"
#include "toolbox/ToolboxSdk.h"
#include "toolbox/ToolboxTags.h"
#include "util/RegistryAccess.h"

namespace {

// Module files below a folder, as names relative to it with "\" between the parts, sorted.
std::vector<CString> ModuleFilesBelow(const CString& folder) {
  std::vector<CString> names;
  if (folder.IsEmpty()) return names;
  namespace fs = std::filesystem;
  // A folder that cannot be opened gives an empty list, and an error part-way ends the walk with
  // the names found so far.
  std::error_code error;
  const fs::path root(folder.str());
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    // Depth 0 is a file directly in the folder, so files under up to sixteen nested sub-folders
    // are taken; anything deeper is skipped and not descended into.
    if (it.depth() > 16) {
      it.disable_recursion_pending();
      continue;
    }
    // This has its own error code, so an entry whose type cannot be read is passed over without
    // ending the loop, which stops on the other one.
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    std::string extension = it->path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension != ".hom") continue;
    std::string name = it->path().lexically_relative(root).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    names.emplace_back(name);
  }
  // Directory order is unspecified, so sorting makes the rows join in the same order on each run.
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
  return names;
}

// The module-file row of a location; null when there is none.
CGOToolboxItem* RowOf(CToolbox& toolbox, const CModuleFileLocation& location) {
  // Module rows have no component type; their key is type id -1 plus the location.
  return toolbox.FindItem(CToolboxItemKey(-1, location));
}

// Reads a module file into a new row (replacing the one of its location, whose favourite and
// counts it keeps); a file that does not read removes the row.
void ReadModuleFileRow(CToolbox& toolbox, const CModuleFileLocation& location, std::vector<CString>* skipped) {
  CGOToolboxItem* old = RowOf(toolbox, location);
  auto entry = std::make_unique<CModuleFileEntry>();
  if (!entry->LoadHeader(location, false)) {
    if (skipped)
      skipped->push_back(entry->GetLoadError().IsEmpty() ? location.GetPath() + ": cannot be read" : entry->GetLoadError());
    toolbox.RemoveItem(old);
    return;
  }
  // Listing does not keep the module loaded; CToolboxItemList asks for a preview once the row
  // comes near the view.
  entry->UnloadModule();
  auto row = std::make_unique<CGOToolboxItem>(&toolbox, entry.release(), false);
  if (old) {
    // The usage values must be copied while the old row still exists. It is then removed before
    // the new one joins, so two rows never share one location key.
    row->SetFavorite(old->IsFavorite());
    row->SetLastUse(old->GetLastUse());
    row->SetInsertCount(old->GetInsertCount());
    toolbox.RemoveItem(old);
  }
  toolbox.AddItem(std::move(row));
}

constexpr const char* kUsageKey = "Software\\Halvercraft\\Wirebench\\Toolbox Items";

#pragma pack(push, 1)
// Stored byte for byte in the registry, so packing and field order are the saved format: 1 + 8 + 8
// = 17 bytes. Changing either makes existing records unreadable or wrong.
struct UsageRecord {
  BYTE favourite;
  std::int64_t lastUse;
  std::uint64_t count;
};
#pragma pack(pop)

// Names an item's registry value: component type 12 gives "kind:12", a module file "file:", its
// folder kind, ":" and its relative name. The name holds no full path, so moving the whole module
// folder does not lose the record.
CString UsageName(const CGOToolboxItem& item) {
  const CToolboxItemKey key = item.GetKey();
  if (!key.IsModuleFile()) return FormatString("kind:%d", key.typeId);
  return FormatString("file:%d:%s", key.location.GetKind(), key.location.GetName().GetString());
}

}  // namespace

void FillToolbox(CToolbox& toolbox, std::vector<CString>* skipped) {
  const float origin[2] = {0, 0};
  for (int id = 0; id < wb::kPrimitiveSymbolSlots; ++id) {
    const CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id);
    if (!symbol) continue;
    const DWORD flags = symbol->GetFlags();
    // Any one of the three flags is enough to get a row.
    if (!(flags & (CPrimitiveSymbol::FlagListed | CPrimitiveSymbol::FlagExperimental | CPrimitiveSymbol::FlagSdkModule)))
      continue;
    if (wb::DescribeTypeId(id).state != wb::TypeIdState::Built) continue;
    CInst* prototype = nullptr;
    // A kind whose creation throws loses its own row and does not stop the rest of the fill.
    try {
      prototype = CreateComponent(id, nullptr, origin);
    } catch (...) {
      prototype = nullptr;
    }
    if (!prototype) continue;
    toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, prototype, false));
  }
  AddSdkModuleItems(toolbox, skipped);
  for (int kind : {CModuleFileLocation::kInstalled, CModuleFileLocation::kUser}) {
    for (const CString& name : ModuleFilesBelow(GetModulesFolder(kind))) {
      auto entry = std::make_unique<CModuleFileEntry>();
      const CModuleFileLocation location(kind, name);
      if (!entry->LoadHeader(location, false)) {
        if (skipped)
          skipped->push_back(entry->GetLoadError().IsEmpty() ? location.GetPath() + ": cannot be read"
                                                             : entry->GetLoadError());
        continue;
      }
      entry->UnloadModule();  // loaded again when shown or inserted
      toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, entry.release(), false));
    }
  }
  // The descriptors' tags are what the tag files say.
  for (int id = 0; id < wb::kPrimitiveSymbolSlots; ++id)
    if (CPrimitiveSymbol* symbol = GetPrimitiveSymbol(id)) symbol->GetTags().clear();
  // The tags were emptied just above for every descriptor, listed or not, so a tag no longer in
  // the files does not linger after a refill.
  std::vector<CString> badTags;
  ReadToolboxTags(wb::ModulesUserDataFolder(), &badTags);
  if (skipped)
    for (const CString& path : badTags) skipped->push_back(path + ": the tag file is damaged");
}

void ApplyModuleFolderChanges(CToolbox& toolbox, const std::vector<CString>& paths, std::vector<CString>* skipped) {
  namespace fs = std::filesystem;
  for (const CString& path : paths) {
    for (int kind : {CModuleFileLocation::kInstalled, CModuleFileLocation::kUser}) {
      const std::string folder = GetModulesFolder(kind).str();
      const std::string p = path.str();
      // The "/" after the folder matters: with the folder "/a/mods", "/a/mods/x.hom" belongs to it
      // but "/a/mods2/x.hom" does not. The folder itself is accepted too.
      if (folder.empty() || (p != folder && p.rfind(folder + "/", 0) != 0)) continue;
      // "/a/mods/Synth/Bass.hom" becomes "Synth\Bass.hom", the form the row keys use; the folder
      // itself becomes an empty name.
      std::string relative = p.size() > folder.size() ? p.substr(folder.size() + 1) : std::string();
      std::replace(relative.begin(), relative.end(), '/', '\\');
      std::error_code error;
      std::string extension = fs::path(p).extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      // A directory whose name ends in ".hom" is handled as a folder below.
      if (extension == ".hom" && !fs::is_directory(p, error)) {
        const CModuleFileLocation location(kind, CString(relative));
        if (fs::exists(p, error))
          ReadModuleFileRow(toolbox, location, skipped);
        else
          toolbox.RemoveItem(RowOf(toolbox, location));
        break;
      }
      // A folder: its rows go, and what lies below it now comes back.
      const std::string prefix = relative.empty() ? std::string() : relative + "\\";
      // Rows are collected first because removing one would change the list being walked. The
      // prefix ends in "\", so a change to "Synth" leaves the rows of "Synth2" alone; an empty
      // prefix takes every row of this kind.
      std::vector<CGOToolboxItem*> gone;
      for (const auto& item : toolbox.GetItems()) {
        const CModuleFileEntry* entry = item->GetEntry();
        if (!entry || entry->GetLocation().GetKind() != kind) continue;
        const std::string name = entry->GetLocation().GetName().str();
        if (prefix.empty() || name.rfind(prefix, 0) == 0) gone.push_back(item.get());
      }
      // A path that is no longer a directory has nothing below it, so all rows collected for it
      // go.
      std::vector<CString> below = fs::is_directory(p, error) ? ModuleFilesBelow(CString(p)) : std::vector<CString>();
      // Rows whose file is still there stay for now, because ReadModuleFileRow takes the favourite
      // and counts from them.
      for (CGOToolboxItem* item : gone) {
        const std::string name = item->GetEntry()->GetLocation().GetName().str().substr(prefix.size());
        if (std::find_if(below.begin(), below.end(), [&](const CString& b) { return b.str() == name; }) == below.end())
          toolbox.RemoveItem(item);
      }
      for (const CString& name : below) ReadModuleFileRow(toolbox, CModuleFileLocation(kind, CString(prefix + name.str())), skipped);
      break;
    }
  }
  toolbox.ApplyFilter(false);
}

void LoadToolboxUsage(CToolbox& toolbox) {
  CRegistry registry;
  if (!registry.SetKey(kUsageKey, false, true)) return;
  for (const auto& item : toolbox.GetItems()) {
    UsageRecord record{};
    if (!registry.ReadBinary(UsageName(*item).GetString(), &record, sizeof record)) continue;
    item->SetFavorite(record.favourite != 0);
    // -1 is the value for an item never used, so anything lower is raised to it.
    item->SetLastUse(record.lastUse < -1 ? -1 : record.lastUse);
    item->SetInsertCount(record.count);
  }
}

void SaveToolboxUsage(CToolbox& toolbox) {
  if (!toolbox.IsUsageChanged()) return;
  CRegistry registry;
  // Returning here leaves the changed flag set, so a later save tries again.
  if (!registry.SetKey(kUsageKey, true, false)) return;
  for (const auto& item : toolbox.GetItems()) {
    if (!item->IsFavorite() && item->GetLastUse() == -1 && item->GetInsertCount() == 0) continue;
    const UsageRecord record{static_cast<BYTE>(item->IsFavorite() ? 1 : 0), item->GetLastUse(), item->GetInsertCount()};
    registry.WriteBinary(UsageName(*item).GetString(), REG_BINARY, &record, sizeof record);
  }
  toolbox.ClearUsageChanged();
}
