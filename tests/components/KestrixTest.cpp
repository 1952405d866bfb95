// The Kestrix board's record parser and socket claims, in process: which outputs a message
// triggers (a payload that changed, kind 9 every time, bytes before a record skipped, a socket
// out of range skipped with its payload, every socket once after a socket output was linked),
// the I2C and buzzer rules of the sockets and the "! Click" badge's shape.
#include <gtest/gtest.h>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/PrimitiveSymbol.h"
#include "components/devices/boards/InstKestrix.h"
#include "look/DrawingHelpers.h"
#include "look/SchematicStyleIds.h"
#include "look/StyleTable.h"
#include "tests/support/TestKinds.h"

namespace {

const float kKestrixAt[2] = {0, 0};

struct Board {
  wbtest::Schematic s;
  CInstKestrix* board = s.Add(dynamic_cast<CInstKestrix*>(CreateComponent(TypeIds::Kestrix, s.root(), kKestrixAt)));
  // Inputs: 0 socket 2's output (16), 1 B bit 0 (2), 2 A value 1 (6), 3 socket 1's output (15).
  wbtest::CProbe* probe = s.Probe({ConnectorTypes::Int, ConnectorTypes::Boolean, ConnectorTypes::Int, ConnectorTypes::Int}, {});
  Board() {
    s.Link(board, 16, probe, 0);
    s.Link(board, 2, probe, 1);
    s.Link(board, 6, probe, 2);
    s.Link(board, 15, probe, 3);
  }
  int Count(WORD input) const {
    int n = 0;
    for (const auto& t : probe->triggers) n += t.index == input;
    return n;
  }
};

TEST(Kestrix, MessagesTriggerWhatChanged) {
  Board b;
  ASSERT_NE(b.board, nullptr);
  struct Step {
    const char* hex;
    int socket2, bit0, a1, socket1;  // triggers so far
  };
  const Step steps[] = {
      {"2343020C8000", 1, 0, 0, 0},                   // socket 2, kind 12, payload 8000
      {"2343020C8000", 1, 0, 0, 0},                   // the same payload: nothing
      {"2343020C8001", 2, 0, 0, 0},
      {"234302091234", 3, 0, 0, 0},                   // kind 9: every time
      {"234302091234", 4, 0, 0, 0},
      {"00FF234201", 4, 1, 0, 0},                     // bytes before a record are skipped
      {"23430702AAAA2343010701020300", 4, 1, 0, 1},   // socket 7 skipped with its kind's payload
      {"2341" "0001" "0002" "0003" "0004" "0005", 4, 1, 1, 1},
      {"23430110", 4, 1, 1, 1},                        // kind 16: no payload, nothing stored
      {"2342", 4, 1, 1, 1},                            // cut short
  };
  for (const Step& step : steps) {
    b.board->ParseBoardData(step.hex);
    EXPECT_EQ(b.Count(0), step.socket2) << step.hex;
    EXPECT_EQ(b.Count(1), step.bit0) << step.hex;
    EXPECT_EQ(b.Count(2), step.a1) << step.hex;
    EXPECT_EQ(b.Count(3), step.socket1) << step.hex;
  }
  EXPECT_EQ(b.board->GetSocketPayload(1), CString("010203"));
  EXPECT_EQ(b.board->GetSocketPayload(2), CString("1234"));
}

TEST(Kestrix, ALinkedSocketOutputHasTheNextMessageTriggerEverySocket) {
  Board b;
  b.board->ParseBoardData("2343020C8000");  // socket 2 changed: its output only
  EXPECT_EQ(b.Count(0), 1);
  EXPECT_EQ(b.Count(3), 0);
  b.board->AdaptOutputTypes(18);  // as a new link at socket 4's output makes it
  b.board->ParseBoardData("234200");
  EXPECT_EQ(b.Count(0), 2);
  EXPECT_EQ(b.Count(3), 1);
  b.board->ParseBoardData("234200");  // once only
  EXPECT_EQ(b.Count(0), 2);
  EXPECT_EQ(b.Count(3), 1);
}

TEST(Kestrix, TheClickBadgeSitsAtTheBottomLeftOfTheBody) {
  StartupGdiplus();
  Board b;
  const float h = b.board->GetSymbol()->GetBody().Height, z = 10;
  using wb::kestrix::IsOnClickBadge;
  EXPECT_TRUE(IsOnClickBadge(*b.board, {0, h}));
  EXPECT_TRUE(IsOnClickBadge(*b.board, {5.5f, h - 2}));
  EXPECT_FALSE(IsOnClickBadge(*b.board, {5.6f, h - 1}));
  EXPECT_FALSE(IsOnClickBadge(*b.board, {2, h - 2.1f}));
  EXPECT_EQ(b.board->GetItemAt({1, h - 1}), nullptr);  // responding: no badge
  Gdiplus::Bitmap bitmap(100, static_cast<INT>((h + 2) * z), Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  wb::kestrix::DrawClickBadge(*b.board, &g, {0, 0}, z);
  auto pixel = [&](float x, float y) {
    Gdiplus::ARGB p = 0;
    bitmap.GetPixel(static_cast<INT>(x * z), static_cast<INT>(y * z), &p);
    return p;
  };
  const Gdiplus::ARGB fill = GetSchematicStyle(StyleIds::ColorPrimitiveErrorBadgeBackground).GetColour();
  EXPECT_EQ(pixel(5.2f, h - 0.3f), fill);   // the square bottom right
  EXPECT_EQ(pixel(0.5f, h - 1.7f), fill);   // the square top left
  EXPECT_EQ(pixel(5.4f, h - 1.9f), 0u);     // the large round corner at the top right
  EXPECT_EQ(pixel(0.05f, h - 0.05f), 0u);   // the small one at the bottom left
  EXPECT_EQ(pixel(6, h - 1), 0u);           // right of the badge
  EXPECT_EQ(pixel(1, h - 2.5f), 0u);        // above it
}

TEST(Kestrix, SocketClaims) {
  Board b;
  CInstKestrix& k = *b.board;
  EXPECT_TRUE(k.ClaimI2cSocket(1, 1));   // accelerometer
  EXPECT_TRUE(k.ClaimI2cSocket(2, 1));   // a gyroscope beside it
  EXPECT_TRUE(k.ClaimI2cSocket(3, 0));   // proximity on the other side
  EXPECT_FALSE(k.ClaimI2cSocket(4, 0));  // a second plain I2C module there
  EXPECT_FALSE(k.ClaimI2cSocket(4, 1));
  EXPECT_FALSE(k.ClaimI2cSocket(5, 1));  // never on the extension socket
  k.ReleaseI2cSocket(3);
  EXPECT_TRUE(k.ClaimI2cSocket(4, 0));
  EXPECT_TRUE(k.ClaimBuzzerSocket(3));
  EXPECT_TRUE(k.ClaimBuzzerSocket(3));
  EXPECT_FALSE(k.ClaimBuzzerSocket(4));
  k.ReleaseBuzzerSocket(4);  // not the one held
  EXPECT_FALSE(k.ClaimBuzzerSocket(4));
  k.ReleaseBuzzerSocket(3);
  EXPECT_TRUE(k.ClaimBuzzerSocket(4));
}

TEST(Kestrix, HexHelpers) {
  using namespace wb::kestrix;
  EXPECT_EQ(ToHex2(0x1AB), CString("AB"));
  EXPECT_EQ(ToHex4(0x3E7), CString("03E7"));
  EXPECT_EQ(ToHex4(0x12345), CString("12345"));  // longer values are not cut
  EXPECT_EQ(TextToHex("#V"), CString("2356"));
  EXPECT_EQ(SocketId(3, 1), 50331649);
  EXPECT_EQ(PayloadLength(10), 6);
  EXPECT_EQ(PayloadLength(14), 0);
}

}  // namespace
