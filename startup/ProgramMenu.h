// The exported program's own menu and loading screen, as its option bits ask for them.
//
// A right-click in the program's window opens its menu when the program shows the right-click menu
// (option bit 1), the devices menu (bit 0), or both. The right-click menu holds "Full Screen"
// (checked while the window covers the screen) and "Exit"; the devices menu adds, above them,
// "Audio Devices" with the drivers of the schematic's ASIO output and the devices of its
// DirectSound output (the chosen ones checked: choosing one selects it there, as a click on the
// component's list does), and "MIDI Inputs" and "MIDI Outputs" naming the MIDI devices that the
// schematic's MIDI components may claim (shown, not chosen here).
//
// The loading screen (bit 5) is a small window that says what is being loaded ("Loading TITLE...",
// also its title); it shows while the schematic loads and goes before the program's window opens.
#pragma once

#include "platform/CString.h"
#include "platform/Menu.h"
#include "platform/Window.h"

class CSynth;

namespace wb {

constexpr UINT kProgramMenuFullScreen = 100, kProgramMenuExit = 101;
// The first id of each device list (an entry's id is the first id + its index).
constexpr UINT kProgramMenuAsio = 1000, kProgramMenuDirectSound = 2000, kProgramMenuMidiIn = 3000,
               kProgramMenuMidiOut = 4000, kProgramMenuListSize = 1000;

// Whether the option bits give the window a menu at all.
bool HasProgramMenu(int optionBits);
CMenu BuildProgramMenu(CSynth& engine, int optionBits, bool fullScreen);

// Carries out a chosen entry; answers true for "Exit".
bool RunProgramMenuCommand(CSynth& engine, UINT id, CWnd& window);

class CLoadingScreen : public CWnd {
 public:
  static constexpr int kWidth = 320, kHeight = 80;
  explicit CLoadingScreen(const CString& title) : m_title(title) {}
  ~CLoadingScreen() override { DestroyWindow(); }
  // Shows it in the middle of the screen and paints it at once; false when no window can be made.
  bool Open();
  CString GetText() const;

 protected:
  void OnPaint() override;

 private:
  CString m_title;
};

}  // namespace wb
