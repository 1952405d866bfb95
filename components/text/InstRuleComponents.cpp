// The parser rule components.
#include "components/text/InstRuleComponents.h"

#include <cstdlib>

#include "model/Connector.h"

namespace R = wb::rules;

CInstRuleBase::CInstRuleBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_slot(std::make_shared<CRuleSlot>()) {}

CRuleSlot* CInstRuleBase::L2R_GetRule(DWORD triggerId, WORD) {
  if (m_collected && triggerId == m_lastTriggerId) return m_slot.get();
  m_collected = true;
  m_lastTriggerId = triggerId;
  if (R::ParserPtr parser = Build(triggerId)) m_slot->Set(std::move(parser));
  return m_slot.get();
}

std::shared_ptr<CRuleSlot> CInstRuleBase::SubRule(int i, DWORD triggerId) {
  CConnectorOut* out = GetOutput(i);
  CRuleSlot* slot = out ? out->L2R_GetRule(triggerId) : nullptr;
  return slot ? slot->shared_from_this() : nullptr;
}

R::ParserPtr CInstRuleBase::ThenNext(R::ParserPtr own, const std::shared_ptr<CRuleSlot>& next) {
  return next ? R::Sequence(std::move(own), R::Ref(next)) : own;
}

R::ParserPtr CInstRuleBase::CopyOf(const std::shared_ptr<CRuleSlot>& slot) {
  R::ParserPtr parser = slot->Get();
  return parser ? parser : R::Empty();
}

R::ParserPtr CInstRuleString::Build(DWORD triggerId) {
  CConnectorIn* in = GetInput(1);
  m_text = in ? in->GetString(triggerId) : CString();
  return ThenNext(R::Literal(m_text), SubRule(0, triggerId));
}

R::ParserPtr CInstRuleRange::Build(DWORD triggerId) {
  CConnectorIn* in = GetInput(1);
  m_text = in ? in->GetString(triggerId) : CString();
  const std::shared_ptr<CRuleSlot> next = SubRule(0, triggerId);
  if (m_text.GetLength() < 2) return nullptr;
  return ThenNext(R::Range(m_text[0], m_text[1]), next);
}

CInstRuleWithAction::CInstRuleWithAction(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstRuleBase(typeId, parent, position),
      m_action(std::make_shared<R::ActionFn>([this](const CString& span) { OnMatch(span); })) {}

R::ParserPtr CInstRuleInt::Build(DWORD triggerId) {
  return ThenNext(R::Action(R::Integer(), GetAction()), SubRule(0, triggerId));
}

void CInstRuleInt::OnMatch(const CString& span) {
  m_value = std::atoi(span.GetString());
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

R::ParserPtr CInstRuleReal::Build(DWORD triggerId) {
  return ThenNext(R::Action(R::Real(), GetAction()), SubRule(0, triggerId));
}

void CInstRuleReal::OnMatch(const CString& span) {
  m_value = static_cast<float>(std::atof(span.GetString()));
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

R::ParserPtr CInstRuleAction::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> next = SubRule(0, triggerId);
  const std::shared_ptr<CRuleSlot> subject = SubRule(1, triggerId);
  if (subject) return ThenNext(R::Action(R::Ref(subject), GetAction()), next);
  return next ? CopyOf(next) : nullptr;
}

void CInstRuleAction::OnMatch(const CString& span) {
  m_text = span;
  if (CConnectorOut* out = GetOutput(2)) out->SendTrigger(NewTriggerId());
}
