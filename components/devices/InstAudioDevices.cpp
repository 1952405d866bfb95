/*
 * Lists the audio devices and channels, and lets a schematic choose a device by its number. The
 * lists sit in one process-wide DeviceLists, refilled by the Refresh functions and handed out by
 * reference. List components refresh them and then trigger their outputs; choice components turn a
 * number into an option of the engine's stream components, looked up afresh each time. Combined
 * numbers count the DirectSound outputs first and the ASIO drivers after them, so choosing and
 * reading back must use the same DirectSound count.
 */
#include "components/devices/InstAudioDevices.h"

#include "components/logic/InstOptionSelector.h"
#include "engine/AsioHost.h"
#include "engine/AudioRoad.h"
#include "engine/DeviceStreams.h"
#include "engine/DirectSound.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"

namespace wb {

namespace {

// One set serves every engine and component in the process. The had flags remember which stream
// components were present at the last refresh; they start false, which agrees with the empty
// lists. directSoundCount is the index in combined at which the ASIO names begin.
struct DeviceLists {
  std::vector<CString> combined;
  int directSoundCount = 0;
  bool hadDirectSoundOutput = false, hadAsio = false;
  std::vector<CString> directSoundIn;
  bool hadDirectSoundInput = false;
  std::vector<CString> inputChannels, outputChannels;
};

DeviceLists& AudioDevicesLists() {
  static DeviceLists lists;
  return lists;
}

// The lookup runs under the global engine mutex, which is released again on return.
DeviceStreamComponents StreamsOf(CSynth& engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  return DeviceStreamsOf(engine);
}

// Crosses from the stream interface to the option list of the same object. The cast gives null for
// a null component or one that is no option selector; Chosen then answers -1 and Toggle does
// nothing, so callers may pass a stream that is absent.
CInstOptionSelector* Selector(IDeviceStreamComponent* component) {
  return dynamic_cast<CInstOptionSelector*>(component);
}

// The chosen option of a device stream component, -1 without one.
int Chosen(IDeviceStreamComponent* component) {
  CInstOptionSelector* selector = Selector(component);
  return selector ? selector->GetFirstSelected() : -1;
}

void Toggle(IDeviceStreamComponent* component, int option) {
  if (CInstOptionSelector* selector = Selector(component)) selector->ToggleOption(option, true);
}

// The name of DirectSound device `index` of the layer's table (empty when there is none).
CString DirectSoundName(int index) {
  const std::vector<DirectSoundDevice> table = GetDirectSoundDevices();
  return index >= 0 && index < static_cast<int>(table.size()) ? table[static_cast<size_t>(index)].name : CString();
}

}  // namespace

// Rebuilds only when a DirectSound output or an ASIO component has appeared or gone since the last
// call. While both answers stay the same, the list and its numbering stay as they are, which lets
// callers refresh before each use.
void RefreshAudioDeviceList(CSynth* engine) {
  if (!engine) return;
  const DeviceStreamComponents streams = StreamsOf(*engine);
  const bool directSound = streams.directSoundOutput != nullptr;
  const bool asio = streams.asioInput || streams.asioOutput;
  DeviceLists& lists = AudioDevicesLists();
  if (directSound == lists.hadDirectSoundOutput && asio == lists.hadAsio) return;
  lists.hadDirectSoundOutput = directSound;
  lists.hadAsio = asio;
  lists.combined.clear();
  lists.directSoundCount = 0;
  if (directSound) {
    std::vector<int> indexes;
    ListDirectSoundOutDevices(lists.combined, indexes);
    // Taken before the ASIO names join the list: with 3 DirectSound devices, index 4 of the
    // combined list is ASIO driver 1, both counted from 0.
    lists.directSoundCount = static_cast<int>(lists.combined.size());
  }
  if (asio) ListAsioDrivers(lists.combined);
}

const std::vector<CString>& GetCombinedAudioDeviceList() { return AudioDevicesLists().combined; }
int GetCombinedDirectSoundCount() { return AudioDevicesLists().directSoundCount; }

// The same change test as for the combined list: filled when a DirectSound input component
// appears, emptied when it goes.
void RefreshDirectSoundInList(CSynth* engine) {
  if (!engine) return;
  const bool present = StreamsOf(*engine).directSoundInput != nullptr;
  DeviceLists& lists = AudioDevicesLists();
  if (present == lists.hadDirectSoundInput) return;
  lists.hadDirectSoundInput = present;
  lists.directSoundIn.clear();
  if (present) {
    std::vector<int> indexes;
    ListDirectSoundInDevices(lists.directSoundIn, indexes);
  }
}

const std::vector<CString>& GetDirectSoundInList() { return AudioDevicesLists().directSoundIn; }

// Has no change test, because the selected device can change while the same components remain. A
// null engine leaves the old names in place.
void RefreshAudioChannelNames(CSynth* engine) {
  if (!engine) return;
  DeviceLists& lists = AudioDevicesLists();
  lists.inputChannels.clear();
  lists.outputChannels.clear();
  const DeviceStreamComponents streams = StreamsOf(*engine);
  auto stereo = [](std::vector<CString>& names, IDeviceStreamComponent* component) {
    // A missing component counts as having no device selected.
    const int index = component ? component->GetSelectedDeviceIndex() : -1;
    if (index < 0) return;
    const CString device = DirectSoundName(index);
    if (device.IsEmpty()) return;
    names.push_back(FormatString("%s - Left", device.GetString()));
    names.push_back(FormatString("%s - Right", device.GetString()));
  };
  stereo(lists.outputChannels, streams.directSoundOutput);
  stereo(lists.inputChannels, streams.directSoundInput);
  // ASIO names are used only when DirectSound gave none on either side. A selected DirectSound
  // output therefore leaves the input list empty even while an ASIO input is chosen.
  if (!lists.inputChannels.empty() || !lists.outputChannels.empty()) return;
  if (Chosen(streams.asioOutput) >= 0)
    for (int c = 0; c < GetAsioOutputCount(); ++c) lists.outputChannels.push_back(GetAsioOutputName(c));
  if (Chosen(streams.asioInput) >= 0)
    for (int c = 0; c < GetAsioInputCount(); ++c) lists.inputChannels.push_back(GetAsioInputName(c));
}

const std::vector<CString>& GetAudioInputChannelNames() { return AudioDevicesLists().inputChannels; }
const std::vector<CString>& GetAudioOutputChannelNames() { return AudioDevicesLists().outputChannels; }

}  // namespace wb

// =============================================================================================
// The listening base

CInstAudioDeviceListenerBase::CInstAudioDeviceListenerBase(int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                                           bool afterLoad)
    : CInst(typeId, parent, position), IAudioDeviceListener(CInst::GetSynth()) {
  // The listener base is given the engine held by CInst, so CInst has to be constructed before it.
  // afterLoad queues the component for AfterLoad, where CInstAudioDeviceChoice applies its linked
  // input.
  Subscribe();
  AddToParentRegisterList();
  if (afterLoad) QueueForAfterLoad();
}

// Subscription follows registration: Unregister drops it, and registering the component again
// restores it.
void CInstAudioDeviceListenerBase::Register(CInst* component) {
  CInst::Register(component);
  Subscribe();
}

void CInstAudioDeviceListenerBase::Unregister(CInst* component) {
  CInst::Unregister(component);
  Unsubscribe();
}

void CInstAudioDeviceListenerBase::SendOutputs() {
  // All outputs share one fresh id, so a component linked to several of them can tell that the
  // triggers belong to one event.
  const DWORD triggerId = NewTriggerId();
  for (int i = 0; i < GetOutputCount(); ++i) GetOutput(i)->SendTrigger(triggerId);
}

// =============================================================================================
// The combined list and its choice

// =============================================================================================
// A list and a choice

CInstAudioDeviceList::CInstAudioDeviceList(int typeId, CInstCustom* parent, Gdiplus::PointF position, Refresh refresh,
                                           List list)
    : CInstAudioDeviceListenerBase(typeId, parent, position, true), m_refresh(refresh), m_list(list) {
  // The list is shared, so another component may have filled it already; only an empty one is
  // refreshed here.
  if (m_list().empty()) m_refresh(m_synth);
}

void CInstAudioDeviceList::OnDeviceListChanged() {
  // Refreshed before the triggers go out, so that whatever they cause to be pulled reads the new
  // list.
  m_refresh(m_synth);
  SendOutputs();
}

int CInstAudioDeviceList::R2L_GetInt(DWORD, WORD) {
  m_refresh(m_synth);
  return static_cast<int>(m_list().size());
}

// Output 1 gives the names. Unlike R2L_GetInt this does not refresh, so it shows the list as the
// last refresh left it. The cast only fits the return type: the pointer leads to the shared list,
// and writing through it would change the list for every component.
wb::StringArray* CInstAudioDeviceList::R2L_GetStringArray(DWORD, WORD outIndex) {
  if (outIndex != 1) return nullptr;
  return const_cast<wb::StringArray*>(&m_list());
}

CInstAudioDeviceChoice::CInstAudioDeviceChoice(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAudioDeviceListenerBase(typeId, parent, position, true) {}

// Without a link nothing is chosen on loading, so an idle input cannot alter the selection. A
// trigger, in contrast, reads the input whether it is linked or not.
void CInstAudioDeviceChoice::AfterLoad() {
  CConnectorIn* input = GetInput(0);
  if (input && input->HasLinks()) Choose(input->GetInt(NewTriggerId()));
}

void CInstAudioDeviceChoice::L2R_TriggerId(DWORD triggerId, WORD) {
  if (CConnectorIn* input = GetInput(0)) Choose(input->GetInt(triggerId));
}

// =============================================================================================
// The combined list and its choice

CInstAudioDevices::CInstAudioDevices(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAudioDeviceList(typeId, parent, position, wb::RefreshAudioDeviceList, wb::GetCombinedAudioDeviceList) {}

// A negative v toggles the chosen option of each stream that has one; other values index the
// combined list. With 3 DirectSound devices, v = 2 is DirectSound option 2 and v = 5 is ASIO
// option 2.
void CInstAudioSelect::Choose(int v) {
  if (!m_synth) return;
  // Must come before the count is read, or v could be split by a count that belongs to an earlier
  // set of components.
  wb::RefreshAudioDeviceList(m_synth);
  const wb::DeviceStreamComponents streams = wb::StreamsOf(*m_synth);
  const int count = wb::GetCombinedDirectSoundCount();
  if (v < 0) {
    for (IDeviceStreamComponent* component :
         {static_cast<IDeviceStreamComponent*>(streams.asioInput), streams.asioOutput, streams.directSoundOutput})
      if (const int chosen = wb::Chosen(component); chosen >= 0) wb::Toggle(component, chosen);
  } else if (v < count) {
    wb::Toggle(streams.directSoundOutput, v);
  } else {
    // The ASIO input takes the choice when there is one, the output only without it. R2L_GetInt
    // prefers them in the same order.
    wb::Toggle(streams.asioInput ? static_cast<IDeviceStreamComponent*>(streams.asioInput) : streams.asioOutput,
               v - count);
  }
}

// The reverse of Choose: a DirectSound choice is returned as it is and an ASIO choice is moved up
// by the DirectSound count, so ASIO option 2 after 3 DirectSound devices reads 5. DirectSound wins
// when both have a choice. The count is that of the last refresh.
int CInstAudioSelect::R2L_GetInt(DWORD, WORD) {
  if (!m_synth) return -1;
  const wb::DeviceStreamComponents streams = wb::StreamsOf(*m_synth);
  if (const int chosen = wb::Chosen(streams.directSoundOutput); chosen >= 0) return chosen;
  IDeviceStreamComponent* asio = streams.asioInput ? static_cast<IDeviceStreamComponent*>(streams.asioInput)
                                                   : streams.asioOutput;
  const int chosen = wb::Chosen(asio);
  return chosen >= 0 ? chosen + wb::GetCombinedDirectSoundCount() : -1;
}

// =============================================================================================
// Channel names

CInstAudioInOuts::CInstAudioInOuts(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAudioDeviceListenerBase(typeId, parent, position, true) {
  // One empty list is enough to refresh, and the refresh rebuilds both.
  if (wb::GetAudioInputChannelNames().empty() || wb::GetAudioOutputChannelNames().empty())
    wb::RefreshAudioChannelNames(m_synth);
}

void CInstAudioInOuts::OnDeviceChanged() {
  wb::RefreshAudioChannelNames(m_synth);
  SendOutputs();
}

// Output 0 gives the input channels and output 1 the output channels. The pointers stay the same
// across refreshes; only the contents change.
wb::StringArray* CInstAudioInOuts::R2L_GetStringArray(DWORD, WORD outIndex) {
  if (outIndex > 1) return nullptr;
  return const_cast<wb::StringArray*>(outIndex == 0 ? &wb::GetAudioInputChannelNames()
                                                    : &wb::GetAudioOutputChannelNames());
}

// =============================================================================================
// The DirectSound input list and its choice

CInstDirectSoundInDevices::CInstDirectSoundInDevices(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAudioDeviceList(typeId, parent, position, wb::RefreshDirectSoundInList, wb::GetDirectSoundInList) {}

// Follows CInstAudioSelect without the offset, since this list holds DirectSound inputs alone and
// v is directly the option number.
void CInstDirectSoundInSelect::Choose(int v) {
  if (!m_synth) return;
  IDeviceStreamComponent* input = wb::StreamsOf(*m_synth).directSoundInput;
  if (v < 0) {
    if (const int chosen = wb::Chosen(input); chosen >= 0) wb::Toggle(input, chosen);
  } else {
    wb::Toggle(input, v);
  }
}

int CInstDirectSoundInSelect::R2L_GetInt(DWORD, WORD) {
  if (!m_synth) return -1;
  return wb::Chosen(wb::StreamsOf(*m_synth).directSoundInput);
}

// =============================================================================================
// The control panel and the rebuild

CInstASIOPanel::CInstASIOPanel(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAudioDeviceListenerBase(typeId, parent, position, false) {}

// The trigger does nothing unless an ASIO device is selected. The Boolean output answers the same
// test, so a schematic can tell beforehand whether a trigger will have an effect.
void CInstASIOPanel::L2R_TriggerId(DWORD, WORD) {
  if (m_synth && wb::IsAsioDeviceSelected(*m_synth)) wb::ShowAsioControlPanel();
}

bool CInstASIOPanel::R2L_GetBoolean(DWORD, WORD) { return m_synth && wb::IsAsioDeviceSelected(*m_synth); }

// Any trigger has the engine's audio road recompile everything, whatever the input or the id;
// without an engine it is ignored.
void CInstClearAudio::L2R_TriggerId(DWORD, WORD) {
  if (m_synth) AudioRoadOf(*m_synth).RecompileAll();
}
