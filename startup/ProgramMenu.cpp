/*
 * Builds the program's menu from its option bits, carries out the entry chosen from it and paints
 * the loading window. The menu and its command handler share no state: an entry's id alone carries
 * the choice, as the first id of its list plus the index. Both look up the output component anew
 * through the same helper, so the order of the options in the component is what ties an id to a
 * device.
 */
#include "startup/ProgramMenu.h"

#include <algorithm>

#include "components/logic/InstOptionSelector.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MidiDevices.h"
#include "codeedit/CodeDialogs.h"
#include "look/DrawingHelpers.h"
#include "platform/gdiplus/Gdiplus.h"
#include "startup/ExportedSchematic.h"

namespace wb {

namespace {

// The schematic's ASIO output or DirectSound output as the option list it is (null without one).
CInstOptionSelector* OutputSelector(CSynth& engine, bool asio) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const DeviceStreamComponents& streams = DeviceStreamsOf(engine);
  // The cast also gives null for a component that is not an option list, so callers test one
  // pointer for both cases.
  return dynamic_cast<CInstOptionSelector*>(asio ? streams.asioOutput : streams.directSoundOutput);
}

// A device list's entries: each name with its id, checked when chosen; `selector` null: shown only.
void AddDevices(CMenu& menu, UINT first, const std::vector<CString>& names, const CInstOptionSelector* selector) {
  // Capped so that ids stay within their list's range: a 1001st ASIO entry would get 1000 + 1000 =
  // 2000, the first DirectSound id.
  const size_t count = std::min<size_t>(names.size(), kProgramMenuListSize);
  for (size_t i = 0; i < count; ++i) {
    const UINT id = first + static_cast<UINT>(i);
    menu.AppendItem(id, names[i]);
    if (!selector) menu.EnableItem(id, false);
    if (selector && selector->IsSelected(static_cast<int>(i))) menu.CheckItem(id, true);
  }
}

std::vector<CString> MidiNames(bool input) {
  std::vector<CString> names;
  const int count = input ? GetMidiInDeviceCount() : GetMidiOutDeviceCount();
  for (int i = 0; i < count; ++i) names.push_back(input ? GetMidiInDeviceName(i) : GetMidiOutDeviceName(i));
  return names;
}

}  // namespace

bool HasProgramMenu(int optionBits) { return (optionBits & (kProgramDevicesMenu | kProgramRightClickMenu)) != 0; }

CMenu BuildProgramMenu(CSynth& engine, int optionBits, bool fullScreen) {
  CMenu menu;
  if (optionBits & kProgramDevicesMenu) {
    CMenu& audio = menu.AppendSubMenu("Audio Devices");
    for (const bool asio : {true, false}) {
      const CInstOptionSelector* selector = OutputSelector(engine, asio);
      if (!selector) continue;
      // The separator depends on entries, not on the ASIO component: an ASIO output with an empty
      // list leaves no separator at the top.
      if (!audio.GetItems().empty()) audio.AppendSeparator();
      AddDevices(audio, asio ? kProgramMenuAsio : kProgramMenuDirectSound, selector->GetOptions(), selector);
    }
    AddDevices(menu.AppendSubMenu("MIDI Inputs"), kProgramMenuMidiIn, MidiNames(true), nullptr);
    AddDevices(menu.AppendSubMenu("MIDI Outputs"), kProgramMenuMidiOut, MidiNames(false), nullptr);
    if (optionBits & kProgramRightClickMenu) menu.AppendSeparator();
  }
  if (optionBits & kProgramRightClickMenu) {
    menu.AppendItem(kProgramMenuFullScreen, "Full Screen");
    menu.CheckItem(kProgramMenuFullScreen, fullScreen);
    menu.AppendItem(kProgramMenuExit, "Exit");
  }
  return menu;
}

// Exit is only reported to the caller; nothing is closed here.
bool RunProgramMenuCommand(CSynth& engine, UINT id, CWnd& window) {
  if (id == kProgramMenuExit) return true;
  if (id == kProgramMenuFullScreen) {
    window.SetFullScreen(!window.IsFullScreen());
    return false;
  }
  for (const bool asio : {true, false}) {
    const UINT first = asio ? kProgramMenuAsio : kProgramMenuDirectSound;
    // The ranges are half open. Id 2003 fails the ASIO pass (not below 1000 + 1000) and gives
    // index 3 in the DirectSound pass. MIDI ids match neither pass and do nothing.
    if (id < first || id >= first + kProgramMenuListSize) continue;
    CInstOptionSelector* selector = OutputSelector(engine, asio);
    const int index = static_cast<int>(id - first);
    // The index is checked against the present list, which may be shorter than when the menu was
    // built.
    if (selector && index < selector->GetOptionCount()) selector->SelectOption(index, true);
  }
  return false;
}

bool CLoadingScreen::Open() {
  const RECT screen = GetVirtualScreen();
  // A screen 1920 wide gives x = (1920 - 320) / 2 = 800; one narrower than the window would give a
  // negative value, held at 0.
  const int x = std::max(0, static_cast<int>((screen.right - screen.left - kWidth) / 2)),
            y = std::max(0, static_cast<int>((screen.bottom - screen.top - kHeight) / 2));
  if (!Create(RECT{x, y, x + kWidth, y + kHeight}, nullptr, 0, false, true, GetText().str())) return false;
  SetFrameStyle(CFrameStyle{false, false, false});
  ShowWindow(true);
  Invalidate();
  // Paints now instead of waiting for the message loop to deliver the paint.
  UpdateWindow();
  return true;
}

CString CLoadingScreen::GetText() const { return "Loading " + m_title + "..."; }

void CLoadingScreen::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  const Gdiplus::Font font(u"Arial", 15, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  DrawDialogFace(g, kWidth, kHeight);
  DrawTextInRect(g, Gdiplus::RectF(0, 0, kWidth, kHeight), GetText(), &font, 0xFF000000, Gdiplus::StringAlignmentCenter,
                 Gdiplus::StringAlignmentCenter, false);
}

}  // namespace wb
