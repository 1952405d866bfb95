// The parser rule components.
#include "components/text/InstRuleComponents.h"

#include <cstdlib>
#include <utility>

#include "model/Connector.h"

namespace R = wb::rules;

// The slot is made once here and stays the same object for the component's life: a rebuild only
// changes the parser inside it, so rules that refer to it need no rebuilding.
CInstRuleBase::CInstRuleBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_slot(std::make_shared<CRuleSlot>()) {}

CRuleSlot* CInstRuleBase::L2R_GetRule(DWORD triggerId, WORD) {
  // The flag covers the very first collection, whose id could equal the initial 0.
  if (m_collected && triggerId == m_lastTriggerId) return m_slot.get();
  // Marked before Build, so a cycle that leads back here during Build gets the slot at once
  // instead of recursing without end.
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

// A null `next` ends the chain, and the rule is then its own match alone.
R::ParserPtr CInstRuleBase::ThenNext(R::ParserPtr own, const std::shared_ptr<CRuleSlot>& next) {
  return next ? R::Sequence(std::move(own), R::Ref(next)) : own;
}

// Reads the parser at build time, so unlike a Ref it doesn't follow later changes of the slot. The
// slot pointer must not be null.
R::ParserPtr CInstRuleBase::CopyOf(const std::shared_ptr<CRuleSlot>& slot) {
  R::ParserPtr parser = slot->Get();
  return parser ? parser : R::Empty();
}

template <R::ParserPtr (*Make)(const CString&)>
R::ParserPtr CInstRuleText<Make>::Build(DWORD triggerId) {
  CConnectorIn* in = GetInput(1);
  // Collected before the text is tried, so the following rules are built even when this one yields
  // no parser.
  const std::shared_ptr<CRuleSlot> next = SubRule(0, triggerId);
  R::ParserPtr own = Make(in ? in->GetString(triggerId) : CString());
  return own ? ThenNext(std::move(own), next) : nullptr;
}

// "09x" gives the range '0' to '9'; characters after the second are ignored.
R::ParserPtr RangeOfText(const CString& text) { return text.GetLength() < 2 ? nullptr : R::Range(text[0], text[1]); }

template class CInstRuleText<&R::Literal>;
template class CInstRuleText<&RangeOfText>;

CInstRuleWithAction::CInstRuleWithAction(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstRuleBase(typeId, parent, position),
      m_action(std::make_shared<R::ActionFn>([this](const CString& span) { OnMatch(span); })) {}

int ReadRuleInt(const CString& span) { return std::atoi(span.GetString()); }
float ReadRuleReal(const CString& span) { return static_cast<float>(std::atof(span.GetString())); }

template <class T, R::ParserPtr (*Parse)(), T (*Read)(const CString&)>
R::ParserPtr CInstRuleNumber<T, Parse, Read>::Build(DWORD triggerId) {
  // The action wraps the number alone, so the span it gets leaves out what the next rule matches.
  return ThenNext(R::Action(Parse(), GetAction()), SubRule(0, triggerId));
}

template <class T, R::ParserPtr (*Parse)(), T (*Read)(const CString&)>
void CInstRuleNumber<T, Parse, Read>::OnMatch(const CString& span) {
  // Stored before the trigger goes out, because a receiver may pull the value while handling it.
  m_value = Read(span);
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

template class CInstRuleNumber<int, R::Integer, ReadRuleInt>;
template class CInstRuleNumber<float, R::Real, ReadRuleReal>;

R::ParserPtr CInstRuleAction::Build(DWORD triggerId) {
  const std::shared_ptr<CRuleSlot> next = SubRule(0, triggerId);
  const std::shared_ptr<CRuleSlot> subject = SubRule(1, triggerId);
  // With a subject on output 1 the action reports only its text; without one the component is
  // transparent and takes over the next rule's parser.
  if (subject) return ThenNext(R::Action(R::Ref(subject), GetAction()), next);
  return next ? CopyOf(next) : nullptr;
}

void CInstRuleAction::OnMatch(const CString& span) {
  m_text = span;
  if (CConnectorOut* out = GetOutput(2)) out->SendTrigger(NewTriggerId());
}
