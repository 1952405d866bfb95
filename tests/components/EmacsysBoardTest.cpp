// The Emacsys board record: board numbers that stay with their boards, and the replies the
// reader applies, from the board's report bytes.
#include <gtest/gtest.h>

#include <string>

#include "components/devices/serial/EmacsysBoard.h"

namespace {

void Apply(EmacsysBoard::Fields& f, const std::string& reply) {
  wb::emacsys::ApplyReply(reinterpret_cast<const unsigned char*>(reply.data()), reply.size(), f);
}

TEST(EmacsysBoard, NumbersStayWithTheirBoardsAndTheSmallestFreeIsTaken) {
  EmacsysBoard first, second, third;
  first.Join();
  second.Join();
  EXPECT_EQ(first.GetNumber(), 1);
  EXPECT_EQ(second.GetNumber(), 2);
  first.Leave();
  EXPECT_EQ(EmacsysBoard::Find(1), nullptr);
  EXPECT_EQ(EmacsysBoard::Find(2), &second);
  third.Join();
  EXPECT_EQ(third.GetNumber(), 1);
  EXPECT_EQ(EmacsysBoard::Find(1), &third);
}

TEST(EmacsysBoard, RepliesSetTheRecord) {
  EmacsysBoard::Fields f;
  f.ioPending = true;
  std::string io = "RBB";
  io += std::string("\x01\x80\0\0", 4);
  io += std::string("\x01\x02", 2) + std::string(12, '\0') + std::string("\xFF\xFE", 2);
  Apply(f, io);
  EXPECT_FALSE(f.ioPending);
  EXPECT_TRUE(f.digital[7]);   // input 8: byte 5, bit 7
  EXPECT_TRUE(f.digital[8]);   // input 9: byte 4, bit 0
  EXPECT_FALSE(f.digital[0]);
  EXPECT_EQ(f.analog[0], 258);
  EXPECT_EQ(f.analog[7], 65534);

  Apply(f, "RKA031");
  EXPECT_EQ(f.signal, 31);
  Apply(f, "RKB1,,,,,7,1");
  EXPECT_TRUE(f.registered);
  EXPECT_EQ(f.stateCode, 7);
  EXPECT_TRUE(f.messageWaiting);

  f.receivePhase = 1;
  Apply(f, "RKN0,40," + std::string(45, 'x'));  // cut to 40: more to read
  EXPECT_EQ(f.receivedText.GetLength(), 40);
  EXPECT_EQ(f.receivePhase, 2);
  EXPECT_EQ(f.receiveChunk, 1);
  f.receivePhase = 1;
  Apply(f, "RKNnocomma");  // fewer than two commas: the whole text, complete
  EXPECT_EQ(f.receivedText, CString(std::string(40, 'x') + "nocomma"));
  EXPECT_EQ(f.receivePhase, 3);
  Apply(f, "RKNlate,,text");  // no read asked for: ignored
  EXPECT_EQ(f.receivePhase, 3);

  f.sendPhase = 4;
  Apply(f, std::string("R\0D", 3));
  EXPECT_EQ(f.sendPhase, 3);
  Apply(f, "EKM");
  EXPECT_EQ(f.sendPhase, -1);
  Apply(f, "EKP");
  EXPECT_EQ(f.receivePhase, -1);
  Apply(f, "XKS");  // any other report
  EXPECT_EQ(f.sendPhase, -1);
}

}  // namespace
