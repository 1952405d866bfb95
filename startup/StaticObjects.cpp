#include "startup/StaticObjects.h"

#include <mutex>

#include "code/CodeNames.h"
#include "components/devices/sdk/SdkModuleRegistry.h"
#include "components/host/InstVstHostInfo.h"
#include "components/media/sequencer/SeqTrack.h"
#include "editor/items/ModuleFileLocation.h"
#include "engine/BitmapStore.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostTransport.h"
#include "look/SchematicDrawing.h"
#include "look/StyleTable.h"
#include "model/SyncEventQueue.h"
#include "model/Ticker.h"
#include "platform/InputHooks.h"
#include "ruby/RubyEventMethods.h"
#include "startup/AppSettings.h"
#include "startup/Vst3App.h"
#include "util/Folders.h"

namespace wb {
namespace {

std::mutex g_mutex;
std::vector<const char*> g_constructed;

template <int N>
void CentralTicker() {
  IWindowsTicker<N>::Central();
}

}  // namespace

const std::vector<StaticObjectStep>& StaticObjectSteps() {
  static const std::vector<StaticObjectStep> steps = {
      {"application object", [] { GetVst3App(); }},
      {"10 ms central ticker", CentralTicker<10>},
      {"library file path", [] { GetModulePath(); }},
      {"global engine mutex", [] { GlobalEngineMutex(); }},
      {"bitmap store", [] { GetGlobalBitmapStore(); }},
      {"host name, text and information components", [] { ConstructHostInfo(); }},
      {"window-timer map", nullptr},                // made on its first use, kept until exit
      {"host transport listener lists", [] { ConstructHostTimeListenerLists(); }},
      {"host transport values", [] { ConstructHostTransportValues(); }},
      {"sequencer media kinds", [] { InstallSeqMedia(); }},
      {"100 ms central ticker", CentralTicker<100>},
      {"25 ms central ticker", CentralTicker<25>},
      {"40 ms central ticker", CentralTicker<40>},
      {"Ruby event method table", [] { RubyEventMethodTable(); }},
      {"message and keyboard hooks", [] { InstallInputHooks(); }},
      // The style tables load on their first lookup, from the style that "Style Name" names.
      {"style tables", [] {
         GetSchematicStyleNames();
         GetUiStyleNames();
         wb::SetStyleSources([] { return GetAppSettings().m_styleName; }, [] { return GetUserDataFolder(); });
         wb::SetModulesUserDataFolder([] { return GetUserDataFolder(); });
         // SDK module libraries lie in the same user and installed module folders.
         CSdkModuleRegistry::SetModuleFolders([](int kind) { return GetModulesFolder(kind); });
       }},
      {"tooltip window class name", nullptr},  // the tooltip is a window of ours: no class to register
      {"schematic drawing tables", [] { RegisterSchematicDrawing(); }},  // model/DrawingTable.h
      // The ASIO drivers are listed on first use: libjack is loaded only for a schematic that asks.
      {"audio driver list", nullptr},
      {"waveform and built-in symbol names", [] { BuiltinCodeNames(); }},
      {"pop-up list class name", nullptr},  // the list is a window of ours: no class to register
      {"sync-event queue", [] { SyncEventQueue::Instance(); }},  // its timer runs on the UI thread
  };
  return steps;
}

void ConstructStaticObjects() {
  std::lock_guard lock(g_mutex);
  if (!g_constructed.empty()) return;
  for (const StaticObjectStep& step : StaticObjectSteps()) {
    if (!step.construct) continue;
    step.construct();
    g_constructed.push_back(step.name);
  }
}

std::vector<const char*> ConstructedStaticObjects() {
  std::lock_guard lock(g_mutex);
  return g_constructed;
}

}  // namespace wb
