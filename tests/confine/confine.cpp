// rvconfine: runs a program as a sandboxed or short host would, for the tests that play the
// plug-in there.
//   rvconfine [--refuse-populate ERRNO] [--from BYTES] [--address-space KIB] -- PROGRAM ARGS...
// --refuse-populate installs a system call filter that answers madvise(MADV_POPULATE_WRITE)
// with that error number, as a sandbox's filter does; with --from, only the calls on that many
// bytes or more, as a kernel short of memory for large blocks only; --address-space limits the
// process's
// address space (RLIMIT_AS) to that many KiB. Both hold across the exec of PROGRAM. Exit status
// 125 when the confinement cannot be set up.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr int kCannotConfine = 125;
constexpr unsigned kPopulateWrite = 23;  // MADV_POPULATE_WRITE

// The low and high words of a system call's argument, as the filter loads them (little-endian).
constexpr uint32_t low_word(int argument) {
  return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * static_cast<size_t>(argument));
}
constexpr uint32_t high_word(int argument) { return low_word(argument) + 4; }

bool refuse_populate(unsigned error, uint32_t from_bytes) {
  sock_filter rules[] = {
      // A call of another architecture's numbering is let through untouched.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 9),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_madvise, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word(2)),  // the advice
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPopulateWrite, 0, 5),
      // The length: 4 GiB or more, or its low word from the size given.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, high_word(1)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word(1)),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, from_bytes, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool limit_address_space(unsigned long kib) {
  const rlimit limit{kib * 1024, kib * 1024};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool number(const char* text, unsigned long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

int usage() {
  std::fputs(
      "usage: rvconfine [--refuse-populate ERRNO] [--from BYTES] [--address-space KIB] -- PROGRAM ARGS...\n",
      stderr);
  return kCannotConfine;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long populate_error = 0;
  unsigned long from_bytes = 0;
  unsigned long address_space = 0;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return usage();
    unsigned long* value = nullptr;
    if (std::strcmp(argv[i], "--refuse-populate") == 0) value = &populate_error;
    else if (std::strcmp(argv[i], "--from") == 0) value = &from_bytes;
    else if (std::strcmp(argv[i], "--address-space") == 0) value = &address_space;
    if (value == nullptr || !number(argv[i + 1], *value) || *value == 0) return usage();
    if (value == &from_bytes && from_bytes > UINT32_MAX) return usage();
  }
  if (i + 1 >= argc) return usage();
  // The limit first: setting it needs no system call the filter refuses, and the filter then
  // holds for everything the program does.
  if (address_space != 0 && !limit_address_space(address_space)) {
    std::perror("rvconfine: setrlimit");
    return kCannotConfine;
  }
  if (populate_error != 0 &&
      !refuse_populate(static_cast<unsigned>(populate_error), static_cast<uint32_t>(from_bytes))) {
    std::perror("rvconfine: seccomp");
    return kCannotConfine;
  }
  execv(argv[i + 1], argv + i + 1);
  std::perror("rvconfine: exec");
  return kCannotConfine;
}
