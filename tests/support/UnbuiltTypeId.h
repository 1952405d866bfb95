// The first stored type id whose class is not built yet, found in the type-id table rather than
// named, so that tests of the "not built yet" answers keep working as classes land; -1 once every
// class is built.
#pragma once

#include "catalogue/TypeIds.h"

namespace wb::test {

inline int FirstUnbuiltTypeId() {
  for (int id = 1; id < wb::kComponentTypeIdCount; ++id)
    if (wb::DescribeTypeId(id).state == wb::TypeIdState::NotBuiltYet) return id;
  return -1;
}

}  // namespace wb::test
