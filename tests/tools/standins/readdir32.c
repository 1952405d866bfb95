/* readdir and readdir_r of 32-bit programs built without large-file support (sox's libltdl in the
 * i386 system, which finds sox's format plug-ins by reading their folder), through their 64-bit
 * forms. Under qemu's user-mode emulator the kernel sees a 64-bit process, and ext4 gives it
 * directory offsets that do not fit 32 bits: the 32-bit calls then fail with EOVERFLOW and sox
 * knows no MP3 or FLAC. Here an entry's offset and inode number keep their low 32 bits, which
 * reading a folder from start to end does not use. The checks preload it into sox
 * (tests/tools/wbrun.py); the 32-bit tree builds it. */
#undef _FILE_OFFSET_BITS  /* the 32-bit calls themselves, whatever the tree builds with */
#define _GNU_SOURCE
#include <dirent.h>
#include <stddef.h>
#include <string.h>
#include <sys/types.h>

static void Copy(struct dirent* to, const struct dirent64* from) {
  to->d_ino = (ino_t)from->d_ino;
  to->d_off = (off_t)from->d_off;
  to->d_reclen = sizeof *to;
  to->d_type = from->d_type;
  strncpy(to->d_name, from->d_name, sizeof to->d_name - 1);
  to->d_name[sizeof to->d_name - 1] = '\0';
}

struct dirent* readdir(DIR* dir) {
  static __thread struct dirent entry;
  const struct dirent64* e = readdir64(dir);
  if (!e) return NULL;
  Copy(&entry, e);
  return &entry;
}

int readdir_r(DIR* dir, struct dirent* entry, struct dirent** result) {
  const struct dirent64* e = readdir64(dir);
  *result = NULL;
  if (!e) return 0;
  Copy(entry, e);
  *result = entry;
  return 0;
}
