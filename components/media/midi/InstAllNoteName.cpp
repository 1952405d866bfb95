// The note-name conversions.
#include "components/media/midi/InstAllNoteName.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

using namespace ConnectorTypes;

namespace wb {

CString NoteName(int note) {
  static const char* const kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  CString name;
  if (note < 0 || note > 127) return name;
  name.Format("%s%d", kNames[note % 12], note / 12 - 1);
  return name;
}

int NoteNumber(const char* text) {
  if (!text) text = "";
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  char c[3] = {' ', ' ', ' '};
  for (int i = 0; i < 3 && text[i]; ++i) c[i] = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] + 32) : text[i];
  int note = 0;
  switch (c[0]) {
    case 'd': note = 2; break;
    case 'e': note = 4; break;
    case 'f': note = 5; break;
    case 'g': note = 7; break;
    case 'a': note = 9; break;
    case 'b': note = 11; break;
    default: break;
  }
  auto digit = [](char d) { return d >= '0' && d <= '9'; };
  if (c[1] == '#') note += 1;
  else if (c[1] == 'b') note -= 1;
  else if (digit(c[1])) return note + 12 * (c[1] - '0' + 1);
  if (digit(c[2])) note += 12 * (c[2] - '0' + 1);
  return note;
}

}  // namespace wb

// --- to note names ---

CInstAllToNoteName::CInstAllToNoteName(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllToNoteName, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllToNoteName::GetSignatureTable() const {
  static const wb::SignatureTable rows{{Template, Template}, {Int, String}, {IntArray, StringArray}};
  return rows;
}

void CInstAllToNoteName::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

CString CInstAllToNoteName::R2L_GetString(DWORD triggerId, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != String) return CString();
  CConnectorIn* in = GetInput(0);
  return in ? wb::NoteName(in->GetInt(triggerId)) : CString();
}

wb::StringArray* CInstAllToNoteName::R2L_GetStringArray(DWORD triggerId, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != StringArray) return nullptr;
  if (triggerId == m_listTriggerId) return &m_list;
  m_listTriggerId = triggerId;
  m_list.clear();
  CConnectorIn* in = GetInput(0);
  const wb::IntArray* notes = in ? in->GetIntArray(triggerId) : nullptr;
  if (!notes) return &m_list;
  const wb::IntArray copy = *notes;
  for (int note : copy) m_list.push_back(wb::NoteName(note));
  return &m_list;
}

// --- from note names ---

CInstAllFromNoteName::CInstAllFromNoteName(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllFromNoteName, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllFromNoteName::GetSignatureTable() const {
  static const wb::SignatureTable rows{{Template, Template}, {String, Int}, {StringArray, IntArray}};
  return rows;
}

void CInstAllFromNoteName::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

int CInstAllFromNoteName::R2L_GetInt(DWORD triggerId, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != Int) return 0;
  CConnectorIn* in = GetInput(0);
  return in ? wb::NoteNumber(in->GetString(triggerId).GetString()) : 0;
}

wb::IntArray* CInstAllFromNoteName::R2L_GetIntArray(DWORD triggerId, WORD outIndex) {
  if (outIndex >= GetOutputCount() || GetOutput(outIndex)->GetType() != IntArray) return nullptr;
  if (triggerId == m_listTriggerId) return &m_list;
  m_listTriggerId = triggerId;
  m_list.clear();
  CConnectorIn* in = GetInput(0);
  const wb::StringArray* names = in ? in->GetStringArray(triggerId) : nullptr;
  if (!names) return &m_list;
  const wb::StringArray copy = *names;
  for (const CString& name : copy) m_list.push_back(wb::NoteNumber(name.GetString()));
  return &m_list;
}

void CInstAllFromNoteName::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= 170) {
    CInstAllBase::LoadData(ar, fileVersion);
    return;
  }
  ResolveTypes(false, -1);
}
