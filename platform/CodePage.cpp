// Code-page conversion on iconv. Each conversion opens its own converter (iconv descriptors are
// not shareable between threads), runs it over the input and turns failures into the
// replacement characters that Windows' default flags give.
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace {

struct CodePageRow {
  UINT number;
  const char* name;   // charset name in lower case, or nullptr
  const char* iconv;  // iconv converter name, or nullptr
};

constexpr CodePageRow kCodePages[] = {
#include "platform/CodePageData.inc"
};

const CodePageRow* FindRow(UINT codePage) {
  for (const CodePageRow& row : kCodePages)
    if (row.number == codePage) return &row;
  return nullptr;
}

const char* IconvName(UINT codePage) {
  const CodePageRow* row = FindRow(codePage);
  return row ? row->iconv : nullptr;
}

// The Unicode encodings put U+FFFD where a character cannot be written; the others '?'.
bool IsUnicodeCodePage(UINT codePage) {
  return codePage == CP_UTF7 || codePage == CP_UTF8 || codePage == 1200 || codePage == 1201 ||
         codePage == 12000 || codePage == 12001 || codePage == 54936;
}

// The five bytes that Windows-1252 leaves unassigned; Windows maps them to the code points of
// the same number (and back), where iconv refuses them.
bool Is1252Hole(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

bool IsAnsi1252(UINT codePage) { return codePage == 1252 || codePage == CP_ACP || codePage == CP_THREAD_ACP; }

using Replacement = std::pair<std::string, size_t>;

class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() { if (ok()) iconv_close(m_cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of in, appending to out. At a sequence that cannot be converted, asks
  // `replace` (given the rest of the input) what to append and how many input bytes to skip.
  // Answers 0 or an errno code.
  template <typename Replace>
  int Run(std::string_view in, std::string& out, Replace replace) {
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    bool flushed = false;
    while (!flushed) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      // Once the input is used up, one more call shifts a stateful encoding back to its
      // initial state (ISO-2022-JP's closing escape sequence).
      flushed = srcLeft == 0;
      size_t r = flushed ? iconv(m_cd, nullptr, nullptr, &dst, &dstLeft)
                         : iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
      int error = r == static_cast<size_t>(-1) ? errno : 0;
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (error == E2BIG) {
        flushed = false;
      } else if (!flushed && (error == EILSEQ || error == EINVAL)) {  // EINVAL: cut short at the end
        auto [replacement, skip] = replace(std::string_view(src, srcLeft));
        out.append(replacement);
        size_t n = std::min<size_t>(skip, srcLeft);
        src += n;
        srcLeft -= n;
      } else if (error) {
        return error;
      }
    }
    return 0;
  }

 private:
  iconv_t m_cd;
};

}  // namespace

namespace wb {

bool IsCodePageAvailable(UINT codePage) {
  const char* name = IconvName(codePage);
  if (!name) return false;
  Converter probe("UTF-16LE", name);
  return probe.ok();
}

int DecodeCodePage(UINT codePage, std::string_view bytes, std::u16string& out) {
  out.clear();
  const char* name = IconvName(codePage);
  if (!name) return EINVAL;
  Converter converter("UTF-16LE", name);
  if (!converter.ok()) return errno;
  // A byte that does not decode becomes U+FFFD; one code unit wide in the Unicode encodings.
  size_t skip = codePage == 1200 || codePage == 1201 ? 2 : codePage == 12000 || codePage == 12001 ? 4 : 1;
  const bool ansi = IsAnsi1252(codePage);
  std::string utf16;
  int error = converter.Run(bytes, utf16, [&](std::string_view rest) {
    auto byte = static_cast<unsigned char>(rest[0]);
    if (ansi && Is1252Hole(byte)) return Replacement(std::string{static_cast<char>(byte), '\0'}, 1);
    return Replacement(std::string("\xFD\xFF", 2), skip);
  });
  if (error) return error;
  out.resize(utf16.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16[2 * i]) |
                                   static_cast<unsigned char>(utf16[2 * i + 1]) << 8);
  return 0;
}

int EncodeCodePage(UINT codePage, std::u16string_view text, std::string& out) {
  out.clear();
  const char* name = IconvName(codePage);
  if (!name) return EINVAL;
  Converter converter(name, "UTF-16LE");
  if (!converter.ok()) return errno;
  std::string utf16(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    utf16[2 * i] = static_cast<char>(text[i] & 0xFF);
    utf16[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  std::string replacement = "?";
  if (IsUnicodeCodePage(codePage)) {
    Converter unicode(name, "UTF-16LE");
    replacement.clear();
    if (unicode.ok()) unicode.Run(std::string_view("\xFD\xFF", 2), replacement, [](std::string_view) {
      return Replacement(std::string(), 2);
    });
  }
  const bool ansi = IsAnsi1252(codePage);
  return converter.Run(utf16, out, [&](std::string_view rest) {
    unsigned unit = rest.size() >= 2 ? static_cast<unsigned char>(rest[0]) | static_cast<unsigned char>(rest[1]) << 8 : 0;
    if (ansi && Is1252Hole(unit)) return Replacement(std::string(1, static_cast<char>(unit)), 2);
    return Replacement(replacement, 2);
  });
}

int CodePageOfCharsetName(std::string_view lowerName) {
  for (const CodePageRow& row : kCodePages)
    if (row.name && lowerName == row.name) return static_cast<int>(row.number);
  return -1;
}

}  // namespace wb
