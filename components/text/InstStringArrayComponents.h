// The string-array components: find an element (CInstStringArrayFind, TypeIds::StringArrayFind),
// cut an array at an index (CInstStringArraySplit, TypeIds::StringArraySplit), join its elements
// (CInstStringArrayToString, TypeIds::StringArrayToString, without separator;
// CInstStringArrayToString2, TypeIds::StringArrayToString2, with one, empty elements left out),
// explode a text into characters (CInstStringToStringArray, TypeIds::StringToStringArray) and
// tokenize a text at a separator (CInstStringToStringArray2, TypeIds::StringToStringArray2). Each
// computes its answer when its output is pulled; an array answer is the component's own array,
// valid until its next answer on that output.
#pragma once

#include "components/text/InstOnDemand.h"

class CInstStringArrayFind : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Index of the first (input 3: last) element equal to input 1, case-sensitive when input 2;
  // -1 when absent or without array.
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
};

class CInstStringArraySplit : public wb::CInstOnDemand {
 public:
  CInstStringArraySplit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstOnDemand(typeId, parent, position, 2) {}
  // Output 0 the elements before index input 1, any other output the rest; none without array.
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

 private:
  wb::StringArray m_head;
  wb::StringArray m_tail;
};

class CInstStringArrayToString : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringArrayToString2 : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
};

class CInstStringToStringArray : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

 private:
  wb::StringArray m_result;
};

class CInstStringToStringArray2 : public wb::CInstOnDemand {
 public:
  using CInstOnDemand::CInstOnDemand;
  // Input 0 cut at every input 1, the tokens trimmed, each cut into pieces of at most input 2
  // characters when that is above 0.
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

 private:
  wb::StringArray m_result;
};
