// The built-in stream kinds' base: the kind's id, its cached code and its host pointers.
#include "components/stream/InstStreamKind.h"

#include "catalogue/TypeIds.h"
#include "code/CompiledCode.h"

#include <string>
#include <string_view>

// Maps a requested type id to the id and variant its catalogue row names, fetches or assembles the
// code for a kind, and builds pieces of assembler text for x64 and x86. A derived constructor
// passes through these in order: the id is resolved for the base, UseKindCode then sets up the
// code, and BindHost attaches data to it. The text helpers keep no shared state.
int CInstStreamKind::KindTypeId(int typeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  return row && row->rule == wb::TypeIdRule::Canonical ? row->savedAs : typeId;
}

CString CInstStreamKind::VariantOf(int typeId) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  return row && row->presets.variant ? CString(row->presets.variant) : CString();
}

CInstStreamKind::CInstStreamKind(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstStreamBase(KindTypeId(typeId), parent, position) {}

// The text function runs only on a cache miss, so two kinds whose texts differ must not share a
// key: the second would get the first one's code.
void CInstStreamKind::UseKindCode(const CString& key, TextFn text) {
  if (!m_synth || UseCachedCode(key)) return;
  CompileCode(key, text(wb::kBuildCodeTarget));
}

void CInstStreamKind::UseKindCode(const CString& key, const CString& text) {
  if (!m_synth || UseCachedCode(key)) return;
  CompileCode(key, text);
}

void CInstStreamKind::BindHost(const char* name, const void* address) {
  if (m_code) m_code->BindPointer(name, address);
}

namespace wb::streamtext {

CString Host::Load() const { return m_x64 ? FormatString("mov %s,%s;", m_reg, m_name) : CString(); }

CString Host::At(int displacement) const {
  const char* base = m_x64 ? m_reg : m_name;
  return displacement ? FormatString("[%s+%d]", base, displacement) : FormatString("[%s]", base);
}

CString Host::Indexed(const char* index) const { return FormatString("[%s+%s]", m_x64 ? m_reg : m_name, index); }

CString TableLoad(int target, const char* load, const char* reg, const char* table, const char* index) {
  if (target == 1) return FormatString("%s [%s+%s];", load, table, index);
  return FormatString("mov %s,%s;%s [%s+%s];", reg, table, load, reg, index);
}

// Only the exact pair "%d" is replaced and a lone "%" is copied as it is, so "fld [%d];" gives
// "fld [0];fld [1];fld [2];fld [3];".
CString EachLane(const char* pattern) {
  CString text;
  const std::string_view p(pattern);
  for (int lane = 0; lane < 4; ++lane) {
    std::string piece;
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 'd') {
        piece += static_cast<char>('0' + lane);
        ++i;
      } else {
        piece += p[i];
      }
    }
    text += CString(piece.c_str());
  }
  return text;
}

}  // namespace wb::streamtext
