/*
 * Finds the SDK module libraries on disk, makes a toolbox row for each one that loads, and places
 * such a module in a schematic. Locations tie these together: the scan turns file names into
 * locations, a row's component can be turned back into its library's location, and placing gets
 * the library from a location through the same registry. Row components are created without a
 * parent and get no module instance here, while a placed component gets both.
 */
#include "toolbox/ToolboxSdk.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/devices/sdk/InstSdk.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "toolbox/Toolbox.h"

namespace {

// The library files directly in a folder, by file name, sorted.
std::vector<CString> LibrariesIn(const CString& folder) {
  std::vector<CString> names;
  if (folder.IsEmpty()) return names;
  std::error_code error;
  // With the error_code overload a missing folder does not throw: the iteration is empty and no
  // names come back.
  for (const auto& file : std::filesystem::directory_iterator(folder.str(), error)) {
    std::error_code kind;
    if (file.is_regular_file(kind) && file.path().extension() == CSdkModuleRegistry::Extension())
      names.emplace_back(file.path().filename().string());
  }
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
  return names;
}

CSdkModule* LoadLibrary(const CModuleFileLocation& location) {
  if (location.GetKind() == CModuleFileLocation::kNone) return nullptr;
  return CSdkModuleRegistry::GetInstance().FindOrLoad(CSdkLibraryLocation{location.GetKind(), location.GetName()});
}

}  // namespace

void AddSdkModuleItems(CToolbox& toolbox, std::vector<CString>* skipped) {
  std::vector<CModuleFileLocation> found;
  // Installed libraries come first, then the user's, then the base folder's. Each folder is sorted
  // on its own, and a name present in two folders is tried twice.
  for (int kind : {CModuleFileLocation::kInstalled, CModuleFileLocation::kUser})
    for (const CString& name : LibrariesIn(CSdkModuleRegistry::GetModuleFolder(kind))) found.emplace_back(kind, name);
  const CString base = CSdkModuleRegistry::GetInstance().GetBaseFolder();
  for (const CString& name : LibrariesIn(base))
    found.emplace_back(CModuleFileLocation::kAbsolute, CString(base.str() + "/" + name.str()));
  for (const CModuleFileLocation& location : found) {
    CSdkModule* module = LoadLibrary(location);
    if (!module) {
      if (skipped) skipped->push_back(location.GetName() + ": the module library does not load");
      continue;
    }
    const float origin[2] = {0, 0};
    std::unique_ptr<CInst> made(CreateComponent(TypeIds::Sdk, nullptr, origin));
    auto* sdk = dynamic_cast<CInstSdk*>(made.get());
    if (!sdk) continue;
    sdk->SetModule(module);
    made.release();
    toolbox.AddItem(std::make_unique<CGOToolboxItem>(&toolbox, sdk, false));
  }
}

CModuleFileLocation SdkLibraryLocationOf(CInst* component) {
  auto* sdk = dynamic_cast<CInstSdk*>(component);
  if (!sdk || !sdk->GetModule() || !sdk->GetModule()->GetLibrary() || sdk->GetModule()->GetLibrary()->IsFromMemory())
    return CModuleFileLocation();
  const CSdkLibraryLocation& location = sdk->GetModule()->GetLibrary()->GetLocation();
  return CModuleFileLocation(location.m_kind, location.m_file);
}

CInst* InstantiateSdkModule(const CModuleFileLocation& location, CInstCustom* parent, float x, float y, float cell) {
  CSdkModule* module = LoadLibrary(location);
  if (!module || !parent || cell <= 0) return nullptr;
  // Pixels become the nearest whole grid step: x = 37 with a cell of 10 gives 3.7, so 4. The check
  // above keeps the divisor positive.
  const float grid[2] = {std::round(x / cell), std::round(y / cell)};
  std::unique_ptr<CInst> made(CreateComponent(TypeIds::Sdk, parent, grid));
  auto* sdk = dynamic_cast<CInstSdk*>(made.get());
  if (!sdk) return nullptr;
  sdk->SetModule(module);
  sdk->CreateModuleInstance(nullptr, 0);
  // Until here an early return deletes the component; release gives it up to the parent's
  // contents, and sdk still points to it for the caller.
  parent->GetContents()->AddComponent(made.release());
  return sdk;
}
