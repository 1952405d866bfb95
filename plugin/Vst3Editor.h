// The plug-in's editor view. The editor is not drawn by the view: the schematic window that
// every plug-in creates hidden already shows the product. The view that the host asks for
// (createView "editor") moves that window into the host's parent window (an X window id) while
// the editor is open and back to the desktop, hidden, when it closes; it reports and changes the
// editor size and passes the host's keys to the engine.
//
// The window is driven through its face (startup/ProductEditor.h): the view keeps only what the
// VST 3 interfaces ask, the host's key codes and the resize requests.
//
// Threads: the host calls the view on its UI thread; the window belongs to the plug-in's own UI
// thread, so every step that touches the window runs there (posted and waited for) and the view
// never waits for it while holding the global engine mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "startup/ProductEditor.h"
#include "vst3/Interfaces.h"

class CVst3Plugin;

class CVst3Editor final : public vst3::IPlugView {
 public:
  // The view of the product's window (its editor never null).
  CVst3Editor(CVst3Plugin* plugin, std::unique_ptr<wb::IProductEditor> window, bool hostMayResize,
              const CString& hostName);
  ~CVst3Editor();

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;

  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  vst3::tresult removed() override;
  vst3::tresult onWheel(float distance) override;
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult getSize(vst3::ViewRect* size) override;
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool state) override;
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult canResize() override;
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

  // The engine asks the host for the editor size (ignored while onSize runs or without a frame).
  void RequestResize();
  const vst3::ViewRect& GetRequestedRect() const { return m_requested; }
  // Front-panel size x zoom, truncated.
  void GetEditorSize(int& width, int& height) const { m_window->GetEditorSize(width, height); }

  // The host's key event as a Windows virtual key (the host's name decides, see the .cpp).
  static UINT MapHostKey(char16_t key, std::int16_t keyCode, std::int16_t modifiers, const CString& hostName);

 private:
  CVst3Plugin* m_plugin;
  std::unique_ptr<wb::IProductEditor> m_window;
  std::atomic<vst3::uint32> m_refCount{1};
  vst3::ViewRect m_rect{};
  vst3::ViewRect m_requested{};
  bool m_inSize = false;
  bool m_hostMayResize;
  CString m_hostName;
  std::uintptr_t m_parent = 0;
  vst3::IPlugFrame* m_frame = nullptr;
};
