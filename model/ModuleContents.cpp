// The module container: components and links.
#include "model/ModuleContents.h"

#include <algorithm>

#include "model/Inst.h"
#include "model/Link.h"

CModuleContents::~CModuleContents() {
  // Deleting a component deletes its connectors and so their links (which leave this list).
  for (CInst* component : m_components) delete component;  // LATER(ruby): Ruby components detach
  m_components.clear();
  while (!m_links.empty()) m_links.back()->Delete();
}

void CModuleContents::AddComponent(CInst* component) {
  component->SetIndex(static_cast<short>(m_components.size()));
  m_components.push_back(component);
}

void CModuleContents::AddLink(CLink* link) { m_links.push_back(link); }

void CModuleContents::RemoveLink(CLink* link) {
  auto it = std::find(m_links.begin(), m_links.end(), link);
  if (it != m_links.end()) m_links.erase(it);
}

bool CModuleContents::HasLink(const CLink* link) const {
  return std::find(m_links.begin(), m_links.end(), link) != m_links.end();
}
