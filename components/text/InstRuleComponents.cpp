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

namespace {

// Both sub-rules: the composition of references to them; one only: a copy of its parser (a slot
// without parser copies as none, which empties this slot); neither: the slot stays as it is.
template <typename Compose>
R::ParserPtr Pair(const std::shared_ptr<CRuleSlot>& first, const std::shared_ptr<CRuleSlot>& second,
                  Compose compose, bool& unchanged) {
  unchanged = false;
  if (first && second) return compose(R::Ref(first), R::Ref(second));
  if (first) return first->Get();
  if (second) return second->Get();
  unchanged = true;
  return nullptr;
}

}  // namespace

R::ParserPtr CInstRuleAlnum::Build(DWORD triggerId) { return ThenNext(R::Alnum(), SubRule(0, triggerId)); }

R::ParserPtr CInstRuleAlpha::Build(DWORD triggerId) { return ThenNext(R::Alpha(), SubRule(0, triggerId)); }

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
  if (next) return next->Get() ? next->Get() : R::Empty();
  return nullptr;
}

void CInstRuleAction::OnMatch(const CString& span) {
  m_text = span;
  if (CConnectorOut* out = GetOutput(2)) out->SendTrigger(NewTriggerId());
}

R::ParserPtr CInstRuleSequence::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> first = SubRule(0, triggerId);
  const std::shared_ptr<CRuleSlot> second = SubRule(1, triggerId);
  bool unchanged = false;
  R::ParserPtr parser = Pair(first, second, R::Sequence, unchanged);
  return unchanged ? nullptr : parser ? parser : R::Empty();
}

R::ParserPtr CInstRuleOr::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> first = SubRule(0, triggerId);
  const std::shared_ptr<CRuleSlot> second = SubRule(1, triggerId);
  bool unchanged = false;
  R::ParserPtr parser = Pair(first, second, R::Alternative, unchanged);
  return unchanged ? nullptr : parser ? parser : R::Empty();
}

R::ParserPtr CInstRuleOptional::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> subject = SubRule(0, triggerId);
  return subject ? R::Optional(R::Ref(subject)) : nullptr;
}

R::ParserPtr CInstRulePlus::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> subject = SubRule(0, triggerId);
  return subject ? R::Plus(R::Ref(subject)) : nullptr;
}

R::ParserPtr CInstRuleStar::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> subject = SubRule(0, triggerId);
  return subject ? R::Star(R::Ref(subject)) : nullptr;
}
