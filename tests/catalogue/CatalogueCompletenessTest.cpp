// The catalogue is complete for every kind this build makes: the toolbox and the hints show a
// name and a description for it, and the editor draws it from its descriptor. A kind that joins
// without them fails here, by its type id.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/PrimitiveSymbol.h"
#include "catalogue/TypeIds.h"

namespace {

// A kind's own row: built, and saved as itself (older ids share their kind's texts).
bool IsBuiltKind(const wb::TypeIdRow& row) {
  return row.creator && row.savedAs == row.id && row.rule != wb::TypeIdRule::Retired;
}

TEST(CatalogueCompleteness, EveryBuiltKindHasANameADescriptionAndADescriptor) {
  std::vector<int> noName, noDescription, noDescriptor;
  int kinds = 0;
  for (int id = 0; id < wb::kComponentTypeIdCount; ++id) {
    const wb::TypeIdRow* row = wb::FindTypeIdRow(id);
    if (!IsBuiltKind(*row)) continue;
    ++kinds;
    if (wb::TypeIdNameText(id).IsEmpty()) noName.push_back(id);
    if (wb::TypeIdDescriptionText(id).IsEmpty()) noDescription.push_back(id);
    const bool ownDescriptor = row->presets.flags &
                               (wb::TypeIdPresets::kNoDescriptor | wb::TypeIdPresets::kOwnDescriptor);
    if (!ownDescriptor && !GetPrimitiveSymbol(id)) noDescriptor.push_back(id);
  }
  EXPECT_GT(kinds, 300);
  EXPECT_EQ(noName, std::vector<int>());
  EXPECT_EQ(noDescription, std::vector<int>());
  EXPECT_EQ(noDescriptor, std::vector<int>());
}

}  // namespace

