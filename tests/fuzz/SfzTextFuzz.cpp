// The SFZ instrument reader on any text: it reads or reports a status, every array has one
// element per region, and no sample file is opened (the loop reader is a stand-in).
#include <cstddef>
#include <cstdint>
#include <string>

#include "components/media/audiofiles/SfzInstrument.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wb::sfz::CSfzArrays arrays;
  auto loop = [](const std::string&, wb::sfz::SmplLoop& l) {
    l.start = 1;
    l.endPlusOne = 2;
    return true;
  };
  wb::sfz::ParseSfzText(std::string(reinterpret_cast<const char*>(data), size), "/instrument/", arrays, loop);
  const size_t n = arrays.GetRegionCount();
  for (const auto& a : arrays.floats)
    if (a.size() != n) wb::fuzz::Broken("a float array of another length");
  for (const auto& a : arrays.ints)
    if (a.size() != n) wb::fuzz::Broken("an int array of another length");
  if (arrays.status != 0 && n != 0) wb::fuzz::Broken("regions despite a failure");
  return 0;
}
