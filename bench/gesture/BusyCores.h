// Every core busy while a benchmark runs: one spinning child process per
// core, started by the constructor and killed by the destructor. The
// children only spin (no allocation, no library call), so forking a process
// that already has threads is safe here. Native builds only: under qemu-arm
// a forked emulator process breaks once it has threads.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

class BusyCores {
  public:
    explicit BusyCores(long count) {
        for (long i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (pid > 0) m_children.push_back(pid);
        }
        usleep(200000);  // let the scheduler spread them
    }
    ~BusyCores() {
        for (pid_t pid : m_children) kill(pid, SIGKILL);
        for (pid_t pid : m_children) waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    static long cores() { return sysconf(_SC_NPROCESSORS_ONLN); }

  private:
    std::vector<pid_t> m_children;
};
