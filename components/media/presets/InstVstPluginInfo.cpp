/*
 * Turns the description inputs into the values an export needs: a category index, an effect flag,
 * a binary class id and a number as text.
 */
#include "components/media/presets/InstVstPluginInfo.h"

#include "engine/PluginCategories.h"
#include "model/Connector.h"
#include "util/StringUtils.h"

CString CInstVstPluginInfo::GetInput3Number() {
  CConnectorIn* input = GetInput(3);
  // The empty text sets an unlinked input apart from one whose value is 0.
  if (!input || !input->HasLinks()) return CString();
  return FormatString("%d", input->GetInt(NewTriggerId()));
}

int CInstVstPluginInfo::GetSubCategoryIndex() {
  CString category = InString(0, NewTriggerId());
  category.MakeLower();
  category.Trim();
  for (int i = 0; i < wb::kPluginCategoryCount; ++i) {
    CString name = wb::GetVst3SubCategory(i);
    name.MakeLower();
    if (name == category) return i;
  }
  // A text such as "Instrument (mono)" equals no name but still lands on 19.
  return category.Find("instrument") >= 0 ? 19 : 0;
}

bool CInstVstPluginInfo::IsEffect() {
  CString category = InString(0, NewTriggerId());
  category.MakeLower();
  return category.Find("instrument") < 0;
}

GUID CInstVstPluginInfo::GetGuid() {
  CString text = InString(5, NewTriggerId());
  text.Trim(' ');
  text.TrimLeft('{');
  text.TrimLeft(' ');
  text.TrimRight(' ');
  text.TrimRight('}');
  text.TrimRight(' ');
  GUID guid{};
  // A failed parse may have filled part of guid, so it is cleared again.
  if (!ParseGuid("{" + text + "}", guid)) guid = GUID{};
  return guid;
}
