// The engine's listener lists: joining once (the after-load list twice while loading), leaving
// in place, notification in joining order, listeners that leave during a notification, the
// numbered events, the keyboard and the wait for busy about-to-close listeners.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/AudioRoad.h"
#include "engine/Listener.h"
#include "engine/Synth.h"
#include "platform/MessageLoop_headless.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "tests/support/TestKinds.h"

namespace {

using Order = std::vector<int>;

// One object that is every kind of listener, so each list is tested the same way.
struct Listener : IAboutToCloseListener,
                  IAfterLoadListener,
                  IKeyboardListener,
                  ISampleRateListener,
                  IAudioDeviceListener,
                  IMidiOutputListener,
                  IVoiceOwner,
                  IPreCompileListener,
                  IVoiceProcessor {
  Listener(CSynth* engine, int id, Order* order)
      : IAboutToCloseListener(engine), IAfterLoadListener(engine), IKeyboardListener(engine),
        ISampleRateListener(engine), IAudioDeviceListener(engine), IMidiOutputListener(engine),
        IVoiceOwner(engine), IPreCompileListener(engine), IVoiceProcessor(engine), id(id), order(order) {}
  int id;
  Order* order;
  std::function<void()> also;
  void Called() {
    order->push_back(id);
    if (also) also();
  }
  void OnAboutToClose() override { Called(); }
  void OnAfterLoad() override { Called(); }
  bool OnKeyDown(BYTE, UINT, UINT, UINT) override { Called(); return false; }
  void OnSampleRate() override { Called(); }
  void OnDeviceListChanged() override { Called(); }  // audio devices and MIDI outputs alike
  void OnVoiceEnded(DWORD) override { Called(); }
  void OnPreCompile() override { Called(); }
  void OnVoicesRerouted() override { Called(); }
};

// Each list: how a listener joins and leaves it, and how the engine notifies it.
struct ListCase {
  const char* name;
  std::function<void(Listener&)> subscribe;
  std::function<void(Listener&)> unsubscribe;
  std::function<void(CSynth&)> notify;
};

const std::vector<ListCase>& SynthListenersCases() {
  static const std::vector<ListCase> cases = {
      {"about to close", [](Listener& l) { l.IAboutToCloseListener::Subscribe(); },
       [](Listener& l) { l.IAboutToCloseListener::Unsubscribe(); }, [](CSynth& s) { s.NotifyClosingAndWait(); }},
      {"after load", [](Listener& l) { l.IAfterLoadListener::Subscribe(); },
       [](Listener& l) { l.IAfterLoadListener::Unsubscribe(); }, [](CSynth& s) { s.NotifyOpened(); }},
      {"keyboard", [](Listener& l) { l.IKeyboardListener::Subscribe(); },
       [](Listener& l) { l.IKeyboardListener::Unsubscribe(); }, [](CSynth& s) { s.OnKeyDown('A', 1, 0); }},
      {"sample rate", [](Listener& l) { l.ISampleRateListener::Subscribe(); },
       [](Listener& l) { l.ISampleRateListener::Unsubscribe(); }, [](CSynth& s) { s.SetSampleRate(48000.0f, true); }},
      {"audio device", [](Listener& l) { l.IAudioDeviceListener::Subscribe(); },
       [](Listener& l) { l.IAudioDeviceListener::Unsubscribe(); }, [](CSynth& s) { s.NotifyAudioDevicesChanged(); }},
      {"MIDI output", [](Listener& l) { l.IMidiOutputListener::Subscribe(); },
       [](Listener& l) { l.IMidiOutputListener::Unsubscribe(); }, [](CSynth& s) { s.NotifyMidiOutputListeners(); }},
      {"voice owner", [](Listener& l) { l.IVoiceOwner::Subscribe(); },
       [](Listener& l) { l.IVoiceOwner::Unsubscribe(); }, [](CSynth& s) { s.NotifyVoiceEnded(7); }},
      {"pre-compile", [](Listener& l) { l.IPreCompileListener::Subscribe(); },
       [](Listener& l) { l.IPreCompileListener::Unsubscribe(); }, [](CSynth& s) { AudioRoadOf(s).RecompileAll(); }},
      {"after change", [](Listener& l) { l.IVoiceProcessor::Subscribe(); },
       [](Listener& l) { l.IVoiceProcessor::Unsubscribe(); }, [](CSynth& s) { AudioRoadOf(s).ApplyChanges(false, false, false); }},
  };
  return cases;
}

}  // namespace

TEST(SynthListeners, JoinOnceLeaveInPlaceNotifyInJoiningOrder) {
  for (const ListCase& c : SynthListenersCases()) {
    SCOPED_TRACE(c.name);
    CSynth synth;
    Order order;
    Listener a(&synth, 1, &order), b(&synth, 2, &order), d(&synth, 3, &order);
    for (Listener* l : {&a, &b, &b, &d}) c.subscribe(*l);  // b twice: listed once
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 2, 3}));
    order.clear();
    c.unsubscribe(b);
    c.unsubscribe(b);  // not listed any more: nothing
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 3}));
    order.clear();
    c.subscribe(b);  // joins at the end
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 3, 2}));
    // A listener that leaves during the notification takes the one after it along: that one is
    // not called (under the sanitizers: not touched after it is gone); a newcomer waits.
    order.clear();
    Listener late(&synth, 4, &order);
    a.also = [&] {
      c.unsubscribe(d);
      c.subscribe(late);
    };
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 2}));
    a.also = nullptr;
    order.clear();
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 2, 4}));
  }
}

TEST(SynthListeners, NullEngineAndDestroyedListeners) {
  Order order;
  for (const ListCase& c : SynthListenersCases()) {
    Listener nobody(nullptr, 9, &order);
    c.subscribe(nobody);  // without an engine: no effect
    c.unsubscribe(nobody);
  }
  // A destroyed listener is gone from its list, also when it did not leave first, and also when
  // it is destroyed during a notification (under the sanitizers: never touched afterwards).
  for (const ListCase& c : SynthListenersCases()) {
    SCOPED_TRACE(c.name);
    CSynth synth;
    order.clear();
    Listener first(&synth, 1, &order);
    c.subscribe(first);
    {
      Listener gone(&synth, 2, &order);
      c.subscribe(gone);
    }
    auto* freed = new Listener(&synth, 3, &order);
    c.subscribe(*freed);
    Listener last(&synth, 4, &order);
    c.subscribe(last);
    first.also = [&] {
      delete freed;
      freed = nullptr;
    };
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 4}));
    first.also = nullptr;
    order.clear();
    c.notify(synth);
    EXPECT_EQ(order, (Order{1, 4}));
  }
  // The after-load list may hold a listener twice: both entries go.
  CSynth synth;
  synth.Phases().SetLoading(true);
  {
    Listener twice(&synth, 1, &order);
    twice.IAfterLoadListener::Subscribe();
    twice.IAfterLoadListener::Subscribe();
    EXPECT_EQ(synth.Listeners<IAfterLoadListener>().Count(), 2u);
  }
  EXPECT_TRUE(synth.Listeners<IAfterLoadListener>().Empty());
}

TEST(SynthListeners, TheAfterLoadListTakesDuplicatesWhileLoading) {
  CSynth synth;
  Order order;
  Listener a(&synth, 1, &order);
  synth.Phases().SetLoading(true);
  a.IAfterLoadListener::Subscribe();
  a.IAfterLoadListener::Subscribe();
  synth.Phases().SetLoading(false);
  a.IAfterLoadListener::Subscribe();
  EXPECT_EQ(synth.Listeners<IAfterLoadListener>().Count(), 2u);
  synth.NotifyOpened();
  EXPECT_EQ(order, (Order{1, 1}));
  a.IAfterLoadListener::Unsubscribe();  // the first entry
  EXPECT_EQ(synth.Listeners<IAfterLoadListener>().Count(), 1u);
  a.IAfterLoadListener::Unsubscribe();
  EXPECT_TRUE(synth.Listeners<IAfterLoadListener>().Empty());
}

namespace {
struct FontWatcher : ISynthListener {
  FontWatcher(CSynth* engine, std::vector<int> ids) : ISynthListener(engine, std::move(ids)) {}
  std::vector<int> events;
  void OnSynthEvent(int id) override { events.push_back(id); }
};
}  // namespace

TEST(SynthListeners, NumberedEventsJoinedOnConstructionLeftOnDestruction) {
  CSynth synth;
  std::vector<int> ids{0, 1, 1, 7};  // a repeated id joins once; an unknown id is ignored
  {
    struct Taking : ISynthListener {
      using ISynthListener::ISynthListener;
      void OnSynthEvent(int) override {}
    } taking(&synth, ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 1, 7}));  // the caller's list is left as it was
    EXPECT_EQ(taking.m_eventIds, ids);
    EXPECT_TRUE(synth.SynthEventListeners(0)->Contains(&taking));
    EXPECT_EQ(synth.SynthEventListeners(1)->Count(), 1u);
  }
  EXPECT_TRUE(synth.SynthEventListeners(0)->Empty());
  EXPECT_TRUE(synth.SynthEventListeners(1)->Empty());
  {
    FontWatcher both(&synth, {0, 1});
    FontWatcher fonts(&synth, {1});
    synth.NotifySynthListeners(1);
    synth.NotifySynthListeners(0);
    synth.NotifySynthListeners(3);  // the after-load list, raised through its own operation
    EXPECT_EQ(both.events, (std::vector<int>{1, 0}));
    EXPECT_EQ(fonts.events, (std::vector<int>{1}));
  }
  EXPECT_TRUE(synth.SynthEventListeners(0)->Empty());
  EXPECT_TRUE(synth.SynthEventListeners(1)->Empty());
  FontWatcher detached(nullptr, {0});  // without an engine: nothing to join or leave
}

namespace {
struct Keys : IKeyboardListener {
  Keys(CSynth* engine, bool use) : IKeyboardListener(engine), use(use) {}
  bool use;
  std::vector<std::pair<BYTE, UINT>> downs;
  bool OnKeyDown(BYTE character, UINT, UINT, UINT flags) override {
    downs.emplace_back(character, flags);
    return use;
  }
};
}  // namespace

TEST(SynthListeners, EveryKeyboardListenerHearsTheKey) {
  CSynth synth;
  Keys first(&synth, true), second(&synth, false);
  first.Subscribe();
  second.Subscribe();
  EXPECT_TRUE(synth.OnKeyDown('Q', 1, 0xC001));
  ASSERT_EQ(second.downs.size(), 1u);  // called although the first used the key
  EXPECT_EQ(second.downs[0].first, 'q');
  EXPECT_EQ(second.downs[0].second, 0x4001u);  // bit 15 cleared
  EXPECT_FALSE(synth.OnKeyUp(0x70, 1, 0));     // nobody uses key-ups here; F1 has no character
  first.Unsubscribe();
  EXPECT_FALSE(synth.OnKeyDown('Q', 1, 0));
}

// The character follows the keyboard state that the window messages left: Shift gives the other
// character of the key, Ctrl the control code of a letter, Alt none.
TEST(SynthListeners, TheCharacterFollowsShiftCtrlAndAlt) {
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  {
    wb::CHeadlessMessageLoop loop;
    CWnd window;
    ASSERT_TRUE(window.Create(RECT{0, 0, 4, 4}, nullptr, 0, false));
    auto press = [&](UINT key, bool down) {
      const MSG msg{window.GetSafeHwnd(), static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), key, 0, 0};
      DispatchMessage(&msg);
    };
    CSynth synth;
    Keys keys(&synth, false);
    keys.Subscribe();
    const struct {
      UINT held;
      UINT key;
      BYTE character;
    } cases[] = {{0, 'Q', 'q'},         {VK_SHIFT, 'Q', 'Q'},   {0, '1', '1'},         {VK_SHIFT, '1', '!'},
                 {VK_SHIFT, 0xBA, ':'}, {0, 0xBA, ';'},         {VK_CONTROL, 'C', 3},  {VK_CONTROL, '1', 0},
                 {VK_MENU, 'Q', 0},     {VK_SHIFT, ' ', ' '},   {VK_SHIFT, 0x0D, '\r'}, {0, 0x70, 0}};
    for (const auto& c : cases) {
      if (c.held) press(c.held, true);
      keys.downs.clear();
      synth.OnKeyDown(c.key, 1, 0);
      if (c.held) press(c.held, false);
      ASSERT_EQ(keys.downs.size(), 1u);
      EXPECT_EQ(keys.downs[0].first, c.character) << c.held << " " << c.key;
    }
    keys.Unsubscribe();
    window.DestroyWindow();
  }
  wb::SetWindowBackend(nullptr);
}

namespace {
struct Closer : IAboutToCloseListener {
  using IAboutToCloseListener::IAboutToCloseListener;
  int busyAnswers = 0;  // how often it still answers busy
  int asked = 0;
  bool IsBusy() override {
    ++asked;
    return busyAnswers-- > 0;
  }
};
}  // namespace

TEST(SynthListeners, ClosingWaitsForBusyListenersAndKeepsMessagesFlowing) {
  wb::CHeadlessMessageLoop loop;
  CSynth synth;
  synth.NotifyClosingAndWait();  // no listeners: returns at once
  Closer idle(&synth), busy(&synth);
  idle.Subscribe();
  busy.Subscribe();
  busy.busyAnswers = 2;
  for (int i = 0; i < 3; ++i) PostMessage(nullptr, 0x0100, 0, 0);  // key messages for the thread
  synth.NotifyClosingAndWait();
  EXPECT_EQ(busy.asked, 3);
  EXPECT_EQ(idle.asked, 3);  // asked again from the first each time
  MSG msg;
  EXPECT_FALSE(loop.PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));  // served between the questions
}

TEST(SynthListeners, ClosingWithoutAMessageLoopSleepsBetweenQuestionsAndGivesUp) {
  CSynth synth;  // this thread runs no message loop
  Closer finishing(&synth);
  finishing.Subscribe();
  finishing.busyAnswers = 3;
  synth.NotifyClosingAndWait();
  EXPECT_EQ(finishing.asked, 4);
  // One that stays busy: the wait ends after the limit. It sleeps at least a millisecond per
  // round, so in 20 ms it asks at most 21 times (a spinning wait would ask many thousand times).
  Closer stuck(&synth);
  stuck.Subscribe();
  stuck.busyAnswers = 1 << 30;
  synth.NotifyClosingAndWait(/*withoutLoopLimitMs=*/20);
  EXPECT_GE(stuck.asked, 2);
  EXPECT_LE(stuck.asked, 22);
}

TEST(SynthListeners, AnAppliedEditRefreshesTheCurrentModuleThenTellsTheAfterChangeList) {
  wbtest::Schematic s;
  Order order;
  Listener listener(&s.synth, 1, &order);
  listener.IVoiceProcessor::Subscribe();
  wbtest::CProbe* probe = s.Probe({}, {});
  // Inside an edit nothing happens, not even the notification.
  AudioRoadOf(s.synth).SuspendEngine(false, false, false);
  AudioRoadOf(s.synth).ApplyChanges(true, true, true);
  EXPECT_EQ(probe->rulesRefreshed, 0);
  EXPECT_TRUE(order.empty());
  AudioRoadOf(s.synth).ResumeEngine(false, false, false, false);
  AudioRoadOf(s.synth).ApplyChanges(false, false, true);
  EXPECT_EQ(probe->rulesRefreshed, 1);
  EXPECT_EQ(order, (Order{1}));
  AudioRoadOf(s.synth).ApplyChanges(false, false, false);  // no refresh asked: only the notification
  EXPECT_EQ(probe->rulesRefreshed, 1);
  EXPECT_EQ(order, (Order{1, 1}));
}
