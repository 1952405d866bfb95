// The grammar of the DSP language (Boost.Spirit classic) over an actions class.
//
// CDspBase<Actions> holds the grammar's rules, built once per object and reused for every parse,
// and its parse state: the scalar and array name tables and the compatibility mode. The rules
// call the actions object as they match: an actions class derives from CDspActions
// (DspActions.h), the list of the actions, and overrides those it needs (the translator,
// CDspTranslator, all of them; the syntax check, CDspSyntaxCheck, the program start).
// Alternatives are tried in order, the first that matches wins, and a failed alternative gives
// its input back without undoing the actions that already ran inside it. The rules are defined
// in DspGrammar.cpp and instantiated there for each actions class.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/CString.h"

template <class Actions>
class CDspBase {
 public:
  explicit CDspBase(Actions& actions);
  ~CDspBase();
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;

  // Parses [first, last) with the skip grammar (blanks, "//" and "/* */" comments); true when
  // the whole text matched. Empties both name tables and sets the compatibility mode to 0 first.
  bool Parse(const char* first, const char* last);

  int CompatibilityMode() const { return m_compatibilityMode; }
  // Unless in the compatibility mode, enters the built-in names (BuiltinCodeNames) into the
  // scalar table, so that they read as declared variables. The actions' program start calls it.
  void AddBuiltinNames();

  // After a failed parse: the offset of the first token that could not be read, and why, when a
  // name was refused there ("reserved name 'eax'", "name 'x' declared twice"); else empty.
  int ErrorOffset() const { return m_errorOffset; }
  const CString& ErrorReason() const { return m_errorReason; }
  // After a failed parse: the offset of the first top-level item (directive, declaration,
  // statement or block) that did not match completely, after the white space and comments in
  // front of it; -1 after a complete parse.
  int StopOffset() const { return m_stopOffset; }

  struct DspGrammer;        // the rules
  struct DspCommentGrammer; // the skip rule

 private:
  friend struct DspGrammer;
  bool IsDeclared(std::string_view name) const {
    const std::string n(name);
    return m_scalarNames.count(n) != 0 || m_arrayNames.count(n) != 0;
  }
  void Reached(const char* position) {
    if (position > m_furthest) m_furthest = position;
  }
  void Refused(const char* position, const CString& reason) {
    if (position >= m_refusedAt) {
      m_refusedAt = position;
      m_refusedReason = reason;
    }
  }

  Actions& m_actions;
  std::unique_ptr<DspGrammer> m_grammar;
  std::unordered_set<std::string> m_scalarNames;
  std::unordered_set<std::string> m_arrayNames;
  int m_compatibilityMode = 0;
  const char* m_furthest = nullptr;
  const char* m_refusedAt = nullptr;
  CString m_refusedReason;
  int m_errorOffset = -1;
  int m_stopOffset = -1;
  CString m_errorReason;
};

namespace wb {
// Names that the translator or the assembler use for themselves and that DSP code may not
// declare: the assembler's register names (always), the wave tables (outside the compatibility mode), and the
// shapes of generated names (constants "_F_1", masks "_m_1010", spill variables "__f_st1",
// scratch variables "_f_tmp", labels "hop40", "loop120", "_pow3"). Returns the reason, or null.
const char* DspReservedNameReason(std::string_view name, int compatibilityMode);
}  // namespace wb
