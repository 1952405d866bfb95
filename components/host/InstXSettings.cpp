/*
 * Offers a choice of engine readings and gives the chosen one at output 0, as a float or cut to an
 * integer. The option selector it derives from holds the choice; both pull methods go through
 * Value, which looks the reading up at that moment. A change in the engine therefore shows at the
 * next pull, but sends no trigger by itself.
 */
#include "components/host/InstXSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/AsioHost.h"
#include "engine/AudioRoad.h"
#include "model/Connector.h"

namespace {
// The numbers are positions in the list that BuildOptions sets, so both must keep the same order.
enum Entry : int { kZoom = 0, kSampleRate, kAsioPreferred, kAsioMin, kAsioMax, kAsioGranularity };
constexpr float kDefaultZoom = 8.0f;
}  // namespace

CInstXSettings::CInstXSettings(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstOptionSelector(typeId, parent, position) {
  BuildOptions();
}

void CInstXSettings::BuildOptions() {
  SetOptions({"Default Zoom Level", "Sample Rate", "ASIO Frames Prefered Size", "ASIO Frames Min Size",
              "ASIO Frames Max Size", "ASIO Frames Granularity"});
}

void CInstXSettings::SelectOption(int index, bool notify) {
  // The base stores the choice first, so a reader that answers the trigger below pulls the new
  // value.
  CInstOptionSelector::SelectOption(index, notify);
  if (!notify) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

int CInstXSettings::GetHeight() { return std::max(CInstOptionSelector::GetHeight(), 2 * GetOutputCount() + 3); }

float CInstXSettings::Value(WORD outIndex) const {
  if (outIndex != 0) return 0.0f;
  switch (GetFirstSelected()) {
    case kZoom: return kDefaultZoom;
    // Cuts off the fraction, so the float and the integer output agree: 44100.5 gives 44100 on
    // both.
    case kSampleRate: return m_synth ? std::trunc(SampleRateOf(*m_synth)) : 0.0f;
    // The open ASIO driver's buffer sizes, 0 without one.
    case kAsioPreferred: return static_cast<float>(wb::GetAsioBufferSizes().preferred);
    case kAsioMin: return static_cast<float>(wb::GetAsioBufferSizes().minimum);
    case kAsioMax: return static_cast<float>(wb::GetAsioBufferSizes().maximum);
    case kAsioGranularity: return static_cast<float>(wb::GetAsioBufferSizes().granularity);
    // Reached when the selected index matches none of the entries.
    default: return 0.0f;
  }
}

int CInstXSettings::R2L_GetInt(DWORD, WORD outIndex) { return static_cast<int>(Value(outIndex)); }

float CInstXSettings::R2L_GetFloat(DWORD, WORD outIndex) { return Value(outIndex); }
