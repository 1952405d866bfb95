// wirebench run FILE [--step STEP]... [--samples N] [--rate R] [--ruby-timeout MS] [--bitmap-dir DIR] [--modules DIR]
//                    [--play] [--from BEATS] [--tempo BPM] [--loop A,B] [--save OUT]
//
// Runs a schematic as the plug-in runs it and prints what its top module puts out, step by step.
// FILE is a module blob or a JSON tree (the form `module build` takes, built the same way first).
// The module is loaded into an engine in run mode 3 as `render` loads it: read into the root
// module as the top module, the after-load passes run, its Mono and Midi pins linked to the host
// components (Stream pins become Mono), then the sample rate (--rate, default 48000) and the
// audio code. The tool then links its own ends to the top module: a source to each input (one
// of the input's type; a Float source to a stream input, whose stream reads it as a value) and a
// probe to each output that carries values, triggers or MIDI (tools/RunTerminals.h). Without a
// Mono output the host's output component is made without channels, so that rendered samples
// still run the code of the components that read streams. With the audio built, the schematic
// is announced as opened (its after-load triggers fire), as at the end of the plug-in's start.
//
// After the load and after each step it prints one line per output of the top module, in
// connector order, "NAME = VALUE" (NAME the output's label, "Out<n>" when it has none) with VALUE
// as JSON: numbers "%.9g" (NaN and Infinity as Python writes them), texts quoted, true and false,
// lists in brackets (points [x, y], areas [x, y, width, height], colours as their 32-bit ARGB
// number), a trigger output {"trigger": n} with the triggers since the last print, a MIDI output
// the list of messages since the last print as hexadecimal texts ("90 3C 64"), a Mono output the
// last sample rendered on its host channel (null until one is rendered), a Bitmap output the
// size of its picture {"width": w, "height": h} (null with none; with --bitmap-dir DIR the picture
// is also written as DIR/NAME-K.png, K the print: 0 after the load, k after step k), a BitmapArray output the list of
// its pictures' sizes (null for an empty entry), null for a type with no
// printable value. With --samples N, N samples are rendered after the load and after every step,
// before the print.
//
// Steps, in order:
//   NAME=VALUE   the value into the input labelled NAME ("In<n>" when it has no label): VALUE is
//                JSON (a number, true or false, a text in double quotes, a list); the input's
//                type takes it as from a component of that type linked there (a whole number for
//                Int, [x, y] for Point, "90 3C 64" for Midi, an image file's path for Bitmap
//                ...), and a trigger (a MIDI input:
//                the message) carries it in
//   NAME!        a trigger into the input, its value unchanged
//   wait:MS      the engine's event clock and the UI loop move MS milliseconds on: the timers
//                (tickers ...) and timed events due in that time run, in time order
//                (engine/ManualClock.h); nothing moves by itself between steps, and while
//                a child process that the schematic started runs, time runs no faster than
//                real time
//   sleep:MS     as wait:MS, with the UI loop on the wall clock: each millisecond moves once it has
//                passed, so that threads, peers and devices act and what they post arrives
//   samples:N    N samples of audio are rendered (silence into the host inputs), in host blocks
//                of 64, so that the stream parts run; the event clock moves with them
//   play, stop, locate:BEATS
//                the stand-in host transport (tools/StandInTransport.h, set up by --play,
//                --from, --tempo and --loop as for `render`) starts playing at the next block,
//                stops at once (recordings finish), or moves to BEATS at the next block
//   key:KEYS, type:TEXT
//                keys and characters to the open pop-up menu, else to the front panel's open
//                text field, else to the engine's keyboard listeners
//
// With panel steps or --answer the panel shows in a headless window standing for the product's
// editor window (tools/RunPanel.h); --answer TEXT (repeatable) answers its dialogs and menus in
// order (platform/Dialogs.h). A menu shown with no answer queued stays open and takes the steps
// after the one that showed it (tools/RunSteps.h).
//
// With --save OUT the top module is written as a module blob after the last step (what the
// sequencer's tracks recorded goes with it).
//
// An unknown input, a value the input's type cannot take and a file that does not load fail with
// the reason and exit status 1; the steps are checked against the module before anything runs.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/ComponentCreators.h"
#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "components/ruby/InstRubyEdit.h"
#include "engine/AudioRoad.h"
#include "engine/DeviceStreams.h"
#include "engine/HostComponents.h"
#include "engine/ManualClock.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModuleContents.h"
#include "model/ModuleBlob.h"
#include "model/TimedEventQueue.h"
#include "platform/Dialogs.h"
#include "platform/KeyboardLayout.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "tools/Command.h"
#include "tools/EditSteps.h"
#include "tools/HostedModule.h"
#include "tools/ModuleFile.h"
#include "tools/ModuleJson.h"
#include "tools/RunOptions.h"
#include "tools/RunPanel.h"
#include "tools/RunSteps.h"
#include "tools/RunTerminals.h"
#include "tools/StandInTransport.h"

namespace {

using wb::tool::ParseRunOptions;
using RunCommandOptions = wb::tool::RunOptions;
using Step = wb::tool::RunStep;
using Json = nlohmann::json;
using namespace ConnectorTypes;
using wb::tool::ConnectorName;

constexpr int kBlock = 64;

// The top module running in an engine, with the tool's ends linked to it.
class Run {
 public:
  Run(CSynth& synth, CInstCustom* top, int rate, wb::tool::StandInTransport& transport)
      : m_synth(synth), m_top(top), m_transport(transport) {
    CInstCustom* root = synth.GetRootModule();
    m_probe = new wb::tool::CRunProbe(root, top);
    root->GetContents()->AddComponent(m_probe);
    for (int i = 0; i < top->GetInputCount(); ++i) {
      const int type = top->GetInput(i)->GetType();
      int sourceType = 0;
      if (IsConnectorTypeInClass(type, ClassStream))
        sourceType = Float;
      else if (wb::tool::IsReadableValueType(type))
        sourceType = type;
      if (!sourceType) continue;  // an adaptable input gets its source with its first value
      AddSource(i, sourceType);
    }
    synth.SetSampleRate(static_cast<float>(rate), false);
    // Rendered samples reach the components that need audio passes (stream value samplers,
    // analysers, scripts reading streams) also when no Mono output makes the host's output
    // component: one without channels then links their code.
    if (!AudioRoadOf(synth).GetHostAudioOutputComponent()) {
      const float position[2] = {200.0f, 10.0f};
      root->GetContents()->AddComponent(wb::CreateComponentChecked(TypeIds::StreamVstOutput, root, position));
    }
    AudioRoadOf(synth).RebuildAudio();
    MapMonoOutputs();
    // As the plug-in at the end of its construction, with the tool's ends linked and the audio
    // built: the schematic has opened.
    synth.NotifyOpened();
  }

  // The connector type of the source of each input that has one.
  std::map<int, int> SourceTypes() const {
    std::map<int, int> types;
    for (const auto& [i, source] : m_sources) types[i] = source->GetOutput(0)->GetType();
    return types;
  }

  // Checks a step against the module before anything runs: throws std::runtime_error for an
  // unknown input or a value the input cannot take. `sources` holds the source types the steps
  // before it give (an adaptable input takes the type of its first value or trigger).
  void Check(const Step& step, std::map<int, int>& sources) const {
    if (step.kind != Step::Value && step.kind != Step::Trigger) return;
    const int i = InputIndex(step.name);
    const int type = m_top->GetInput(i)->GetType();
    const int fed = step.kind == Step::Value ? wb::tool::ValueFromJson(ParseValue(step.valueText), type).type : Trigger;
    const auto it = sources.find(i);
    if (it != sources.end()) {
      CheckFed(step.name, it->second, fed);
    } else if (fed == Trigger && type != Template && type != None) {
      throw std::runtime_error("input " + step.name + " (" + GetConnectorTypeName(type).str() + ") takes no trigger");
    } else {
      sources[i] = fed;
    }
  }

  void Apply(const Step& step, wb::CManualClock& clock) {
    switch (step.kind) {
      case Step::Value: {
        const int i = InputIndex(step.name);
        const wb::tool::HeldValue value =
            wb::tool::ValueFromJson(ParseValue(step.valueText), m_top->GetInput(i)->GetType());
        SourceFor(i, value.type, step.name)->Send(value);
        break;
      }
      case Step::Trigger: {
        const int i = InputIndex(step.name);
        SourceFor(i, Trigger, step.name)->SendTrigger();
        break;
      }
      case Step::Wait: clock.Advance(m_synth, static_cast<std::uint64_t>(step.count)); break;
      case Step::Samples: Render(step.count); break;
      case Step::Sleep: clock.Sleep(m_synth, static_cast<std::uint64_t>(step.count)); break;
      case Step::Panel:
        // Each message of the gesture on its own, with the window's timer between them.
        wb::tool::ApplyPanelStep(m_top, step.panel, [this] { m_synth.Phases().GetEventQueue()->FlushDue(true); });
        break;
      case Step::Drop: wb::tool::ApplyPanelDrop(m_top, step.drop); break;
      case Step::Keys:
        // To the open edit of the panel, else to the engine's keyboard listeners, as the
        // product's editor view hands them on.
        if (wb::tool::KeysIntoMenu(step.keys) || (step.keys.size() == 1 && wb::tool::KeyIntoPanel(step.keys[0]))) break;
        for (UINT vk : step.keys) m_synth.OnKeyDown(vk, 1, 0);
        for (auto it = step.keys.rbegin(); it != step.keys.rend(); ++it) m_synth.OnKeyUp(*it, 1, 0);
        break;
      case Step::Type:
        if (wb::tool::TypeIntoMenu(step.typed) || wb::tool::TypeIntoPanel(step.typed)) break;
        for (char c : step.typed)
          if (const UINT vk = wb::VirtualKeyOfChar(c)) {
            m_synth.OnKeyDown(vk, 1, 0);
            m_synth.OnKeyUp(vk, 1, 0);
          }
        break;
      case Step::Play: m_transport.Play(); break;
      case Step::Stop: m_transport.Stop(m_synth); break;
      case Step::Locate: m_transport.Locate(step.beats); break;
    }
    // What the input set for the present time (a script's output from its mouse or key method)
    // fires before the print, as the product's window timer fires it at its next tick.
    if (step.kind == Step::Panel || step.kind == Step::Drop || step.kind == Step::Keys || step.kind == Step::Type)
      m_synth.Phases().GetEventQueue()->FlushDue(true);
  }

  // N samples of silence through the host's buffers, in blocks.
  void Render(long long samples) {
    const size_t inCount = static_cast<size_t>(std::max(1, m_synth.Host().GetHostInputChannelCount()));
    const size_t outCount = static_cast<size_t>(std::max(1, m_synth.Host().GetHostOutputChannelCount()));
    std::vector<std::vector<float>> in(inCount, std::vector<float>(kBlock)), out(outCount, std::vector<float>(kBlock));
    std::vector<const void*> inPointers;
    std::vector<void*> outPointers;
    for (auto& b : in) inPointers.push_back(b.data());
    for (auto& b : out) outPointers.push_back(b.data());
    for (long long done = 0; done < samples; done += kBlock) {
      const int n = static_cast<int>(std::min<long long>(kBlock, samples - done));
      m_transport.HandOver(m_synth, n);
      m_synth.ProcessBlock(inPointers.data(), outPointers.data(), 0, n);
      m_lastSamples.resize(outCount);
      for (size_t c = 0; c < outCount; ++c) m_lastSamples[c] = wb::tool::JsonNumber(out[c][static_cast<size_t>(n - 1)]);
    }
  }

  // `block`: the print's number (0 after the load, k after step k), for the bitmap files.
  void Print(size_t block, const std::string& bitmapDir) {
    PrintOutputs(block, bitmapDir);
    PrintScriptErrors();
  }

 private:
  void PrintOutputs(size_t block, const std::string& bitmapDir) {
    for (int i = 0; i < m_top->GetOutputCount(); ++i) {
      const CConnectorOut* output = m_top->GetOutput(i);
      std::string value = m_probe->ReadingOf(i);
      if (!bitmapDir.empty() && output->GetType() == Bitmap) WriteBitmap(i, block, bitmapDir);
      if (const auto channel = m_monoChannels.find(i); channel != m_monoChannels.end())
        value = channel->second < m_lastSamples.size() ? m_lastSamples[channel->second] : "null";
      std::printf("%s = %s\n", ConnectorName(output, "Out%d", i).GetString(), value.c_str());
    }
    std::fflush(stdout);
  }

  // Output i's bitmap as DIR/NAME-K.png; a failed write fails the run.
  void WriteBitmap(int i, size_t block, const std::string& dir) {
    const CSharedBitmap* shared = m_probe->BitmapOf(i);
    if (!shared || !shared->GetBitmap()) return;
    const std::vector<BYTE> png = wb::EncodePng(shared->GetBitmap());
    const std::string path =
        dir + "/" + ConnectorName(m_top->GetOutput(i), "Out%d", i).GetString() + "-" + std::to_string(block) + ".png";
    if (png.empty()) throw std::runtime_error("cannot write " + path + ": the bitmap cannot be encoded");
    wb::tool::WriteOutputFile(path, png);
  }

  // The Ruby components of the top module and below, in tree order.
  static void CollectScripts(CInstCustom* module, std::vector<CInstRubyEdit*>& out) {
    for (CInst* component : module->GetContents()->GetComponents()) {
      if (auto* script = dynamic_cast<CInstRubyEdit*>(component)) out.push_back(script);
      if (auto* sub = dynamic_cast<CInstCustom*>(component)) CollectScripts(sub, out);
    }
  }

  // A Ruby component whose error text changed since the last print: "! LABEL = TEXT".
  void PrintScriptErrors() {
    std::vector<CInstRubyEdit*> scripts;
    CollectScripts(m_top, scripts);
    for (CInstRubyEdit* script : scripts) {
      const CString text = script->GetErrorText();
      auto [it, added] = m_scriptErrors.emplace(script, CString());
      if (it->second == text) continue;
      it->second = text;
      std::printf("! %s = %s\n", script->GetLabel().GetString(), wb::tool::JsonString(text).c_str());
    }
    std::fflush(stdout);
  }

  static Json ParseValue(const std::string& text) {
    try {
      return Json::parse(text);
    } catch (const Json::exception&) {
      throw std::runtime_error("the value " + text + " is not JSON (a text goes in double quotes)");
    }
  }

  int InputIndex(const std::string& name) const {
    int found = -1;
    std::string names;
    for (int i = 0; i < m_top->GetInputCount(); ++i) {
      const CString label = ConnectorName(m_top->GetInput(i), "In%d", i);
      names += (i ? ", " : "") + label.str();
      if (label.str() != name) continue;
      if (found >= 0) throw std::runtime_error("the module has several inputs named " + name);
      found = i;
    }
    if (found < 0)
      throw std::runtime_error("the module has no input named " + name +
                               (names.empty() ? " (it has no inputs)" : " (its inputs: " + names + ")"));
    return found;
  }

  wb::tool::CRunSource* AddSource(int i, int type) {
    CInstCustom* root = m_synth.GetRootModule();
    auto* source = new wb::tool::CRunSource(root, type);
    root->GetContents()->AddComponent(source);
    root->CreateLink(source, 0, m_top, i);
    m_sources[i] = source;
    return source;
  }

  // The source of input i; an input that has none yet (one of adaptable type) gets one of the
  // type of its first value or trigger.
  wb::tool::CRunSource* SourceFor(int i, int type, const std::string& name) {
    const auto it = m_sources.find(i);
    if (it == m_sources.end()) return AddSource(i, type);
    CheckFed(name, it->second->GetOutput(0)->GetType(), type);
    return it->second;
  }

  // A source keeps its type: it sends triggers, and values of that type.
  static void CheckFed(const std::string& name, int source, int fed) {
    if (fed == source || fed == Trigger) return;
    if (source == Trigger)
      throw std::runtime_error("input " + name + " was fed a trigger first; it takes triggers only");
    throw std::runtime_error("input " + name + " was fed " + GetConnectorTypeName(source).str() + " values; it takes no " +
                             GetConnectorTypeName(fed).str() + " value now");
  }

  // Which host output channel renders each Mono output of the top module.
  void MapMonoOutputs() {
    IHostAudioOutput* output = AudioRoadOf(m_synth).GetHostAudioOutputComponent();
    CInst* host = output ? output->GetComponent() : nullptr;
    if (!host) return;
    for (int c = 0; c < host->GetInputCount(); ++c)
      for (const CLink* link : host->GetInput(c)->GetLinks())
        if (link->GetOutput() && link->GetOutput()->GetOwner() == m_top)
          m_monoChannels[link->GetOutput()->GetIndex()] = static_cast<size_t>(c);
  }

  CSynth& m_synth;
  CInstCustom* m_top;
  wb::tool::StandInTransport& m_transport;
  wb::tool::CRunProbe* m_probe = nullptr;
  std::map<int, wb::tool::CRunSource*> m_sources;
  std::map<int, size_t> m_monoChannels;  // output index -> host channel
  std::vector<std::string> m_lastSamples;
  std::map<CInstRubyEdit*, CString> m_scriptErrors;
};

int RunSchematic(RunCommandOptions& o) {
  wb::ScopedSdkBaseFolder modules(o.modules.c_str());  // a JSON tree's SDK components load theirs too
  const std::vector<BYTE> blob = wb::tool::ReadModuleFile(o.file);
  // With a script time-out the schematic runs as the editing environment runs it, where the
  // setting "Ruby timeout" limits each script call.
  wb::ScopedRunMode mode(o.rubyTimeout > 0 ? 0 : 3);
  if (o.rubyTimeout > 0) wb::SetRubyTimeout(o.rubyTimeout);
  // Made before the engine, so that the timers of the schematic run on its loop.
  wb::CManualClock clock;
  IVstPlugin host;  // outlives the engine
  CSynth synth(false);
  synth.Host().SetHostInterface(&host);
  CInstCustom* top = wb::tool::LoadHostedModule(blob, o.file, synth);
  // In the editing environment the engine takes the audio devices as the engine of the active
  // window does: the device its stream components saved opens, and closes when the run ends.
  struct DeviceOwner {
    CSynth* engine;
    ~DeviceOwner() {
      wb::ReleaseAsioSynth(engine);
      wb::ReleaseDirectSoundSynth(engine);
    }
  } devices{o.rubyTimeout > 0 ? &synth : nullptr};
  if (devices.engine) {
    wb::SelectAsioSynth(&synth);
    wb::SelectDirectSoundSynth(&synth);
  }
  Run run(synth, top, o.rate, o.transport);
  // The steps that reach the panel see it in a window standing for the product's editor window,
  // which owns its edits, menus and dialogs; the dialogs take the answers in order.
  const bool panelSteps = std::any_of(o.steps.begin(), o.steps.end(), [](const Step& s) {
    return s.kind == Step::Panel || s.kind == Step::Drop || s.kind == Step::Type || s.kind == Step::Keys;
  });
  if (top->GetFrontPanel() && (panelSteps || !o.answers.empty())) wb::tool::InstallPanelWindow(synth, top);
  wb::ClearDialogAnswers();
  for (const std::string& answer : o.answers) wb::QueueDialogAnswer(answer);
  wb::SetDialogEcho(true);
  auto failed = [&o](size_t k, const std::exception& e) {
    return wb::tool::Fail("step " + std::to_string(k + 1) + " (" + o.steps[k].text + "): " + e.what());
  };
  std::map<int, int> sources = run.SourceTypes();
  for (size_t k = 0; k < o.steps.size(); ++k) {
    try {
      run.Check(o.steps[k], sources);
    } catch (const std::exception& e) {
      return failed(k, e);
    }
  }
  // A menu that a step shows takes the steps after it (tools/RunSteps.h).
  wb::tool::CStepRunner steps(o.steps.size(), [&](size_t k) { run.Apply(o.steps[k], clock); },
                              [&](size_t k) {
                                if (o.samples) run.Render(o.samples);
                                run.Print(k, o.bitmapDir);
                              });
  try {
    steps.Run();
  } catch (const std::exception& e) {
    if (!steps.FailedStep()) throw;
    return failed(*steps.FailedStep(), e);
  }
  if (!o.panel.path.empty()) wb::tool::PaintPanel(top, o.panel);
  if (!o.save.empty()) wb::tool::WriteOutputFile(o.save, wb::WriteModuleBlob(*top));
  return 0;
}

#define WB_RUN_USAGE                                                                                          \
  "FILE [--step STEP]... [--samples N] [--rate R] [--ruby-timeout MS] [--modules DIR] [--answer TEXT]... "     \
  "[--save OUT] [--bitmap-dir DIR] [--panel OUT.png] [--panel-size WxH] [--play] [--from BEATS] [--tempo BPM] " \
  "[--loop A,B]"

const char* const kRunHelp =
    "usage: wirebench run " WB_RUN_USAGE "\n"
    "\n"
    "Loads a module blob or a JSON tree (as `module build` takes it) as the plug-in holds its\n"
    "schematic and prints, after the load and after each step, one line per output of the top\n"
    "module: NAME = VALUE, the value as JSON (a trigger output {\"trigger\": n} with the count since\n"
    "the last print, a MIDI output the messages since the last print, a Mono output the last\n"
    "sample rendered, null where a type has no printable value). Numbers that are not finite print\n"
    "as NaN, Infinity and -Infinity, the forms python's json module reads.\n"
    "\n"
    "steps:\n"
    "  NAME=VALUE   a JSON value into the input labelled NAME (texts in double quotes; a Bitmap\n"
    "               input takes the path of an image file)\n"
    "  NAME!        a trigger into the input\n"
    "  wait:MS      the event clock and the timers move MS milliseconds on (no faster than real\n"
    "               time while a child process the schematic started runs)\n"
    "  sleep:MS     as wait:MS in wall time, so that threads and peers act (60000 at most)\n"
    "  samples:N    N samples of audio are rendered (silence in), also without a Mono output\n"
    "  play, stop, locate:BEATS\n"
    "               the stand-in host transport starts playing at the next block, stops at once\n"
    "               (recordings finish), or moves to BEATS at the next block\n"
    "  move:X,Y  down:X,Y  up:X,Y  click:X,Y  drag:X1,Y1,X2,Y2  wheel:X,Y,N\n"
    "               the mouse on the top module's front panel, in pixels of its picture (below),\n"
    "               as a product's editor view delivers it; a click is a press and a release, a\n"
    "               drag a press, moves of at most 4 pixels and a release, each message followed\n"
    "               by what the window's timer fires (as separate down:, move: and up: steps)\n"
    "  key:KEYS     keys (Return, Escape, Tab, A, Ctrl+Z ...) to the open pop-up menu, else to\n"
    "               the panel's open text field, else to the engine's keyboard listeners\n"
    "  drop:X,Y,PATH[|PATH]...\n"
    "               the files dragged over the front panel at that pixel and dropped there\n"
    "  type:TEXT    the characters typed into the open pop-up menu or the panel's open text\n"
    "               field, else as keys to the engine's keyboard listeners\n"
    "options:\n"
    "  --samples N  N samples rendered after the load and after every step (0)\n"
    "  --rate R     the sample rate (48000)\n"
    "  --ruby-timeout MS\n"
    "               run as the editing environment does, where each script call of a Ruby\n"
    "               component may take MS milliseconds before the component is switched off\n"
    "  --panel OUT.png\n"
    "               after the last step, paint the top module's front panel into a PNG: 8 pixels\n"
    "               per grid unit, pixel (0, 0) at the panel's view origin, over transparency\n"
    "  --panel-size WxH\n"
    "               the picture's size in pixels (the panel's view size)\n"
    "  --modules DIR\n"
    "               where SDK components find their module libraries (NAME.wb64), as a product\n"
    "               finds the libraries it carries\n"
    "  --play  --from BEATS  --tempo BPM  --loop A,B\n"
    "               the stand-in host transport: playing from the start, its position (0), tempo\n"
    "               (120, 4/4) and cycle, in beats; the sequencer follows it block by block\n"
    "  --save OUT   write the top module as a module blob after the last step\n"
    "  --answer TEXT\n"
    "               (repeatable) the answers of the dialogs and pop-up menus the schematic shows,\n"
    "               in order: OK, Cancel, Yes, No, a path, #RRGGBB or a menu item's text; an\n"
    "               empty answer cancels; each first prints ? dialog KIND key=\"value\" ...;\n"
    "               a menu shown with no answer left stays open for the steps after it\n"
    "  --bitmap-dir DIR\n"
    "               also write each printed bitmap as DIR/NAME-K.png (K: 0 after the load, k\n"
    "               after step k)\n"
    "\n"
    "A Ruby component (anywhere in the module) whose error text changed since the last print adds\n"
    "the line ! LABEL = \"TEXT\" (the empty text once the error is gone).\n";

int RunRun(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kRunHelp, stdout);
    return 0;
  }
  RunCommandOptions o;
  std::string error;
  if (!ParseRunOptions(args, o, error)) {
    std::fprintf(stderr, "wirebench run: %s\n", error.c_str());
    std::fprintf(stderr, "usage: wirebench run " WB_RUN_USAGE " (--help: more)\n");
    return 2;
  }
  if (const int refused = wb::tool::RefuseMissingModulesFolder("run", o.modules)) return refused;
  return wb::tool::FailOnThrow([&] { return RunSchematic(o); });
}

}  // namespace

WB_COMMAND_OWN_HELP("run", WB_RUN_USAGE,
           "run a module (blob or JSON) step by step (NAME=VALUE, NAME!, wait:MS, sleep:MS, samples:N, the panel's mouse and "
           "keys ...) and print its outputs "
           "(run --help)",
           RunRun);
