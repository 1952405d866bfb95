// Collection of the preset components and the binary preset file.
#include "components/media/presets/InstPresetStorage.h"

#include <algorithm>
#include <cstring>

#include "components/media/presets/InstPresetBase.h"
#include "components/media/presets/InstPresetValue.h"
#include "model/Connector.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "util/StringUtils.h"

// The pointers are borrowed and the list is built afresh on every call. Linked components that are
// not preset components are dropped by the cast; a missing output gives an empty list.
std::vector<CInstPresetBase*> CInstPresetStorage::CollectPresetComponents() {
  wb::InstList list;
  if (CConnectorOut* output = GetOutput(0)) output->L2R_GetPresetInsts(&list);
  std::vector<CInstPresetBase*> components;
  for (CInst* component : list)
    if (auto* preset = dynamic_cast<CInstPresetBase*>(component)) components.push_back(preset);
  return components;
}

std::vector<CInstPresetBase*> CInstPresetStorage::CollectInOrder() {
  std::vector<CInstPresetBase*> components = CollectPresetComponents();
  // The sort must be stable: equal order values keep their link order. A component is found in the
  // binary file by its place, so ties that came out differently would give values to the wrong
  // component.
  std::stable_sort(components.begin(), components.end(),
                   [](CInstPresetBase* a, CInstPresetBase* b) { return a->GetOrder() < b->GetOrder(); });
  return components;
}

std::vector<CInstPresetBase*> CInstPresetStorage::CollectInHostOrder() {
  std::vector<CInstPresetBase*> components = CollectPresetComponents();
  // Automatability is asked once per component before sorting, because the answer may come from a
  // linked input and must not change between comparisons. Orders 3 (automatable), 1 (not) and 2
  // (automatable) come out as 2, 3, 1.
  std::vector<std::pair<bool, CInstPresetBase*>> keyed;
  for (CInstPresetBase* component : components) keyed.emplace_back(component->IsAutomatable(), component);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first;
    return a.second->GetOrder() < b.second->GetOrder();
  });
  components.clear();
  for (const auto& [automatable, component] : keyed) components.push_back(component);
  return components;
}

int CInstPresetStorage::WritePresetFile(CArchive& ar, Names& names, bool oneProgram, bool liveCurrent) {
  const std::vector<CInstPresetBase*> components = CollectInOrder();
  // The first component speaks for all: its program count and current program go into the header.
  // Without components the count is 0, yet a header is still written.
  const int count = components.empty() ? 0 : components.front()->GetStoredValueCount();
  const int current = components.empty() ? 0 : components.front()->GetCurrentProgram();
  ar.Write(oneProgram ? kOneProgramMagic : kAllProgramsMagic, 4);
  ar << static_cast<DWORD>(2) << static_cast<DWORD>(oneProgram ? 1 : count) << current;
  int written = 1;
  if (oneProgram) {
    // With three names and current program 1 this takes names[1]; a current program outside the
    // list gives "Program".
    const CString name = current >= 0 && current < static_cast<int>(names.size()) ? names[static_cast<size_t>(current)]
                                                                                 : CString("Program");
    names.assign(1, name);
    ar << name;
  } else {
    // Two names for four programs gain "Program 2" and "Program 3"; a longer list is cut. The file
    // must hold exactly count names, since the reader takes that many strings without a further
    // length.
    for (int i = static_cast<int>(names.size()); i < count; ++i) names.push_back(FormatString("Program %d", i));
    names.resize(static_cast<size_t>(count));
    for (const CString& name : names) ar << name;
    written = count;
  }
  // The number of blocks, and the kind before each block, let ReadPresetFile notice a different
  // set of components.
  ar << static_cast<DWORD>(components.size());
  for (CInstPresetBase* component : components) {
    ar << static_cast<DWORD>(component->GetPresetKind());
    component->SaveValues(ar, oneProgram, liveCurrent);
  }
  return written;
}

int CInstPresetStorage::ReadPresetFile(CArchive& ar, Names& names, bool oneProgram) {
  try {
    const std::vector<CInstPresetBase*> components = CollectInOrder();
    const int held = components.empty() ? 0 : components.front()->GetStoredValueCount();
    int current = components.empty() ? 0 : components.front()->GetCurrentProgram();
    char magic[4];
    // The mark must fit the mode asked for, so a one-program file is refused when all programs are
    // read, and the reverse.
    if (ar.Read(magic, 4) != 4 || std::memcmp(magic, oneProgram ? kOneProgramMagic : kAllProgramsMagic, 4) != 0)
      return -1;
    DWORD version = 0, count = 0;
    ar >> version >> count;
    if (version != 1 && version != 2) return -1;
    // Version 1 has no current program in its header; the first component's own then stands as the
    // answer.
    if (version == 2) ar >> current;
    // An all-programs file may hold fewer programs than the components but not more. Without
    // components held is 0, so such a file is refused.
    if (oneProgram ? count != 1 : (count < 1 || count > static_cast<DWORD>(held))) return -1;
    Names read;
    for (DWORD i = 0; i < count; ++i) {
      CString name;
      ar >> name;
      read.push_back(name);
    }
    int blocks = 0;
    ar >> blocks;
    if (blocks < 0) return -1;
    // Every block is parsed before anything is applied.
    std::vector<CInstPresetBase::Applier> appliers;
    // Blocks are matched to components by place. With two blocks and three components, the first
    // two are parsed and the third is set to its default.
    for (CInstPresetBase* component : components) {
      if (blocks > 0) {
        DWORD kind = 0;
        ar >> kind;
        if (static_cast<int>(kind) != component->GetPresetKind()) return -1;
        appliers.push_back(component->ParseValues(ar, oneProgram, static_cast<int>(version)));
        --blocks;
      } else {
        // ResetToDefault throws in one-program mode when the current program lies past the stored
        // values. Testing here refuses the file before any applier has run, instead of halfway
        // through them.
        if (oneProgram && component->GetCurrentProgram() >= component->GetStoredValueCount()) return -1;
        appliers.push_back([component, oneProgram] { component->ResetToDefault(oneProgram); });
      }
    }
    for (const auto& apply : appliers) apply();
    names.insert(names.end(), read.begin(), read.end());
    // A negative answer means refusal, so a negative program number from the file is reported as
    // 0.
    return current < 0 ? 0 : current;
  } catch (...) {
    return -1;
  }
}

void CInstPresetStorage::WriteStateChunkHeader(CArchive& ar, int version) {
  ar.Write("/C/", 3);
  ar << version;
}

bool CInstPresetStorage::ReadStateChunkHeader(CArchive& ar, int& version) {
  // The archive may have read ahead of what it handed out. Flushing first makes the file position
  // that of the next unread byte, which is the place to return to.
  ar.Flush();
  CFile* file = ar.GetFile();
  const ULONGLONG position = file->GetPosition();
  char mark[3];
  // Too few bytes count as no header. The second flush drops what was buffered, so the next read
  // starts at the restored position; version is left untouched.
  if (ar.Read(mark, 3) != 3 || std::memcmp(mark, "/C/", 3) != 0) {
    ar.Flush();
    file->Seek(static_cast<LONGLONG>(position), CFile::begin);
    return false;
  }
  ar >> version;
  return true;
}

// --- the plain-text table ---

namespace {
// Keeps a tab or line break inside a name from being read as a cell or row end. EscapeControlChars
// works in place, hence the copy.
CString Escaped(const CString& text) {
  CString escaped = text;
  EscapeControlChars(escaped);
  return escaped;
}

// Takes the keyword from the front of the text (after white space), compared without case.
bool TakeKeyword(CString& text, const char* keyword) {
  // White space is taken even when the keyword does not follow. The match is on the beginning
  // alone, so "Type" also matches "Types" and leaves the "s".
  wb::SkipTableSpace(text);
  if (!StartsWithNoCase(text, keyword)) return false;
  text = CString(text.str().substr(std::strlen(keyword)));
  return true;
}
}  // namespace

int CInstPresetStorage::WritePresetTable(CString& text, Names& names, bool oneProgram) {
  const std::vector<CInstPresetBase*> components = CollectInOrder();
  const int count = components.empty() ? 0 : components.front()->GetStoredValueCount();
  const int current = components.empty() ? 0 : components.front()->GetCurrentProgram();
  const int written = oneProgram ? 1 : count;
  text = FormatString("Preset Table Format\r\nNumber of programs = %d\r\nNumber of parameters = %d\r\n", written,
                      static_cast<int>(components.size()));
  if (count > 0 && !components.empty()) {
    text += "\r\nParameter\tType";
    if (oneProgram) {
      CString name = "Program";
      // A list of exactly one name is taken as the program's name whatever the current number: one
      // name with current program 3 is used here, where WritePresetFile would write "Program".
      if (names.size() == 1)
        name = names.front();
      else if (current >= 0 && current < static_cast<int>(names.size()))
        name = names[static_cast<size_t>(current)];
      names.assign(1, name);
      text += "\t" + Escaped(name);
    } else {
      for (int i = static_cast<int>(names.size()); i < count; ++i) names.push_back(FormatString("Program %d", i));
      names.resize(static_cast<size_t>(count));
      for (const CString& name : names) text += "\t" + Escaped(name);
    }
    text += "\r\n";
  }
  for (CInstPresetBase* component : components) {
    text += Escaped(component->GetParameterName()) + "\t" + component->GetTypeName() + "\t";
    // ValuesToText appends its cells without a line end, so the row is closed here.
    component->ValuesToText(text, oneProgram);
    text += "\r\n";
  }
  return written;
}

bool CInstPresetStorage::ReadPresetTable(CString& text, Names& names, bool oneProgram) {
  try {
    wb::SkipTableSpace(text);
    // The longer title is tried first because the shorter one is its beginning; taking the short
    // one would leave "with Ordering" in front of the next keyword.
    const bool ordering = StartsWithNoCase(text, "Preset Table Format with Ordering");
    if (!TakeKeyword(text, ordering ? "Preset Table Format with Ordering" : "Preset Table Format")) return false;
    int programs = 0, parameters = 0;
    // Both numbers are only checked to be at least 1. The columns read follow the components' own
    // program count, and the rows run until an empty name.
    if (!TakeKeyword(text, "Number of programs") || !TakeKeyword(text, "=") || !wb::TakeTableInt(text, programs) ||
        programs < 1)
      return false;
    if (!TakeKeyword(text, "Number of parameters") || !TakeKeyword(text, "=") || !wb::TakeTableInt(text, parameters) ||
        parameters < 1)
      return false;
    if (!TakeKeyword(text, "Parameter") || !TakeKeyword(text, "Type")) return false;
    if (ordering && !TakeKeyword(text, "Order")) return false;
    const std::vector<CInstPresetBase*> components = CollectInOrder();
    if (components.empty()) return false;
    const int count = components.front()->GetStoredValueCount();
    Names read;
    for (int i = 0; i < count; ++i) {
      CString name;
      // Empty or missing cells add nothing, so fewer names than programs may be returned.
      if (wb::TakeTableText(text, name) && !name.IsEmpty()) read.push_back(name);
    }
    wb::SkipTableRow(text);
    std::vector<std::pair<CInstPresetBase*, CString>> pairs;
    // A pair is erased once its row is found, so two components of the same name and type take two
    // such rows in preset order. Components without a row keep their values, unlike in
    // ReadPresetFile.
    for (CInstPresetBase* component : components) pairs.emplace_back(component, component->GetParameterName());
    // Every row is parsed before anything is applied.
    std::vector<CInstPresetBase::Applier> appliers;
    for (;;) {
      wb::SkipTableSpace(text);
      CString name, type;
      wb::TakeTableText(text, name);
      name.Trim();
      if (name.IsEmpty()) break;
      wb::TakeTableText(text, type);
      if (ordering) {
        int order = 0;
        // The order is read to get past its cell and then dropped; components keep their own.
        wb::TakeTableInt(text, order);
      }
      // The type cell may carry the element count: "Float Array (8)" becomes the type "Float
      // Array", and "(8)" goes back in front of the text, where the array's parser or the skipping
      // below expects it.
      if (StartsWithNoCase(type, "Float Array (")) {
        text = CString(type.str().substr(std::strlen("Float Array "))) + text;
        type = "Float Array";
      }
      auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) {
        return p.second == name && p.first->GetTypeName() == type;
      });
      if (pair != pairs.end()) {
        appliers.push_back(pair->first->ParseValuesFromText(text, oneProgram));
        pairs.erase(pair);
        continue;
      }
      // A row no component takes is read past as its type reads it.
      CString kind = type;
      kind.Trim();
      kind.MakeLower();
      if (kind == "float" || kind == "string") {
        wb::SkipTableRow(text);
      } else if (kind == "float array") {
        // No elements: "(n)" and the rest of the row; its element lines are read as rows.
        int elements = 0;
        if (!TakeKeyword(text, "(") || !wb::TakeTableInt(text, elements) || !TakeKeyword(text, ")")) return false;
        wb::SkipTableRow(text);
      } else {
        // The extent of a row of another type is not known here, so the whole table is refused.
        return false;
      }
    }
    for (const auto& apply : appliers) apply();
    // Names are added after the applying, so a refused table leaves the caller's list as it was.
    names.insert(names.end(), read.begin(), read.end());
    return true;
  } catch (...) {
    return false;
  }
}
