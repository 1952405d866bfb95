/*
 * Pulls the help string from input 0 and unescapes its line breaks.
 */
#include "model/InstMHelp.h"

#include "model/Connector.h"

CString CInstMHelp::GetHelpText() {
  CConnectorIn* input = GetInput(0);
  CString text = input ? input->GetString(NewTriggerId()) : CString();
  text.Replace("\\n", "\n");
  return text;
}
