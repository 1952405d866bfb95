// wb::PropertyRecord: the record that a property component writes before its own values: the
// property flag, and the layout of its editor module's panels when it has an editor (panel view
// origins, sizes, flags, extra rectangles and the order values of its "Properties" inputs). The
// string-format component keeps it as data so that a file loads and saves back unchanged; it
// opens no editor module.
#pragma once

#include <vector>

#include "platform/Archive.h"

namespace wb {

struct PropertyRecord {
  struct Panel {
    float viewX = 0, viewY = 0;
    int width = 0, height = 0;
    float contentWidth = 0, contentHeight = 0;
    BYTE flags[4] = {};
    bool hasExtra = false;
    float extra[4] = {};
  };

  bool propertyFlag = false;
  bool hasEditor = false;
  std::vector<Panel> panels;
  std::vector<short> orderValues;

  void Load(CArchive& ar, int fileVersion);
  void Save(CArchive& ar) const;
};

}  // namespace wb
