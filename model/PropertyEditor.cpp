// The property editor: its module's property inputs and outputs, the layout record, and the
// capture and application of the property panels' layout.
#include "model/PropertyEditor.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "model/Connector.h"
#include "model/GuiItems.h"
#include "model/InstAllIn.h"
#include "model/InstAllOut.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "platform/Archive.h"

namespace {

// A module input of an editor module: pulls of the value kinds answer from the owner (input 0
// the owner's label, input k the owner's value k - 1); other pulls cross the module's boundary.
class CInstAllInProp : public CInstAllIn {
 public:
  CInstAllInProp(int typeId, CInstCustom* parent, Gdiplus::PointF position, CPropertyEditor* editor)
      : CInstAllIn(typeId, parent, position), m_editor(editor) {}
  void TakeOver(CInstAllIn& old) { TakeOverFrom(old); }
  CPropertyEditor* Editor() const { return m_editor; }

  bool R2L_GetBoolean(DWORD t, WORD) override { return m_index > 0 && m_editor->GetOwnerBoolean(t, Value()); }
  int R2L_GetInt(DWORD t, WORD) override { return m_index > 0 ? m_editor->GetOwnerInt(t, Value()) : 0; }
  float R2L_GetFloat(DWORD t, WORD) override { return m_index > 0 ? m_editor->GetOwnerFloat(t, Value()) : 0.0f; }
  CString R2L_GetString(DWORD t, WORD) override {
    if (m_index == 0) return m_editor->GetOwner()->GetLabel();
    return m_index > 0 ? m_editor->GetOwnerString(t, Value()) : CString();
  }
  CStringFormatInfo* R2L_GetStringFormat(DWORD t, WORD) override {
    return m_index > 0 ? m_editor->GetOwnerStringFormat(t, Value()) : nullptr;
  }
  Gdiplus::ARGB* R2L_GetColor(DWORD t, WORD) override { return m_index > 0 ? m_editor->GetOwnerColor(t, Value()) : nullptr; }
  CPaintTool* R2L_GetPaintTool(DWORD t, WORD) override {
    return m_index > 0 ? m_editor->GetOwnerPaintTool(t, Value()) : nullptr;
  }
  CFontInfo* R2L_GetFont(DWORD t, float scale, WORD) override {
    return m_index > 0 ? m_editor->GetOwnerFont(t, scale, Value()) : nullptr;
  }
  CSharedBitmap* R2L_GetBitmap(DWORD t, WORD) override { return m_index > 0 ? m_editor->GetOwnerBitmap(t, Value()) : nullptr; }

 private:
  WORD Value() const { return static_cast<WORD>(m_index - 1); }
  CPropertyEditor* m_editor;
};

// A module output of an editor module: a trigger that reaches it tells the owner.
class CInstAllOutProp : public CInstAllOut {
 public:
  CInstAllOutProp(int typeId, CInstCustom* parent, Gdiplus::PointF position, CPropertyEditor* editor)
      : CInstAllOut(typeId, parent, position), m_editor(editor) {}
  void TakeOver(CInstAllOut& old) { TakeOverFrom(old); }
  CPropertyEditor* Editor() const { return m_editor; }
  void L2R_TriggerId(DWORD triggerId, WORD) override { m_editor->OnEditorOutput(triggerId, m_index); }

 private:
  CPropertyEditor* m_editor;
};

// Each panel record is at least this long in the archive: two f32, two i32, two f32.
constexpr ULONGLONG kShortestPanelRecord = 24;

// A count of the layout record: negative, or more than the bytes left could hold, is a damaged
// record, refused before anything is allocated for it.
int PropertyEditorReadCount(CArchive& ar, ULONGLONG bytesEach) {
  int n = 0;
  ar >> n;
  if (n < 0) throw std::runtime_error("damaged property editor layout: negative count");
  try {
    ar.RequireLeft(static_cast<ULONGLONG>(n) * bytesEach);
  } catch (const CArchiveException&) {
    throw std::runtime_error("damaged property editor layout: count beyond the record");
  }
  return n;
}

template <class Prop, class Old>
Prop* MakeProperty(Old* old, CInstCustom* module, CPropertyEditor* editor) {
  const int typeId = old->GetSymbol() ? old->GetTypeId() : 0;
  auto* made = new Prop(typeId, module, Gdiplus::PointF(old->GetX(), old->GetY()), editor);
  made->TakeOver(*old);
  return made;
}

// The module's inner connector component `old` gives way to its property form `made`: the type
// and the links of its own connector move over, the module lists `made` in its place, and `old`
// goes.
template <ModuleSide S, class Old, class Made>
void PropertyEditorReplaceIo(CInstCustom* module, Old* old, Made* made) {
  const auto own = [](CInst* io) {
    if constexpr (S == ModuleSide::Input)
      return io->GetOutput(0);
    else
      return io->GetInput(0);
  };
  auto* from = own(old);
  auto* to = own(made);
  if (from && to) {
    to->SetType(from->GetType());
    const std::vector<CLink*> links = from->GetLinks();
    for (CLink* link : links) {
      if constexpr (S == ModuleSide::Input)
        link->SetOutput(to);
      else
        link->SetInput(to);
    }
  }
  module->ReplaceInner<S>(old, made);
  delete old;
}

}  // namespace

CPropertyEditor::~CPropertyEditor() { delete m_module; }

// --- the module ---

void CPropertyEditor::SetModule(CInstCustom* module) {
  if (module) {
    m_module = module;
    ConvertModuleIo();
    if (!m_panels.empty() || !m_orderValues.empty())
      ApplyLayout();
    else
      CaptureLayout();
  } else if (m_module) {
    CaptureLayout();
    m_module = nullptr;
  }
}

void CPropertyEditor::ConvertModuleIo() {
  const std::vector<CInstAllIn*> inputs = m_module->GetInnerInputs();
  for (CInstAllIn* old : inputs)
    PropertyEditorReplaceIo<ModuleSide::Input>(m_module, old, MakeProperty<CInstAllInProp>(old, m_module, this));
  const std::vector<CInstAllOut*> outputs = m_module->GetInnerOutputs();
  for (CInstAllOut* old : outputs)
    PropertyEditorReplaceIo<ModuleSide::Output>(m_module, old, MakeProperty<CInstAllOutProp>(old, m_module, this));
  m_module->RebuildConnectors();
}

void CPropertyEditor::CollectPropertyPanels(CInstCustom* module, std::vector<CInstModuleGui*>* panels,
                                            std::vector<CInstWirelessIn*>* inputs) {
  if (!module) return;
  // A passing output in the module, named as property panels name their wireless links, finds
  // the module's "Properties" inputs by the usual matching; they feed their panels in the order
  // of their order values. It searches the module as the owner's module does, from outside, so
  // that the inputs at the module's own level (where the built-in modules hold them) are found.
  // The search links nothing, so no order value is renumbered.
  class CProbe : public CInstWirelessOutStaticInt {
   public:
    using CInstWirelessOutStaticInt::CInstWirelessOutStaticInt;
    CInstCustom* GetScopeModule() override { return nullptr; }
  } probe(TypeIds::WirelessOutStaticInt, module, Gdiplus::PointF(0.0f, 0.0f));
  probe.SetLabel("Properties");
  probe.SetInputType(0, ConnectorTypes::View);
  wb::CollectWirelessPartners(module, &probe);
  std::vector<CInstWirelessIn*> found = probe.GetPartners();
  std::stable_sort(found.begin(), found.end(),
                   [](CInstWirelessIn* a, CInstWirelessIn* b) { return a->GetOrderValue() < b->GetOrderValue(); });
  if (panels) {
    wb::GuiItemLists lists;
    const DWORD triggerId = probe.NewTriggerId();
    for (CInstWirelessIn* input : found)
      if (CConnectorOut* view = input->GetOutput(0)) view->L2R_GetGuiItems(triggerId, &lists);
    // The controls' front panels and any property panel the inputs feed.
    for (const COwnerItemList& entry : lists)
      if (auto* panel = dynamic_cast<CInstModuleGui*>(entry.owner)) panels->push_back(panel);
  }
  if (inputs) inputs->insert(inputs->end(), found.begin(), found.end());
  probe.UnlinkAll();
}

void CPropertyEditor::CaptureLayout() {
  m_panels.clear();
  m_orderValues.clear();
  std::vector<CInstModuleGui*> panels;
  std::vector<CInstWirelessIn*> inputs;
  CollectPropertyPanels(m_module, &panels, &inputs);
  for (CInstModuleGui* panel : panels) {
    const wb::PanelLayout& l = panel->GetLayout();
    wb::PropertyPanelLayout p;
    p.viewX = l.view.X;
    p.viewY = l.view.Y;
    p.width = static_cast<int>(l.outline.Width);
    p.height = static_cast<int>(l.outline.Height);
    p.contentWidth = l.content.Width;
    p.contentHeight = l.content.Height;
    for (int bit = 0; bit < 4; ++bit) p.flags[bit] = (l.anchorFlags >> bit) & 1;
    if (l.anchorReference) {
      p.hasExtra = true;
      p.extra[0] = l.anchorReference->X;
      p.extra[1] = l.anchorReference->Y;
      p.extra[2] = l.anchorReference->Width;
      p.extra[3] = l.anchorReference->Height;
    }
    m_panels.push_back(p);
  }
  for (CInstWirelessIn* input : inputs) m_orderValues.push_back(input->GetOrderValue());
}

void CPropertyEditor::ApplyLayout() {
  std::vector<CInstModuleGui*> panels;
  std::vector<CInstWirelessIn*> inputs;
  CollectPropertyPanels(m_module, &panels, nullptr);
  for (size_t i = 0; i < panels.size() && i < m_panels.size(); ++i) {
    CInstModuleGui* panel = panels[i];
    const wb::PropertyPanelLayout& p = m_panels[i];
    panel->Layout().view = Gdiplus::PointF(p.viewX, p.viewY);
    panel->SetOutlineSize(Gdiplus::SizeF(static_cast<float>(p.width), static_cast<float>(p.height)));
    const Gdiplus::RectF content = panel->GetLayout().content;
    panel->SetContentRect(Gdiplus::RectF(content.X, content.Y, p.contentWidth, p.contentHeight), true);
    BYTE anchors = 0;
    for (int bit = 0; bit < 4; ++bit) anchors |= static_cast<BYTE>((p.flags[bit] ? 1 : 0) << bit);
    panel->Layout().anchorFlags = anchors;
    if (p.hasExtra) panel->Layout().anchorReference = Gdiplus::RectF(p.extra[0], p.extra[1], p.extra[2], p.extra[3]);
    panel->ApplyFrameMargins();
    if (CInstCustom* owner = panel->GetParent()) owner->RebuildConnectors();
  }
  CollectPropertyPanels(m_module, nullptr, &inputs);
  for (size_t i = 0; i < inputs.size() && i < m_orderValues.size(); ++i) inputs[i]->SetOrderValue(m_orderValues[i]);
}

// --- the record ---

void CPropertyEditor::Load(CArchive& ar, int fileVersion) {
  m_panels.clear();
  m_orderValues.clear();
  const int n = PropertyEditorReadCount(ar, kShortestPanelRecord);
  m_panels.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    wb::PropertyPanelLayout& p = m_panels.emplace_back();
    ar >> p.viewX >> p.viewY >> p.width >> p.height >> p.contentWidth >> p.contentHeight;
    if (fileVersion >= wb::kPanelLayoutFlagsVersion) {
      BYTE extra = 0;
      ar >> p.flags[0] >> p.flags[1] >> p.flags[2] >> p.flags[3] >> extra;
      p.hasExtra = extra != 0;
      if (p.hasExtra) ar >> p.extra[0] >> p.extra[1] >> p.extra[2] >> p.extra[3];
    }
  }
  const int m = PropertyEditorReadCount(ar, sizeof(short));
  m_orderValues.resize(static_cast<size_t>(m));
  for (short& v : m_orderValues) ar >> v;
  // A colour's editor once had two property panels; the first of its three is made before them.
  if (m_owner && m_owner->GetTypeId() == TypeIds::Color && m_panels.size() == 2) {
    wb::PropertyPanelLayout first = m_panels[0];
    first.viewX += first.contentWidth;
    first.contentWidth = 1.0f;
    m_panels.insert(m_panels.begin(), first);
  }
  if (m_module) ApplyLayout();
}

void CPropertyEditor::Save(CArchive& ar) {
  if (m_module) CaptureLayout();
  ar << static_cast<int>(m_panels.size());
  for (const wb::PropertyPanelLayout& p : m_panels) {
    ar << p.viewX << p.viewY << p.width << p.height << p.contentWidth << p.contentHeight;
    ar << p.flags[0] << p.flags[1] << p.flags[2] << p.flags[3] << static_cast<BYTE>(p.hasExtra ? 1 : 0);
    if (p.hasExtra) ar << p.extra[0] << p.extra[1] << p.extra[2] << p.extra[3];
  }
  ar << static_cast<int>(m_orderValues.size());
  for (short v : m_orderValues) ar << v;
}

// --- the owner's values ---

#define WB_OWNER_VALUE(Ret, Name, Getter, Pull, Neutral)                          \
  Ret CPropertyEditor::Name(DWORD triggerId, WORD index) {                          \
    if (!m_owner || (index & 0x8000)) return Neutral;                               \
    if (index < m_owner->GetOutputCount())                                          \
      if (CConnectorOut* out = m_owner->GetOutput(index)) return out->Getter(triggerId); \
    return m_owner->Pull(triggerId, index);                                         \
  }
WB_OWNER_VALUE(CSharedBitmap*, GetOwnerBitmap, GetBitmap, R2L_GetBitmap, nullptr)
WB_OWNER_VALUE(bool, GetOwnerBoolean, GetBoolean, R2L_GetBoolean, false)
WB_OWNER_VALUE(Gdiplus::ARGB*, GetOwnerColor, GetColour, R2L_GetColor, nullptr)
WB_OWNER_VALUE(float, GetOwnerFloat, GetFloat, R2L_GetFloat, 0.0f)
WB_OWNER_VALUE(int, GetOwnerInt, GetInt, R2L_GetInt, 0)
WB_OWNER_VALUE(CPaintTool*, GetOwnerPaintTool, GetPaintTool, R2L_GetPaintTool, nullptr)
WB_OWNER_VALUE(CString, GetOwnerString, GetString, R2L_GetString, CString())
#undef WB_OWNER_VALUE

// Fonts and string formats have no converting output getter: the owner answers for its output.
CFontInfo* CPropertyEditor::GetOwnerFont(DWORD triggerId, float scale, WORD index) {
  if (!m_owner || (index & 0x8000)) return nullptr;
  return m_owner->R2L_GetFont(triggerId, scale, index);
}

CStringFormatInfo* CPropertyEditor::GetOwnerStringFormat(DWORD triggerId, WORD index) {
  if (!m_owner || (index & 0x8000)) return nullptr;
  return m_owner->R2L_GetStringFormat(triggerId, index);
}

// --- the module's values and triggers ---

CSharedBitmap* CPropertyEditor::R2L_GetBitmap(DWORD t, WORD i) { return m_module ? m_module->R2L_GetBitmap(t, i) : nullptr; }
bool CPropertyEditor::R2L_GetBoolean(DWORD t, WORD i) { return m_module && m_module->R2L_GetBoolean(t, i); }
Gdiplus::ARGB* CPropertyEditor::R2L_GetColor(DWORD t, WORD i) { return m_module ? m_module->R2L_GetColor(t, i) : nullptr; }
float CPropertyEditor::R2L_GetFloat(DWORD t, WORD i) { return m_module ? m_module->R2L_GetFloat(t, i) : 0.0f; }
CFontInfo* CPropertyEditor::R2L_GetFont(DWORD t, float scale, WORD i) {
  return m_module ? m_module->R2L_GetFont(t, scale, i) : nullptr;
}
int CPropertyEditor::R2L_GetInt(DWORD t, WORD i) { return m_module ? m_module->R2L_GetInt(t, i) : 0; }
CPaintTool* CPropertyEditor::R2L_GetPaintTool(DWORD t, WORD i) { return m_module ? m_module->R2L_GetPaintTool(t, i) : nullptr; }
CString CPropertyEditor::R2L_GetString(DWORD t, WORD i) { return m_module ? m_module->R2L_GetString(t, i) : CString(); }
CStringFormatInfo* CPropertyEditor::R2L_GetStringFormat(DWORD t, WORD i) {
  return m_module ? m_module->R2L_GetStringFormat(t, i) : nullptr;
}

void CPropertyEditor::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (m_module) m_module->L2R_TriggerId(triggerId, inIndex);
}

void CPropertyEditor::OnEditorOutput(DWORD triggerId, int outputIndex) {
  if (m_owner) m_owner->OnEditorOutput(triggerId, outputIndex);
}

namespace wb {

CPropertyEditor* EditorOfModule(CInstCustom* module) {
  if (!module || !module->GetContents()) return nullptr;
  for (CInst* component : module->GetContents()->GetComponents()) {
    if (auto* in = dynamic_cast<CInstAllInProp*>(component)) return in->Editor();
    if (auto* out = dynamic_cast<CInstAllOutProp*>(component)) return out->Editor();
  }
  return nullptr;
}

}  // namespace wb
