// The MIDI device layer on the in-process back end: opening and reopening, recording, system
// exclusive gathered in 1000-byte buffers, short messages packed as the multimedia word, meta
// events kept back, refused indexes, and failures that come back as text instead of a box.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/MidiDevices.h"
#include "platform/MessageBox.h"
#include "tests/support/FakeMidiPorts.h"

namespace {

using wbtest::ScopedFakeMidiPorts;

// Keeps the device index and a copy of the bytes of each message, so a test can compare contents
// and order after the delivering call has returned.
struct Receiver : IMIDIInReceiver {
  std::vector<std::pair<DWORD, std::vector<BYTE>>> messages;
  void OnMidiData(DWORD device, const CMidiMessage& m) override {
    messages.push_back({device, std::vector<BYTE>(m.GetData(), m.GetData() + m.GetLength())});
  }
};

// Builds the port names "stem 0" to "stem n-1", so a port's name ends in its own index; n of 0
// gives an empty list.
std::vector<CString> Names(int n, const char* stem) {
  std::vector<CString> names;
  for (int i = 0; i < n; ++i) names.push_back(FormatString("%s %d", stem, i));
  return names;
}

TEST(MidiDevices, CountsNamesAndRefusedIndexes) {
  ScopedFakeMidiPorts ports(Names(4, "in"), Names(2, "out"));
  EXPECT_EQ(GetMidiInDeviceCount(), 4);
  EXPECT_EQ(GetMidiOutDeviceCount(), 2);
  EXPECT_EQ(GetMidiInDeviceName(3), "in 3");
  // With 4 inputs the valid indexes are 0 to 3, so 4 is the first one past the end; the name of a
  // refused index is empty.
  EXPECT_EQ(GetMidiInDeviceName(4), "");
  EXPECT_EQ(GetMidiOutDeviceName(-1), "");
  Receiver r;
  EXPECT_FALSE(OpenMidiInputDevice(&r, 4));
  EXPECT_FALSE(OpenMidiInputDevice(&r, -1));
  EXPECT_FALSE(OpenMidiOutputDevice(2));
  EXPECT_FALSE(SendMidiOutputMessage(100, CMidiMessage(0x90, 1, 1)));
  EXPECT_FALSE(SendMidiOutputMessage(1, CMidiMessage(0x90, 1, 1)));  // never opened
}

TEST(MidiDevices, ReopeningAnInputTakesTheNewReceiver) {
  ScopedFakeMidiPorts ports(Names(4, "in"), {});
  Receiver first, second;
  ASSERT_TRUE(OpenMidiInputDevice(&first, 3));
  ports->Deliver(3, {0x90, 0x3C, 0x64});
  ASSERT_TRUE(OpenMidiInputDevice(&second, 3));
  // The second open of the same index opens the port again instead of only swapping the receiver,
  // hence a count of 2.
  EXPECT_EQ(ports->m_inputOpenCount, 2);
  ports->Deliver(3, {0x80, 0x3C, 0x00});
  // Still one message: the note off delivered after the reopening went to the second receiver
  // alone.
  ASSERT_EQ(first.messages.size(), 1u);
  EXPECT_EQ(first.messages[0].first, 3u);
  ASSERT_EQ(second.messages.size(), 1u);
  EXPECT_EQ(second.messages[0].second, (std::vector<BYTE>{0x80, 0x3C, 0x00}));
  // A receiver that goes away gets nothing more.
  DetachMidiInReceiver(&second);
  ports->Deliver(3, {0x90, 0x3C, 0x64});
  EXPECT_EQ(second.messages.size(), 1u);
}

TEST(MidiDevices, AFailedOpenDropsTheDeviceAndTheNextStartsAfresh) {
  ScopedFakeMidiPorts ports(Names(1, "in"), Names(1, "out"));
  Receiver r;
  ports->m_openInputResult = -19;  // no such device
  ports->m_openOutputResult = -19;
  EXPECT_FALSE(OpenMidiInputDevice(&r, 0));
  EXPECT_FALSE(OpenMidiOutputDevice(0));
  // A failed open leaves nothing to send through, so this is refused just as for a device that was
  // never opened.
  EXPECT_FALSE(SendMidiOutputMessage(0, CMidiMessage(0x90, 1, 1)));
  ports->m_openInputResult = 0;
  ports->m_openOutputResult = 0;
  EXPECT_TRUE(OpenMidiInputDevice(&r, 0));
  EXPECT_TRUE(OpenMidiOutputDevice(0));
  EXPECT_TRUE(SendMidiOutputMessage(0, CMidiMessage(0x90, 1, 1)));
}

TEST(MidiDevices, LongSystemExclusiveArrivesInBuffersOf1000Bytes) {
  ScopedFakeMidiPorts ports(Names(1, "in"), {});
  Receiver r;
  ASSERT_TRUE(OpenMidiInputDevice(&r, 0));
  // 2502 bytes fill two buffers of 1000 and leave 502 for the third.
  std::vector<BYTE> sysEx(2502);
  sysEx.front() = 0xF0;
  // The remainder keeps every data byte below 0x80, so no status byte appears between the opening
  // 0xF0 and the closing 0xF7.
  for (size_t i = 1; i + 1 < sysEx.size(); ++i) sysEx[i] = static_cast<BYTE>(i % 128);
  sysEx.back() = 0xF7;
  // The sequencer hands it over in pieces of its own size; a clock byte comes between.
  for (size_t at = 0; at < sysEx.size(); at += 256) {
    // Ten pieces: nine of 256 bytes and a last one of 198, which the min cuts off at the end of
    // the message.
    ports->Deliver(0, std::vector<BYTE>(sysEx.begin() + static_cast<long>(at),
                                        sysEx.begin() + static_cast<long>(std::min(at + 256, sysEx.size()))));
    // By now 768 bytes have been delivered, fewer than a full buffer, so the clock byte reaches
    // the receiver ahead of every part of the system exclusive.
    if (at == 512) ports->Deliver(0, {0xF8});
  }
  ports->Deliver(0, {0xF0, 0x43, 0xF7});
  ASSERT_EQ(r.messages.size(), 5u);
  EXPECT_EQ(r.messages[0].second, std::vector<BYTE>{0xF8});
  std::vector<BYTE> joined;
  for (size_t i : {1u, 2u, 3u}) joined.insert(joined.end(), r.messages[i].second.begin(), r.messages[i].second.end());
  EXPECT_EQ(r.messages[1].second.size(), 1000u);
  EXPECT_EQ(r.messages[2].second.size(), 1000u);
  EXPECT_EQ(r.messages[3].second.size(), 502u);
  // The parts join to exactly the bytes sent, so the clock byte in the middle neither entered the
  // message nor ended it.
  EXPECT_EQ(joined, sysEx);
  EXPECT_EQ(r.messages[4].second, (std::vector<BYTE>{0xF0, 0x43, 0xF7}));
}

TEST(MidiDevices, InputIsDroppedUnlessTheDeviceRecords) {
  ScopedFakeMidiPorts ports(Names(1, "in"), {});
  Receiver r;
  CMIDIInDevice device;
  device.SetReceiver(&r);
  device.Open(0);
  EXPECT_EQ(device.GetState(), CMIDIInDevice::kOpen);
  const BYTE note[] = {0x90, 1, 1};
  // The same note comes three times: while only open, while recording and after closing. Only the
  // second reaches the receiver, hence the single message below.
  device.OnMidiPortBytes(note, 3);
  device.StartRecording();
  device.OnMidiPortBytes(note, 3);
  device.Close();
  EXPECT_EQ(device.GetState(), CMIDIInDevice::kClosed);
  device.OnMidiPortBytes(note, 3);
  EXPECT_EQ(r.messages.size(), 1u);
  EXPECT_FALSE(ports->IsInputOpen(0));
}

TEST(MidiDevices, SendingShortMessagesSystemExclusiveAndNoMetaEvents) {
  ScopedFakeMidiPorts ports({}, Names(1, "out"));
  ASSERT_TRUE(OpenMidiOutputDevice(0));
  // A lone 0xFF is a system reset and goes out; followed by more bytes, as in the next array, it
  // is a meta event.
  const BYTE reset[] = {0xFF};
  const BYTE endOfTrack[] = {0xFF, 0x2F, 0x00};
  const BYTE sysEx[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  const CMidiMessage note(0x90, 0x3C, 0x64);
  // The status is the lowest byte, then the first and second data bytes: 0x90 | 0x3C << 8 | 0x64
  // << 16.
  EXPECT_EQ(note.ToShortMessage(), 0x00643C90u);
  EXPECT_TRUE(SendMidiOutputMessage(0, note));
  EXPECT_TRUE(SendMidiOutputMessage(0, CMidiMessage(reset, 1)));
  EXPECT_TRUE(SendMidiOutputMessage(0, CMidiMessage(endOfTrack, 3)));  // not sent
  EXPECT_TRUE(SendMidiOutputMessage(0, CMidiMessage(sysEx, 6)));
  // A program change has one data byte, so the third byte given here is not sent and the port gets
  // C2 07.
  EXPECT_TRUE(SendMidiOutputMessage(0, CMidiMessage(0xC2, 7, 0)));
  const std::vector<std::vector<BYTE>> expected = {
      {0x90, 0x3C, 0x64}, {0xFF}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xC2, 0x07}};
  // Five sends reported success but four messages arrived, in order: keeping back a meta event is
  // not a failure.
  EXPECT_EQ(ports->Sent(0), expected);
}

TEST(MidiDevices, ASendFailureComesBackAsTextWithoutABox) {
  ScopedFakeMidiPorts ports({}, Names(1, "out"));
  ASSERT_TRUE(OpenMidiOutputDevice(0));
  int boxes = 0;
  // Counts each box and answers OK at once. It refers to the local counter, so the former handler
  // has to be back before the test returns.
  auto former = wb::SetMessageBoxHandler([&](const CString&, UINT) { return ++boxes, IDOK; });
  ports->m_sendResult = -5;  // an input/output error
  CString error;
  EXPECT_FALSE(SendMidiOutputMessage(0, CMidiMessage(0x90, 1, 1), &error));
  EXPECT_EQ(error, wb::MidiPortErrorText(-5));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(boxes, 0);
  wb::SetMessageBoxHandler(former);
}

}  // namespace
