// The boards of one kind that are in use, numbered 1, 2, ... in the order they join: a joining
// board takes the lowest free number, which the schematic's sprocklets and readers find it by.
// UI thread only.
#pragma once

#include <map>

namespace wb {

template <class Board>
class NumberedBoards {
 public:
  // Numbers `board` by `number` (a board already numbered keeps its number).
  void Join(Board* board, int& number) {
    if (number) return;
    int n = 1;
    while (m_boards.count(n)) ++n;
    m_boards[n] = board;
    number = n;
  }
  // Frees the board's number (none when it held none).
  void Leave(int& number) {
    if (number) m_boards.erase(number);
    number = 0;
  }
  // The board of a number; null for none.
  Board* Find(int number) const {
    const auto it = m_boards.find(number);
    return it == m_boards.end() ? nullptr : it->second;
  }

 private:
  std::map<int, Board*> m_boards;
};

}  // namespace wb
