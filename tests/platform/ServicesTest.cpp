// The small platform services: message boxes answer without blocking, resources are found by
// type and id, the mutex is re-entrant.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/Mutex.h"
#include "platform/Resources.h"
#include "platform/RunMode.h"

// Checks that message boxes answer from their button flags or from an installed handler, that
// resources are looked up by type and id together, and that a mutex counts the holds of its owning
// thread. The message log and the handler are shared between tests, so the message box tests drain
// or put back what they touch.
TEST(MessageBox, AnswersWithTheDefaultButtonAndLogsTheText) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  wb::ScopedRunMode mode(3);
  wb::TakeLoggedMessages();
  for (const Case& c : cases) EXPECT_EQ(AfxMessageBox("Question?", c.type), c.answer) << c.type;
  auto logged = wb::TakeLoggedMessages();
  ASSERT_EQ(logged.size(), std::size(cases));
  EXPECT_EQ(logged[0], "Question?");
  EXPECT_TRUE(wb::TakeLoggedMessages().empty());
}

TEST(MessageBox, TheEditorsHandlerServesOnlyBelowRunModeTwo) {
  int shown = 0;
  // The handler answers IDNO, the opposite of the default IDYES, so each answer shows which path
  // ran.
  auto previous = wb::SetMessageBoxHandler([&](const CString&, UINT) { ++shown; return IDNO; });
  {
    wb::ScopedRunMode mode(0);
    EXPECT_EQ(AfxMessageBox("Save?", MB_YESNO), IDNO);
  }
  {
    wb::ScopedRunMode mode(3);  // a plug-in never shows a dialog
    EXPECT_EQ(AfxMessageBox("Save?", MB_YESNO), IDYES);
  }
  // The handler refers to the local counter, so it must be replaced before the test returns.
  wb::SetMessageBoxHandler(previous);
  EXPECT_EQ(shown, 1);
  wb::TakeLoggedMessages();
}

TEST(Resources, MissingIdsGiveEmptyResults) {
  EXPECT_TRUE(wb::LoadStringResource(0xFFFFFFF0u).IsEmpty());
  EXPECT_TRUE(wb::FindBinaryResource("MODULE", 0xFFFFFFF0u).empty());
  CString s("kept");
  EXPECT_FALSE(s.LoadString(0xFFFFFFF0u));
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Resources, AddedEntriesAreFoundByTypeAndId) {
  wb::SetStringResource(0xFFFFFF00u, "added text");
  EXPECT_EQ(wb::LoadStringResource(0xFFFFFF00u), "added text");
  const BYTE bytes[] = {1, 2, 3};
  wb::SetBinaryResource("SETTING", 0xFFFFFF00u, bytes);
  auto found = wb::FindBinaryResource("SETTING", 0xFFFFFF00u);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2], 3);
  EXPECT_TRUE(wb::FindBinaryResource("MODULE", 0xFFFFFF00u).empty());
}

TEST(Mutex, IsReentrantAndExcludesOtherThreads) {
  CMutex mutex;
  CSingleLock outer(&mutex, TRUE);
  {
    CSingleLock inner(&mutex, TRUE);  // the same thread takes it again
    EXPECT_TRUE(inner.IsLocked());
  }
  // Starts as true, so a false afterwards can only come from the lock attempt that gave up after
  // 10 ms.
  std::atomic<bool> got{true};
  std::thread other([&] { got = mutex.Lock(10) != FALSE; });
  other.join();
  EXPECT_FALSE(got);
  // The inner lock gave back its hold at the end of its block, so this releases the last one.
  outer.Unlock();
  std::thread again([&] {
    got = mutex.Lock(1000) != FALSE;
    if (got) mutex.Unlock();
  });
  again.join();
  EXPECT_TRUE(got);
}
