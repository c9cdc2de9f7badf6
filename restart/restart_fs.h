// The file-system side of the restart files: the lock that keeps a second run from writing the
// same RESOUT, opening a restart file without blocking on one that is not a
// regular file, and replacing RESOUT so that neither a crash, a power loss nor another process
// can leave it torn or take a file that is not its own.
#pragma once

#include <string>
#include <string_view>

namespace nlbar::arc {

// An exclusive advisory lock on the restart file `file` (RESOUT, which must exist), held for
// the lifetime of the object. Runs with restart files of their own, in one directory or not,
// never meet; a second run on the same RESOUT is refused. The lock is on the file the name
// holds when the run starts: when the run replaces it, its work on that name is done, and a run
// that starts then locks the new file. The system drops the lock when the process ends,
// however it ends, so a crashed run never keeps the next one out.
class RestartLock {
 public:
  RestartLock() = default;
  ~RestartLock();
  RestartLock(const RestartLock&) = delete;
  RestartLock& operator=(const RestartLock&) = delete;

  // Takes the lock; throws RunRefused naming `file` when another run holds it, saying that
  // another `program` is running. A file that cannot be locked (a file system without locks)
  // is used unlocked.
  void take(const std::string& file, const std::string& program);

 private:
  int fd_ = -1;
};

// Opens the restart file `name` without blocking and without changing an existing one,
// creating it empty when absent; returns whether it existed. Throws RunRefused naming it when
// it is not a regular file (a directory, a FIFO, a device) or cannot be opened or created: the
// run has not begun, and its report and trace stay as they were.
bool open_restart_file(const std::string& name);

// Throws RunRefused naming the existing RESOUT `name` when it is read-only (no write
// permission for anyone) or this process may not write it: what the user protected is not
// replaced.
void refuse_read_only(const std::string& name);

// Removes the temporaries of RESOUT `name` that a run killed at the wrong moment left: only
// regular files in its directory (that of its target, for a link) whose names have exactly
// the pattern of this program's temporaries for `name`. Called under the lock of `name`, when
// no other run can be writing one.
void remove_stale_temporaries(const std::string& name);

// Replaces `name` by a file holding `bytes`: written to an unnamed file in the same
// directory (or, where the file system has none, to a fresh name with a random part that no
// other file has), flushed, given its place by a rename and made durable by a flush of the
// directory. A symbolic link is followed: its target is replaced, and the link stays. The new
// file has the permissions (and, where the process may give them, the owner and group) of the
// file it replaces; another hard link of that file keeps the old content. Never removes or
// renames a file it did not create. An interrupt noted before the rename leaves `name` as it
// was. Throws InputError naming `name` when a step fails, calling it `what`.
void replace_file(const std::string& name, std::string_view bytes,
                  std::string_view what = "restart file");

// A test's hook into a run: with NLBAR_TEST_HOLD set to "<point>:<file>", the run reaching
// `point` creates <file> and waits while it exists (or until an interrupt), so that a test
// can act at that moment. Without it, nothing; a build without the tests (no NLBAR_TEST_HOOKS)
// has no hook and never looks at the environment.
void test_hold(std::string_view point);

}  // namespace nlbar::arc
