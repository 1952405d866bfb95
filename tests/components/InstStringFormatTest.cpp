// The string-format component and older files: a record from before the saved values reads
// nothing, and the format is built from the inputs once the load is complete; a record whose
// editor layout claims an absurd number of panels is refused as a damaged record; an open property
// panel follows the inputs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/text/InstStringFormat.h"
#include "model/PropertyEditor.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveInMemory.h"
#include "tests/support/TestKinds.h"

using namespace ConnectorTypes;

namespace {

// A string-format component whose three inputs all read the text of one probe.
struct FedFormat {
  wbtest::Schematic s;
  CInstStringFormat* format;
  wbtest::CProbe* texts;
  FedFormat() {
    const float at[2] = {0, 0};
    format = static_cast<CInstStringFormat*>(
        s.Add(wb::FindTypeIdRow(TypeIds::StringFormat)->creator(TypeIds::StringFormat, s.root(), at)));
    texts = s.Probe({}, {String, String, String});
    for (int i = 0; i < 3; ++i) s.Link(texts, i, format, i);
  }
};

}  // namespace

TEST(InstStringFormat, OldRecordsReadNothingAndBuildAfterTheLoad) {
  FedFormat f;
  CInstStringFormat* format = f.format;
  f.texts->text = "nowrap center";
  const std::vector<BYTE> bytes = {1, 2, 3, 4};
  EXPECT_EQ(wb::test::ReadThrough(bytes, [&](CArchive& ar) { format->LoadData(ar, 158); }), bytes.size());
  EXPECT_EQ(format->R2L_GetStringFormat(0, 0), nullptr);
  format->AfterLoad();
  const CStringFormatInfo* made = format->R2L_GetStringFormat(0, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetFormatFlags(), 0x1000);
  EXPECT_EQ(made->GetAlignment(), 1);
  EXPECT_EQ(made->GetLineAlignment(), 1);

  // An editor layout of a billion panels: refused before anything is allocated.
  const std::vector<BYTE> corrupt = {0, 1, 0x00, 0xCA, 0x9A, 0x3B};
  EXPECT_THROW(wb::test::ReadThrough(corrupt, [&](CArchive& ar) { format->LoadData(ar, 175); }), std::runtime_error);
}

// A format made a property: its open property panel follows each change of the inputs (the
// panel's controls take the flags that the editor module's description of the value gives).
TEST(InstStringFormat, ChangedInputsRefreshTheOpenPropertyPanel) {
  FedFormat f;
  CInstStringFormat* format = f.format;
  format->ToggleMakeProperty();
  CPropertyEditor* editor = format->GetPropertyEditor();
  ASSERT_TRUE(editor && editor->GetModule());
  CInstStringFormatAttributes* shown = nullptr;
  for (CInst* inner : editor->GetModule()->GetContents()->GetComponents())
    if (auto* attributes = dynamic_cast<CInstStringFormatAttributes*>(inner)) shown = attributes;
  ASSERT_NE(shown, nullptr);
  for (const char* flags : {"vertical", "nowrap", "righttoleft, vertical"}) {
    f.texts->text = flags;
    format->L2R_TriggerId(format->NewTriggerId(), 0);
    EXPECT_EQ(shown->R2L_GetString(format->NewTriggerId(), 0), flags);
  }
}
