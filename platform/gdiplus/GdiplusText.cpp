// Font families, fonts, font collections and string formats.
//
// Windows family names that the system asks for map to fonts that Debian ships with the same
// metrics where one exists (Liberation for Arial, Times New Roman and Courier New) and to
// DejaVu otherwise. libgdiplus resolves any name through fontconfig and never fails, so a
// family whose resolved name is not the one asked for counts as not installed.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/Sanitizers.h"
#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

extern std::atomic<int> g_liveFontObjects;

namespace {

char16_t GdiplusTextLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (GdiplusTextLower(a[i]) != GdiplusTextLower(b[i])) return false;
  return true;
}

// Deletes the native object of a live Font or FontFamily (none: nothing) and counts it gone.
template <class Native>
void DeleteCountedFontObject(Native* native, GpStatus (*remove)(Native*)) {
  if (!native) return;
  remove(native);
  --g_liveFontObjects;
}

// Windows family names and the installed fonts that stand in for them.
struct FamilyAlias {
  const char16_t* windowsName;
  const char16_t* linuxName;
};
constexpr FamilyAlias kFamilyAliases[] = {
    {u"Arial", u"Liberation Sans"},
    {u"Arial Black", u"DejaVu Sans"},
    {u"Helvetica", u"Liberation Sans"},
    {u"Microsoft Sans Serif", u"Liberation Sans"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Courier New", u"Liberation Mono"},
    {u"Segoe UI", u"DejaVu Sans"},
    {u"Segoe UI Black", u"DejaVu Sans"},
    {u"Tahoma", u"DejaVu Sans"},
    {u"Verdana", u"DejaVu Sans"},
    {u"Consolas", u"DejaVu Sans Mono"},
    {u"Lucida Console", u"DejaVu Sans Mono"},
};

std::u16string ResolveFamilyName(const std::u16string& name) {
  for (const FamilyAlias& alias : kFamilyAliases)
    if (EqualNoCase(name, alias.windowsName)) return alias.linuxName;
  return name;
}

std::u16string Utf8ToUtf16(const char* text) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (p && *p) {
    unsigned cp = *p++;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= (0x3F >> extra);
    while (extra-- > 0 && (*p & 0xC0) == 0x80) cp = (cp << 6) | (*p++ & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// The family names that a font file declares (its first face's).
std::vector<std::u16string> FamiliesOfFile(const char* path) {
  std::vector<std::u16string> names;
  int count = 0;
  FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path), 0, nullptr, &count);
  if (!pattern) return names;
  FcChar8* family = nullptr;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch && family)
    names.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(family)));
  FcPatternDestroy(pattern);
  return names;
}

// Memory fonts are written to files that live as long as the process, since fontconfig
// reopens them by path whenever it needs them.
std::mutex g_tempLock;
std::vector<std::string>& TempFontFiles() {
  static auto* files = new std::vector<std::string>;
  return *files;
}
void RemoveTempFontFiles() {
  std::lock_guard<std::mutex> lock(g_tempLock);
  for (const std::string& f : TempFontFiles()) unlink(f.c_str());
}

// Fonts registered with fontconfig after libgdiplus first used its fonts. libgdiplus keeps
// the font each family name first resolved to, and its text layout keeps the font list it read
// at its first use; a file registered later reaches neither by itself. Each registration counts
// here; a name resolved before the last registration is asked again with blanks added
// (fontconfig compares family names ignoring blanks, libgdiplus's cache does not), and the
// layout's font map is told that the configuration changed.
std::atomic<int> g_appFontGeneration{0};
std::mutex g_familyLock;
struct NameLookup {
  int generation = 0;  // of the last lookup of the name
  int blanks = 0;      // added to the name in that lookup
};
std::map<std::u16string, NameLookup>& NameLookups() {
  static auto* lookups = new std::map<std::u16string, NameLookup>;
  return *lookups;
}

// The installed collection's font map (a PangoFcFontMap, the third field of libgdiplus's
// collection record) re-reads fontconfig's fonts. Checked by its type before it is touched.
void RefreshLayoutFontMap() {
  using GetType = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  using Changed = void (*)(void*);
  static const auto fontMapType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "pango_fc_font_map_get_type"));
  static const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  static const auto changed = reinterpret_cast<Changed>(dlsym(RTLD_DEFAULT, "pango_fc_font_map_config_changed"));
  GpFontCollection* installed = nullptr;
  CLibraryCacheScope caches;
  if (!fontMapType || !isA || !changed || GdipNewInstalledFontCollection(&installed) != Ok || !installed) return;
  void* map = reinterpret_cast<void**>(installed)[2];
  if (map && isA(map, fontMapType())) changed(map);
}

int g_refreshedGeneration = 0;

std::u16string LowerName(std::u16string name) {
  for (char16_t& c : name) c = GdiplusTextLower(c);
  return name;
}

// libgdiplus's family for a name, asked again (see above) when fonts were registered since the
// name was last resolved to another family.
GpFontFamily* LookUpFamily(const std::u16string& wanted) {
  std::lock_guard<std::mutex> lock(g_familyLock);
  const int generation = g_appFontGeneration.load();
  if (g_refreshedGeneration != generation) {
    RefreshLayoutFontMap();
    g_refreshedGeneration = generation;
  }
  const auto [at, fresh] = NameLookups().try_emplace(LowerName(wanted), NameLookup{generation, 0});
  NameLookup& lookup = at->second;
  for (;;) {
    GpFontFamily* family = nullptr;
    const std::u16string asked = wanted + std::u16string(static_cast<size_t>(lookup.blanks), u' ');
    {
      CLibraryCacheScope caches;
      if (GdipCreateFontFamilyFromName(asked.c_str(), nullptr, &family) != Ok || !family) return nullptr;
    }
    WCHAR found[32] = {};
    GdipGetFamilyName(family, found, 0);
    if (EqualNoCase(found, wanted) || lookup.generation == generation) {
      lookup.generation = generation;
      return family;
    }
    GdipDeleteFontFamily(family);
    lookup.generation = generation;
    ++lookup.blanks;
  }
}

}  // namespace

// ============================================================================================
// Font collections
// ============================================================================================

std::vector<std::u16string> InstalledFontCollection::GetFamilyNames() const {
  std::vector<std::u16string> names;
  GpFontCollection* collection = nullptr;
  INT count = 0;
  {
    CLibraryCacheScope caches;
    if ((m_last = static_cast<Status>(GdipNewInstalledFontCollection(&collection))) != Ok) return names;
    GdipGetFontCollectionFamilyCount(collection, &count);
  }
  std::vector<GpFontFamily*> families(static_cast<size_t>(count > 0 ? count : 0));
  INT found = 0;
  if (count > 0) {
    CLibraryCacheScope caches;
    GdipGetFontCollectionFamilyList(collection, count, families.data(), &found);
  }
  for (INT i = 0; i < found; ++i) {
    WCHAR name[32] = {};
    if (GdipGetFamilyName(families[static_cast<size_t>(i)], name, 0) == Ok) names.emplace_back(name);
    GdipDeleteFontFamily(families[static_cast<size_t>(i)]);  // the list hands out new families
  }
  return names;
}

PrivateFontCollection::~PrivateFontCollection() = default;

Status PrivateFontCollection::AddFontFile(const char* path) {
  const std::vector<std::u16string> families = FamiliesOfFile(path);
  if (families.empty()) return m_last = FileNotFound;
  {
    CLibraryCacheScope caches;
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path))) return m_last = GenericError;
  }
  ++g_appFontGeneration;
  for (const std::u16string& f : families)
    if (!HasFamily(f)) m_families.push_back(f);
  return m_last = Ok;
}

Status PrivateFontCollection::AddMemoryFont(const void* bytes, INT length) {
  if (!bytes || length <= 0) return m_last = InvalidParameter;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/wbfont-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return m_last = Win32Error;
  const bool written = write(fd, bytes, static_cast<size_t>(length)) == length;
  close(fd);
  {
    std::lock_guard<std::mutex> lock(g_tempLock);
    static const bool registered = (std::atexit(RemoveTempFontFiles), true);
    (void)registered;
    TempFontFiles().push_back(path);
  }
  if (!written) return m_last = Win32Error;
  return AddFontFile(path.c_str());
}

std::vector<std::u16string> PrivateFontCollection::GetFamilyNames() const { return m_families; }

bool PrivateFontCollection::HasFamily(const std::u16string& name) const {
  for (const std::u16string& f : m_families)
    if (EqualNoCase(f, name)) return true;
  return false;
}

// ============================================================================================
// FontFamily
// ============================================================================================

FontFamily::FontFamily(const char16_t* name, const FontCollection* collection) {
  const std::u16string asked = name ? name : u"";
  auto* priv = dynamic_cast<const PrivateFontCollection*>(collection);
  if (asked.empty() || (priv && !priv->HasFamily(asked))) {
    m_last = FontFamilyNotFound;
    return;
  }
  const std::u16string wanted = priv ? asked : ResolveFamilyName(asked);
  GpFontFamily* family = LookUpFamily(wanted);
  if (!family) {
    m_last = FontFamilyNotFound;
    return;
  }
  WCHAR found[32] = {};
  GdipGetFamilyName(family, found, 0);
  if (!EqualNoCase(found, wanted)) {  // fontconfig substituted another family
    GdipDeleteFontFamily(family);
    m_last = FontFamilyNotFound;
    return;
  }
  m_native = family;
  ++g_liveFontObjects;
}

FontFamily::~FontFamily() { DeleteCountedFontObject(m_native, GdipDeleteFontFamily); }

FontFamily* FontFamily::Clone() const {
  auto* clone = new FontFamily();
  if (CloneInto(*clone, GdipCloneFontFamily)) ++g_liveFontObjects;
  return clone;
}

Status FontFamily::GetFamilyName(char16_t name[32]) const {
  if (!m_native) return m_last;
  return m_last = static_cast<Status>(GdipGetFamilyName(m_native, name, 0));
}

// ============================================================================================
// Font
// ============================================================================================

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) {
  if (!family || !family->IsAvailable()) {
    m_last = family ? family->GetLastStatus() : InvalidParameter;
    if (m_last == Ok) m_last = FontFamilyNotFound;
    return;
  }
  Create(*family, emSize, style, unit);
}

Font::Font(const char16_t* familyName, REAL emSize, INT style, Unit unit) {
  FontFamily family(familyName);
  if (!family.IsAvailable()) {
    m_last = FontFamilyNotFound;
    return;
  }
  Create(family, emSize, style, unit);
}

void Font::Create(const FontFamily& family, REAL emSize, INT style, Unit unit) {
  CLibraryCacheScope caches;
  if (Set(GdipCreateFont(family.Native(), emSize, style, unit, &m_native)) != Ok)
    m_native = nullptr;
  else
    ++g_liveFontObjects;
}

Font::~Font() { DeleteCountedFontObject(m_native, GdipDeleteFont); }

Font* Font::Clone() const {
  auto* clone = new Font();
  if (CloneInto(*clone, GdipCloneFont)) ++g_liveFontObjects;
  return clone;
}

REAL Font::GetSize() const {
  REAL size = 0;
  if (m_native) Set(GdipGetFontSize(m_native, &size));
  return size;
}

INT Font::GetStyle() const {
  INT style = 0;
  if (m_native) Set(GdipGetFontStyle(m_native, &style));
  return style;
}

// ============================================================================================
// StringFormat
// ============================================================================================

StringFormat::StringFormat(INT flags) { Set(GdipCreateStringFormat(flags, 0, &m_native)); }
StringFormat::~StringFormat() {
  if (m_native) GdipDeleteStringFormat(m_native);
}
StringFormat* StringFormat::Clone() const {
  auto* clone = new StringFormat(0);
  if (clone->m_native) GdipDeleteStringFormat(clone->m_native);
  clone->m_native = nullptr;
  clone->Set(GdipCloneStringFormat(m_native, &clone->m_native));
  return clone;
}
Status StringFormat::SetAlignment(INT align) { return Set(GdipSetStringFormatAlign(m_native, align)); }
INT StringFormat::GetAlignment() const { return Read<INT>(GdipGetStringFormatAlign, 0); }
Status StringFormat::SetLineAlignment(INT align) { return Set(GdipSetStringFormatLineAlign(m_native, align)); }
INT StringFormat::GetLineAlignment() const { return Read<INT>(GdipGetStringFormatLineAlign, 0); }
Status StringFormat::SetFormatFlags(INT flags) { return Set(GdipSetStringFormatFlags(m_native, flags)); }
INT StringFormat::GetFormatFlags() const { return Read<INT>(GdipGetStringFormatFlags, 0); }
Status StringFormat::SetTrimming(INT trimming) { return Set(GdipSetStringFormatTrimming(m_native, trimming)); }
Status StringFormat::SetTabStops(REAL firstOffset, INT count, const REAL* stops) {
  return Set(GdipSetStringFormatTabStops(m_native, firstOffset, count, stops));
}

}  // namespace Gdiplus
