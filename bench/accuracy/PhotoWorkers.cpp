/*
 * Spreads numbered jobs over forked processes and returns their results in job order. Each worker
 * takes a fixed share of the jobs and sends one Message per job through its own pipe; the parent
 * polls the pipes until all are closed. As each worker is a process, processCpuSeconds called
 * there counts that worker's time alone.
 */
#include "PhotoWorkers.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// Sent as raw bytes, so JobResult must stay free of pointers and of members that own memory.
struct Message {
    int job;
    JobResult result;
};

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void workerMain(int id, int workers, int count, int fd,
                             const std::function<JobResult(int)>& run) {
    // With 10 jobs and 4 workers, worker 1 takes jobs 1, 5 and 9.
    for (int i = id; i < count; i += workers) {
        const Message m{i, run(i)};
        if (!writeAll(fd, &m, sizeof m)) _exit(1);
    }
    close(fd);
    // _exit does not flush stdio, so it is done by hand.
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<JobResult> runJobs(int count, int workers, const std::function<JobResult(int)>& run) {
    // Status 2 remains for a job whose worker ends before reporting it.
    std::vector<JobResult> results(static_cast<size_t>(count), JobResult{{0, 0, 0}, 0, 2});
    if (workers > count) workers = count;
    if (workers <= 1) {
        for (int i = 0; i < count; ++i) results[i] = run(i);
        return results;
    }
    // Output still buffered here would be copied into each child and printed again by its flush.
    std::fflush(nullptr);
    std::vector<pollfd> pipes;
    std::vector<pid_t> children;
    for (int id = 0; id < workers; ++id) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            for (const pollfd& p : pipes) close(p.fd);
            workerMain(id, workers, count, fds[1], run);
        }
        // While the parent held this write end, the pipe would never report its end and the loop
        // below would not finish.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        children.push_back(pid);
        pipes.push_back({fds[0], POLLIN, 0});
    }
    // Partial messages are kept per pipe until they are whole.
    std::vector<std::vector<char>> pending(pipes.size());
    size_t open = pipes.size();
    while (open > 0) {
        if (poll(pipes.data(), pipes.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < pipes.size(); ++k) {
            if (pipes[k].fd < 0 || pipes[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(pipes[k].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(pipes[k].fd);
                // poll skips negative descriptors, and keeping the slot keeps pipes and pending in
                // step.
                pipes[k].fd = -1;
                --open;
                continue;
            }
            std::vector<char>& bytes = pending[k];
            bytes.insert(bytes.end(), buffer, buffer + n);
            size_t used = 0;
            for (; bytes.size() - used >= sizeof(Message); used += sizeof(Message)) {
                Message m;
                std::copy_n(bytes.data() + used, sizeof m, reinterpret_cast<char*>(&m));
                if (m.job >= 0 && m.job < count) results[m.job] = m.result;
            }
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    // Jobs of workers that could not be started run here.
    const int started = static_cast<int>(children.size());
    // With 4 workers planned and 2 started, jobs whose i % 4 is 2 or 3 run here.
    for (int i = 0; i < count; ++i)
        if (started == 0 || i % workers >= started) results[i] = run(i);
    return results;
}
