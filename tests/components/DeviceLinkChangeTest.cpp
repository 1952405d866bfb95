// Components that address a board or a remote by the number at input 0 select it again when the
// links of that input change, and say so at output 0 (the Emacsys GSM modem: the board state; the
// Wii infrared and Nunchuk components: whether the remote exists), on a new link and on its removal.
#include <gtest/gtest.h>

#include "catalogue/TypeIdNames.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

TEST(DeviceLinkChange, ANewOrRemovedNumberLinkFiresOutput0) {
  for (int typeId : {TypeIds::EmacsysGSM, TypeIds::WiimoteIR, TypeIds::WiiNunchuck}) {
    wbtest::Schematic s;
    CInst* c = s.Add(wbtest::MakeKind(typeId, s.root()));
    ASSERT_NE(c, nullptr) << typeId;
    wbtest::CProbe* number = s.Probe({}, {ConnectorTypes::Int});
    wbtest::CProbe* seen = s.Probe({ConnectorTypes::Int}, {});
    s.Link(c, 0, seen, 0);
    number->integer = 7;  // no such board or remote
    CLink* link = wbtest::ConnectNotified(s.root(), number, 0, c, 0);
    ASSERT_NE(link, nullptr);
    const size_t onLink = seen->triggers.size();
    EXPECT_GE(onLink, 1u) << typeId;
    link->Detach(true);  // as the editor removes a link (it keeps it for undo)
    link->Delete();
    EXPECT_GT(seen->triggers.size(), onLink) << typeId;
    EXPECT_EQ(c->R2L_GetInt(0, 0) + c->R2L_GetBoolean(0, 0), 0) << typeId;
  }
}

}  // namespace
