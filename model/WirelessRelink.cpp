// Which wireless inputs a wireless output feeds: the search through its scope, the relink of one
// output, the restoring of stored partners after a load, and the relinks after an edit of a
// wireless component or a module and over a whole tree.
#include <algorithm>
#include <functional>

#include "catalogue/ConnectorTypes.h"
#include "engine/EnginePhases.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/ItemPath.h"
#include "model/ModuleContents.h"
#include "model/PanelChains.h"
#include "model/PropertyEditor.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

namespace {

const std::vector<CInst*>& Contents(const CInstCustom* module) {
  static const std::vector<CInst*> none;
  return module && module->GetContents() ? module->GetContents()->GetComponents() : none;
}

CInstCustom* AsModule(CInst* component) {
  return component && component->IsInstCustom() ? static_cast<CInstCustom*>(component) : nullptr;
}

// The editor module of a component made a property, whose panels join its module's property
// panel; null for any other component.
CInstCustom* PropertyEditorModule(CInst* component) {
  if (!component || !component->IsPropertyEnabled()) return nullptr;
  CPropertyEditor* editor = component->GetPropertyEditor();
  return editor ? editor->GetModule() : nullptr;
}

// The static outputs of the module's enabled panel chains: the front-panel chain's, then the
// property-panel chain's.
std::vector<CInstWirelessOut*> ChainOutputs(const CInstCustom* module) {
  std::vector<CInstWirelessOut*> outputs;
  if (!module) return outputs;
  if (module->IsFrontPanelChainOn()) outputs.push_back(module->GetFrontChain()->GetOutput());
  if (module->IsPropertyPanelChainOn()) outputs.push_back(module->GetPropertyChain()->GetOutput());
  return outputs;
}

// The static input of the module's enabled front-panel chain; null without.
CInstWirelessIn* ChainInput(const CInstCustom* module) {
  return module && module->IsFrontPanelChainOn() ? module->GetFrontChain()->GetInput() : nullptr;
}

bool IsExtOutput(CInst* component) { return wb::IsExtWirelessOutputKind(component->GetWirelessKind()); }
bool IsIntOutput(CInst* component) { return wb::IsIntWirelessOutputKind(component->GetWirelessKind()); }

// Whether a module holds directly an Ext output that matches o.
bool HoldsMatchingExtOutput(CInstCustom* module, CInstWirelessOut* o) {
  for (CInst* component : Contents(module))
    if (IsExtOutput(component) && o->Matches(wb::AsWirelessOutput(component))) return true;
  return false;
}

}  // namespace

namespace wb {

void CollectWirelessPartners(CInstCustom* x, CInstWirelessOut* o) {
  CInstCustom* own = o->GetParent();
  CInstCustom* scope = o->GetScopeModule();
  const bool ext = IsExtOutput(o);
  if (!x || (ext && x == own)) return;  // an Ext output never reaches into its own module
  const bool atScope = x == scope;
  bool searchAll = atScope;
  bool onlyExtHolders = false;
  if (!atScope) {
    // Below the scope: a matching Int output here takes everything under this module; a child
    // that holds a matching Ext output takes its siblings.
    bool closed = false;
    for (CInst* component : Contents(x))
      if (IsIntOutput(component) && o->Matches(AsWirelessOutput(component))) closed = true;
    for (CInstWirelessOut* chained : ChainOutputs(x))
      if (o->Matches(chained)) closed = true;
    // The module's own front-panel chain takes the view: nothing below it is searched.
    if (CInstWirelessIn* input = ChainInput(x); input && o->AddPartnerIfMatch(input)) closed = true;
    if (!closed) {
      for (CInst* component : Contents(x))
        if (CInstCustom* child = AsModule(component); child && HoldsMatchingExtOutput(child, o)) onlyExtHolders = true;
      searchAll = !onlyExtHolders;
    }
  }
  for (CInst* component : Contents(x)) {
    if (CInstWirelessIn* input = AsWirelessInput(component)) {
      if (!atScope) o->AddPartnerIfMatch(input);
    } else if (CInstCustom* child = AsModule(component)) {
      if (searchAll || (onlyExtHolders && HoldsMatchingExtOutput(child, o))) CollectWirelessPartners(child, o);
    } else if (CInstCustom* editorModule = PropertyEditorModule(component); editorModule && searchAll) {
      CollectWirelessPartners(editorModule, o);
    }
  }
}

}  // namespace wb

void CInstWirelessOut::Relink() {
  CInstCustom* scope = GetScopeModule();
  if (!scope) {
    UnlinkAll();
    return;
  }
  std::vector<CInstWirelessIn*> old = std::move(m_partners);
  m_partners.clear();
  wb::CollectWirelessPartners(scope, this);
  for (CInstWirelessIn* partner : m_partners) {
    auto it = std::find(old.begin(), old.end(), partner);
    if (it != old.end())
      old.erase(it);
    else
      partner->AddOutput(this);
  }
  for (CInstWirelessIn* gone : old) gone->RemoveOutput(this);
  if (GetInputType() == ConnectorTypes::View) {
    // The partner order of a View link is the order in which panels are drawn and hit.
    std::stable_sort(m_partners.begin(), m_partners.end(), [](CInstWirelessIn* a, CInstWirelessIn* b) {
      return a->GetOrderValue() < b->GetOrderValue();
    });
    for (size_t k = 0; k < m_partners.size(); ++k) m_partners[k]->SetOrderValue(static_cast<short>(k));
  }
}

void CInstWirelessOut::ResolveLoadedPartners() {
  // A record that named no partner (or none that is a path) is relinked like one read without any.
  if (!m_storedPaths || m_storedPaths->empty()) {
    m_storedPaths.reset();
    Relink();
    return;
  }
  const std::vector<std::vector<int>> paths = std::move(*m_storedPaths);
  m_storedPaths.reset();
  CInstCustom* scope = GetScopeModule();
  bool complete = scope != nullptr;
  for (size_t k = 0; complete && k < paths.size(); ++k) {
    CInst* item = wb::ResolveItemPath(scope, paths[k]);
    CInstWirelessIn* input = wb::AsWirelessInput(item);
    if (!input) {
      complete = false;
      if (item && RunMode() == 0)
        AfxMessageBox(FormatString("Error: loading wireless - found non wireless in (Type: %d, Path: %s)", item->GetTypeId(),
                                   wb::ItemPathText(item).GetString())
                          .GetString(),
                      MB_OK);
      break;
    }
    m_partners.push_back(input);
    input->AddOutput(this);
  }
  if (!complete) Relink();
}

// --- relinks after edits ---

namespace {

using OutputList = std::vector<CInstWirelessOut*>;

// The outputs of one level L that match: for each child module its Ext outputs, and L's own Int
// outputs, in contents order; then the static outputs of L's enabled panel chains.
void CollectLevel(CInstCustom* level, OutputList& list, const std::function<bool(CInstWirelessOut*)>& matches) {
  for (CInst* component : Contents(level)) {
    if (CInstCustom* child = AsModule(component)) {
      for (CInst* inner : Contents(child))
        if (IsExtOutput(inner))
          if (CInstWirelessOut* w = wb::AsWirelessOutput(inner); matches(w)) list.push_back(w);
    } else if (IsIntOutput(component)) {
      if (CInstWirelessOut* w = wb::AsWirelessOutput(component); matches(w)) list.push_back(w);
    }
  }
  for (CInstWirelessOut* w : ChainOutputs(level))
    if (matches(w)) list.push_back(w);
}

// Every wireless input without a feeding output in the module's tree (the static inputs of
// enabled front-panel chains included), in pre-order.
void CollectUnlinkedInputs(CInstCustom* module, std::vector<CInstWirelessIn*>& list) {
  if (CInstWirelessIn* input = ChainInput(module); input && input->GetFeedingOutputs().empty()) list.push_back(input);
  for (CInst* component : Contents(module)) {
    if (CInstWirelessIn* input = wb::AsWirelessInput(component)) {
      if (input->GetFeedingOutputs().empty()) list.push_back(input);
    } else if (CInstCustom* child = AsModule(component)) {
      CollectUnlinkedInputs(child, list);
    }
  }
}

void AppendNew(OutputList& list, const OutputList& more) {
  for (CInstWirelessOut* w : more)
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

}  // namespace

void CInstCustom::RelinkNameGroup(CInst* changed, int oldType, const CString& oldName) {
  if (CInstWirelessOut* c = wb::AsWirelessOutput(changed)) {
    auto matches = [&](CInstWirelessOut* w) { return w->Matches(c) || w->Matches(oldType, oldName); };
    CInstCustom* level = GetParent();
    if (level && IsExtOutput(c)) level = level->GetParent();
    OutputList candidates;
    for (; level; level = level->GetParent()) {
      CollectLevel(level, candidates, matches);
      if (!candidates.empty()) break;
    }
    for (CInstWirelessOut* w : candidates)
      if (w != c) w->Relink();
    c->Relink();
  } else if (CInstWirelessIn* c = wb::AsWirelessInput(changed)) {
    auto matches = [&](CInstWirelessOut* w) { return w->Matches(c) || w->Matches(oldType, oldName); };
    OutputList candidates;
    for (CInstCustom* level = GetParent(); level; level = level->GetParent()) CollectLevel(level, candidates, matches);
    const OutputList feeding = c->GetFeedingOutputs();
    for (CInstWirelessOut* w : feeding)
      if (std::find(candidates.begin(), candidates.end(), w) == candidates.end()) {
        c->RemoveOutput(w);
        w->RemovePartner(c);
      }
    for (CInstWirelessOut* w : candidates) w->Relink();
  } else if (CInstCustom* module = AsModule(changed)) {
    std::vector<CInstWirelessIn*> unlinked;
    CollectUnlinkedInputs(module, unlinked);
    OutputList candidates;
    for (CInstWirelessIn* input : unlinked) {
      auto matches = [&](CInstWirelessOut* w) { return w->Matches(input); };
      OutputList found;
      for (CInstCustom* level = this; level; level = level->GetParent()) CollectLevel(level, found, matches);
      AppendNew(candidates, found);
    }
    for (CInstWirelessOut* w : candidates) w->Relink();
    if ((module->GetWirelessKind() & 0x22) == 0x22) {
      OutputList ext;
      module->CollectExternalWirelessOutputs(ext);
      for (CInstWirelessOut* w : ext) module->RelinkNameGroup(w, w->GetInputType(), w->GetWirelessName());
    }
  }
}

void CInstCustom::RelinkAllWireless() {
  for (CInst* component : Contents(this)) {
    if (CInstWirelessOut* w = wb::AsWirelessOutput(component))
      w->Relink();
    else if (CInstCustom* child = AsModule(component))
      child->RelinkAllWireless();
  }
  for (CInstWirelessOut* w : ChainOutputs(this)) w->Relink();
}

void CInstCustom::RelinkPropertiesOutputs() {
  for (CInst* component : Contents(this))
    if (CInstWirelessOut* w = wb::AsWirelessOutput(component); w && w->GetLabel() == "Properties") w->Relink();
  if (IsPropertyPanelChainOn()) m_propertyChain->GetOutput()->Relink();
}

void CInstCustom::RelinkVisibleOutputs(int type, const CString& name) {
  auto matches = [&](CInstWirelessOut* w) { return w->Matches(type, name); };
  OutputList candidates;
  for (CInstCustom* level = this; level; level = level->GetParent()) CollectLevel(level, candidates, matches);
  for (CInstWirelessOut* w : candidates) w->Relink();
}

void CInstCustom::CollectExternalWirelessOutputs(std::vector<CInstWirelessOut*>& list) const {
  for (CInst* component : Contents(this))
    if (IsExtOutput(component)) list.push_back(wb::AsWirelessOutput(component));
}
