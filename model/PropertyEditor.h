// CPropertyEditor: the link between a component that holds one value (its owner: a colour, font,
// pen, string format, bitmap file, value box, push button or index selector) and the small module
// whose panels edit that value. The module is a built-in module (CInstCustom::LoadFromResource);
// when it is attached, its module inputs and outputs are replaced by property variants that read
// the owner's values (input 0 the owner's label, input k the owner's value k - 1) and report the
// module's outputs back to the owner (OnEditorOutput). The editor keeps the layout of the module's
// property panels and the order values of its "Properties" wireless inputs across closing,
// saving and loading, and applies it whenever a module is attached.
#pragma once

#include <vector>

#include "model/values/InstTypes.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

class CArchive;
class CInst;
class CInstCustom;
class CInstModuleGui;
class CInstWirelessIn;

namespace wb {

// The layout of one property panel of an editor module: its view origin, its outline in whole
// cells, its content size, its four edge flags (1, 2, 4, 8) and its optional extra rectangle.
struct PropertyPanelLayout {
  float viewX = 0, viewY = 0;
  int width = 0, height = 0;
  float contentWidth = 0, contentHeight = 0;
  BYTE flags[4] = {};
  bool hasExtra = false;
  float extra[4] = {};
};

// The file version from which a panel layout carries its flags and extra rectangle.
constexpr int kPanelLayoutFlagsVersion = 157;

}  // namespace wb

class CPropertyEditor {
 public:
  explicit CPropertyEditor(CInst* owner) : m_owner(owner) {}
  // Deletes the module, if any.
  ~CPropertyEditor();
  CPropertyEditor(const CPropertyEditor&) = delete;
  CPropertyEditor& operator=(const CPropertyEditor&) = delete;

  CInst* GetOwner() const { return m_owner; }
  CInstCustom* GetModule() const { return m_module; }
  // While set, closing the editor does nothing: something (an item path, a front-panel action)
  // refers into its module.
  bool IsKeptOpen() const { return m_keepOpen; }
  void KeepOpen() { m_keepOpen = true; }
  // A module: attached, its inputs and outputs turned into the property variants (links and
  // their order kept), then the stored layout applied (or, with none stored, the module's own
  // captured). Null: the layout of the attached module captured and the module let go; the
  // caller deletes it.
  void SetModule(CInstCustom* module);

  // The editor layout record: i32 panel count, the panel records (from version 157 with their
  // flags and extra rectangle), i32 order-value count, the i16 order values. A colour's layout of
  // two panels is widened to three. Counts that are negative or larger than the bytes left are a
  // damaged record (std::runtime_error), refused before anything is allocated. Load applies the
  // layout at once to an attached module; Save captures it from one first.
  void Load(CArchive& ar, int fileVersion);
  void Save(CArchive& ar);

  const std::vector<wb::PropertyPanelLayout>& GetPanelLayouts() const { return m_panels; }
  const std::vector<short>& GetOrderValues() const { return m_orderValues; }

  // --- the owner's values for the module's property inputs (value index = input index - 1): an
  // index with bit 15 set gives nothing; an index below the owner's output count the output's
  // value as it delivers it; a larger one the owner's own pull of that index ---
  CSharedBitmap* GetOwnerBitmap(DWORD triggerId, WORD index);
  bool GetOwnerBoolean(DWORD triggerId, WORD index);
  Gdiplus::ARGB* GetOwnerColor(DWORD triggerId, WORD index);
  float GetOwnerFloat(DWORD triggerId, WORD index);
  CFontInfo* GetOwnerFont(DWORD triggerId, float scale, WORD index);
  int GetOwnerInt(DWORD triggerId, WORD index);
  CPaintTool* GetOwnerPaintTool(DWORD triggerId, WORD index);
  CString GetOwnerString(DWORD triggerId, WORD index);
  CStringFormatInfo* GetOwnerStringFormat(DWORD triggerId, WORD index);

  // --- what the user set: the module's output of that index (only with a module attached) ---
  CSharedBitmap* R2L_GetBitmap(DWORD triggerId, WORD outIndex);
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex);
  Gdiplus::ARGB* R2L_GetColor(DWORD triggerId, WORD outIndex);
  float R2L_GetFloat(DWORD triggerId, WORD outIndex);
  CFontInfo* R2L_GetFont(DWORD triggerId, float scale, WORD outIndex);
  int R2L_GetInt(DWORD triggerId, WORD outIndex);
  CPaintTool* R2L_GetPaintTool(DWORD triggerId, WORD outIndex);
  CString R2L_GetString(DWORD triggerId, WORD outIndex);
  CStringFormatInfo* R2L_GetStringFormat(DWORD triggerId, WORD outIndex);

  // Fires the module input of that index; nothing without a module.
  void L2R_TriggerId(DWORD triggerId, WORD inIndex);
  // A property output of the module fired: the owner hears of it.
  void OnEditorOutput(DWORD triggerId, int outputIndex);

  // The property panels of a module in the order in which its "Properties" wireless inputs feed
  // them, and those inputs (either may be null).
  static void CollectPropertyPanels(CInstCustom* module, std::vector<CInstModuleGui*>* panels,
                                    std::vector<CInstWirelessIn*>* inputs);

 private:
  void ConvertModuleIo();
  void CaptureLayout();
  void ApplyLayout();

  CInstCustom* m_module = nullptr;
  CInst* m_owner;
  bool m_keepOpen = false;
  std::vector<wb::PropertyPanelLayout> m_panels;
  std::vector<short> m_orderValues;
};

namespace wb {

// The editor whose module this is: the one of the first property module input or output in its
// component list; null for any other module.
CPropertyEditor* EditorOfModule(CInstCustom* module);

}  // namespace wb

// A component that makes its property editor the first time it is made a property, and keeps it
// (its layout saved in its record) when made a plain value again: the editor's undo of that first
// toggle lets it go, so that the record is as it was.
class IPropertyEditorOwner {
 public:
  // Closes the editor's module and deletes the editor, when the component is no property (nor
  // shown as one) and the editor is not kept open; false when it keeps it.
  virtual bool DropPropertyEditor() = 0;

 protected:
  ~IPropertyEditorOwner() = default;
};
