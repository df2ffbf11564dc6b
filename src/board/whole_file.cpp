#include "board/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tolvak {
namespace {

constexpr int kTempAttempts = 100;

// Creates "<target>.<pid>-<n>.tmp" exclusively; the mode is that of the file it replaces,
// or the usual one (0666 less the umask) for a new file.
int CreateTemp(WholeFileWriter& w, const struct stat* existing) {
  for (int n = 0; n < kTempAttempts; ++n) {
    const int length = std::snprintf(w.temp, sizeof w.temp, "%s.%ld-%d.tmp", w.target,
                                     static_cast<long>(getpid()), n);
    if (length < 0 || length >= static_cast<int>(sizeof w.temp)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = open(w.temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      if (existing) (void)fchmod(fd, existing->st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void Fail(WholeFileWriter& w) {
  if (w.error == 0) w.error = errno != 0 ? errno : EIO;
}

}  // namespace

bool BeginWholeFile(WholeFileWriter& w, const char* name) {
  w.file = nullptr;
  w.error = 0;
  w.temp[0] = '\0';
  struct stat info;
  const bool exists = stat(name, &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    w.error = EISDIR;
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a pipe cannot be replaced: write to it, and check every write.
    std::snprintf(w.target, sizeof w.target, "%s", name);
    w.file = std::fopen(name, "wb");
    if (!w.file) Fail(w);
    return w.file != nullptr;
  }
  char resolved[PATH_MAX];
  const char* path = name;
  struct stat link_info;
  if (exists && lstat(name, &link_info) == 0 && S_ISLNK(link_info.st_mode) && realpath(name, resolved)) {
    path = resolved;
  }
  if (std::snprintf(w.target, sizeof w.target, "%s", path) >= static_cast<int>(sizeof w.target)) {
    w.error = ENAMETOOLONG;
    return false;
  }
  const int fd = CreateTemp(w, exists ? &info : nullptr);
  if (fd < 0) {
    Fail(w);
    w.temp[0] = '\0';
    return false;
  }
  w.file = fdopen(fd, "wb");
  if (!w.file) {
    Fail(w);
    close(fd);
    unlink(w.temp);
    w.temp[0] = '\0';
    return false;
  }
  return true;
}

bool FinishWholeFile(WholeFileWriter& w) {
  if (!w.file) return false;
  // The flush comes first: it retries what a failed write left and so sets the error.
  errno = 0;
  if (std::fflush(w.file) != 0 || std::ferror(w.file)) Fail(w);
  // A temporary file is synced first: a crash after the rename must not leave an empty file.
  if (w.error == 0 && w.temp[0] && fsync(fileno(w.file)) != 0) Fail(w);
  if (std::fclose(w.file) != 0) Fail(w);
  w.file = nullptr;
  if (w.temp[0]) {
    if (w.error == 0 && std::rename(w.temp, w.target) != 0) Fail(w);
    if (w.error != 0) unlink(w.temp);
    w.temp[0] = '\0';
  }
  return w.error == 0;
}

}  // namespace tolvak
