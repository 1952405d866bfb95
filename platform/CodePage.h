// Code pages: Windows code-page numbers converted to and from UTF-16 through glibc's iconv.
// The table of code pages (number, charset name, iconv converter) is generated from
// platform/data/code_pages.tsv. A code page that iconv has no converter for cannot be
// converted: the functions answer an error code and convert nothing.
//
// Conversion keeps going past bytes that do not belong to the code page, as Windows does with
// default flags: an undecodable byte becomes U+FFFD, and a character the target code page lacks
// becomes '?' (U+FFFD in the Unicode encodings).
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

constexpr UINT CP_ACP = 0;         // the ANSI code page: Windows-1252
constexpr UINT CP_OEMCP = 1;       // the OEM code page: 437
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

namespace wb {

// Decodes bytes of a code page into UTF-16. Answers 0, or an errno code when the code page
// cannot be converted (EINVAL: unknown to us or to iconv).
int DecodeCodePage(UINT codePage, std::string_view bytes, std::u16string& out);

// Encodes UTF-16 into bytes of a code page. Answers 0 or an errno code as DecodeCodePage.
int EncodeCodePage(UINT codePage, std::u16string_view text, std::string& out);

// Whether a code page can be converted here.
bool IsCodePageAvailable(UINT codePage);

// The code page of a charset name given in lower case, exactly as the table spells it
// ("windows-1252", "utf-8", "ibm037"); -1 when the table does not hold it.
int CodePageOfCharsetName(std::string_view lowerName);

}  // namespace wb
