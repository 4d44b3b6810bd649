// pellix: platform services for Orra Studio over standard input and output,
// one JSON request per line in, one JSON reply per line out.

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "pellix/loop/MediaModule.hpp"
#include "pellix/loop/Operations.hpp"
#include "pellix/loop/RequestLoop.hpp"

int main() {
  // A client that goes away must not kill the program in the middle of a
  // reply; it ends when its input does.
  std::signal(SIGPIPE, SIG_IGN);
  // Replies go out on a private copy of standard output; descriptors 1 and
  // 2 point at /dev/null, so no library's message reaches the client's pipe
  // or standard error.
  const int replies = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) ::close(null);
  }
  pellix::Operations operations(pellix::loadPdfTextModule, pellix::loadMediaModule);
  pellix::RequestLoop(operations).run(STDIN_FILENO, replies);
  return 0;
}
