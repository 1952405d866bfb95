// A module taken out of its parent or put back (a delete and its undo) keeps its connector types:
// while a CKeepTypes names it, its links leaving or coming back do not retype its templates (a
// template linked again would take its source's type, one left without links its default),
// while the components at the links' far ends adapt as usual.
#pragma once

class CInst;

class CKeepTypes {
 public:
  explicit CKeepTypes(const CInst* module);
  ~CKeepTypes();
  CKeepTypes(const CKeepTypes&) = delete;
  CKeepTypes& operator=(const CKeepTypes&) = delete;

 private:
  const CInst* m_was;
};
