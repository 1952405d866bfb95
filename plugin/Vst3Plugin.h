// CVst3Plugin: the whole plug-in as a VST 3 host sees it, processor and edit controller in one
// object (the host finds the controller by asking the component for IEditController), with MIDI
// mapping, plus IVstPlugin, through which its engine talks back to it. The factory makes one for
// every plug-in instance.
//
// Construction builds the product's engine (startup/ProductEngine.h) from the schematic embedded
// in the library, which links the top module's outer connectors to host components and rebuilds
// the audio; a schematic that cannot be loaded leaves a plug-in without engine, buses or
// parameters that says why in its log and renders nothing. initialize makes the buses, the unit, the program list and the parameters
// (Vst3Controller.cpp); process passes transport, parameter changes and events to the engine and
// renders the block in pieces split at the events (Vst3Processor.cpp); the state is the preset
// manager's chunk of all programs.
//
// Every method the host calls catches whatever the work inside throws and answers the host's
// error result: nothing is thrown into the host.
//
// Threads: process runs on the host's audio thread, everything else on its other threads. What
// both sides touch (the in-edit flag, the latency, the transport bookkeeping, the component
// handler, parameter values, bus activity) is atomic; the engine guards its own state.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/VstPlugin.h"
#include "platform/CString.h"
#include "plugin/Vst3Parameters.h"
#include "plugin/Vst3Restart.h"
#include "startup/ProductEngine.h"
#include "vst3/Interfaces.h"

class CFile;
class CInstCustom;
class CMidiMessage;
class CSynth;
class CVst3Editor;

namespace wb {
class IPluginPresets;
}

namespace wb {
// IComponent and IEditController both have setState and getState with one signature; one object
// that implements both gives each pair a name of its own through these two classes.
class CVst3ComponentSide : public vst3::IComponent {
 public:
  vst3::tresult setState(vst3::IBStream* state) final { return SetProcessorState(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return GetProcessorState(state); }
  virtual vst3::tresult SetProcessorState(vst3::IBStream* state) = 0;
  virtual vst3::tresult GetProcessorState(vst3::IBStream* state) = 0;
};
class CVst3ControllerSide : public vst3::IEditController {
 public:
  vst3::tresult setState(vst3::IBStream* state) final { return SetControllerState(state); }
  vst3::tresult getState(vst3::IBStream* state) final { return GetControllerState(state); }
  virtual vst3::tresult SetControllerState(vst3::IBStream* state) = 0;
  virtual vst3::tresult GetControllerState(vst3::IBStream* state) = 0;
};
}  // namespace wb

class CVst3Plugin : public wb::CVst3ComponentSide,
                    public vst3::IAudioProcessor,
                    public wb::CVst3ControllerSide,
                    public vst3::IEditController2,
                    public vst3::IUnitInfo,
                    public vst3::IConnectionPoint,
                    public vst3::IMidiMapping,
                    public IVstPlugin {
 public:
  // Builds the engine from the schematic file (plain, or in the ZIP container); never throws.
  explicit CVst3Plugin(CFile* schematic);
  ~CVst3Plugin() override;
  CVst3Plugin(const CVst3Plugin&) = delete;
  CVst3Plugin& operator=(const CVst3Plugin&) = delete;

  // --- FUnknown ---
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  // --- IPluginBase (component and controller) ---
  vst3::tresult initialize(vst3::FUnknown* context) override;
  vst3::tresult terminate() override;

  // --- IComponent ---
  vst3::tresult getControllerClassId(vst3::TUID classId) override;
  vst3::tresult setIoMode(vst3::IoMode mode) override;
  vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index, vst3::BusInfo& bus) override;
  vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
  vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index, vst3::TBool state) override;
  vst3::tresult setActive(vst3::TBool state) override;
  // IComponent::setState and getState: the preset manager's chunk of all programs.
  vst3::tresult SetProcessorState(vst3::IBStream* state) override;
  vst3::tresult GetProcessorState(vst3::IBStream* state) override;

  // --- IAudioProcessor ---
  vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                   vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
  vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index, vst3::SpeakerArrangement& arr) override;
  vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 getLatencySamples() override;
  vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
  vst3::tresult setProcessing(vst3::TBool state) override;
  vst3::tresult process(vst3::ProcessData& data) override;
  vst3::uint32 getTailSamples() override;

  // --- IEditController ---
  vst3::tresult setComponentState(vst3::IBStream* state) override;
  // The controller keeps no state of its own: not served.
  vst3::tresult SetControllerState(vst3::IBStream* state) override;
  vst3::tresult GetControllerState(vst3::IBStream* state) override;
  vst3::int32 getParameterCount() override;
  vst3::tresult getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
  vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                      vst3::String128 string) override;
  vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string, vst3::ParamValue& valueNormalized) override;
  vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
  vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
  vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
  vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
  vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
  vst3::IPlugView* createView(vst3::FIDString name) override;

  // --- IEditController2 ---
  vst3::tresult setKnobMode(vst3::KnobMode mode) override;
  vst3::tresult openHelp(vst3::TBool onlyCheck) override;
  vst3::tresult openAboutBox(vst3::TBool onlyCheck) override;

  // --- IUnitInfo ---
  vst3::int32 getUnitCount() override;
  vst3::tresult getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
  vst3::int32 getProgramListCount() override;
  vst3::tresult getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo& info) override;
  vst3::tresult getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex, vst3::String128 name) override;
  vst3::tresult getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex, const vst3::char8* attributeId,
                               vst3::String128 attributeValue) override;
  vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, vst3::int32 programIndex) override;
  vst3::tresult getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex, vst3::int16 midiPitch,
                                    vst3::String128 name) override;
  vst3::UnitID getSelectedUnit() override;
  vst3::tresult selectUnit(vst3::UnitID unitId) override;
  vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex, vst3::int32 channel,
                             vst3::UnitID& unitId) override;
  vst3::tresult setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex, vst3::IBStream* data) override;

  // --- IConnectionPoint ---
  vst3::tresult connect(vst3::IConnectionPoint* other) override;
  vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
  vst3::tresult notify(vst3::IMessage* message) override;

  // --- IMidiMapping ---
  vst3::tresult getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                            vst3::CtrlNumber midiControllerNumber, vst3::ParamID& id) override;

  // --- IVstPlugin (the engine's calls) ---
  int GetVersion() override;
  void OnProgramChanged() override;
  void RedrawTopModule();
  void RequestEditorResize(int width, int height) override;
  void BeginEndEdit(int index, bool begin) override;
  void PerformEdit(int index, double value) override;
  void SendMidiOut(const CMidiMessage& message) override;
  void SetLatency(int samples) override;

  // --- own ---
  // The product's engine and top module (null without an engine), for the tests.
  CSynth* GetEngine() const { return m_product ? m_product->Engine() : nullptr; }
  CInstCustom* GetTopModule() const { return m_product ? m_product->TopModule() : nullptr; }
  // Why the schematic could not be loaded; empty after a good load.
  const CString& GetLoadError() const { return m_loadError; }
  // The host channels and MIDI components of the engine (none without an engine).
  const wb::CHostLinks& GetHostLinks() const;
  // The preset manager the schematic names (the item path after the top module); the plug-in's
  // programs, host parameters and state come from it. Set before initialize.
  void SetPresetManager(wb::IPluginPresets* presets);
  wb::IPluginPresets* GetPresetManager() const { return m_presets; }
  bool IsInEdit() const { return m_inEdit.load(std::memory_order_acquire); }
  // The editor view while the host has it attached (engine-side resize requests reach it).
  void EditorAttached(CVst3Editor* view);
  void EditorRemoved(CVst3Editor* view);
  void EditorGone(CVst3Editor* view);
  CVst3Editor* GetAttachedEditor() const { return m_attachedEditor.load(std::memory_order_acquire); }

  // Parameter id bits.
  static constexpr vst3::ParamID kProgramChangeId = 0;
  static constexpr vst3::ParamID kPresetParameterBit = 0x100000;
  static constexpr vst3::ParamID kMidiEmulationBit = 0x200000;
  static constexpr int kMidiControllersPerChannel = 130;
  // The largest state chunk setState accepts.
  static constexpr vst3::int32 kMaxStateBytes = 256 * 1024 * 1024;

  // The MIDI bytes a MIDI-emulation parameter (id without its bit) sends for a normalised value.
  static CMidiMessage MidiEmulationMessage(vst3::ParamID index, double value);
  // The MIDI message of a host event; an empty message for an event that is no note.
  static CMidiMessage EventToMidi(const vst3::Event& event);
  // The transport of the host's process context.
  static wb::CHostTransport TransportOf(const vst3::ProcessContext& context);
  // The host event of an engine MIDI message; false for a kind the host is not sent.
  static bool MidiToEvent(const CMidiMessage& message, vst3::Event& event);

 protected:
  // One piece of the block: samples [offset, offset + count) of the host's buffers.
  virtual void RenderBlock(vst3::ProcessData& data, int offset, int count);
  // A MIDI message for the engine (the host MIDI input).
  virtual void DeliverMidi(const CMidiMessage& message);

 private:
  void Build(CFile* schematic);
  void MakeBuses();
  void MakeParameters();
  void ApplyParameterChanges(vst3::IParameterChanges& changes);
  // Gives every preset parameter (and the program-change parameter) the manager's values.
  void RefreshParameterValues();
  void ZeroOutputs(vst3::ProcessData& data, int offset, int count);
  std::vector<std::unique_ptr<wb::CVst3Bus>>* Buses(vst3::MediaType type, vst3::BusDirection dir);
  wb::CVst3Parameter* FindParameter(vst3::ParamID id) const { return m_parameters.Find(id); }

  std::atomic<vst3::uint32> m_refCount{1};
  std::atomic<bool> m_initialised{false};
  std::vector<vst3::Event> m_outputEvents;  // the audio thread's
  std::atomic<CVst3Editor*> m_attachedEditor{nullptr};
  CString m_hostName;
  std::atomic<bool> m_inEdit{false};
  std::atomic<int> m_latency{0};
  // The engine with its window; null when the schematic could not be loaded.
  std::unique_ptr<wb::IProductEngine> m_product;
  // The host's channels for the current piece of a block (the audio thread's). The output array
  // holds every channel the engine's host output has, those after the 64th left null (skipped).
  void* m_inputPointers[wb::kMaxHostChannels] = {};
  std::vector<void*> m_outputPointers;
  std::vector<float> m_silence;  // read by input channels the host does not give
  wb::IPluginPresets* m_presets = nullptr;
  CString m_loadError;

  // The controller side, made by initialize and released by terminate.
  wb::CVst3ParameterList m_parameters;
  std::vector<std::unique_ptr<wb::CVst3Bus>> m_audioInputs, m_audioOutputs, m_eventInputs, m_eventOutputs;
  std::vector<wb::CVst3Unit> m_units;
  std::vector<wb::CVst3ProgramList> m_programLists;
  wb::CVst3ProgramChangeParameter* m_programChange = nullptr;
  std::atomic<vst3::IComponentHandler*> m_componentHandler{nullptr};
  // restartComponent goes to the host after the call that asks for it has returned.
  wb::CRestartPoster m_restart;
  vst3::IConnectionPoint* m_peer = nullptr;
  vst3::FUnknown* m_hostContext = nullptr;
  vst3::ProcessSetup m_setup{vst3::kRealtime, vst3::kSample32, 1024, 44100.0};
  std::atomic<bool> m_active{false};
  vst3::KnobMode m_knobMode = 0;
  vst3::UnitID m_selectedUnit = vst3::kRootUnitId;
};

namespace wb {
// The class's creation function: a new plug-in on the application's embedded schematic, as its
// IAudioProcessor interface with one reference; null when it cannot be allocated.
vst3::FUnknown* CreateVst3Plugin();
}  // namespace wb
