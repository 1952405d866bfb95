#include "components/media/presets/InstVstPluginInfo.h"

#include "engine/PluginCategories.h"
#include "model/Connector.h"
#include "util/StringUtils.h"

CString CInstVstPluginInfo::GetInputText(int i) {
  CConnectorIn* input = GetInput(i);
  return input ? input->GetString(NewTriggerId()) : CString();
}

bool CInstVstPluginInfo::GetInputFlag(int i) {
  CConnectorIn* input = GetInput(i);
  return input && input->GetBoolean(NewTriggerId());
}

CString CInstVstPluginInfo::GetInput3Number() {
  CConnectorIn* input = GetInput(3);
  if (!input || !input->HasLinks()) return CString();
  return FormatString("%d", input->GetInt(NewTriggerId()));
}

int CInstVstPluginInfo::GetSubCategoryIndex() {
  CString category = GetInputText(0);
  category.MakeLower();
  category.Trim();
  for (int i = 0; i < wb::kPluginCategoryCount; ++i) {
    CString name = wb::GetVst3SubCategory(i);
    name.MakeLower();
    if (name == category) return i;
  }
  return category.Find("instrument") >= 0 ? 19 : 0;
}

bool CInstVstPluginInfo::IsEffect() {
  CString category = GetInputText(0);
  category.MakeLower();
  return category.Find("instrument") < 0;
}

GUID CInstVstPluginInfo::GetGuid() {
  CString text = GetInputText(5);
  text.Trim(' ');
  text.TrimLeft('{');
  text.TrimLeft(' ');
  text.TrimRight(' ');
  text.TrimRight('}');
  text.TrimRight(' ');
  GUID guid{};
  if (!ParseGuid("{" + text + "}", guid)) guid = GUID{};
  return guid;
}
