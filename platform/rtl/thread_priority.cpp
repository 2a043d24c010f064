#include "platform/rtl/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

void LowerThisThreadsPriority() {
  // On Linux the nice value belongs to each thread: PRIO_PROCESS with a thread id.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}
