// CVst3Plugin: construction on the product's engine built from the embedded schematic,
// destruction, reference counting, the interface answers and the connection point. The processor
// side is Vst3Processor.cpp, the controller side Vst3Controller.cpp.
#include "plugin/Vst3Plugin.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/PluginPresets.h"
#include "platform/Debug.h"
#include "platform/File.h"
#include "plugin/HostCall.h"
#include "startup/Vst3App.h"

namespace wb {

void LogPluginMessage(const CString& text) {
  OutputDebugString("Wirebench plug-in: " + text);
  std::fprintf(stderr, "Wirebench plug-in: %s\n", text.GetString());
}

CString DescribeCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (int code) {
    return FormatString("the plug-in header is damaged (%d)", code);
  } catch (const CString& text) {
    return text;
  } catch (const char* text) {
    return text ? text : "unknown error";
  } catch (...) {
    return "unknown error";
  }
}

vst3::FUnknown* CreateVst3Plugin() {
  CVst3App& app = GetVst3App();
  // Each instance reads through a file of its own over the shared bytes, so that instances made
  // on several threads at once never share a file position.
  const std::vector<BYTE>& bytes = app.GetSchematicBytes();
  CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), 0);
  auto* plugin = new (std::nothrow) CVst3Plugin(&file);
  return plugin ? static_cast<vst3::IAudioProcessor*>(plugin) : nullptr;
}

}  // namespace wb

namespace {

// Schematics are read one at a time in a process: reading one sets process-wide flags (the
// component model's module-loading flag among them), and hosts may create instances on several
// threads at once.
std::mutex& SchematicLoadMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

CVst3Plugin::CVst3Plugin(CFile* schematic) {
  std::lock_guard lock(SchematicLoadMutex());
  try {
    Build(schematic);
  } catch (...) {
    m_loadError = wb::DescribeCurrentException();
    wb::LogPluginMessage("the schematic cannot be loaded, the plug-in stays silent: " + m_loadError);
    // What was built goes; a plug-in without engine loads, declares no buses and renders nothing.
    if (m_product) m_product->Discard();
    m_product.reset();
    m_presets = nullptr;
  }
}

void CVst3Plugin::Build(CFile* schematic) {
  m_product = wb::CreateProductEngine(*this, m_latency);
  m_product->Load(schematic);
  m_presets = m_product->Presets();
  m_outputPointers.assign(static_cast<size_t>(std::max(wb::kMaxHostChannels, GetHostLinks().OutputChannelCount())), nullptr);
}

CVst3Plugin::~CVst3Plugin() {
  try {
    // The engine closes, its window first.
    if (m_product) m_product->Close();
    m_product.reset();
    if (m_peer) m_peer->release();
    if (m_hostContext) m_hostContext->release();
    if (vst3::IComponentHandler* handler = m_componentHandler.exchange(nullptr)) handler->release();
  } catch (...) {
    wb::LogPluginMessage("closing the plug-in: " + wb::DescribeCurrentException());
  }
}

const wb::CHostLinks& CVst3Plugin::GetHostLinks() const {
  static const wb::CHostLinks none;
  return m_product ? m_product->Links() : none;
}

void CVst3Plugin::EditorAttached(CVst3Editor* view) { m_attachedEditor.store(view, std::memory_order_release); }

void CVst3Plugin::EditorRemoved(CVst3Editor* view) {
  CVst3Editor* expected = view;
  m_attachedEditor.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void CVst3Plugin::EditorGone(CVst3Editor* view) { EditorRemoved(view); }

void CVst3Plugin::SetPresetManager(wb::IPluginPresets* presets) {
  m_presets = presets;
  if (m_presets) m_presets->BuildParameterIndex();
}

// --- FUnknown ---

vst3::tresult CVst3Plugin::queryInterface(const vst3::TUID iid, void** obj) {
  if (!obj) return vst3::kInvalidArgument;
  *obj = nullptr;
  if (!iid) return vst3::kNoInterface;
  void* found = nullptr;
  if (vst3::FUnknown::iid.Is(iid) || vst3::IPluginBase::iid.Is(iid) || vst3::IComponent::iid.Is(iid))
    found = static_cast<vst3::IComponent*>(this);
  else if (vst3::IAudioProcessor::iid.Is(iid))
    found = static_cast<vst3::IAudioProcessor*>(this);
  else if (vst3::IEditController::iid.Is(iid))
    found = static_cast<vst3::IEditController*>(this);
  else if (vst3::IEditController2::iid.Is(iid))
    found = static_cast<vst3::IEditController2*>(this);
  else if (vst3::IUnitInfo::iid.Is(iid))
    found = static_cast<vst3::IUnitInfo*>(this);
  else if (vst3::IConnectionPoint::iid.Is(iid))
    found = static_cast<vst3::IConnectionPoint*>(this);
  else if (vst3::IMidiMapping::iid.Is(iid))
    found = static_cast<vst3::IMidiMapping*>(this);
  if (!found) return vst3::kNoInterface;
  addRef();
  *obj = found;
  return vst3::kResultOk;
}

vst3::uint32 CVst3Plugin::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

vst3::uint32 CVst3Plugin::release() {
  const vst3::uint32 left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// --- IConnectionPoint: kept for hosts that connect every pair; the plug-in sends no messages ---

vst3::tresult CVst3Plugin::connect(vst3::IConnectionPoint* other) {
  return wb::HostCall("connect", vst3::kInternalError, [&] {
    if (!other) return vst3::kInvalidArgument;
    if (m_peer) return vst3::kResultFalse;
    other->addRef();
    m_peer = other;
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::disconnect(vst3::IConnectionPoint* other) {
  return wb::HostCall("disconnect", vst3::kInternalError, [&] {
    if (!other || other != m_peer) return vst3::kResultFalse;
    m_peer = nullptr;
    other->release();
    return vst3::kResultOk;
  });
}

vst3::tresult CVst3Plugin::notify(vst3::IMessage* message) {
  return message ? vst3::kResultFalse : vst3::kInvalidArgument;
}
