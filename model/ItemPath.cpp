// Item paths through module contents, the item's level first.
#include "model/ItemPath.h"

#include <algorithm>
#include <stdexcept>

#include "engine/EnginePhases.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/PropertyEditor.h"
#include "platform/Archive.h"

namespace wb {

namespace {

bool ExcludedNow(CInst* component) {
  if (!component || !component->IsInstCustom()) return false;
  CSynth* synth = component->GetSynth();
  return synth && PhasesOf(*synth).IsExportExclusion() && static_cast<CInstCustom*>(component)->IsExcludedFromExport();
}

bool NeverExcluded(CInst*) { return false; }

// The walk up from item to root, appending each level's position counted without the hidden
// components before it. A top module other than root that is a property editor's module goes on
// at the component owning the editor (no entry for entering the editor), whose editor is then
// kept open.
template <class Hidden>
bool BuildPath(CInstCustom* root, CInst* item, std::vector<int>& path, Hidden hidden) {
  path.clear();
  if (!root || !item) return false;
  CInst* at = item;
  while (at != root) {
    CInstCustom* parent = at->GetParent();
    if (!parent || !parent->GetContents() || hidden(at)) return false;
    const std::vector<CInst*>& contents = parent->GetContents()->GetComponents();
    auto it = std::find(contents.begin(), contents.end(), at);
    if (it == contents.end()) {
      // A member of the module's built-in panel chains: numbered past the contents.
      const int member = parent->ChainMemberIndex(at);
      if (member < 0) return false;
      path.push_back(static_cast<int>(std::count_if(contents.begin(), contents.end(), [&](CInst* c) { return !hidden(c); })) +
                     member);
    } else {
      path.push_back(static_cast<int>(std::count_if(contents.begin(), it, [&](CInst* c) { return !hidden(c); })));
    }
    at = parent;
    if (at != root && !at->GetParent()) {
      if (CPropertyEditor* editor = EditorOfModule(parent)) {
        editor->KeepOpen();
        if (editor->GetOwner()) at = editor->GetOwner();
      }
    }
  }
  return true;
}

}  // namespace

bool BuildItemPath(CInstCustom* root, CInst* item, std::vector<int>& path) {
  return BuildPath(root, item, path, ExcludedNow);
}

CInst* ResolveItemPath(CInstCustom* root, const std::vector<int>& path, bool allowBuild) {
  CInst* at = root;
  for (auto entry = path.rbegin(); entry != path.rend(); ++entry) {
    if (!at) return nullptr;
    if (!at->IsInstCustom() && at->IsPropertyEnabled()) {
      // A property component: the walk goes on inside its editor's module.
      CPropertyEditor* editor = at->GetPropertyEditor();
      if (!editor || (!editor->GetModule() && !allowBuild)) return nullptr;
      if (!editor->GetModule()) {
        at->OpenEditor();
        editor->KeepOpen();
      }
      at = editor->GetModule();
    }
    if (!at || !at->IsInstCustom()) return nullptr;
    auto* module = static_cast<CInstCustom*>(at);
    CModuleContents* contents = module->GetContents();
    if (!contents || *entry < 0) return nullptr;
    const int count = static_cast<int>(contents->GetComponents().size());
    at = *entry < count ? contents->GetComponents()[static_cast<size_t>(*entry)] : module->GetChainMember(*entry - count);
  }
  return at;
}

CInst* RetargetItem(CInst* item, CInstCustom* source, CInstCustom* target) {
  std::vector<int> path;
  if (!BuildPath(source, item, path, NeverExcluded)) return nullptr;
  return ResolveItemPath(target, path, true);
}

std::vector<int> ReadItemPath(CArchive& ar) {
  constexpr int kMaxItemPath = 10000;
  int count = 0;
  ar >> count;
  if (count < 0 || count > kMaxItemPath) throw std::runtime_error("Schematic Load: damaged item path");
  std::vector<int> path(static_cast<size_t>(count));
  for (int& index : path) ar >> index;
  return path;
}

CString ItemPathText(CInst* item) {
  if (!item) return CString();
  CString text = item->GetLabel();
  for (CInst* module = item->GetParent(); module; module = module->GetParent())
    text = (module->GetLabel().IsEmpty() ? CString("[noname]") : module->GetLabel()) + "\\" + text;
  return text;
}

}  // namespace wb
