// Runs the photos of a benchmark in worker processes. The library keeps one
// picture at a time in process-wide state, so photos run side by side only in
// separate processes: each worker is forked before any cut runs in this one,
// takes every n-th job and sends its results back through a pipe.
#pragma once

#include <functional>
#include <vector>

constexpr int kJobFigures = 3;

struct JobResult {
    double figures[kJobFigures];  // what the job computed (its meaning is the caller's)
    double cpuSeconds;            // CPU time of the job's process while it ran, all threads
    int status;                   // 0 done, 1 failed (a file could not be read or written)
};

// Calls run(i) for every job i in [0, count), in `workers` processes (in this
// one when workers <= 1), and returns the results in job order. A worker
// that dies leaves its jobs' status at 2.
std::vector<JobResult> runJobs(int count, int workers, const std::function<JobResult(int)>& run);

// CPU time of this process so far, all its threads, in seconds.
double processCpuSeconds();
