// The process-wide objects of the library, made in one fixed order by one list, never by the
// order in which the run time happens to run the static constructors of different files. Each
// object is a function-local static reached through its accessor; walking the list calls the
// accessors in order, so they are constructed in that order and destroyed in the reverse order
// when the library is unloaded. Objects that no part of the library builds yet stand in the list
// with a LATER marker at their place.
#pragma once

#include <vector>

namespace wb {

struct StaticObjectStep {
  const char* name;
  void (*construct)();  // null: not built yet
};

// The start-up list, in order of construction.
const std::vector<StaticObjectStep>& StaticObjectSteps();
// Walks the list once per process (later calls do nothing); start-up calls it before anything
// else, in run mode 0 as the list expects.
void ConstructStaticObjects();
// The names of the steps constructed so far, in order (tests).
std::vector<const char*> ConstructedStaticObjects();

}  // namespace wb
