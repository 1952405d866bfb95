// The ASIO input and output components: driver options, selection through the engine, channel
// pins that follow the open driver, the input's code and block reads, the output's stores and
// status text.
#include "components/stream/InstStreamAsio.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "code/CompiledCode.h"
#include "components/stream/DeviceStreamCommon.h"
#include "engine/AsioHost.h"
#include "engine/AudioRoad.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicStyleIds.h"
#include "look/StyleTable.h"
#include "model/GuiMouseEvent.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/RunMode.h"

namespace {

constexpr int kInputStyleBase = 308;
constexpr int kOutputStyleBase = 318;
constexpr int kMaxSavedPins = 1024;  // a damaged record must not make millions of pins

// The per-sample copy of every channel's sample at the read position into its element of "outs";
// the channel pointer steps by one channel area (the whole 64-bit pointer), the read position
// wraps at the block size.
const char* const kHead = "__const p_counter;__const p_bufferSize;__const p_buffer;__const p_outputsByteSize;";
// eax is the read position, rcx the current channel's area and ebx the byte offset into outs. One
// float is stored four times, so all four lanes of the channel's output carry the same sample.
// CodeText puts the step of rcx between this text and the tail.
const char* const kLoopX64 =
    "mov rax,p_counter;mov eax,[rax];push rbx;push rcx;push rdx;mov rdx,p_outputsByteSize;mov edx,[rdx];"
    "mov rcx,p_buffer;mov ebx,0;processChannel:cmp ebx,edx;jnl doneChannels;fld [rax*4+rcx];"
    "fst outs[rbx]; fst outs[rbx+4]; fst outs[rbx+8]; fstp outs[rbx+12];";
// ebx moves 16 bytes, one four-lane output, per channel. After the last channel rcx is free and is
// reused for the block size and counter addresses. With a block size of 256, position 255 becomes
// 256 and is written back as 0.
const char* const kTailX64 =
    "add ebx,16;jmp processChannel;doneChannels:inc eax;mov rcx,p_bufferSize;cmp eax,[rcx];jl writeCounter;"
    "mov eax,0;writeCounter:mov rcx,p_counter;mov [rcx],eax;pop rdx;pop rcx;pop rbx;";
// The 32-bit form compares with the bound variables directly in memory, so it needs no register
// for the byte count and saves just ecx and ebx.
const char* const kLoopX86 =
    "mov eax,[p_counter];push ecx;push ebx;mov ecx,p_buffer;mov ebx,0;processChannel:cmp ebx,[p_outputsByteSize];"
    "jnl doneChannels;fld [eax*4+ecx];fst outs[ebx]; fst outs[ebx+4]; fst outs[ebx+8]; fstp outs[ebx+12];";
const char* const kTailX86 =
    "add ebx,16;jmp processChannel;doneChannels:pop ebx;pop ecx;inc eax;cmp eax,[p_bufferSize];jl writeCounter;"
    "mov eax,0;writeCounter:mov [p_counter],eax;";

// Makes `pins` hold `count` channel pins of `type` labelled by `name` (spare ones taken back
// first, new ones made at row 2i + 3); pins beyond the driver's channels that have no links go
// to the spare list, the others stay as Template pins "*not applicable".
template <class Pin, class Make>
void MatchChannelPins(std::vector<Pin*>& pins, std::vector<Pin*>& spare, int first, int channels, int x,
                      const Make& make, CString (*name)(int)) {
  // All spare pins return first, with their index and row set anew, so a pin that regained links
  // is back in place before the count is matched. What is still too many is taken off again below.
  for (Pin* pin : spare) {
    pin->SetType(ConnectorTypes::Mono);
    pin->SetIndex(static_cast<int>(pins.size()));
    pin->SetOffset(x, 2 * (static_cast<int>(pins.size()) - first) + 3);
    pins.push_back(pin);
  }
  spare.clear();
  while (static_cast<int>(pins.size()) - first < channels) make(static_cast<int>(pins.size()) - first);
  // Removal goes from the end and stops at the first linked pin, so indices stay without gaps.
  // With 8 pins, 2 channels and a link on pin 4, pins 7, 6 and 5 become spare and pins 2 to 4 stay
  // as Template. Inserting at the front keeps the spare list in ascending order.
  while (static_cast<int>(pins.size()) - first > channels && !pins.back()->HasLinks()) {
    spare.insert(spare.begin(), pins.back());
    pins.pop_back();
  }
  // Kept pins are typed and labelled again too, as another driver may name its channels
  // differently or offer fewer.
  for (int i = first; i < static_cast<int>(pins.size()); ++i) {
    const int channel = i - first;
    pins[static_cast<size_t>(i)]->SetType(channel < channels ? ConnectorTypes::Mono : ConnectorTypes::Template);
    pins[static_cast<size_t>(i)]->SetLabel(channel < channels ? name(channel) : CString("*not applicable"));
  }
}

// Whether a pin kept aside has links again (an undo gave one back to it).
template <class Pin>
bool AnyLinked(const std::vector<Pin*>& spare) {
  return std::any_of(spare.begin(), spare.end(), [](const Pin* pin) { return pin->HasLinks(); });
}

std::vector<CString> DriverNames() {
  std::vector<CString> names;
  wb::ListAsioDrivers(names);
  return names;
}

int ReadSavedPinCount(CArchive& ar) {
  int count = 0;
  ar >> count;
  if (count < 0 || count > kMaxSavedPins)
    throw std::runtime_error(FormatString("Schematic Load: damaged ASIO channel count (%d)", count).str());
  return count;
}

constexpr float kButtonSize = 1.6f;  // the control-panel button's diameter

void DrawButton(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom, const Gdiplus::RectF& square, bool active) {
  if (!g || zoom == 0.0f) return;
  const Gdiplus::RectF box((position.X + square.X) * zoom, (position.Y + square.Y) * zoom, square.Width * zoom,
                           square.Height * zoom);
  CSmoothingOnScope smoothing(g, true);
  Gdiplus::SolidBrush fill(GetSchematicStyle(active ? StyleIds::ColorAsioPanelBtnActiveBackground
                                                    : StyleIds::ColorAsioPanelBtnBackground).GetColour());
  g->FillEllipse(&fill, box);
  Gdiplus::Pen pen(GetSchematicStyle(active ? StyleIds::ColorAsioPanelBtnActiveIcon : StyleIds::ColorAsioPanelBtnIcon)
                       .GetColour(),
                   0.1f * zoom);
  // The icon is laid out in eighths of the button's width, so it scales with the zoom: two open
  // arcs joined by a diagonal line.
  const float w = box.Width / 8.0f;
  g->DrawArc(&pen, Gdiplus::RectF(box.X + 1.4f * w, box.Y + 4.6f * w, 2 * w, 2 * w), 185.0f, 240.0f);
  g->DrawArc(&pen, Gdiplus::RectF(box.X + 4.6f * w, box.Y + 1.4f * w, 2 * w, 2 * w), 15.0f, 240.0f);
  g->DrawLine(&pen, box.X + 3 * w, box.Y + 5 * w, box.X + 5 * w, box.Y + 3 * w);
}

// The left and top edges count as inside, the right and bottom edges do not.
bool InSquare(const Gdiplus::RectF& square, float x, float y) {
  return x >= square.X && x < square.X + square.Width && y >= square.Y && y < square.Y + square.Height;
}

}  // namespace

// =============================================================================================
// Shared

template <class Base>
CAsioStreamSelector<Base>::CAsioStreamSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool input)
    : Base(typeId, parent, position), m_input(input) {
  this->KeepStoredChoice();
  this->SetStyleBase(input ? kInputStyleBase : kOutputStyleBase);
  this->SetNarrowMargin(input);
  this->SetOptions(DriverNames());
}

// The derived constructors call this, not the base one, because UpdateChannelConnectors reaches
// the derived class's version only once that constructor runs. If a driver is already selected in
// the engine, the new component shows it straight away. The device notification goes out after the
// lock is released.
template <class Base>
void CAsioStreamSelector<Base>::JoinEngine() {
  if (CSynth* synth = this->m_synth) {
    {
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      JoinStreams(wb::DeviceStreamsOf(*synth));
      if (wb::IsAsioDeviceSelected(*synth)) ShowDriver(wb::GetAsioDeviceIndex(*synth));
    }
    synth->NotifyAudioDevicesChanged();
  }
  this->AddToParentRegisterList();
  this->QueueForAfterLoad();
}

// Shows a driver that the engine already has selected; it starts nothing. The pins are matched
// after the selection is set.
template <class Base>
void CAsioStreamSelector<Base>::ShowDriver(int index) {
  this->SetSelected(index);
  UpdateChannelConnectors();
  this->RedrawOptions();
}

// Used when the component is registered again. It takes its place in the engine's streams under
// the lock, then starts the driver outside it if one is still selected. The result says whether a
// driver was selected, not whether it started.
template <class Base>
bool CAsioStreamSelector<Base>::JoinAsio() {
  CSynth& synth = *this->m_synth;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    JoinStreams(wb::DeviceStreamsOf(synth));
  }
  const bool chosen = wb::IsAsioDeviceSelected(synth);
  if (chosen) wb::StartAsio(synth, false);
  synth.NotifyAudioDevicesChanged();
  return chosen;
}

// Returns false, with nothing changed, when the engine's slot for this direction holds another
// component; callers then leave the device state alone. The driver is stopped unless the component
// of the other direction still has one selected, as both share it. Stopping comes before the
// engine forgets this component.
template <class Base>
bool CAsioStreamSelector<Base>::LeaveAsio(const IAudioOutputProcessing* processing) {
  CSynth& synth = *this->m_synth;
  bool otherSelected = false;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    const wb::DeviceStreamComponents& streams = wb::DeviceStreamsOf(synth);
    IDeviceStreamComponent* mine = m_input ? streams.asioInput : streams.asioOutput;
    IDeviceStreamComponent* other = m_input ? streams.asioOutput : streams.asioInput;
    if (mine != AsStream()) return false;
    otherSelected = other && other->GetSelectedDeviceIndex() >= 0;
  }
  if (!otherSelected) wb::StopAsio(synth, false);
  wb::ForgetDeviceStreamComponent(synth, AsStream(), processing);
  return true;
}

// Channels are outputs on the input component and inputs on the output component, since the one
// feeds the schematic and the other takes from it.
template <class Base>
int CAsioStreamSelector<Base>::GetChannelPinCount() const {
  return m_input ? this->GetOutputCount() : this->GetInputCount();
}

// Pin i sits at row 2i + 3, so 8 pins end at row 17 and need a height of 19. The other term adds 2
// to the option list's height, which makes room for the button below it.
template <class Base>
int CAsioStreamSelector<Base>::GetHeight() {
  return std::max(2 * GetChannelPinCount() + 3, CInstOptionSelector::GetHeight() + 2);
}

// The control-panel button: a circle of 1.6 grid units whose square starts 0.5 in from the left
// (the input, with the narrow margin) or 2.1 in from the right, 2 above the body's bottom.
template <class Base>
Gdiplus::RectF CAsioStreamSelector<Base>::ButtonSquare() {
  const float x = m_input ? 0.5f : this->GetWidth() - 2.1f;
  // With a width of 10, the output's button runs from 7.9 to 9.5. Drawing, clicks and hover all
  // take the square from here, so they stay in step.
  const float bottom = static_cast<float>(CAsioStreamSelector::GetHeight());
  return Gdiplus::RectF(x, bottom - 2.0f, kButtonSize, kButtonSize);
}

// The record is the option selector's data followed by the pin count, in the order SaveData writes
// it. Pins are added up to that count whatever driver is open now, so saved links have pins to
// attach to. Pins already present are kept, even beyond the count.
template <class Base>
void CAsioStreamSelector<Base>::LoadData(CArchive& ar, int fileVersion) {
  CInstOptionSelector::LoadData(ar, fileVersion);
  const int count = ReadSavedPinCount(ar);
  while (GetChannelPinCount() < count) {
    const int row = 2 * GetChannelPinCount() + 3;
    if (m_input)
      this->AddOutput(ConnectorTypes::Mono, static_cast<int>(this->GetWidth()), row);
    else
      this->AddInput(ConnectorTypes::Mono, 0, row);
  }
}

// The count includes linked pins beyond the driver's channels, but not spare ones, which are out
// of the pin list.
template <class Base>
void CAsioStreamSelector<Base>::SaveData(CArchive& ar) {
  CInstOptionSelector::SaveData(ar);
  ar << GetChannelPinCount();
}

template <class Base>
void CAsioStreamSelector<Base>::DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) {
  CInstOptionSelector::DrawContents(g, position, zoom);
  DrawButton(g, position, zoom, ButtonSquare(), this->GetFirstSelected() >= 0);
}

template <class Base>
void CAsioStreamSelector<Base>::OnMouse(CGuiMouseEvent* event) {
  // The event's position is made relative to the component before the test. The button reacts only
  // while a driver is selected; otherwise the click goes to the option list. The return keeps a
  // button click from also choosing an option.
  if (event && event->m_kind == CGuiMouseEvent::LeftDown && this->GetFirstSelected() >= 0 &&
      InSquare(ButtonSquare(), event->m_x - this->m_x, event->m_y - this->m_y)) {
    wb::ShowAsioControlPanel();
    AfterControlPanel();
    return;
  }
  CInstOptionSelector::OnMouse(event);
}

// The point is already relative to the component here, unlike the mouse event's position. The
// result is one static object shared by all instances of this class, so the caller must not delete
// it.
template <class Base>
CMousePositionInfo* CAsioStreamSelector<Base>::GetItemAt(Gdiplus::PointF point) {
  if (this->GetFirstSelected() >= 0 && InSquare(ButtonSquare(), point.X, point.Y)) {
    static CMousePositionInfo button;
    button.m_cursor = -1;
    return &button;
  }
  return CInstOptionSelector::GetItemAt(point);
}

// The template's members are defined in this source file, so both bases in use are instantiated
// here for the linker.
template class CAsioStreamSelector<CInstOptionSelector>;
template class CAsioStreamSelector<CInstDeviceStreamOut>;

// =============================================================================================
// Input

CString CInstStreamAsioIn::CodeText(int target) {
  // "silence" is never written: outputs beyond the copied channels read it.
  const CString head = CString(kHead) + FormatString("float outs[%d];float silence[4];", kChannels);
  // The step in bytes from one channel's area to the next is the fixed area size, not the driver's
  // current block size. ReadDriverBuffers places the channels with the same spacing.
  const int step = kChannelFrames * 4;
  if (target == CODE_TARGET_X86) return head + kLoopX86 + FormatString("add ecx,%d;", step) + kTailX86;
  return head + kLoopX64 + FormatString("add rcx,%d;", step) + kTailX64;
}

// The code is bound to addresses inside this object and to m_buffer's storage, so m_buffer must
// not be resized afterwards. JoinEngine comes last because it makes the component known to the
// engine, when its code and bindings must be complete.
CInstStreamAsioIn::CInstStreamAsioIn(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CAsioStreamSelector(typeId, parent, position, true) {
  m_code.Take(m_synth, "CInstStreamAsioIn", CodeText(wb::kBuildCodeTarget));
  m_code.BindPointer("p_counter", &m_readPosition);
  m_code.BindPointer("p_bufferSize", &m_bufferSize);
  m_code.BindPointer("p_buffer", m_buffer.data());
  m_code.BindPointer("p_outputsByteSize", &m_outputsByteSize);
  JoinEngine();
}

// The engine forgets the component before its members go. Spare pins are no longer in m_outputs,
// so they are deleted here.
CInstStreamAsioIn::~CInstStreamAsioIn() {
  if (m_synth) wb::ForgetDeviceStreamComponent(*m_synth, this);
  for (CConnectorOut* pin : m_spare) delete pin;
}

void CInstStreamAsioIn::UpdateChannelConnectors() {
  const int channels = wb::GetAsioInputCount();
  const int x = static_cast<int>(GetWidth());
  MatchChannelPins(m_outputs, m_spare, 0, channels, x,
                   [&](int channel) { AddOutput(ConnectorTypes::Mono, x, 2 * channel + 3); }, wb::GetAsioInputName);
  // This is the end of the compiled copy loop: two pins give 32 bytes, so the loop runs for
  // offsets 0 and 16. The cap keeps it within outs, which has room for kChannels channels at most.
  m_outputsByteSize = 16 * std::min(GetOutputCount(), kChannels);
}

// The pins are matched after the start because channel counts and names come from the open driver.
// The audio is rebuilt after that, so that the new code sees the final pins, and the sample rate
// is taken from the device last.
void CInstStreamAsioIn::SelectOption(int index, bool notify) {
  if (!m_synth || index < 0 || index >= GetOptionCount()) return;
  CInstOptionSelector::SelectOption(index, notify);
  wb::StartAsio(*m_synth, true);
  UpdateChannelConnectors();
  AudioRoadOf(*m_synth).RebuildAudio();
  m_synth->SyncSampleRateFromDevice(false);
}

// The driver stops only when the option being cleared is the selected one. That test has to come
// before the base call, which changes the selection.
void CInstStreamAsioIn::DeselectOption(int index) {
  if (index < 0 || index >= GetOptionCount()) return;
  if (m_synth && index == GetFirstSelected()) {
    wb::StopAsio(*m_synth, true);
    m_synth->SyncSampleRateFromDevice(false);
  }
  CInstOptionSelector::DeselectOption(index);
}

// Sets the selection directly, since DeselectOption would stop the driver again. The compiled code
// keeps cycling through m_buffer, so the zeros make it give silence instead of repeating the last
// block.
void CInstStreamAsioIn::ClearDeviceSelection() {
  if (GetFirstSelected() < 0) return;
  SetSelected(-1);
  std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
  if (RunMode() != 1) RedrawOptions();
}

// Takes over one driver block and starts reading it from its first sample. The block size is cut
// to the channel area's size and is at least 1, and channels beyond kChannels are not copied.
void CInstStreamAsioIn::ReadDriverBuffers(const float* const* channels, int samples, int channelCount) {
  m_bufferSize = std::clamp(samples, 1, kChannelFrames);
  m_readPosition = 0;
  const int copied = std::clamp(channelCount, 0, kChannels);
  for (int c = 0; c < copied; ++c)
    if (channels[c]) std::copy_n(channels[c], m_bufferSize, m_buffer.data() + static_cast<size_t>(c) * kChannelFrames);
}

void CInstStreamAsioIn::LoadData(CArchive& ar, int fileVersion) {
  CAsioStreamSelector::LoadData(ar, fileVersion);
  // The base load adds pins without UpdateChannelConnectors, so the copy loop's end is worked out
  // again here.
  m_outputsByteSize = 16 * std::min(GetOutputCount(), kChannels);
}

void CInstStreamAsioIn::Register(CInst* component) {
  CInstOptionSelector::Register(component);
  if (!m_synth) return;
  JoinAsio();
  m_synth->SyncSampleRateFromDevice(false);
}

// The code is detached even if another component holds the input slot. The sample rate and the
// device lists are refreshed only when this component really left.
void CInstStreamAsioIn::Unregister(CInst* component) {
  CInstOptionSelector::Unregister(component);
  m_code.Detach();
  if (!m_synth || !LeaveAsio(nullptr)) return;
  m_synth->SyncSampleRateFromDevice(false);
  m_synth->NotifyAudioDevicesChanged();
}

// Without a selected driver the loaded pins stay as they are, so their links survive until one is
// chosen.
void CInstStreamAsioIn::AfterLoad() {
  if (GetFirstSelected() >= 0) UpdateChannelConnectors();
}

// A spare pin with links must return to m_outputs even when no driver is selected, because its
// links would otherwise end at a pin outside the component's list.
void CInstStreamAsioIn::AdaptOutputTypes(int) {
  if (GetFirstSelected() >= 0 || AnyLinked(m_spare)) UpdateChannelConnectors();
}

void CInstStreamAsioIn::AfterControlPanel() {
  if (m_synth) m_synth->SyncSampleRateFromDevice(false);
}

// Both places are laid out in the voice block here; R2L_GetOffset hands them to the readers, so it
// depends on this having run in the pass.
void CInstStreamAsioIn::R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD) {
  m_code.AllocateInOrder(passId, nextOffset, {{"outs", &m_outsOffset}, {"silence", &m_silenceOffset}});
}

void CInstStreamAsioIn::R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD) {
  m_code.Compile(passId, stage, buffer, position);
}

void CInstStreamAsioIn::R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD) {
  m_ownSoundProcess = process;
  m_code.InitData(passId, process);
}

// Channels lie 16 bytes apart in outs, so output 2 reads at m_outsOffset + 32. Outputs from
// kChannels upward all share the silence place, which keeps their readers inside the block.
int CInstStreamAsioIn::R2L_GetOffset(DWORD, WORD outIndex) {
  return outIndex < kChannels ? m_outsOffset + 16 * outIndex : m_silenceOffset;
}

// =============================================================================================
// Output

CInstStreamAsioOut::CInstStreamAsioOut(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CAsioStreamSelector(typeId, parent, position, false) {
  UpdateChannelConnectors();
  JoinEngine();
}

CInstStreamAsioOut::~CInstStreamAsioOut() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_synth) wb::ForgetDeviceStreamComponent(*m_synth, this, this);
  // The interface's destructor frees the sound process and the code; nothing renders through
  // this component from here on.
  m_codeReady = false;
  for (CConnectorIn* pin : m_spare) delete pin;
}

// Unlike the input, no byte count is kept: GenerateCode looks at the pins itself and limits them
// to kChannels.
void CInstStreamAsioOut::UpdateChannelConnectors() {
  const int channels = wb::GetAsioOutputCount();
  MatchChannelPins(m_inputs, m_spare, 0, channels, 0,
                   [&](int channel) { AddInput(ConnectorTypes::Mono, 0, 2 * channel + 3); }, wb::GetAsioOutputName);
}

// The input component also refreshes its pins while a driver is selected; here a linked spare pin
// is the sole reason.
void CInstStreamAsioOut::AdaptInputTypes(int) {
  if (AnyLinked(m_spare)) UpdateChannelConnectors();
}

// The channel count comes from the open driver, so the pins are matched after the start. m_synth
// must not be null here or in StopDevice.
void CInstStreamAsioOut::StartDevice() {
  wb::StartAsio(*m_synth, false);
  UpdateChannelConnectors();
}

void CInstStreamAsioOut::StopDevice() { wb::StopAsio(*m_synth, true); }

// Finds where each channel's finished sample lies in the sound process's data block, so
// StoreOutputs can read it without asking the pins per sample. Old pointers are cleared first, as
// they may refer to an earlier block; if there is no process, none remain.
void CInstStreamAsioOut::GenerateCode(DWORD passId) {
  IAudioOutputProcessing::GenerateCode(passId);
  std::fill(std::begin(m_channelPointers), std::end(m_channelPointers), nullptr);
  if (!m_mainSoundProcess) return;
  BYTE* block = m_mainSoundProcess->GetDataBlock();
  const int size = m_mainSoundProcess->GetDataSize();
  const int channels = std::min(GetInputCount(), kChannels);
  for (int i = 0; i < channels; ++i) {
    CConnectorIn* input = GetInput(i);
    if (input->GetType() == ConnectorTypes::Template) continue;
    const int offset = input->GetOffset(passId);
    // One float must fit behind the offset: with a block of 64 bytes, 60 is the last offset
    // accepted. A channel that fails the test keeps a null pointer and is skipped when storing.
    if (block && offset >= 0 && offset <= size - 4) m_channelPointers[i] = reinterpret_cast<float*>(block + offset);
  }
}

// The samples are zeroed first so that channels which lose their source give silence rather than
// leftovers of the old sound.
void CInstStreamAsioOut::Rebuild() {
  std::fill(m_samples.begin(), m_samples.end(), 0.0f);
  IAudioOutputProcessing::Rebuild();
  if (m_synth) FireStatus(AudioRoadOf(*m_synth).GetGeneration());
}

// Stores one sample per channel at a position in the block, each channel in its own area: channel
// 1 at index 5 goes to kChannelFrames + 5. Channels with a null pointer are left alone and keep
// the zeros from Rebuild. Each value passes the device limit on its way.
void CInstStreamAsioOut::StoreOutputs(int index, int channels) {
  if (index < 0 || index >= kChannelFrames) return;
  const int limit = std::clamp(channels, 0, kChannels);
  for (int c = 0; c < limit; ++c)
    if (const float* source = m_channelPointers[c])
      m_samples[static_cast<size_t>(c) * kChannelFrames + static_cast<size_t>(index)] = wb::LimitDeviceSample(*source);
}

// The pointer leads into this component's own storage, laid out as StoreOutputs fills it.
const float* CInstStreamAsioOut::GetRenderBuffer(int channel) const {
  if (channel < 0 || channel >= kChannels) return nullptr;
  return m_samples.data() + static_cast<size_t>(channel) * kChannelFrames;
}

// The sample rate is taken from the device only if a driver was selected, but the audio changes
// are applied either way, as the new output must be accounted for.
void CInstStreamAsioOut::Register(CInst* component) {
  CInstOptionSelector::Register(component);
  if (!m_synth) return;
  if (JoinAsio()) m_synth->SyncSampleRateFromDevice(false);
  AudioRoadOf(*m_synth).ApplyChanges(true, false, false);
}

// Passes itself as the processing to be forgotten, because this component also renders the audio.
// The load meter is reset once it has left.
void CInstStreamAsioOut::Unregister(CInst* component) {
  CInstOptionSelector::Unregister(component);
  if (!m_synth || !LeaveAsio(this)) return;
  AudioRoadOf(*m_synth).GetLoadMeter().Reset();
  m_synth->SyncSampleRateFromDevice(false);
  m_synth->NotifyAudioDevicesChanged();
}

// Pins follow the driver first, so that the settling step works on the final set of inputs.
void CInstStreamAsioOut::AfterLoad() {
  if (GetFirstSelected() >= 0) UpdateChannelConnectors();
  if (m_synth) wb::SettleInputsOnMono(*this);
}

// The driver is stopped and started again so that settings changed in its panel take effect in the
// running stream; the input component just takes over the sample rate.
void CInstStreamAsioOut::AfterControlPanel() {
  if (!m_synth) return;
  m_synth->SyncSampleRateFromDevice(false);
  wb::StopAsio(*m_synth, false);
  wb::StartAsio(*m_synth, false);
}

