// Scopes that span one whole read or write of a module tree: records that number what they write
// within such a read or write (the sequencer's shared media: a medium's record once, then its
// number) open theirs when the outermost module's record starts and close it when it ends. The
// kinds that need one add a factory when their code is loaded (a static initialiser), so that every
// process that can read or write their records numbers alike; the model knows nothing of them.
#pragma once

#include <memory>

namespace wb {

class IRecordScope {
 public:
  virtual ~IRecordScope() = default;
};

using RecordScopeFactory = std::unique_ptr<IRecordScope> (*)();
// Adds the factory (once however often it is added).
void AddRecordScopeFactory(RecordScopeFactory factory);

// Made around a module's record: the outermost one on the thread opens every installed scope and
// closes them when it goes; nested ones do nothing.
class COutermostRecordScope {
 public:
  COutermostRecordScope();
  ~COutermostRecordScope();
  COutermostRecordScope(const COutermostRecordScope&) = delete;
  COutermostRecordScope& operator=(const COutermostRecordScope&) = delete;

 private:
  bool m_outermost;
};

}  // namespace wb
