// The string-format components.
#include "components/text/InstStringFormat.h"

#include <cstdlib>

#include "model/Connector.h"
#include "platform/Archive.h"

namespace {

// Turns three texts, three saved integers or an edited format into a GDI+ string format, and a
// format back into words. Whatever the source, the values pass as flags, alignment and line
// alignment through Make, which replaces the component's current format. The describing component
// keeps its three texts as members, renewed by a trigger and otherwise filled by the first pull.
constexpr int kRightToLeft = 0x1;
constexpr int kVertical = 0x2;
constexpr int kNoWrap = 0x1000;
// The file version from which the component saves its format's values.
constexpr int kSavedValuesVersion = 159;

// The word must be given in upper case, as the callers upper-case the text first.
bool Has(const CString& upper, const char* word) { return upper.Find(word) >= 0; }

}  // namespace

namespace wb {

int StringFormatFlagsOf(CString text) {
  if (text.IsEmpty()) return 0;
  // A leading non-zero number wins and the rest of the text is ignored. "0" goes on to the word
  // search, finds nothing and still ends as 0.
  if (const int number = std::atoi(text.GetString())) return number;
  text.MakeUpper();
  // Each flag is added at most once, so the sum equals a bitwise or: "vertical, nowrap" gives
  // 0x1002.
  return (Has(text, "RIGHTTO") ? kRightToLeft : 0) + (Has(text, "VERT") ? kVertical : 0) +
         (Has(text, "NOWRAP") ? kNoWrap : 0);
}

int StringAlignmentOf(CString text) {
  if (text.IsEmpty()) return 0;
  if (const int number = std::atoi(text.GetString())) return number;
  text.MakeUpper();
  // Tested first, so a text with both "center" and "right" is centred.
  if (Has(text, "CENT")) return 1;
  return Has(text, "RIGHT") || Has(text, "FAR") ? 2 : 0;
}

int LineAlignmentOf(CString text) {
  if (text.IsEmpty()) return 0;
  if (const int number = std::atoi(text.GetString())) return number;
  text.MakeUpper();
  if (Has(text, "CENT")) return 1;
  return Has(text, "BOTT") || Has(text, "DOWN") || Has(text, "FAR") ? 2 : 0;
}

std::unique_ptr<CStringFormatInfo> MakeStringFormat(int flags, int alignment, int lineAlignment) {
  // GDI+ has to be started before any of its objects is created.
  Gdiplus::Startup();
  auto format = std::make_unique<CStringFormatInfo>(0);
  format->SetFormatFlags(flags);
  format->SetAlignment(alignment);
  format->SetLineAlignment(lineAlignment);
  return format;
}

}  // namespace wb

void CInstStringFormat::OnEditorOutput(DWORD triggerId, int) {
  if (!m_editor) return;
  // Without an answer the old format stays, but output 0 fires all the same.
  if (const CStringFormatInfo* edited = m_editor->R2L_GetStringFormat(triggerId, 0))
    Make(edited->GetFormatFlags(), edited->GetAlignment(), edited->GetLineAlignment());
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

void CInstStringFormat::LoadData(CArchive& ar, int fileVersion) {
  // Nothing is read from the archive for such a file; the format is made later, in AfterLoad.
  if (fileVersion < kSavedValuesVersion) {
    m_rebuildAfterLoad = true;
    QueueForAfterLoad();
    return;
  }
  LoadPropertyRecord(ar, fileVersion);
  int flags = 0, alignment = 0, lineAlignment = 0;
  // The order must match SaveData.
  ar >> flags >> alignment >> lineAlignment;
  Make(flags, alignment, lineAlignment);
}

void CInstStringFormat::SaveData(CArchive& ar) {
  SavePropertyRecord(ar);
  if (m_format) {
    ar << static_cast<int>(m_format->GetFormatFlags()) << static_cast<int>(m_format->GetAlignment())
       << static_cast<int>(m_format->GetLineAlignment());
  } else {
    // Three zeros keep the record the same length, so that loading stays in step; they load as a
    // format with all values 0.
    ar << 0 << 0 << 0;
  }
}

void CInstStringFormat::AfterLoad() {
  if (!m_rebuildAfterLoad) return;
  // Cleared first, so a further AfterLoad does not rebuild again.
  m_rebuildAfterLoad = false;
  Rebuild(NewTriggerId());
}

void CInstStringFormat::L2R_TriggerId(DWORD triggerId, WORD) {
  // Comes before the triggers, so that whoever pulls in response gets the new format.
  Rebuild(triggerId);
  // An open property panel shows the new format.
  if (m_propertyFlag) TriggerEditorInput(1);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

void CInstStringFormat::Rebuild(DWORD triggerId) {
  const auto text = [&](int i) {
    CConnectorIn* in = GetInput(i);
    return in ? in->GetString(triggerId) : CString();
  };
  Make(wb::StringFormatFlagsOf(text(0)), wb::StringAlignmentOf(text(1)), wb::LineAlignmentOf(text(2)));
}

void CInstStringFormat::Make(int flags, int alignment, int lineAlignment) {
  // Destroys the previous format, so a pointer obtained earlier from R2L_GetStringFormat is no
  // longer valid.
  m_format = wb::MakeStringFormat(flags, alignment, lineAlignment);
}

void CInstStringFormatAttributes::Describe(DWORD triggerId) {
  CConnectorIn* in = GetInput(0);
  const CStringFormatInfo* format = in ? in->R2L_GetStringFormat(triggerId) : nullptr;
  const int alignment = format ? format->GetAlignment() : 0;
  const int lineAlignment = format ? format->GetLineAlignment() : 0;
  int flags = format ? format->GetFormatFlags() : 0;
  // Any value other than 1 and 2, and a missing format, reads as "left".
  m_alignment = alignment == 1 ? "center" : alignment == 2 ? "right" : "left";
  m_lineAlignment = lineAlignment == 1 ? "center" : lineAlignment == 2 ? "bottom" : "top";
  const int all = flags;
  CString words;
  for (const auto& [bit, word] : {std::pair{kRightToLeft, "righttoleft"}, std::pair{kVertical, "vertical"},
                                  std::pair{kNoWrap, "nowrap"}}) {
    if (!(flags & bit)) continue;
    if (!words.IsEmpty()) words += ", ";
    words += word;
    flags &= ~bit;
  }
  // Known bits were cleared in the loop, so a remainder means an unnamed flag. The complete number
  // then replaces the words: 0x1004 gives "4100", not "nowrap".
  if (flags != 0) words.Format("%d", all);
  m_flags = words;
}

void CInstStringFormatAttributes::L2R_TriggerId(DWORD triggerId, WORD) {
  Describe(triggerId);
  for (int i = 0; i < 3; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
}

CString CInstStringFormatAttributes::R2L_GetString(DWORD triggerId, WORD outIndex) {
  if (outIndex > 2) return CString();
  // The alignment is never empty once described, so it marks whether that has happened; the flags
  // text cannot, being empty for a format without flags.
  if (m_alignment.IsEmpty()) Describe(triggerId);
  return outIndex == 0 ? m_flags : outIndex == 1 ? m_alignment : m_lineAlignment;
}
