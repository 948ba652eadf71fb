#pragma once
// InChild(run): runs `run` in a forked child process and gives its result back to the parent
// through a pipe, so a benchmark that boots the game (process-wide state that is never torn down)
// can run it more than once. The result must be trivially copyable; a child that fails to report
// gives a value-initialised T.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <type_traits>

namespace qzbench {

template <class F>
auto InChild(F&& run) -> std::invoke_result_t<F&> {
  using T = std::invoke_result_t<F&>;
  static_assert(std::is_trivially_copyable_v<T>);
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const T result = run();
    [[maybe_unused]] const auto n = ::write(fds[1], &result, sizeof result);
    std::fflush(stderr);
    ::_exit(0);  // the boot's process-wide state is not torn down
  }
  ::close(fds[1]);
  T result{};
  if (::read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = {};
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return result;
}

}  // namespace qzbench
