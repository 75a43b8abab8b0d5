/*
 * Runs the work on a thread of its own and waits for it, so the caller's thread keeps its
 * capabilities.
 */
#include "ordinary_user.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Capabilities are held per thread: this drops them for the calling one only.
void dropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return;
  const __u32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  // Only the effective set is cleared, and these three capabilities all lie in the first 32-bit
  // word.
  data[0].effective &= ~overrides;
  syscall(SYS_capset, &header, data);
}

}  // namespace

void RunAsOrdinaryUser(const std::function<void()>& work) {
  std::thread thread([&work] {
    if (geteuid() == 0) dropPermissionOverride();
    work();
  });
  thread.join();
}
