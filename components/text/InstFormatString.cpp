// The format-string component and the checked formatting of one value.
//
// A format is accepted when it is a sequence of plain characters (anything but "%"), "%%" and
// conversions, each conversion being one of
//   string  %[-+0 #]*\d*(\.\d*)?[hlw]?[sSZ]
//   float   %[-+0 #]*\d*(\.\d*)?l?[aAeEfFgG]
//   integer %[-+0 #]*\d*(\.\d*)?(hh|h|I32|I64|j|l|L|ll|t|z|I)?[diouxX]
// and when a left-to-right search finds at most one conversion in it (the search also finds the
// "%d" in "%%d"). The checks are written as a scanner rather than as regular expressions so that
// a long format costs linear time and no deep recursion.
#include "components/text/InstFormatString.h"

#include <cstring>
#include <string>

#include "model/Connector.h"

namespace {

enum class FormatStringKind { None, String, Float, Integer };

struct FormatStringConversion {
  FormatStringKind kind = FormatStringKind::None;
  size_t end = 0;  // one past the conversion character
  std::string flags;
  std::string width;
  std::string precision;  // with its point, or empty
  std::string length;
  char conversion = 0;
};

bool FormatStringIsDigit(char c) { return c >= '0' && c <= '9'; }

// The conversion of the given kind (or of any kind, tried string, float, integer) that starts
// with the "%" at position at.
FormatStringConversion MatchConversion(const std::string& s, size_t at, FormatStringKind wanted) {
  FormatStringConversion c;
  if (at >= s.size() || s[at] != '%') return c;
  size_t p = at + 1;
  while (p < s.size() && std::strchr("-+0 #", s[p]) && s[p] != 0) c.flags += s[p++];
  while (p < s.size() && FormatStringIsDigit(s[p])) c.width += s[p++];
  if (p < s.size() && s[p] == '.') {
    c.precision += s[p++];
    while (p < s.size() && FormatStringIsDigit(s[p])) c.precision += s[p++];
  }
  const auto rest = [&](size_t q) { return std::string_view(s).substr(q); };
  const auto tryKind = [&](FormatStringKind kind) -> bool {
    static const char* const kStringLengths[] = {"h", "l", "w", ""};
    static const char* const kFloatLengths[] = {"l", ""};
    static const char* const kIntegerLengths[] = {"hh", "h", "I32", "I64", "j", "l", "L", "ll", "t", "z", "I", ""};
    const char* const* lengths = kind == FormatStringKind::String  ? kStringLengths
                                 : kind == FormatStringKind::Float ? kFloatLengths
                                                       : kIntegerLengths;
    const size_t count = kind == FormatStringKind::String ? 4 : kind == FormatStringKind::Float ? 2 : 12;
    const char* conversions = kind == FormatStringKind::String ? "sSZ" : kind == FormatStringKind::Float ? "aAeEfFgG" : "diouxX";
    // Every prefix that fits is tried, as the alternation of the expression would.
    for (size_t k = 0; k < count; ++k) {
      const std::string_view length(lengths[k]);
      if (rest(p).substr(0, length.size()) != length) continue;
      const size_t q = p + length.size();
      if (q < s.size() && s[q] != 0 && std::strchr(conversions, s[q])) {
        c.kind = kind;
        c.length = std::string(length);
        c.conversion = s[q];
        c.end = q + 1;
        return true;
      }
    }
    return false;
  };
  if (wanted == FormatStringKind::None) {
    if (tryKind(FormatStringKind::String) || tryKind(FormatStringKind::Float) || tryKind(FormatStringKind::Integer)) return c;
  } else if (tryKind(wanted)) {
    return c;
  }
  c.kind = FormatStringKind::None;
  return c;
}

// Whether the whole text is plain characters, "%%" and conversions.
bool WholeFormatMatches(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '%') {
      ++i;
      continue;
    }
    const FormatStringConversion c = MatchConversion(s, i, FormatStringKind::None);
    if (c.kind != FormatStringKind::None) {
      i = c.end;
    } else if (i + 1 < s.size() && s[i + 1] == '%') {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// The conversions of the kind (any kind for None) that a left-to-right search finds, each next
// search starting where the previous match ended; stops counting at limit.
int CountConversions(const std::string& s, FormatStringKind kind, int limit) {
  int count = 0;
  for (size_t i = 0; i < s.size() && count < limit;) {
    const FormatStringConversion c = MatchConversion(s, i, kind);
    if (c.kind != FormatStringKind::None) {
      ++count;
      i = c.end;
    } else {
      ++i;
    }
  }
  return count;
}

// Widths and precisions beyond this would only make enormous texts.
constexpr size_t kMaxFieldDigits = 5;
constexpr long kMaxField = 65536;

bool FieldTooLarge(const std::string& digits) {
  std::string d = digits;
  if (!d.empty() && d[0] == '.') d.erase(0, 1);
  const size_t first = d.find_first_not_of('0');
  if (first == std::string::npos) return false;
  d.erase(0, first);
  return d.size() > kMaxFieldDigits || std::stol(d) > kMaxField;
}

}  // namespace

namespace wb {

CString FormatOneValue(const CString& format, FormatValueSource& value) {
  const std::string& s = format.str();
  if (!WholeFormatMatches(s)) return CString();
  const int conversions = CountConversions(s, FormatStringKind::None, 2);
  if (conversions > 1) return CString();

  // The value, read as the kind that the search finds first: a float conversion anywhere, else
  // an integer one, else as text.
  FormatStringKind valueKind = FormatStringKind::None;
  double floatValue = 0.0;
  int intValue = 0;
  CString textValue;
  if (conversions == 1) {
    if (CountConversions(s, FormatStringKind::Float, 1)) {
      valueKind = FormatStringKind::Float;
      floatValue = value.Float();
    } else if (CountConversions(s, FormatStringKind::Integer, 1)) {
      valueKind = FormatStringKind::Integer;
      intValue = value.Int();
    } else {
      valueKind = FormatStringKind::String;
      textValue = value.Text();
    }
  }

  // printf's own walk: "%%" is one "%", the conversion (there is at most one) takes the value.
  CString out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '%') {
      const size_t next = s.find('%', i);
      const size_t end = next == std::string::npos ? s.size() : next;
      out.Append(s.data() + i, static_cast<int>(end - i));
      i = end;
      continue;
    }
    const FormatStringConversion c = MatchConversion(s, i, FormatStringKind::None);
    if (c.kind == FormatStringKind::None) {  // "%%": the whole format matched, so nothing else is possible
      out.AppendChar('%');
      i += 2;
      continue;
    }
    i = c.end;
    if (FieldTooLarge(c.width) || FieldTooLarge(c.precision)) return CString();
    const std::string spec = "%" + c.flags + c.width + c.precision;
    switch (c.kind) {
      case FormatStringKind::Float: {
        const double v = valueKind == FormatStringKind::Float ? floatValue : valueKind == FormatStringKind::Integer ? intValue : 0.0;
        out.AppendFormat((spec + c.conversion).c_str(), v);
        break;
      }
      case FormatStringKind::Integer: {
        const int v = valueKind == FormatStringKind::Integer ? intValue : valueKind == FormatStringKind::Float ? static_cast<int>(floatValue) : 0;
        // The 32-bit value as the prefix reads it: a char or a short for "hh" and "h", itself for
        // none, "l" and "I32", zero-extended for the 64-bit prefixes.
        const std::string& len = c.length;
        const bool isSigned = c.conversion == 'd' || c.conversion == 'i';
        long long wide;
        if (len == "hh") wide = isSigned ? static_cast<long long>(static_cast<signed char>(v)) : static_cast<unsigned char>(v);
        else if (len == "h") wide = isSigned ? static_cast<long long>(static_cast<short>(v)) : static_cast<unsigned short>(v);
        else if (len.empty() || len == "l" || len == "I32") wide = isSigned ? static_cast<long long>(v) : static_cast<unsigned>(v);
        else wide = static_cast<long long>(static_cast<unsigned>(v));
        out.AppendFormat((spec + "ll" + c.conversion).c_str(), wide);
        break;
      }
      default: {
        // Wide and counted string conversions show the value's own bytes, as "%s" does.
        const CString text = valueKind == FormatStringKind::String ? textValue : CString();
        out.AppendFormat((spec + 's').c_str(), text.GetString());
        break;
      }
    }
  }
  return out;
}

}  // namespace wb

namespace {

class InputValue : public wb::FormatValueSource {
 public:
  InputValue(CConnectorIn* in, DWORD triggerId) : m_in(in), m_id(triggerId) {}
  double Float() override { return m_in ? m_in->GetFloat(m_id) : 0.0; }
  int Int() override { return m_in ? m_in->GetInt(m_id) : 0; }
  CString Text() override { return m_in ? m_in->GetString(m_id) : CString(); }

 private:
  CConnectorIn* m_in;
  DWORD m_id;
};

}  // namespace

void CInstFormatString::Compute(DWORD triggerId) {
  m_text = CString();
  CConnectorIn* formatIn = GetInput(1);
  const CString format = formatIn ? formatIn->GetString(triggerId) : CString();
  InputValue value(GetInput(0), triggerId);
  m_text = wb::FormatOneValue(format, value);
}

void CInstFormatString::L2R_TriggerId(DWORD triggerId, WORD) {
  Compute(triggerId);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

CString CInstFormatString::R2L_GetString(DWORD triggerId, WORD) {
  if (!m_text) Compute(triggerId);
  return *m_text;
}
