// The colour matrix components and the matrix text.
#include "components/gui/InstColorMatrix.h"

#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_loops.hpp>
#include <cctype>
#include <cstdlib>
#include <string>

#include "model/Connector.h"

namespace wb {

// Starts from all zeros and sets the diagonal, so a colour drawn through it comes out unchanged.
Gdiplus::ColorMatrix IdentityColourMatrix() {
  Gdiplus::ColorMatrix m{};
  for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
  return m;
}

bool ParseColourMatrixText(const CString& text, Gdiplus::ColorMatrix& matrix) {
  namespace sp = boost::spirit::classic;
  // Works on a copy, since trailing blanks are cut off and a comma may be added before parsing.
  std::string s(static_cast<const char*>(text));
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  // The grammar wants a comma after each number, the last one included, so a missing final comma
  // is added. Empty text stays empty and fails the parse.
  if (!s.empty() && s.back() != ',') s += ',';
  Gdiplus::ColorMatrix parsed = IdentityColourMatrix();
  int count = 0;
  const auto store = [&](const char* first, const char* last) {
    std::string element(first, last);
    while (!element.empty() && std::isspace(static_cast<unsigned char>(element.back()))) element.pop_back();
    // The running count gives the row and column: the eighth number has count 7 and goes to
    // m[1][2]. The bound keeps writes inside the 5 x 5 array.
    if (count < 25) parsed.m[count / 5][count % 5] = static_cast<float>(std::atof(element.c_str()));
    ++count;
  };
  const char* begin = s.c_str();
  const sp::parse_info<const char*> info =
      sp::parse(begin, begin + s.size(), sp::repeat_p(25)[(sp::real_p | sp::real_p)[store] >> sp::ch_p(',')],
                sp::space_p);
  // A match of only the front part is a failure too, so 26 numbers are refused just as 24 are.
  if (!info.full) return false;
  matrix = parsed;
  return true;
}

}  // namespace wb

CInstColorMatrix::CInstColorMatrix(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), m_matrix(wb::IdentityColourMatrix()), m_answer(m_matrix) {
  QueueForAfterLoad();
}

// The flag and both matrices are set before the trigger goes out, so a receiver that pulls at once
// sees the new state. The trigger is sent for a failed text as well.
void CInstColorMatrix::Parse(DWORD triggerId) {
  CConnectorIn* in = GetInput(1);
  const CString text = in ? in->GetString(triggerId) : CString();
  m_valid = wb::ParseColourMatrixText(text, m_matrix);
  m_answer = m_matrix;
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

void CInstColorMatrix::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 1) Parse(triggerId);
}

void CInstColorMatrix::AfterLoad() { Parse(NewTriggerId()); }

Gdiplus::ColorMatrix* CInstColorMatrix::R2L_GetColorMatrix(DWORD, WORD) {
  // The answer is refilled at each pull because CInstColorMatrixSet writes into the matrix it is
  // handed. Without the copy its change would stay in m_matrix.
  m_answer = m_matrix;
  return &m_answer;
}

Gdiplus::ColorMatrix* CInstColorMatrixSet::R2L_GetColorMatrix(DWORD id, WORD) {
  CConnectorIn* in = GetInput(0);
  Gdiplus::ColorMatrix* m = in ? in->R2L_GetColorMatrix(id) : nullptr;
  if (!m) return nullptr;
  CConnectorIn* rowIn = GetInput(1);
  CConnectorIn* columnIn = GetInput(2);
  CConnectorIn* valueIn = GetInput(3);
  const int row = rowIn ? rowIn->GetInt(id) : 0, column = columnIn ? columnIn->GetInt(id) : 0;
  // An index outside 0..4 skips the write, and the matrix is passed on as it came.
  if (row >= 0 && row <= 4 && column >= 0 && column <= 4) m->m[row][column] = valueIn ? valueIn->GetFloat(id) : 0.0f;
  return m;
}
