// The property record of property components.
#include "components/text/PropertyRecord.h"

#include "platform/Exceptions.h"

namespace wb {

namespace {

// Counts beyond what any editor has are a corrupt record, not a reason to allocate gigabytes.
constexpr int kMaxCount = 100000;

// Refuses a bad count before the caller sizes a vector with it: 100000 passes, while 100001 or -1
// throws. The result is therefore never negative, and the callers can cast it to size_t.
int ReadCount(CArchive& ar) {
  int n = 0;
  ar >> n;
  if (n < 0 || n > kMaxCount) throw CArchiveException(CArchiveException::badIndex);
  return n;
}

}  // namespace

void PropertyRecord::Load(CArchive& ar, int fileVersion) {
  BYTE flag = 0, editor = 0;
  ar >> flag >> editor;
  propertyFlag = flag != 0;
  hasEditor = editor != 0;
  // Emptied before the early return, so that a record loaded a second time keeps no panels or
  // order values from the first load.
  panels.clear();
  orderValues.clear();
  if (!hasEditor) return;
  panels.resize(static_cast<size_t>(ReadCount(ar)));
  for (Panel& p : panels) {
    ar >> p.viewX >> p.viewY >> p.width >> p.height >> p.contentWidth >> p.contentHeight;
    // Older records end after the six sizes; reading on would eat the next panel's bytes. Their
    // flags and extra keep the zeros of a new Panel.
    if (fileVersion >= 157) {
      BYTE extra = 0;
      ar >> p.flags[0] >> p.flags[1] >> p.flags[2] >> p.flags[3] >> extra;
      p.hasExtra = extra != 0;
      if (p.hasExtra) ar >> p.extra[0] >> p.extra[1] >> p.extra[2] >> p.extra[3];
    }
  }
  orderValues.resize(static_cast<size_t>(ReadCount(ar)));
  for (short& v : orderValues) ar >> v;
}

void PropertyRecord::Save(CArchive& ar) const {
  ar << static_cast<BYTE>(propertyFlag ? 1 : 0) << static_cast<BYTE>(hasEditor ? 1 : 0);
  if (!hasEditor) return;
  ar << static_cast<int>(panels.size());
  for (const Panel& p : panels) {
    ar << p.viewX << p.viewY << p.width << p.height << p.contentWidth << p.contentHeight;
    // Written whatever version was loaded, so the output has the layout that Load expects from
    // version 157 on.
    ar << p.flags[0] << p.flags[1] << p.flags[2] << p.flags[3] << static_cast<BYTE>(p.hasExtra ? 1 : 0);
    if (p.hasExtra) ar << p.extra[0] << p.extra[1] << p.extra[2] << p.extra[3];
  }
  ar << static_cast<int>(orderValues.size());
  for (short v : orderValues) ar << v;
}

}  // namespace wb
