// The parser rule components: each contributes one rule to a grammar that Rule links join, with
// the custom parser (CInstCustomParser) at its root. Output 0 of the first seven kinds is the next
// rule, what must follow the kind's own match. CInstRuleAlnum (TypeIds::RuleAlnum) one letter or
// digit, CInstRuleAlpha (TypeIds::RuleAlpha) one letter, CInstRuleString (TypeIds::RuleString) the
// literal text of input 1, CInstRuleRange (TypeIds::RuleRange) one character between the first
// two characters of input 1, CInstRuleInt (TypeIds::RuleInt) an integer that it shows on output 1,
// CInstRuleReal (TypeIds::RuleReal) a real number that it shows on output 1, CInstRuleAction
// (TypeIds::RuleAction) the rule on output 1 whose matched text it shows on output 2;
// CInstRuleSequence (TypeIds::RuleSequence) and CInstRuleOr (TypeIds::RuleOr) the rules on outputs
// 0 and 1 one after the other or either; CInstRuleOptional (TypeIds::RuleOptional),
// CInstRulePlus (TypeIds::RulePlus) and CInstRuleStar (TypeIds::RuleStar) the rule on output 0
// optional, one or more times, or any number of times.
//
// A rule is built when the parser collects its grammar (L2R_GetRule with the collection's trigger
// id, once per id, so shared sub-rules and cycles are built once); it refers to the slots of its
// sub-rules, so a recursive grammar sees each slot's current parser when it matches. Where a kind
// takes the only sub-rule it has, it copies that rule's parser instead.
#pragma once

#include <memory>

#include "components/text/RuleParser.h"
#include "model/Inst.h"

class CInstRuleBase : public CInst {
 public:
  CInstRuleBase(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  // Builds the slot once per trigger id and answers it.
  CRuleSlot* L2R_GetRule(DWORD triggerId, WORD inIndex) override;

  const std::shared_ptr<CRuleSlot>& GetSlot() const { return m_slot; }

 protected:
  // The new parser for the slot, or null to leave the slot as it is.
  virtual wb::rules::ParserPtr Build(DWORD triggerId) = 0;
  // The slot that the rule linked to output i answers; null when that output is unlinked or
  // answers none.
  std::shared_ptr<CRuleSlot> SubRule(int i, DWORD triggerId);
  // own, then the next rule when there is one.
  static wb::rules::ParserPtr ThenNext(wb::rules::ParserPtr own, const std::shared_ptr<CRuleSlot>& next);
  // A copy of the parser the slot holds now (one that matches nothing for an empty slot).
  static wb::rules::ParserPtr CopyOf(const std::shared_ptr<CRuleSlot>& slot);

 private:
  std::shared_ptr<CRuleSlot> m_slot;
  DWORD m_lastTriggerId = 0;
  bool m_collected = false;
};

// A kind whose own match is one primitive, then the next rule.
template <wb::rules::ParserPtr (*Primitive)()>
class CInstRulePrimitive : public CInstRuleBase {
 public:
  using CInstRuleBase::CInstRuleBase;

 protected:
  wb::rules::ParserPtr Build(DWORD triggerId) override { return ThenNext(Primitive(), SubRule(0, triggerId)); }
};

using CInstRuleAlnum = CInstRulePrimitive<&wb::rules::Alnum>;

using CInstRuleAlpha = CInstRulePrimitive<&wb::rules::Alpha>;

// A kind whose own match is made from the text at input 1 by `Make` (none for a text it cannot
// take: then the kind has no parser), then the next rule.
template <wb::rules::ParserPtr (*Make)(const CString&)>
class CInstRuleText : public CInstRuleBase {
 public:
  using CInstRuleBase::CInstRuleBase;

 protected:
  wb::rules::ParserPtr Build(DWORD triggerId) override;
};

// The range of a two-character text, from its first character to its second (none for a shorter
// text).
wb::rules::ParserPtr RangeOfText(const CString& text);

using CInstRuleString = CInstRuleText<&wb::rules::Literal>;

using CInstRuleRange = CInstRuleText<&RangeOfText>;

// The kinds whose match fires a value output: the action they hand to their parsers.
class CInstRuleWithAction : public CInstRuleBase {
 public:
  CInstRuleWithAction(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  virtual void OnMatch(const CString& span) = 0;
  const std::shared_ptr<wb::rules::ActionFn>& GetAction() const { return m_action; }

 private:
  std::shared_ptr<wb::rules::ActionFn> m_action;
};

// A kind that matches a number (`Parse`: the rule parser's integer or real) and keeps what `Read`
// makes of the matched text; output 1 fires with it.
template <class T, wb::rules::ParserPtr (*Parse)(), T (*Read)(const CString&)>
class CInstRuleNumber : public CInstRuleWithAction {
 public:
  using CInstRuleWithAction::CInstRuleWithAction;

 protected:
  wb::rules::ParserPtr Build(DWORD triggerId) override;
  void OnMatch(const CString& span) override;

  T m_value{};
};

int ReadRuleInt(const CString& span);
float ReadRuleReal(const CString& span);

class CInstRuleInt : public CInstRuleNumber<int, wb::rules::Integer, ReadRuleInt> {
 public:
  using CInstRuleNumber::CInstRuleNumber;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_value; }
};

class CInstRuleReal : public CInstRuleNumber<float, wb::rules::Real, ReadRuleReal> {
 public:
  using CInstRuleNumber::CInstRuleNumber;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override { return m_value; }
};

class CInstRuleAction : public CInstRuleWithAction {
 public:
  using CInstRuleWithAction::CInstRuleWithAction;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override { return m_text; }

 protected:
  wb::rules::ParserPtr Build(DWORD triggerId) override;
  void OnMatch(const CString& span) override;

 private:
  CString m_text;
};

// A kind of two sub-rules: both linked, their composition (of references to their slots); one
// only, a copy of its parser; neither, the slot stays as it is.
template <wb::rules::ParserPtr (*Compose)(wb::rules::ParserPtr, wb::rules::ParserPtr)>
class CInstRulePair : public CInstRuleBase {
 public:
  using CInstRuleBase::CInstRuleBase;

 protected:
  wb::rules::ParserPtr Build(DWORD triggerId) override {
    const std::shared_ptr<CRuleSlot> first = SubRule(0, triggerId);
    const std::shared_ptr<CRuleSlot> second = SubRule(1, triggerId);
    if (first && second) return Compose(wb::rules::Ref(first), wb::rules::Ref(second));
    if (!first && !second) return nullptr;
    return CopyOf(first ? first : second);
  }
};

using CInstRuleSequence = CInstRulePair<&wb::rules::Sequence>;

using CInstRuleOr = CInstRulePair<&wb::rules::Alternative>;

// A kind that wraps its one sub-rule (optional, one or more, zero or more); without it the slot
// stays as it is.
template <wb::rules::ParserPtr (*Wrap)(wb::rules::ParserPtr)>
class CInstRuleWrapped : public CInstRuleBase {
 public:
  using CInstRuleBase::CInstRuleBase;

 protected:
  wb::rules::ParserPtr Build(DWORD triggerId) override {
    const std::shared_ptr<CRuleSlot> subject = SubRule(0, triggerId);
    return subject ? Wrap(wb::rules::Ref(subject)) : nullptr;
  }
};

using CInstRuleOptional = CInstRuleWrapped<&wb::rules::Optional>;

using CInstRulePlus = CInstRuleWrapped<&wb::rules::Plus>;

using CInstRuleStar = CInstRuleWrapped<&wb::rules::Star>;
