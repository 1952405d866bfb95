// The code editor's text buffer (lines, CR LF text, offsets, undo groups, the modified flag and
// the undo cap) and its search and replace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeedit/CrystalTextBuffer.h"
#include "codeedit/TextSearch.h"

namespace {

using wb::CCrystalTextBuffer;
using wb::TextPosition;

std::string TextBufferText(const CCrystalTextBuffer& b) { return b.GetText().str(); }

TEST(CrystalTextBuffer, BreaksLinesAndCountsOffsets) {
  CCrystalTextBuffer b;
  TextPosition end;
  ASSERT_TRUE(b.InsertText({0, 0}, CString("a\r\nb\rc\n\rd"), wb::kActionPaste, &end));
  EXPECT_EQ(b.GetLineCount(), 4);  // LF CR is one break
  EXPECT_EQ(TextBufferText(b), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(end, (TextPosition{1, 3}));

  b.SetText(CString("ab\ncd"));
  EXPECT_EQ(TextBufferText(b), "ab\r\ncd");
  EXPECT_FALSE(b.CanUndo());  // SetText leaves nothing to undo
  EXPECT_FALSE(b.IsModified());
  const std::vector<std::pair<int, int>> lineOf = {{-1, -1}, {0, 0}, {3, 0}, {4, 1}, {8, 1}, {9, -1}};
  for (const auto& [offset, line] : lineOf) EXPECT_EQ(b.GetLineFromCharOffset(offset), line) << offset;
  EXPECT_EQ(b.CharOffsetToPosition(5), (TextPosition{1, 1}));
  EXPECT_EQ(b.CharOffsetToPosition(-3), (TextPosition{2, 1}));
  EXPECT_EQ(b.CharOffsetToPosition(50), (TextPosition{2, 1}));
  EXPECT_EQ(b.PositionToCharOffset({1, 1}), 5);
}

TEST(CrystalTextBuffer, UndoAndRedoGiveTheSameBytesBack) {
  CCrystalTextBuffer b;
  b.SetText(CString("float x;\r\nx = 1;"));
  const std::string original = TextBufferText(b);
  std::vector<std::string> states = {original};
  TextPosition end;
  b.InsertText({8, 0}, CString(" float y;"), wb::kActionTyping, &end);
  states.push_back(TextBufferText(b));
  b.DeleteText({0, 1}, {1, 1}, wb::kActionDelete);
  states.push_back(TextBufferText(b));
  // One group of several edits.
  b.BeginUndoGroup();
  b.InsertText({0, 1}, CString("y\r\n"), wb::kActionPaste);
  b.DeleteText({0, 0}, {6, 0}, wb::kActionPaste);
  b.FlushUndoGroup();
  states.push_back(TextBufferText(b));
  EXPECT_TRUE(b.IsModified());
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(TextBufferText(b), states[i - 1]);
  }
  EXPECT_FALSE(b.CanUndo());
  EXPECT_FALSE(b.IsModified());  // back where it was set
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(b.Redo());
    EXPECT_EQ(TextBufferText(b), states[i]);
  }
  EXPECT_TRUE(b.IsModified());

  // The caret positions of undo and redo.
  CCrystalTextBuffer c;
  c.InsertText({0, 0}, CString("abc"), wb::kActionTyping);
  TextPosition p;
  ASSERT_TRUE(c.Undo(&p));
  EXPECT_EQ(p, (TextPosition{0, 0}));
  ASSERT_TRUE(c.Redo(&p));
  EXPECT_EQ(p, (TextPosition{3, 0}));
}

TEST(CrystalTextBuffer, TheUndoCapDropsTheOldestGroupAndKeepsTheModifiedFlagTrue) {
  // Closed groups: the oldest goes once the cap is reached.
  CCrystalTextBuffer b;
  b.SetUndoSize(4);
  for (int i = 0; i < 5; ++i) b.InsertText({0, 0}, CString("x"), wb::kActionTyping);
  EXPECT_EQ(b.GetUndoRecordCount(), 4);
  int undone = 0;
  while (b.Undo()) ++undone;
  EXPECT_EQ(undone, 4);
  EXPECT_EQ(TextBufferText(b), "x");
  EXPECT_TRUE(b.IsModified());  // the saved (empty) text can no longer be reached by undo

  // At the default cap of 1024 records: the 1025th record drops the oldest group first (one typed
  // character each), then the group being recorded is the oldest; with one group only, every
  // earlier record of it goes, and undo takes back what was recorded after.
  const struct {
    int typed;         // one-character groups before the long group
    int groupRecords;  // line breaks of the long group
    int typedKept, groupKept;
  } cases[] = {
      {0, 1024, 0, 1024},
      {0, 1025, 0, 1},
      {3, 1021, 3, 1021},
      {3, 1022, 2, 1022},
      {3, 1024, 0, 1024},
      {3, 1025, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typed << " + " << c.groupRecords);
    CCrystalTextBuffer g;
    for (int i = 0; i < c.typed; ++i) g.InsertText({0, 0}, CString("z"), wb::kActionTyping);
    g.BeginUndoGroup();
    for (int i = 0; i < c.groupRecords; ++i) g.InsertText({0, 0}, CString("\n"), wb::kActionTyping);
    g.FlushUndoGroup();
    EXPECT_EQ(g.GetUndoRecordCount(), c.typedKept + c.groupKept);
    ASSERT_TRUE(g.Undo());  // the long group, as far as it is kept
    EXPECT_EQ(g.GetLineCount(), 1 + c.groupRecords - c.groupKept);
    int undone = 0;
    while (g.Undo()) ++undone;
    EXPECT_EQ(undone, c.typedKept);
    EXPECT_EQ(g.GetLine(g.GetLineCount() - 1), std::string(static_cast<size_t>(c.typed - c.typedKept), 'z'));
    EXPECT_EQ(g.IsModified(), c.typedKept < c.typed || c.groupKept < c.groupRecords);
  }

  // A saved position after trimmed records moves with them.
  CCrystalTextBuffer s;
  s.SetUndoSize(3);
  for (int i = 0; i < 3; ++i) s.InsertText({0, 0}, CString("a"), wb::kActionTyping);
  s.SetModified(false);
  s.InsertText({0, 0}, CString("b"), wb::kActionTyping);  // drops the oldest record
  EXPECT_TRUE(s.IsModified());
  ASSERT_TRUE(s.Undo());
  EXPECT_EQ(TextBufferText(s), "aaa");
  EXPECT_FALSE(s.IsModified());
}

TEST(CrystalTextBuffer, LineFlagsAndBookmarks) {
  CCrystalTextBuffer b;
  b.SetText(CString("0\n1\n2\n3\n4\n5"));
  b.SetLineFlag(2, wb::kLineFlagError, true, true);
  b.SetLineFlag(5, wb::kLineFlagError, true, true);
  EXPECT_EQ(b.GetLineFlags(2), 0u);
  EXPECT_EQ(b.GetLineFlags(5), wb::kLineFlagError);
  b.SetLineFlag(3, wb::kLineFlagAnonymousBookmark, true, false);
  EXPECT_EQ(b.FindNextBookmarkLine(3), 3);
  b.SetLineFlag(1, wb::kLineFlagBookmarkFirst, true, false);
  EXPECT_EQ(b.FindNextBookmarkLine(3), 1);  // wraps past the end
  EXPECT_EQ(b.FindPrevBookmarkLine(1), 3);
}

TEST(TextSearch, WholeWordsCaseAndDirection) {
  struct Case {
    const char* line;
    const char* pattern;
    bool whole;
    int first;
  };
  const std::vector<Case> cases = {
      {"cab", "ab", true, -1}, {"ab_c", "ab", true, -1}, {"(ab)", "ab", true, 1}, {"ab", "ab", true, 0},
      {"x ab", "ab", true, 2}, {"abab ab", "ab", true, 5}, {"", "", false, 0}, {"abc", "", true, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(wb::FindFirstInString(c.line, c.pattern, c.whole), c.first) << c.line;
  EXPECT_EQ(wb::FindLastInString("ab ab ab", "ab", true), 6);

  CCrystalTextBuffer b;
  b.SetText(CString("Gain x\r\ngain\r\nagain"));
  TextPosition found;
  ASSERT_TRUE(wb::FindText(b, "gain", {0, 0}, 0, false, found));
  EXPECT_EQ(found, (TextPosition{0, 0}));  // any case
  ASSERT_TRUE(wb::FindText(b, "gain", {0, 0}, wb::kFindMatchCase, false, found));
  EXPECT_EQ(found, (TextPosition{0, 1}));
  ASSERT_TRUE(wb::FindText(b, "gain", {1, 1}, wb::kFindWholeWord, true, found));
  EXPECT_EQ(found, (TextPosition{0, 0}));  // wrapped, "again" is no whole word
  ASSERT_TRUE(wb::FindText(b, "gain", {0, 1}, wb::kFindUp, true, found));
  EXPECT_EQ(found, (TextPosition{0, 0}));
  ASSERT_TRUE(wb::FindText(b, "gain", {0, 0}, wb::kFindUp, true, found));
  EXPECT_EQ(found, (TextPosition{1, 2}));  // up from the start wraps to the end
}

TEST(TextSearch, ReplaceAllEndsAndKeepsItsBlock) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    int flags;
    TextPosition from;
    const char* after;
    int count;
  };
  const std::vector<Case> cases = {
      // The replacement holds the text: each is replaced once, also the ones before the start.
      {"a b a", "a", "aa", wb::kFindMatchCase, {2, 0}, "aa b aa", 2},
      // The same word in another case matches again without match case.
      {"x\r\nx", "x", "X", 0, {0, 0}, "X\r\nX", 2},
      {"abc", "z", "y", 0, {0, 0}, "abc", 0},
      {"ab ab", "ab", "", 0, {0, 0}, " ", 2},
  };
  for (const Case& c : cases) {
    CCrystalTextBuffer b;
    b.SetText(CString(c.text));
    EXPECT_EQ(wb::ReplaceAll(b, c.find, c.replacement, c.flags, c.from, false, {}, {}), c.count) << c.text;
    EXPECT_EQ(TextBufferText(b), c.after) << c.text;
    while (b.Undo()) {
    }
    EXPECT_EQ(TextBufferText(b), c.text);
  }

  // In a block of three lines with a longer replacement, the block's end moves with the line.
  CCrystalTextBuffer b;
  b.SetText(CString("t t\nt t\nt t\nt t"));
  EXPECT_EQ(wb::ReplaceAll(b, "t", "tt", wb::kFindMatchCase, {0, 0}, true, {0, 0}, {3, 2}), 6);
  EXPECT_EQ(TextBufferText(b), "tt tt\r\ntt tt\r\ntt tt\r\nt t");
}

TEST(TextSearch, GotoLine) {
  CCrystalTextBuffer b;
  b.SetText(CString("a\nb\nc"));
  int line = -1;
  const std::vector<std::pair<const char*, int>> cases = {{"0", 0}, {"-4", 0}, {"1", 0}, {" 2", 1}, {"99", 2}};
  for (const auto& [field, want] : cases) {
    ASSERT_TRUE(wb::GotoLineNumber(b, field, line)) << field;
    EXPECT_EQ(line, want) << field;
  }
  EXPECT_FALSE(wb::GotoLineNumber(b, "12a", line));
}

}  // namespace
