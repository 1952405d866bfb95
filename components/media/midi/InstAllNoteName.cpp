// The note-name conversions.
#include "components/media/midi/InstAllNoteName.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

using namespace ConnectorTypes;

namespace wb {

// Each table entry is two characters wide, with "-" filling up the natural notes, and the octave
// follows: 70 gives entry 10 and octave 70 / 12 - 1 = 4, so "A#4".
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
  // Shorter texts leave spaces here, which count as neither accidental nor digit, so "c" alone
  // gives 0.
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
  // A "b" in second place is a flat even after the note b: "bb3" gives 11 - 1 + 12 * 4 = 58. A
  // digit in this place is the octave and ends the reading, so "c10" is octave 1, note 24.
  if (c[1] == '#') note += 1;
  else if (c[1] == 'b') note -= 1;
  else if (digit(c[1])) return note + 12 * (c[1] - '0' + 1);
  // A "-" here adds nothing, which is octave -1: "C#-1" gives 1. Results may leave 0..127, as "cb"
  // gives -1.
  if (digit(c[2])) note += 12 * (c[2] - '0' + 1);
  return note;
}

}  // namespace wb

// --- both ways ---

namespace {

// The connector types and pulls of a side of a note map.
template <typename T>
struct NoteMapSide;
// The primary template is only declared, so a note map over a type without a specialisation does
// not compile.
template <>
struct NoteMapSide<int> {
  static constexpr int kType = Int, kListType = IntArray;
  static int Pull(CConnectorIn* in, DWORD triggerId) { return in->GetInt(triggerId); }
  static const wb::IntArray* PullList(CConnectorIn* in, DWORD triggerId) { return in->GetIntArray(triggerId); }
};
template <>
struct NoteMapSide<CString> {
  static constexpr int kType = String, kListType = StringArray;
  static CString Pull(CConnectorIn* in, DWORD triggerId) { return in->GetString(triggerId); }
  static const wb::StringArray* PullList(CConnectorIn* in, DWORD triggerId) { return in->GetStringArray(triggerId); }
};

}  // namespace

template <typename From, typename To>
const wb::SignatureTable& CInstAllNoteMap<From, To>::GetSignatureTable() const {
  static const wb::SignatureTable rows{{Template, Template},
                                       {NoteMapSide<From>::kType, NoteMapSide<To>::kType},
                                       {NoteMapSide<From>::kListType, NoteMapSide<To>::kListType}};
  return rows;
}

template <typename From, typename To>
void CInstAllNoteMap<From, To>::L2R_TriggerId(DWORD triggerId, WORD) {
  TriggerFirstOutput(triggerId);
}

template <typename From, typename To>
To CInstAllNoteMap<From, To>::One(DWORD triggerId, WORD outIndex) {
  if (!Serves(outIndex, NoteMapSide<To>::kType)) return To();
  CConnectorIn* in = GetInput(0);
  return in ? Map(NoteMapSide<From>::Pull(in, triggerId)) : To();
}

template <typename From, typename To>
std::vector<To>* CInstAllNoteMap<From, To>::List(DWORD triggerId, WORD outIndex) {
  if (!Serves(outIndex, NoteMapSide<To>::kListType)) return nullptr;
  if (triggerId == m_listTriggerId) return &m_list;
  // Stored before the input is pulled: a pull with the same id that comes back here meanwhile gets
  // the still empty list instead of recursing.
  m_listTriggerId = triggerId;
  m_list.clear();
  CConnectorIn* in = GetInput(0);
  const std::vector<From>* values = in ? NoteMapSide<From>::PullList(in, triggerId) : nullptr;
  if (!values) return &m_list;
  // The loop runs over a copy, so a change to the pulled list cannot invalidate it.
  const std::vector<From> copy = *values;
  for (const From& value : copy) m_list.push_back(Map(value));
  return &m_list;
}

// The member definitions are in this source file, so both pairs must be instantiated here for
// other files to link; a new pair needs its own line.
template class CInstAllNoteMap<int, CString>;
template class CInstAllNoteMap<CString, int>;

CInstAllToNoteName::CInstAllToNoteName(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllNoteMap(TypeIds::AllToNoteName, typeId, parent, position) {
  ApplyCreationPresets();
}

CInstAllFromNoteName::CInstAllFromNoteName(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllNoteMap(TypeIds::AllFromNoteName, typeId, parent, position) {
  ApplyCreationPresets();
}

// For versions before 170 nothing is read from the archive here, so its position stays where it
// was.
void CInstAllFromNoteName::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion >= 170) {
    CInstAllBase::LoadData(ar, fileVersion);
    return;
  }
  ResolveTypes(false, -1);
}
