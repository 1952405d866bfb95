// Index paths through module contents.
#include "model/ItemPath.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Synth.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"

namespace wb {

namespace {

bool Excluded(CInst* component) {
  if (!component || !component->IsInstCustom()) return false;
  CSynth* synth = component->GetSynth();
  return synth && synth->IsExportExclusion() && static_cast<CInstCustom*>(component)->IsExcludedFromExport();
}

}  // namespace

bool BuildItemPath(CInstCustom* root, CInst* item, std::vector<int>& path) {
  path.clear();
  if (!root || !item) return false;
  std::vector<int> reversed;
  for (CInst* at = item; at != root; at = at->GetParent()) {
    CInstCustom* parent = at->GetParent();
    if (!parent || !parent->GetContents() || Excluded(at)) return false;
    const std::vector<CInst*>& contents = parent->GetContents()->GetComponents();
    auto it = std::find(contents.begin(), contents.end(), at);
    if (it == contents.end()) return false;
    const int index = static_cast<int>(std::count_if(contents.begin(), it, [](CInst* c) { return !Excluded(c); }));
    reversed.push_back(index);
  }
  path.assign(reversed.rbegin(), reversed.rend());
  return !path.empty();
}

CInst* ResolveItemPath(CInstCustom* root, const std::vector<int>& path) {
  CInst* at = root;
  for (int index : path) {
    if (!at || !at->IsInstCustom()) return nullptr;
    CModuleContents* contents = static_cast<CInstCustom*>(at)->GetContents();
    if (!contents || index < 0 || index >= static_cast<int>(contents->GetComponents().size())) return nullptr;
    at = contents->GetComponents()[static_cast<size_t>(index)];
  }
  return path.empty() ? nullptr : at;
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
  std::vector<CString> labels;
  for (CInst* at = item; at; at = at->GetParent())
    labels.push_back(at->GetLabel().IsEmpty() ? CString("[noname]") : at->GetLabel());
  CString text;
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    if (!text.IsEmpty()) text += "\\";
    text += *it;
  }
  return text;
}

}  // namespace wb
