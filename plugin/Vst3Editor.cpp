#include "plugin/Vst3Editor.h"

#include <cstring>

#include "plugin/Vst3Plugin.h"

namespace {

// The Windows virtual keys of the VST 3 key codes 1 (KEY_BACK) to 71 (KEY_F19).
constexpr BYTE kHostKeys[72] = {
    0,                                                     // no code 0
    0x08, 0x09, 0x0C, 0x0D, 0x13, 0x1B, 0x20, 0x22, 0x23,  // back, tab, clear, return, pause, escape, space, next, end
    0x24, 0x25, 0x26, 0x27, 0x28, 0x21, 0x22,              // home, left, up, right, down, page up, page down
    0x29, 0x2A, 0x0D, 0x2C, 0x2D, 0x2E, 0x2F,              // select, print, enter, snapshot, insert, delete, help
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,  // numpad 0..9
    0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,                    // multiply, add, separator, subtract, decimal, divide
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,  // F1..F12
    0x90, 0x91, 0x10, 0x11, 0x12,                          // num lock, scroll, shift, control, alt
    61, 93,                                                // equals, context menu
    179, 178, 177, 176, 175, 174,                          // play, stop, previous, next, volume up, volume down
    124, 125, 126, 127, 128, 129, 130,                     // F13..F19
};

// VkKeyScan on a US keyboard: the key (low byte) and shift state (0x100) that types a
// character; 0xFFFF for none.
unsigned KeyScan(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return 0x100 | c;
  if (c >= '0' && c <= '9') return c;
  static const char kPlain[] = ";=,-./`[\\]'";
  static const char kShifted[] = ":+<_>?~{|}\"";
  static const BYTE kKeys[] = {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE};
  for (size_t i = 0; i < sizeof kKeys; ++i) {
    if (c == static_cast<unsigned char>(kPlain[i])) return kKeys[i];
    if (c == static_cast<unsigned char>(kShifted[i])) return 0x100 | kKeys[i];
  }
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  for (int d = 0; d < 10; ++d)
    if (c == static_cast<unsigned char>(kShiftedDigits[d])) return 0x100 | ('0' + d);
  if (c == ' ') return 0x20;
  if (c == '\t') return 0x09;
  if (c == '\r') return 0x0D;
  if (c == 0x1B) return 0x1B;
  if (c == 0x08) return 0x08;
  return 0xFFFF;
}

}  // namespace

// --- the host's keys ---

UINT CVst3Editor::MapHostKey(char16_t key, std::int16_t keyCode, std::int16_t, const CString& hostName) {
  if (hostName == "Bitwig Studio") return static_cast<UINT>(static_cast<std::uint16_t>(keyCode));
  if (key != 0) {
    const unsigned v = KeyScan(static_cast<unsigned char>(key & 0xFF));
    return v <= 0xFF ? v : static_cast<UINT>(key);
  }
  if (keyCode >= 1 && keyCode <= 71) return kHostKeys[keyCode];
  if (keyCode >= 128) return static_cast<UINT>(keyCode - 128 + 0x30);
  return static_cast<UINT>(static_cast<std::uint16_t>(keyCode));
}

// --- CVst3Editor ---

CVst3Editor::CVst3Editor(CVst3Plugin* plugin, std::unique_ptr<wb::IProductEditor> window, bool hostMayResize,
                         const CString& hostName)
    : m_plugin(plugin), m_window(std::move(window)), m_hostMayResize(hostMayResize), m_hostName(hostName) {
  int w = 0, h = 0;
  GetEditorSize(w, h);
  m_rect = vst3::ViewRect{0, 0, w, h};
  if (m_plugin) m_plugin->addRef();
}

CVst3Editor::~CVst3Editor() {
  if (m_frame) m_frame->release();
  if (m_plugin) {
    m_plugin->EditorGone(this);
    m_plugin->release();
  }
}

vst3::tresult CVst3Editor::queryInterface(const vst3::TUID iid, void** obj) {
  if (!obj) return vst3::kInvalidArgument;
  *obj = nullptr;
  if (!iid) return vst3::kNoInterface;
  if (!vst3::FUnknown::iid.Is(iid) && !vst3::IPlugView::iid.Is(iid)) return vst3::kNoInterface;
  addRef();
  *obj = static_cast<vst3::IPlugView*>(this);
  return vst3::kResultOk;
}

vst3::uint32 CVst3Editor::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

vst3::uint32 CVst3Editor::release() {
  const vst3::uint32 left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

vst3::tresult CVst3Editor::isPlatformTypeSupported(vst3::FIDString type) {
  // On Linux the host's editor window is an X window id.
  return type && std::strcmp(type, "X11EmbedWindowID") == 0 ? vst3::kResultTrue : vst3::kInvalidArgument;
}

vst3::tresult CVst3Editor::attached(void* parent, vst3::FIDString) {
  try {
    m_parent = reinterpret_cast<std::uintptr_t>(parent);
    if (m_plugin) m_plugin->EditorAttached(this);
    m_window->ReparentInto(m_parent);
    int w = 0, h = 0;
    GetEditorSize(w, h);
    m_rect = vst3::ViewRect{0, 0, w, h};
    return vst3::kResultOk;
  } catch (...) {
    return vst3::kInternalError;
  }
}

vst3::tresult CVst3Editor::removed() {
  try {
    m_parent = 0;
    if (m_plugin) m_plugin->EditorRemoved(this);
    m_window->RestoreToDesktop();
    return vst3::kResultOk;
  } catch (...) {
    return vst3::kInternalError;
  }
}

vst3::tresult CVst3Editor::onWheel(float) { return vst3::kResultFalse; }

vst3::tresult CVst3Editor::onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) {
  try {
    return m_window->ForwardKey(MapHostKey(key, keyCode, modifiers, m_hostName), false) ? vst3::kResultTrue : vst3::kResultFalse;
  } catch (...) {
    return vst3::kResultFalse;
  }
}

vst3::tresult CVst3Editor::onKeyUp(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) {
  try {
    return m_window->ForwardKey(MapHostKey(key, keyCode, modifiers, m_hostName), true) ? vst3::kResultTrue : vst3::kResultFalse;
  } catch (...) {
    return vst3::kResultFalse;
  }
}

vst3::tresult CVst3Editor::getSize(vst3::ViewRect* size) {
  if (!size) return vst3::kInvalidArgument;
  *size = m_rect;
  return vst3::kResultOk;
}

vst3::tresult CVst3Editor::onSize(vst3::ViewRect* newSize) {
  if (!newSize) return vst3::kResultOk;
  try {
    m_inSize = true;
    // The top module's panel takes the size the host gives and the window shows it to its edges;
    // the view then reports the editor size, which follows the panel.
    m_window->Resize(newSize->right - newSize->left, newSize->bottom - newSize->top);
    int w = 0, h = 0;
    GetEditorSize(w, h);
    m_rect = vst3::ViewRect{0, 0, w, h};
    m_inSize = false;
  } catch (...) {
    m_inSize = false;
  }
  return vst3::kResultOk;
}

vst3::tresult CVst3Editor::onFocus(vst3::TBool) { return vst3::kResultFalse; }

vst3::tresult CVst3Editor::setFrame(vst3::IPlugFrame* frame) {
  if (frame) frame->addRef();
  if (m_frame) m_frame->release();
  m_frame = frame;
  return vst3::kResultOk;
}

vst3::tresult CVst3Editor::canResize() { return m_hostMayResize ? vst3::kResultTrue : vst3::kResultFalse; }

vst3::tresult CVst3Editor::checkSizeConstraint(vst3::ViewRect*) { return vst3::kResultTrue; }

void CVst3Editor::RequestResize() {
  if (m_inSize || !m_frame) return;
  int w = 0, h = 0;
  GetEditorSize(w, h);
  m_requested = vst3::ViewRect{0, 0, w, h};
  m_frame->resizeView(this, &m_requested);
}
