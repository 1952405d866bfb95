// IProductEngine: the engine of one plug-in instance as the VST 3 wrapper (plugin/) sees it. The
// wrapper makes one per instance with CreateProductEngine and meets the engine, the schematic's
// components and the product's window only through it: it loads the schematic embedded in the
// library (its top module linked to the host's channels, its preset manager and its delay
// compensation found, the hidden window made), renders, takes the host's MIDI, sample rate and
// transport, activates the auxiliary buses, redraws the top module and closes.
//
// The schematic's preset manager reaches the wrapper as its IPluginPresets
// (engine/PluginPresets.h: programs, parameters, the state chunk); the engine reaches the wrapper
// through IVstPlugin (engine/VstPlugin.h); the editor view drives the product's window through
// startup/ProductEditor.h. The host's transport for a block crosses as wb::CHostTransport
// (engine/HostTransport.h, included here), the record the sequencer follows the host with.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/HostTransport.h"
#include "platform/CString.h"

class CFile;
class CInstCustom;
class CMidiMessage;
class CSynth;
class ISchematicWindow;
class IVstPlugin;

namespace wb {

class IPluginPresets;

// The host audio channels an engine serves each way.
constexpr int kMaxHostChannels = 64;

// What linking the top module to the host made: the host audio channels on each side (their
// names in order) and the host MIDI components.
struct CHostLinks {
  std::vector<CString> inputNames;
  std::vector<CString> outputNames;
  bool midiIn = false;
  bool midiOut = false;
  CString midiInName;
  CString midiOutName;

  int InputChannelCount() const { return static_cast<int>(inputNames.size()); }
  int OutputChannelCount() const { return static_cast<int>(outputNames.size()); }
};

class IProductEngine {
 public:
  virtual ~IProductEngine() = default;

  // Builds the engine from the schematic file (plain, or in the ZIP container): the header's
  // process-wide values, the tables, the top module and the sequencer entry, the host links, the
  // audio rebuilt, the hidden window made on the UI thread. Throws what reading throws (a
  // schematic without a module: std::runtime_error). Reading sets process-wide flags: the caller
  // reads one schematic at a time.
  virtual void Load(CFile* schematic) = 0;
  // After a failed Load: the window and what was built go (what cannot be freed is leaked).
  virtual void Discard() noexcept = 0;
  // Tells the engine it closes and waits for it; the window goes, then the engine (after a
  // render in flight).
  virtual void Close() = 0;

  virtual const CHostLinks& Links() const = 0;
  // The preset manager the schematic names; null without one.
  virtual IPluginPresets* Presets() const = 0;
  // The auxiliary channels the schematic's aux-channels component declares (0 without one).
  virtual int AuxInputCount() const = 0;
  virtual int AuxOutputCount() const = 0;
  // The host activates an audio bus: an auxiliary bus (at or after the main ones) tells the
  // aux-channels component which of its channels the host uses.
  virtual void ActivateAudioBus(bool outputSide, int index, bool active) = 0;

  // The processor is activated or deactivated: the event queue follows the audio, and the first
  // stopped block after an activation resets the sound.
  virtual void SetActive(bool active) = 0;
  virtual void SetSampleRate(float rate) = 0;
  // The host's transport: the play position, the play state, tempo, bar and time signature (the
  // process-wide host values, told to their listeners once); the sound reset (All Sound Off)
  // goes to `deliver`.
  virtual void ApplyTransport(const CHostTransport& transport,
                              const std::function<void(const CMidiMessage&)>& deliver) = 0;
  // The sequencer follows the host for the whole block.
  virtual void HandTransportToSequencer(const CHostTransport& transport, int frames) = 0;
  // A MIDI message of the host for the engine.
  virtual void HostMidiIn(const CMidiMessage& message) = 0;
  // Renders samples [offset, offset + count) of the host channels.
  virtual void Render(const void* const* inputs, void* const* outputs, int offset, int count) = 0;
  // The top module (its front panel in the editor) is queued for a redraw; on the UI thread it is
  // painted at once.
  virtual void RedrawTopModule() = 0;

  // The engine, the top module and the product's window (null when there is none), for the
  // window layer (startup/ProductEditor.h) and the tests.
  virtual CSynth* Engine() const = 0;
  virtual CInstCustom* TopModule() const = 0;
  virtual ISchematicWindow* Window() const = 0;
};

// A product engine whose engine calls `plugin` back; `latency` takes the latency of the
// schematic's delay compensation as the schematic is read. Nothing is loaded yet.
std::unique_ptr<IProductEngine> CreateProductEngine(IVstPlugin& plugin, std::atomic<int>& latency);

// Whether the host renders offline (process-wide, like the other host transport values; set under
// the engines' lock, as instances may be set up on several threads at once).
void SetProductOffline(bool offline);
// The host's name for the host-information components.
void SetProductHostName(const CString& name);

}  // namespace wb
