// The module component: contents, links made in code, and the error mark.
#include "model/InstCustom.h"

#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Link.h"
#include "model/ModuleContents.h"

namespace {
int ModuleTypeId(int typeId) { return typeId == 542 || typeId == 543 ? 1 : typeId; }
}  // namespace

CInstCustom::CInstCustom(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInst(ModuleTypeId(typeId), parent, position, engine), m_contents(new CModuleContents(this)) {
  AddToParentRegisterList();
}

CInstCustom::~CInstCustom() {
  delete m_contents;
  m_contents = nullptr;
}

CLink* CInstCustom::CreateLink(CInst* source, int outputIndex, CInst* target, int inputIndex) {
  if (outputIndex < 0 || outputIndex >= source->GetOutputCount()) return nullptr;
  if (inputIndex < 0 || inputIndex >= target->GetInputCount()) return nullptr;
  CLink* link = new CLink(this);
  link->SetInput(target->GetInput(inputIndex));
  link->SetOutput(source->GetOutput(outputIndex));
  m_contents->AddLink(link);
  return link;
}

void CInstCustom::MarkError() {
  if (m_errorMark) return;
  m_errorMark = true;
  if (m_parent) m_parent->MarkError();
  if (IsInCurrentModule() && m_synth) m_synth->QueueRedraw(this, Gdiplus::RectF());
}

void CInstCustom::UnmarkError(bool alsoParents) {
  if (!m_errorMark) return;
  for (CLink* link : m_contents->GetLinks())
    if (link->IsFrozen()) return;
  for (CInst* component : m_contents->GetComponents())
    if (component && component->HasError()) return;
  m_errorMark = false;
  if (alsoParents) {
    if (m_parent) m_parent->UnmarkError(true);
    if (IsInCurrentModule() && m_synth) m_synth->QueueRedraw(this, Gdiplus::RectF());
  }
}
