// What the window layer asks of a back end: native windows, showing a surface, reading pixels
// back. The headless back end (WindowBackend_headless.cpp) keeps no native windows at all; the
// X11 one (WindowBackend_x11.cpp) makes an X window for each. All calls come from the UI loop's
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace wb {

// A window's surface: premultiplied ARGB, 4 bytes a pixel, rows of `width` pixels.
struct CWindowSurface {
  int width = 0, height = 0;
  std::uint32_t* pixels = nullptr;
};

class IWindowBackend {
 public:
  virtual ~IWindowBackend() = default;
  virtual const char* GetName() const = 0;
  // Makes the native window of `hwnd` (inside `nativeParent`, 0: the desktop); answers its id
  // (0 for a back end without native windows). False on failure.
  virtual bool CreateNative(HWND hwnd, std::uintptr_t nativeParent, const RECT& rect, bool visible, bool topLevel,
                            const std::string& title, std::uintptr_t& nativeId) = 0;
  virtual void DestroyNative(HWND hwnd, std::uintptr_t nativeId) = 0;
  virtual void ShowNative(std::uintptr_t nativeId, bool show) = 0;
  virtual void ReparentNative(std::uintptr_t nativeId, std::uintptr_t nativeParent, int x, int y) = 0;
  virtual void MoveNative(std::uintptr_t nativeId, const RECT& rect) = 0;
  // Shows an area of the surface on the screen.
  virtual void Present(std::uintptr_t nativeId, const CWindowSurface& surface, const RECT& area) = 0;
  // Reads the shown pixels back into `surface` (already sized); false when it cannot.
  virtual bool ReadBack(std::uintptr_t nativeId, CWindowSurface& surface) = 0;
  // Reads what the screen shows where the window lies, other windows over it included (pop-ups);
  // by default the window's own pixels.
  virtual bool ReadBackScreen(std::uintptr_t nativeId, CWindowSurface& surface) { return ReadBack(nativeId, surface); }
  // Gives the keyboard focus to the native window.
  virtual void FocusNative(std::uintptr_t nativeId) { (void)nativeId; }
  // The native window shows only the pixels whose mask entry is set (row by row, width x height);
  // a back end without shaped windows shows them all.
  virtual void ShapeNative(std::uintptr_t nativeId, int width, int height, const std::vector<bool>& shown) {
    (void)nativeId, (void)width, (void)height, (void)shown;
  }
  // A top-level window's frame (for a client area of width x height) and title.
  virtual void StyleNative(std::uintptr_t nativeId, const CFrameStyle& style, int width, int height) {
    (void)nativeId, (void)style, (void)width, (void)height;
  }
  virtual void TitleNative(std::uintptr_t nativeId, const std::string& title) { (void)nativeId, (void)title; }
  // A top-level native window (a dialog) belongs to another window (`ownerId`: ours, or one
  // inside another program's window): the desktop keeps it above that window's top-level window
  // and the window manager leaves it where it was put.
  virtual void OwnerNative(std::uintptr_t nativeId, std::uintptr_t ownerId) { (void)nativeId, (void)ownerId; }
  // A top-level window's icon: images one after the other, each its width, its height and its
  // width x height ARGB pixels row by row (the layout of the desktop's window-icon property).
  virtual void IconNative(std::uintptr_t nativeId, const std::vector<std::uint32_t>& images) {
    (void)nativeId, (void)images;
  }
  // Asks the desktop to show a top-level native window full screen, or no longer. True when a
  // window manager does it (its new size arrives as a resize); false when the window layer sizes
  // the window itself (a desktop without window manager, the headless back end).
  virtual bool FullScreenNative(std::uintptr_t nativeId, bool on) {
    (void)nativeId, (void)on;
    return false;
  }
  // The work area of the screen that shows the window (0: the desktop's); false when unknown.
  virtual bool WorkArea(std::uintptr_t nativeId, RECT& area) {
    (void)nativeId, (void)area;
    return false;
  }
  // The whole screen (the desktop window's rectangle); false when unknown.
  virtual bool ScreenRect(RECT& area) {
    (void)area;
    return false;
  }
  // The pointer: shown or hidden over our windows, moved, read; false where the back end has none.
  virtual void ShowPointer(bool show) { (void)show; }
  // The pointer's shape over our windows: a cursor by its resource id (the system's by their
  // Windows ids, IDC_ARROW 32512 and so on; 0: the default shape).
  virtual void SetPointerShape(std::uintptr_t cursor) { (void)cursor; }
  virtual void WarpPointer(int x, int y) { (void)x, (void)y; }
  // The pointer's events go to the native window wherever the pointer is (a window's mouse
  // capture), or back to the windows under it.
  virtual void GrabPointer(std::uintptr_t nativeId, bool grab) { (void)nativeId, (void)grab; }
  // The keyboard's events go to the native window whichever window has the focus (a pop-up menu
  // opened in another program's window, whose keys would go to that program), or back to the
  // focus.
  virtual void GrabKeyboard(std::uintptr_t nativeId, bool grab) { (void)nativeId, (void)grab; }
  // Sends a key (down or up; lParam as in WM_KEYDOWN: the key's scan code in bits 16 to 23) to
  // the top-level native window that holds the native window, when that is another program's or
  // another of ours; false when there is none.
  virtual bool SendKeyToTopLevel(std::uintptr_t nativeId, bool down, UINT vk, LPARAM lParam) {
    (void)nativeId, (void)down, (void)vk, (void)lParam;
    return false;
  }
  // Whether the desktop shows another program's window at a screen point, over ours (a back
  // end without other programs' windows: never).
  virtual bool IsForeignWindowAt(POINT screen) {
    (void)screen;
    return false;
  }
  virtual bool QueryPointer(POINT& at) {
    (void)at;
    return false;
  }
  // The clipboard's content as a MIME type; false where there is none (the headless back end has
  // no clipboard).
  virtual bool ReadClipboard(const char* mimeType, std::vector<unsigned char>& out) {
    (void)mimeType, (void)out;
    return false;
  }
  // Takes the clipboard with a UTF-8 text (a back end without a clipboard keeps nothing).
  virtual void WriteClipboardText(const std::string& utf8) { (void)utf8; }
  // Takes the clipboard with a picture: the bytes of a PNG file, offered as image/png.
  virtual void WriteClipboardPicture(const std::vector<unsigned char>& png) { (void)png; }
  // Whether the back end has a clipboard of the desktop's (else the process keeps its own).
  virtual bool HasClipboard() const { return false; }
  // Drags of other programs may end over the native window (a top window of ours): the back end
  // reports them through the drag functions of platform/DragDrop.h.
  virtual void AcceptDrops(std::uintptr_t nativeId) { (void)nativeId; }
  // A UTF-8 text dragged out of the native window over another program's window at a screen
  // point: the effect that window's last answer gave (DROPEFFECT_* of platform/DragDrop.h; none
  // where there is no such window); the drop there and the effect it took; the drag given up.
  virtual DWORD DragTextMove(std::uintptr_t nativeId, const std::string& utf8, DWORD keyState, POINT screen) {
    (void)nativeId, (void)utf8, (void)keyState, (void)screen;
    return 0;
  }
  virtual DWORD DragTextDrop() { return 0; }
  virtual void DragTextCancel() {}
};

// A back end reports a size the desktop gave a window (a top-level window resized by the user):
// the surface takes it and WM_SIZE follows.
void OnNativeResized(HWND hwnd, int width, int height);
// A back end reports where the client area's origin of a window without a parent of ours lies
// on the screen (a window manager placed or moved it, a host's window around it moved or took
// it in): ClientToScreen, ScreenToClient and WindowFromPoint count from there, and a top-level
// window's rectangle moves there.
void OnNativeMoved(HWND hwnd, POINT screen);
// A back end reports that the desktop took the keyboard from a window (another program's window
// got it): a pop-up of ours that holds the focus loses it, as it would to a window of ours.
void OnNativeFocusLost(HWND hwnd);
// A back end reports the keys the keyboard holds, by virtual key (VK_MENU with VK_LMENU or
// VK_RMENU), when the keyboard came back to our windows, or none when it went to another
// program's: GetKeyState answers them from now on, as if the presses and releases that reached
// other windows meanwhile had reached ours.
void OnNativeKeysHeld(const std::vector<UINT>& held);

std::unique_ptr<IWindowBackend> MakeHeadlessWindowBackend();
// Opens the X display (`display` or $DISPLAY) and watches its connection on `loop` (a
// CPosixMessageLoop; with another loop the caller pumps PumpX11Events). Null when the display
// cannot be opened; `error` says why.
std::unique_ptr<IWindowBackend> MakeX11WindowBackend(CMessageLoop* loop, const char* display, std::string& error);
// Why no window can show on the X display $DISPLAY ("DISPLAY is not set", or that the display
// does not open); empty when it opens. Opens the display and closes it again.
std::string WhyNoX11Display();
// On the loop's thread, before its first window: the X11 back end when a display opens, else
// the headless one (a plug-in in a host without a display); nothing when one is set already.
// Answers the back end's name.
const char* UseDesktopWindowBackend(CMessageLoop* loop);
bool HasWindowBackend();

// Reads and dispatches every X event waiting on the back end's connection (after XSync).
void PumpX11Events(IWindowBackend& backend);

}  // namespace wb
