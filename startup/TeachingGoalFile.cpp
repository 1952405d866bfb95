// Reading the goal record of a lesson file.
#include "startup/TeachingGoalFile.h"

#include "engine/TeachingGoal.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "startup/CompressedSchematicArchive.h"

std::vector<CString> ReadGoalDataFromFile(const CString& path) {
  CFile file;
  if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) return {};
  BYTE magic[2] = {};
  const UINT got = file.Read(magic, 2);
  // A file shorter than two bytes fails this test and is read as a plain record.
  if (got == 2 && magic[0] == 'P' && magic[1] == 'K') {
    // The container opens the path itself, so this handle is let go first.
    file.Close();
    CCompressedSchematicArchive container(path, true, 0);
    return ReadGoalList(container.GetArchive());
  }
  // The test consumed two bytes that belong to the record.
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load, 4096);
  return ReadGoalList(ar);
}
