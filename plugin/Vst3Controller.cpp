// The controller side of CVst3Plugin: initialize and terminate, the parameters, unit and program
// list the host sees, the MIDI controller mapping, and the engine's edits and program changes
// passed to the host.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/GlobalEngineMutex.h"
#include "engine/PluginPresets.h"
#include "platform/Archive.h"
#include "platform/Mutex.h"
#include "plugin/HostCall.h"
#include "plugin/Vst3Editor.h"
#include "plugin/Vst3Plugin.h"
#include "startup/ProductEditor.h"
#include "startup/ProductEngine.h"
#include "startup/Vst3App.h"

namespace {

// Parameter kinds as the preset manager reports them. Both make a two-state parameter; the second
// also carries the host's bypass flag.
constexpr int kBooleanKind = 3;
constexpr int kBypassKind = 4;


}  // namespace

// --- IPluginBase ---

vst3::tresult CVst3Plugin::initialize(vst3::FUnknown* context) {
  return wb::HostCall("initialize", vst3::kInternalError, [&] {
    // A repeated call rebuilds nothing: it succeeds for the context already held and answers
    // kResultFalse for another one.
    if (m_initialised.load(std::memory_order_acquire))
      return context == m_hostContext ? vst3::kResultOk : vst3::kResultFalse;
    // The new reference is taken before the old one is dropped. An earlier attempt that threw can
    // have left the same context in m_hostContext, and releasing it first could free the object
    // about to be used.
    if (context) context->addRef();
    if (m_hostContext) m_hostContext->release();
    m_hostContext = context;
    MakeParameters();
    MakeBuses();
    // The host's name for the host-information components, when the context says it.
    if (auto* application = vst3::Query<vst3::IHostApplication>(context)) {
      vst3::String128 name{};
      if (application->getName(name) == vst3::kResultOk) {
        // Forces a terminator in case the host filled the whole buffer, so the count below stops
        // at 127 at the latest.
        name[127] = 0;
        size_t length = 0;
        while (length < 128 && name[length]) ++length;
        m_hostName = Utf16ToAnsi(name, length);
        wb::SetProductHostName(m_hostName);
      }
      application->release();
    }
    // Set last, with release order: BeginEndEdit, PerformEdit and OnProgramChanged test this flag
    // with acquire and return while it is false, so they do not work on half-built lists. If a
    // step above throws, the flag stays false and the host can call initialize again.
    m_initialised.store(true, std::memory_order_release);
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::terminate() {
  return wb::HostCall("terminate", vst3::kInternalError, [&] {
    // Cleared before anything is taken down, so engine callbacks that arrive from now on return at
    // their first test instead of reaching for the handler or the parameters.
    m_initialised.store(false, std::memory_order_release);
    m_restart.Close();
    if (m_peer) {
      m_peer->release();
      m_peer = nullptr;
    }
    if (m_hostContext) {
      m_hostContext->release();
      m_hostContext = nullptr;
    }
    // This pointer refers to an object that m_parameters owns, so it is reset before the list is
    // emptied.
    m_programChange = nullptr;
    m_parameters.Clear();
    m_units.clear();
    m_programLists.clear();
    m_audioInputs.clear();
    m_audioOutputs.clear();
    m_eventInputs.clear();
    m_eventOutputs.clear();
    return vst3::kResultOk;
  });
}

// Rebuilds units, program list and parameters from nothing, so a second run leaves no duplicates.
// The host's parameter indexes follow the order of the Add calls: program change (if there are
// programs), then the preset parameters, then the MIDI controllers. Ids do not depend on that
// order, so a missing program parameter shifts the indexes but not the ids.
void CVst3Plugin::MakeParameters() {
  m_programChange = nullptr;
  m_parameters.Clear();
  m_units.clear();
  m_programLists.clear();

  wb::CVst3ProgramList programs;
  programs.id = 0;
  programs.name = "Programs";
  const bool havePrograms = m_presets && m_presets->GetProgramCount() >= 1;
  if (havePrograms)
    for (int i = 0; i < m_presets->GetProgramCount(); ++i) programs.programNames.push_back(m_presets->GetProgramName(i));
  // The root unit and its program list exist even without programs or a preset manager; the list
  // is then empty. The unit names the list by its id, which getProgramName searches for.
  m_units.push_back(wb::CVst3Unit{vst3::kRootUnitId, vst3::kNoParentUnitId, "Root", programs.id});
  m_programLists.push_back(programs);
  if (!m_presets) return;  // without a preset manager the plug-in has no parameters
  // Held to the end of the method, so the current program and the parameter values read below
  // belong to the same moment and no change under this mutex falls between them.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);

  if (havePrograms) {
    auto parameter = std::make_unique<wb::CVst3ProgramChangeParameter>(kProgramChangeId, "Programs",
                                                                       programs.programNames, vst3::kRootUnitId);
    parameter->SetNormalized(parameter->ToNormalized(m_presets->GetCurrentProgram()));
    // The plain pointer is taken before the move hands ownership to m_parameters. The object
    // itself stays where it is on the heap, so the pointer holds until the list is cleared.
    m_programChange = parameter.get();
    m_parameters.Add(std::move(parameter));
  }
  for (int i = 0; i < m_presets->GetParameterCount(); ++i) {
    const int kind = m_presets->GetParameterKind(i);
    // One step means two states, off and on; zero steps means a continuous value.
    const int steps = kind == kBooleanKind || kind == kBypassKind ? 1 : 0;
    const int flags = vst3::kCanAutomate | (kind == kBypassKind ? vst3::kIsBypass : 0);
    // The id is the preset index with a marker bit set, so preset parameter 5 is
    // kPresetParameterBit | 5. BeginEndEdit, PerformEdit and the refresh loops build the id in the
    // same way and would miss the parameter if this changed alone.
    m_parameters.Add(std::make_unique<wb::CVst3Parameter>(kPresetParameterBit | static_cast<vst3::ParamID>(i),
                                                          m_presets->GetParameterTitle(i),
                                                          m_presets->GetParameterUnits(i), steps,
                                                          m_presets->GetParameterValue(i), flags));
  }
  // One hidden parameter for each channel and controller pair, since a VST3 host delivers MIDI
  // controllers as parameter changes. The offset is channel * controllers per channel +
  // controller: with 130 controllers, channel 2 and controller 7 give 2 * 130 + 7 = 267.
  // getMidiControllerAssignment repeats this formula, and the two must stay alike. Channels count
  // from 0 in the titles too.
  for (int c = 0; c < 16; ++c)
    for (int n = 0; n < kMidiControllersPerChannel; ++n)
      m_parameters.Add(std::make_unique<wb::CVst3Parameter>(
          kMidiEmulationBit + static_cast<vst3::ParamID>(c * kMidiControllersPerChannel + n),
          FormatString("MIDI CH%d CC#%d", c, n), CString(), 0, 0.0, vst3::kIsHidden));
}

// The main buses come from the names in the host links, the auxiliary ones from the product's
// counts; without a product there are none of the latter. There is at most one event bus in each
// direction, present only when the links ask for it.
void CVst3Plugin::MakeBuses() {
  const wb::CHostLinks& links = GetHostLinks();
  const int auxInputs = m_product ? m_product->AuxInputCount() : 0;
  const int auxOutputs = m_product ? m_product->AuxOutputCount() : 0;
  m_audioInputs = wb::MakeAudioBuses(links.inputNames, auxInputs);
  m_audioOutputs = wb::MakeAudioBuses(links.outputNames, auxOutputs);
  m_eventInputs.clear();
  m_eventOutputs.clear();
  auto eventBus = [](const CString& name) {
    auto bus = std::make_unique<wb::CVst3Bus>();
    bus->name = name;
    bus->channelCount = 1;
    bus->busType = vst3::kMain;
    bus->flags = vst3::kDefaultActive;
    return bus;
  };
  if (links.midiIn) m_eventInputs.push_back(eventBus(links.midiInName));
  if (links.midiOut) m_eventOutputs.push_back(eventBus(links.midiOutName));
}

// Copies the engine's current program and parameter values into the controller's own parameters.
// The host is not told here; OnProgramChanged posts that notice after the call.
void CVst3Plugin::RefreshParameterValues() {
  if (!m_presets) return;
  // The programs are read between the audio thread's parameter changes.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_programChange) m_programChange->SetNormalized(m_programChange->ToNormalized(m_presets->GetCurrentProgram()));
  for (int i = 0; i < m_presets->GetParameterCount(); ++i)
    if (wb::CVst3Parameter* parameter = FindParameter(kPresetParameterBit | static_cast<vst3::ParamID>(i)))
      parameter->SetNormalized(m_presets->GetParameterValue(i));
}

// --- IEditController ---

vst3::tresult CVst3Plugin::setComponentState(vst3::IBStream*) { return vst3::kNotImplemented; }
vst3::tresult CVst3Plugin::SetControllerState(vst3::IBStream*) { return vst3::kNotImplemented; }
vst3::tresult CVst3Plugin::GetControllerState(vst3::IBStream*) { return vst3::kNotImplemented; }

vst3::int32 CVst3Plugin::getParameterCount() {
  return wb::HostCall("getParameterCount", 0, [&] { return m_parameters.Count(); });
}

vst3::tresult CVst3Plugin::getParameterInfo(vst3::int32 index, vst3::ParameterInfo& info) {
  return wb::HostCall("getParameterInfo", vst3::kInternalError, [&] {
    const wb::CVst3Parameter* parameter = m_parameters.At(index);
    // A null parameter means that the index names none; info is then left as the host passed it.
    if (!parameter) return vst3::kInvalidArgument;
    info = parameter->GetInfo();
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::getParamStringByValue(vst3::ParamID id, vst3::ParamValue value, vst3::String128 text) {
  return wb::HostCall("getParamStringByValue", vst3::kInternalError, [&] {
    const wb::CVst3Parameter* parameter = FindParameter(id);
    if (!parameter || !text) return vst3::kInvalidArgument;
    parameter->ToString(value, text);
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::getParamValueByString(vst3::ParamID id, vst3::TChar* text, vst3::ParamValue& value) {
  return wb::HostCall("getParamValueByString", vst3::kInternalError, [&] {
    const wb::CVst3Parameter* parameter = FindParameter(id);
    if (!parameter || !text) return vst3::kInvalidArgument;
    // Text that does not convert is an ordinary refusal, kResultFalse, while an unknown id or a
    // null text is an invalid argument.
    return parameter->FromString(text, value) ? vst3::kResultOk : vst3::kResultFalse;
  });
}

// The return type has no room for an error, so an unknown id and a caught exception both answer
// 0.0. The next two methods do the same.
vst3::ParamValue CVst3Plugin::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value) {
  return wb::HostCall("normalizedParamToPlain", 0.0, [&] {
    const wb::CVst3Parameter* parameter = FindParameter(id);
    return parameter ? parameter->ToPlain(value) : 0.0;
  });
}

vst3::ParamValue CVst3Plugin::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue value) {
  return wb::HostCall("plainParamToNormalized", 0.0, [&] {
    const wb::CVst3Parameter* parameter = FindParameter(id);
    return parameter ? parameter->ToNormalized(value) : 0.0;
  });
}

vst3::ParamValue CVst3Plugin::getParamNormalized(vst3::ParamID id) {
  return wb::HostCall("getParamNormalized", 0.0, [&] {
    const wb::CVst3Parameter* parameter = FindParameter(id);
    return parameter ? parameter->GetNormalized() : 0.0;
  });
}

// Two kinds of id are accepted. The program change switches the engine's program at once, in this
// call; a preset parameter only updates the controller's copy. Other ids are refused with
// kResultFalse.
vst3::tresult CVst3Plugin::setParamNormalized(vst3::ParamID id, vst3::ParamValue value) {
  return wb::HostCall("setParamNormalized", vst3::kInternalError, [&] {
    if (id == kProgramChangeId) {
      if (!m_product || !m_presets || !m_programChange) return vst3::kResultFalse;
      // Held until this branch returns. If the switch makes the engine report back through
      // PerformEdit or OnProgramChanged, those find the flag set and stay silent, so the host does
      // not get its own change back as a new edit. If another edit already holds the flag, this
      // call is refused.
      wb::EditClaim claim(m_inEdit);
      if (!claim.Claimed()) return vst3::kResultFalse;
      m_programChange->SetNormalized(value);
      // The program index comes from the value the parameter holds after the set, not directly
      // from the argument. Choosing the program that is already current causes no switch, redraw
      // or notice.
      const int program = static_cast<int>(m_programChange->ToPlain(m_programChange->GetNormalized()));
      if (program != m_presets->GetCurrentProgram()) {
        // The switch excludes the audio thread's parameter changes and the state's reads.
        {
          CSingleLock lock(&GlobalEngineMutex(), TRUE);
          m_presets->SetCurrentProgram(program, true, false);
          // The new program brings its own values. They are copied under the same lock as the
          // switch, so the controller's copies cannot mix two programs.
          for (int i = 0; i < m_presets->GetParameterCount(); ++i)
            if (wb::CVst3Parameter* parameter = FindParameter(kPresetParameterBit | static_cast<vst3::ParamID>(i)))
              parameter->SetNormalized(m_presets->GetParameterValue(i));
        }
        // Runs after the block above has released the engine mutex, so the audio thread does not
        // wait for the redraw.
        RedrawTopModule();
        // The host hears of it once this call has returned (it may hold its locks around it).
        m_restart.Post(vst3::kParamValuesChanged);
      }
      return vst3::kResultOk;
    }
    // A preset parameter's value reaches the engine through process; the engine is not touched
    // here. The controller's copy takes the value all the same: it is what getParamNormalized
    // answers, which hosts read back at once (a generic editor shows it, a host compares a new
    // value with it before it sends one). Left at the old value, a value the host set would read
    // back as the old one until the next process call brings it, and for good while the host
    // does not process (a deactivated plug-in).
    if (id & kPresetParameterBit) {
      if (wb::CVst3Parameter* parameter = FindParameter(id)) parameter->SetNormalized(value);
      return vst3::kResultOk;
    }
    return vst3::kResultFalse;
  });
}

vst3::tresult CVst3Plugin::setComponentHandler(vst3::IComponentHandler* handler) {
  return wb::HostCall("setComponentHandler", vst3::kInternalError, [&] {
    // The new handler gains its reference before the old one loses its own, so setting the same
    // handler twice does not free it. A null handler just detaches the old one.
    if (handler) handler->addRef();
    // Moved to the new handler before the old one is released below, so m_restart is not left with
    // a handler that may be gone.
    m_restart.SetHandler(handler);
    if (vst3::IComponentHandler* old = m_componentHandler.exchange(handler, std::memory_order_acq_rel)) old->release();
    return vst3::kResultOk;
  });
}

// The editor view: the schematic window that shows the top module's front panel, moved into the
// host's window while the editor is open.
vst3::IPlugView* CVst3Plugin::createView(vst3::FIDString name) {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  // Caught here and not through HostCall, so a failed editor gives the host a null view without a
  // line in the log.
  try {
    // The zoom is never below 1: a header value of 0.5 opens at 1.0, while 1.5 stays 1.5.
    return new CVst3Editor(this, wb::CreateProductEditor(m_product.get(), std::max(1.0f, GetVst3App().m_header.m_zoom)),
                           GetVst3App().m_header.m_hostMayResize, m_hostName);
  } catch (...) {
    return nullptr;
  }
}

// --- IEditController2 ---

vst3::tresult CVst3Plugin::setKnobMode(vst3::KnobMode mode) {
  m_knobMode = mode;
  return vst3::kResultOk;
}
vst3::tresult CVst3Plugin::openHelp(vst3::TBool) { return vst3::kResultFalse; }
vst3::tresult CVst3Plugin::openAboutBox(vst3::TBool) { return vst3::kResultFalse; }

// --- IUnitInfo ---

vst3::int32 CVst3Plugin::getUnitCount() { return static_cast<vst3::int32>(m_units.size()); }

vst3::tresult CVst3Plugin::getUnitInfo(vst3::int32 index, vst3::UnitInfo& info) {
  return wb::HostCall("getUnitInfo", vst3::kInternalError, [&] {
    if (index < 0 || static_cast<size_t>(index) >= m_units.size()) return vst3::kInvalidArgument;
    const wb::CVst3Unit& unit = m_units[static_cast<size_t>(index)];
    info.id = unit.id;
    info.parentUnitId = unit.parentId;
    wb::CopyToString128(info.name, unit.name);
    info.programListId = unit.programListId;
    return vst3::kResultOk;
  });
}

vst3::int32 CVst3Plugin::getProgramListCount() { return static_cast<vst3::int32>(m_programLists.size()); }

vst3::tresult CVst3Plugin::getProgramListInfo(vst3::int32 index, vst3::ProgramListInfo& info) {
  return wb::HostCall("getProgramListInfo", vst3::kInternalError, [&] {
    if (index < 0 || static_cast<size_t>(index) >= m_programLists.size()) return vst3::kInvalidArgument;
    const wb::CVst3ProgramList& list = m_programLists[static_cast<size_t>(index)];
    info.id = list.id;
    wb::CopyToString128(info.name, list.name);
    info.programCount = static_cast<vst3::int32>(list.programNames.size());
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                          vst3::String128 name) {
  return wb::HostCall("getProgramName", vst3::kInternalError, [&] {
    // The list is found by its id, not by its position as in getProgramListInfo. An unknown list
    // and a program index out of range both give kInvalidArgument.
    for (const wb::CVst3ProgramList& list : m_programLists) {
      if (list.id != listId) continue;
      if (!name || programIndex < 0 || static_cast<size_t>(programIndex) >= list.programNames.size())
        return vst3::kInvalidArgument;
      wb::CopyToString128(name, list.programNames[static_cast<size_t>(programIndex)]);
      return vst3::kResultOk;
    }
    return vst3::kInvalidArgument;
  });
}

vst3::tresult CVst3Plugin::getProgramInfo(vst3::ProgramListID, vst3::int32, const vst3::char8*, vst3::String128) {
  return vst3::kResultFalse;
}
vst3::tresult CVst3Plugin::hasProgramPitchNames(vst3::ProgramListID, vst3::int32) { return vst3::kResultFalse; }
vst3::tresult CVst3Plugin::getProgramPitchName(vst3::ProgramListID, vst3::int32, vst3::int16, vst3::String128) {
  return vst3::kResultFalse;
}
vst3::UnitID CVst3Plugin::getSelectedUnit() { return m_selectedUnit; }
// MakeParameters creates only the root unit, so a selection has nothing to switch; the id is
// remembered for getSelectedUnit without being checked.
vst3::tresult CVst3Plugin::selectUnit(vst3::UnitID unitId) {
  m_selectedUnit = unitId;
  return vst3::kResultOk;
}
vst3::tresult CVst3Plugin::getUnitByBus(vst3::MediaType, vst3::BusDirection, vst3::int32, vst3::int32, vst3::UnitID&) {
  return vst3::kResultFalse;
}
vst3::tresult CVst3Plugin::setUnitProgramData(vst3::int32, vst3::int32, vst3::IBStream*) { return vst3::kResultFalse; }

// --- IMidiMapping: bus 0, channels 0 to 15 and controller numbers 0 to 129 map to their own
// MIDI-emulation parameter; anything else would alias another channel's parameter, and a
// parameter the plug-in does not have (no preset manager) maps nothing ---

vst3::tresult CVst3Plugin::getMidiControllerAssignment(vst3::int32 busIndex, vst3::int16 channel,
                                                       vst3::CtrlNumber controller, vst3::ParamID& id) {
  return wb::HostCall("getMidiControllerAssignment", vst3::kResultFalse, [&] {
    // With 130 controllers per channel, controller 130 on channel 0 would give offset 130, which
    // belongs to controller 0 on channel 1.
    if (busIndex != 0 || channel < 0 || channel > 15 || controller < 0 || controller >= kMidiControllersPerChannel)
      return vst3::kResultFalse;
    const vst3::ParamID mapped = kMidiEmulationBit + static_cast<vst3::ParamID>(channel * kMidiControllersPerChannel + controller);
    if (!FindParameter(mapped)) return vst3::kResultFalse;
    id = mapped;
    return vst3::kResultTrue;
  });
}

// --- IVstPlugin: the engine's edits and program changes, for the host ---

int CVst3Plugin::GetVersion() { return static_cast<int>(GetVst3App().m_header.m_versionNumber); }

// The requested size is not used: the attached view is asked to resize and gets no measurements.
// Without an open editor nothing happens.
void CVst3Plugin::RequestEditorResize(int, int) {
  if (CVst3Editor* view = GetAttachedEditor()) view->RequestResize();
}

// Marks the start or end of a user's gesture on a preset parameter, around the PerformEdit calls
// that carry its values. The index is the preset manager's, not the host's position in the
// parameter list. Without a handler the call is dropped.
void CVst3Plugin::BeginEndEdit(int index, bool begin) {
  if (!m_initialised.load(std::memory_order_acquire)) return;
  vst3::IComponentHandler* handler = m_componentHandler.load(std::memory_order_acquire);
  if (!handler) return;
  const vst3::ParamID id = kPresetParameterBit | static_cast<vst3::ParamID>(index);
  if (begin)
    handler->beginEdit(id);
  else
    handler->endEdit(id);
}

void CVst3Plugin::PerformEdit(int index, double value) {
  if (!m_initialised.load(std::memory_order_acquire)) return;
  // Held while the host is called below, so a host that answers performEdit by setting the program
  // parameter is refused in setParamNormalized.
  wb::EditClaim claim(m_inEdit);
  if (!claim.Claimed()) return;  // the echo of the host's own change
  const vst3::ParamID id = kPresetParameterBit | static_cast<vst3::ParamID>(index);
  // The controller's copy is updated before the host is told, so a host that reads the parameter
  // back from inside performEdit gets the new value.
  if (wb::CVst3Parameter* parameter = FindParameter(id)) parameter->SetNormalized(value);
  if (vst3::IComponentHandler* handler = m_componentHandler.load(std::memory_order_acquire))
    handler->performEdit(id, value);
}

void CVst3Plugin::OnProgramChanged() {
  if (!m_initialised.load(std::memory_order_acquire) || !m_product || !m_presets) return;
  // The claim fails when setParamNormalized is itself switching the program; that method copies
  // the values, redraws and posts the notice, so nothing is done twice.
  wb::EditClaim claim(m_inEdit);
  if (!claim.Claimed()) return;
  // The values must be in place before the notice is posted, because kParamValuesChanged makes the
  // host read them again.
  RefreshParameterValues();
  RedrawTopModule();
  m_restart.Post(vst3::kParamValuesChanged);
}

// The top module's front panel shows the new values.
void CVst3Plugin::RedrawTopModule() {
  if (m_product) m_product->RedrawTopModule();
}
