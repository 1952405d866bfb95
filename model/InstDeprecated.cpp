// The placeholder of retired kinds: its body from the built-in module, the retired data consumed.
#include "model/InstDeprecated.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "model/Connector.h"
#include "model/InstModuleGui.h"
#include "model/ModuleContents.h"
#include "model/RetiredConversion.h"
#include "platform/Archive.h"

namespace {

// The component kind inside the placeholder that reads the retired kind's data; 0 for none.
int InnerReaderOf(int retiredTypeId) {
  // A result of 0 makes LoadData stop without reading further, so a kind that reaches the default
  // leaves the archive where it stands.
  switch (retiredTypeId) {
    case TypeIds::Retired_87: case TypeIds::Retired_182: return TypeIds::AllArray;
    case TypeIds::Retired_146: return TypeIds::ModuleGui_1191;
    case TypeIds::Retired_479: return TypeIds::FloatArrayFFT;
    case TypeIds::Retired_480: return TypeIds::FloatArrayIFFT;
    case TypeIds::Retired_503: return TypeIds::FloatArrayToMagPhase;
    case TypeIds::Retired_504: return TypeIds::FloatArrayFromMagPhase;
    default: return 0;
  }
}

// The bytes are read one at a time and dropped; a length of zero reads nothing.
void Skip(CArchive& ar, long long bytes) {
  BYTE b;
  for (long long k = 0; k < bytes; ++k) ar >> b;
}

// Beyond anything a retired kind stored: a count past it is a damaged record, refused before
// anything is read or made.
constexpr int kMaxRetiredCount = 1 << 24;

// Callers multiply the result by an element size, so the check comes before that: the largest skip
// is 8 * 16777216 = 134217728 bytes. The limit itself still passes.
int ReadCount(CArchive& ar, int retiredTypeId) {
  int count = 0;
  ar >> count;
  if (count < 0 || count > kMaxRetiredCount)
    throw std::runtime_error(
        FormatString("Schematic Load: damaged count (%d) in the data of retired type (%d)", count, retiredTypeId).str());
  return count;
}

// (value - from) / (to - from); 0 for a zero range.
float Normalised(float value, float from, float to) { return to != from ? (value - from) / (to - from) : 0.0f; }

}  // namespace

// A retired row whose resource is 0 also falls back to 4500, the same as an id without a row.
UINT CInstDeprecated::ResourceFor(int retiredTypeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(retiredTypeId);
  return row && row->rule == wb::TypeIdRule::Retired && row->resource ? row->resource : 4500;
}

// The base class gets TypeIds::Custom, not the retired id, which lives on in m_retiredTypeId alone
// and steers LoadData and AfterLoad.
CInstDeprecated::CInstDeprecated(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstCustom(TypeIds::Custom, parent, position), m_retiredTypeId(typeId) {
  // The body has to exist before Load runs, because LoadData looks up components in it.
  LoadFromResource(ResourceFor(typeId));
  // The cast drops the fraction: 12.7 becomes 12.
  m_x = static_cast<WORD>(static_cast<int>(position.X));
  m_y = static_cast<WORD>(static_cast<int>(position.Y));
  QueueForAfterLoad();
}

void CInstDeprecated::Load(CArchive& ar, int fileVersion) {
  // CInst::Load reads the stored label over the one the resource gave, so that one is kept aside
  // first.
  const CString resourceLabel = m_label;
  CInst::Load(ar, fileVersion);  // position, label, then LoadData
  if (m_label.IsEmpty()) m_label = resourceLabel;
}

void CInstDeprecated::LoadData(CArchive& ar, int fileVersion) {
  // Each case must take exactly the bytes its kind stored. One byte too few or too many would
  // shift whatever is read after this record.
  switch (m_retiredTypeId) {
    case TypeIds::Retired_26: case TypeIds::Retired_48: case TypeIds::Retired_51: Skip(ar, 8); return;
    case TypeIds::Retired_50: Skip(ar, 24); return;
    case TypeIds::Retired_71: Skip(ar, 12); return;
    case TypeIds::Retired_538: Skip(ar, 4); return;
    // The single byte exists from file version 115 on; an older record has nothing to skip.
    case TypeIds::Retired_526: if (fileVersion >= 115) Skip(ar, 1); return;
    // This kind stores no first value, so m_first stays 0 and ConvertValueControl gets x = 0 from
    // it. Kind 110 below leaves m_second at 0 in the same way.
    case TypeIds::Retired_108: ar >> m_second; return;
    case TypeIds::Retired_110: ar >> m_first; return;
    case TypeIds::Retired_111: ar >> m_first >> m_second; return;
    case TypeIds::Retired_120:
      // Two counted arrays follow one another, each with its count in front: a count of 3 skips 12
      // bytes, then the next count is read.
      Skip(ar, 4LL * ReadCount(ar, m_retiredTypeId));
      Skip(ar, 4LL * ReadCount(ar, m_retiredTypeId));
      return;
    case TypeIds::Retired_156: Skip(ar, 8LL * ReadCount(ar, m_retiredTypeId)); return;
    case TypeIds::Retired_1069: {
      CString dropped;
      // Both strings go into the same variable, since they are read just to move the archive past
      // them.
      ar >> dropped >> dropped;
      Skip(ar, 4LL * ReadCount(ar, m_retiredTypeId));
      return;
    }
    case TypeIds::Retired_1070: LoadPins(ar, fileVersion); return;
    default: break;
  }
  // The remaining kinds have their record read by a component of the module's body, which then
  // holds the old data itself.
  const int reader = InnerReaderOf(m_retiredTypeId);
  if (reader == 0) return;
  CInst* component = FindComponentByType(reader);
  if (!component)
    throw std::runtime_error(FormatString("Schematic Load: the module of retired type (%d) lacks its component of type (%d)",
                                          m_retiredTypeId, reader).str());
  component->LoadData(ar, fileVersion);
}

// The pins of a retired module wrapper: a module input and a module output per stored pair.
void CInstDeprecated::LoadPins(CArchive& ar, int fileVersion) {
  // The whole record, with its optional block, is read before the first component is made, so a
  // damaged count or size throws while the module is still unchanged.
  CString dropped;
  ar >> dropped >> dropped;
  const int count = ReadCount(ar, m_retiredTypeId);
  std::vector<std::pair<short, CString>> pins;
  for (int i = 0; i < count; ++i) {
    short type = 0;
    CString label;
    ar >> type >> label;
    pins.emplace_back(type, label);
  }
  // From version 135 a flag byte follows the pins, and if it is not zero, a size and that many
  // bytes. Older files end after the pins.
  if (fileVersion >= 135) {
    BYTE hasBlock = 0;
    ar >> hasBlock;
    if (hasBlock) {
      DWORD size = 0;
      ar >> size;
      if (size > static_cast<DWORD>(kMaxRetiredCount))
        throw std::runtime_error(FormatString("Schematic Load: damaged block size (%u) in the data of retired type (%d)",
                                              static_cast<unsigned>(size), m_retiredTypeId).str());
      Skip(ar, size);
    }
  }
  for (size_t i = 0; i < pins.size(); ++i) {
    // Each pair gets a row of its own, 4 apart: pair 0 lies at y 44, pair 2 at y 52, with the
    // input at x 40 and the output at x 53.
    const float y = 44.0f + 4.0f * static_cast<float>(i);
    const float inAt[2] = {40.0f, y};
    const float outAt[2] = {53.0f, y};
    CInst* input = wb::CreateComponentChecked(TypeIds::AllIn, this, inAt);
    CInst* output = wb::CreateComponentChecked(TypeIds::AllOut, this, outAt);
    // The file holds the type in the old numbering, so it is mapped before either connector gets
    // it.
    const int type = MapOldConnectorType(pins[i].first);
    input->SetOutputType(0, type);
    output->SetInputType(0, type);
    input->SetLabel(pins[i].second);
    output->SetLabel(pins[i].second);
    GetContents()->AddComponent(input);
    GetContents()->AddComponent(output);
  }
  // The connectors are rebuilt once, after the last pair, and not at all for an empty list.
  if (!pins.empty()) RebuildConnectors();
}

// The ranges come from the module's inputs, so this runs from AfterLoad and not while the record
// is read. For kind 110 with a first value of 5 and inputs 1 and 2 at 0 and 10, x is 0.5 and y is
// 0. A missing input counts as 0.
void CInstDeprecated::ConvertValueControl() {
  auto input = [&](int index) {
    CConnectorIn* in = GetInput(index);
    return in ? in->GetFloat(NewTriggerId()) : 0.0f;
  };
  const bool both = m_retiredTypeId == TypeIds::Retired_111;
  if (m_retiredTypeId == TypeIds::Retired_108) {
    m_position = Gdiplus::PointF(Normalised(m_first, 0.0f, 1.0f), Normalised(m_second, input(1), input(2)));
  } else {
    const float x = Normalised(m_first, input(1), input(2));
    m_position = Gdiplus::PointF(x, both ? Normalised(m_second, input(5), input(6)) : Normalised(m_second, 0.0f, 1.0f));
  }
  // The drag accumulator must have the new position before the holders below are updated, or they
  // would sample the old one.
  if (auto* drag = dynamic_cast<IDragPosition*>(FindComponentByType(TypeIds::MouseDragAccu)))
    drag->SetPosition(m_position.X, m_position.Y);
  std::vector<CInst*> holders;
  m_contents->FindAllByType(holders, TypeIds::AllTSwitch);
  // The holders share one trigger id, so their updates belong to the same pass.
  const DWORD id = NewTriggerId();
  for (CInst* component : holders)
    if (auto* holder = dynamic_cast<IStoredValueHolder*>(component)) holder->UpdateStoredValue(id);
}

void CInstDeprecated::FitPanelToArea() {
  CConnectorIn* input = GetInput(1);
  auto* panel = dynamic_cast<CInstModuleGui*>(FindComponentByType(TypeIds::ModuleGui_1191));
  const Gdiplus::RectF* area = input && panel ? input->GetArea(NewTriggerId()) : nullptr;
  if (!area) return;
  // The area is copied because the pointer refers to storage owned elsewhere, and the calls below
  // change the panel.
  const Gdiplus::RectF content = *area;
  // The outline goes first, since SetContentRect clamps to margins taken from it. An area of 20 x
  // 10 gives an outline of 24 x 12, whose framed margins run from 1 to 21 and 1 to 11, just enough
  // for the content.
  panel->SetOutlineSize(Gdiplus::SizeF(content.Width + 4.0f, content.Height + 2.0f));
  panel->SetContentRect(content, true);
}

void CInstDeprecated::AfterLoad() {
  CInstCustom::AfterLoad();
  // Module inputs that the conversions of some kinds trigger once.
  auto trigger = [&](int index, bool onlyLinked) {
    // A missing input is passed over, and with onlyLinked an input without links too.
    CConnectorIn* input = GetInput(index);
    if (!input || (onlyLinked && !input->HasLinks())) return;
    input->SendTrigger(NewTriggerId());
  };
  switch (m_retiredTypeId) {
    case TypeIds::Retired_108: case TypeIds::Retired_110: case TypeIds::Retired_111: ConvertValueControl(); break;
    case TypeIds::Retired_146: FitPanelToArea(); break;
    case TypeIds::Retired_168: trigger(0, true); break;
    case TypeIds::Retired_230: trigger(3, false); trigger(4, true); break;
    case TypeIds::Retired_446: case TypeIds::Retired_447: trigger(3, false); trigger(4, false); break;
    case TypeIds::Retired_618: trigger(5, true); break;
    case TypeIds::Retired_178:
      // The old transform computed once it was loaded: its successor inside computes now.
      for (CInst* component : GetContents()->GetComponents())
        if (component && component->GetTypeId() == TypeIds::FloatArrayFFT) {
          if (CConnectorIn* compute = component->GetInput(2)) compute->SendTrigger(NewTriggerId());
          // This leaves the loop, not the switch: the first matching component is the one that
          // computes.
          break;
        }
      break;
    default: break;
  }
  // Stream types settle: mono and poly inputs ask their sources for their own type.
  for (CConnectorIn* input : GetInputs())
    if (IsConnectorTypeInClass(input->GetType(), ConnectorTypes::ClassPolyOrMono))
      input->R2L_SetInOutType(NewTriggerId(), input->GetType());
}
