// Refinement after the box, measured with the simulated user of the
// interactive-segmentation literature: the set's box, then one click at a
// time at the deepest point of the largest mistake (a foreground brush where
// the object is missed, a background brush where background is taken), until
// 20 interactions. Ours runs through the host kit, cv::grabCut through the
// same robot as the peer. Prints per photo and as means the interactions to
// IoU 0.85 and 0.90 (NoC, 20 when never) and the IoU after the box, 3 and 5
// interactions, and every photo where clicks in a row changed nothing.
//
//   bench_refine [DATA_DIR] [--boxes FILE] [--ours] [--only NAME] [--jobs N]
//                [--cache FILE | --no-cache] [--trace]
//
// Photos run in parallel worker processes. The peer's sessions are kept in a
// cache file: they never change for fixed inputs.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AccuracySet.h"
#include "PeerCache.h"
#include "Session.h"

namespace {

// A stall: this many clicks in a row that leave the IoU as it was ...
constexpr int kStallClicks = 3;
// ... while more than this share of the counted pixels is wrong.
constexpr double kStallError = 5.0;
// Bumped whenever the robot or the peer's protocol changes: old cache lines
// are then ignored.
constexpr const char* kProtocol = "refine-v2";

struct Options {
    std::string dataDir = ZORVSE_ACCURACY_DIR;
    std::string boxes = "rects.tsv";
    std::string only;
    std::string cache = ZORVSE_REFINE_CACHE;
    bool oursOnly = false;
    bool trace = false;
    int jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2);
};

void usage() {
    std::fprintf(
        stderr,
        "usage: bench_refine [DATA_DIR] [--boxes FILE] [--ours] [--only NAME] [--jobs N]\n"
        "                    [--cache FILE | --no-cache] [--trace]\n"
        "  DATA_DIR     the photo set (default %s)\n"
        "  --boxes FILE the box table in DATA_DIR (default rects.tsv)\n"
        "  --ours       run our sessions only (the peer's come from the cache when there)\n"
        "  --only NAME  the one photo NAME\n"
        "  --jobs N     worker processes (default half the cores)\n"
        "  --cache FILE the peer's cached sessions (default %s)\n"
        "  --no-cache   neither read nor write the cache\n"
        "  --trace      also print every session's IoU after each interaction\n",
        ZORVSE_ACCURACY_DIR, ZORVSE_REFINE_CACHE);
}

bool parseOptions(int argc, char** argv, Options& o) {
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--boxes" && hasValue) {
            o.boxes = argv[++i];
        } else if (arg == "--only" && hasValue) {
            o.only = argv[++i];
        } else if (arg == "--cache" && hasValue) {
            o.cache = argv[++i];
        } else if (arg == "--jobs" && hasValue) {
            o.jobs = std::atoi(argv[++i]);
            if (o.jobs < 1) return false;
        } else if (arg == "--no-cache") {
            o.cache.clear();
        } else if (arg == "--ours") {
            o.oursOnly = true;
        } else if (arg == "--trace") {
            o.trace = true;
        } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
            o.dataDir = arg;
            haveDir = true;
        } else {
            return false;
        }
    }
    return true;
}

enum Method { kOurs = 0, kPeer = 1, kMethods = 2 };
constexpr const char* kMethodNames[kMethods] = {"ours", "grabCut"};

struct Task {
    size_t entry;
    Method method;
};

// One session in this process, as one line.
std::string runTask(const Options& o, const AccuracyEntry& entry, Method method) {
    AccuracySample sample;
    std::string error;
    Trace trace;
    trace.name = entry.name;
    trace.failed = true;
    if (loadAccuracySample(o.dataDir, entry, sample, error)) {
        const std::unique_ptr<Refiner> refiner =
            method == kOurs ? makeOurRefiner() : makePeerRefiner();
        trace = runSession(*refiner, sample, entry, kMaxInteractions);
    } else {
        std::fprintf(stderr, "bench_refine: %s\n", error.c_str());
    }
    return encodeTrace(trace);
}

// Runs the tasks in at most `jobs` child processes at a time; the parent
// itself never touches the library or OpenCV's threads, so forking is safe.
std::vector<Trace> runTasks(const Options& o, const std::vector<AccuracyEntry>& entries,
                            const std::vector<Task>& tasks) {
    std::vector<Trace> traces(tasks.size());
    struct Child {
        size_t task;
        int pipe;
    };
    std::map<pid_t, Child> running;
    size_t next = 0;
    auto collect = [&](pid_t pid, int status) {
        const Child child = running.at(pid);
        running.erase(pid);
        std::string line;
        char buffer[4096];
        ssize_t n;
        while ((n = read(child.pipe, buffer, sizeof buffer)) > 0) line.append(buffer, n);
        close(child.pipe);
        Trace& trace = traces[child.task];
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decodeTrace(line, trace)) {
            trace = Trace{};
            trace.name = entries[tasks[child.task].entry].name;
            trace.failed = true;
        }
    };
    while (next < tasks.size() || !running.empty()) {
        while (next < tasks.size() && static_cast<int>(running.size()) < o.jobs) {
            int fds[2];
            if (pipe(fds) != 0) break;
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                const std::string line =
                    runTask(o, entries[tasks[next].entry], tasks[next].method) + "\n";
                const bool written =
                    write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
                _exit(written ? 0 : 1);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                break;
            }
            running[pid] = Child{next++, fds[0]};
        }
        // A child's line fits the pipe's buffer, so it can always finish first.
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (running.count(pid)) collect(pid, status);
    }
    return traces;
}

struct Figures {
    int noc85 = 0, noc90 = 0, stall = 0;
    double iou1 = 0, iou3 = 0, iou5 = 0;
};

Figures figuresOf(const Trace& t) {
    return Figures{interactionsTo(t, 0.85, kMaxInteractions),
                   interactionsTo(t, 0.90, kMaxInteractions),
                   longestStall(t, kStallError),
                   iouAfter(t, 1),
                   iouAfter(t, 3),
                   iouAfter(t, 5)};
}

void printCells(const Trace* t) {
    if (t == nullptr) {
        std::printf(" | %5s %5s %6s %6s %6s %5s", "-", "-", "-", "-", "-", "-");
        return;
    }
    if (t->failed) {
        std::printf(" | %-38s", "failed");
        return;
    }
    const Figures f = figuresOf(*t);
    std::printf(" | %5d %5d %6.3f %6.3f %6.3f %5d", f.noc85, f.noc90, f.iou1, f.iou3, f.iou5,
                f.stall);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) {
        usage();
        return 2;
    }
    std::vector<AccuracyEntry> entries;
    std::string error;
    if (!readAccuracyEntries(o.dataDir, o.boxes, entries, error)) {
        std::fprintf(stderr, "bench_refine: %s\n", error.c_str());
        return 1;
    }
    if (!o.only.empty()) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const AccuracyEntry& e) { return e.name != o.only; }),
                      entries.end());
        if (entries.empty()) {
            std::fprintf(stderr, "bench_refine: no photo named %s\n", o.only.c_str());
            return 1;
        }
    }
    std::error_code ec;
    const std::string setKey = std::filesystem::weakly_canonical(o.dataDir, ec).string();
    PeerCache cache(o.cache, std::string(kProtocol) + "\t" + setKey + "\t" + o.boxes);

    // traces[m][e]: the session of method m on entry e, or none.
    std::vector<std::vector<Trace>> traces(kMethods, std::vector<Trace>(entries.size()));
    std::vector<std::vector<bool>> have(kMethods, std::vector<bool>(entries.size(), false));
    std::vector<Task> tasks;
    for (size_t e = 0; e < entries.size(); ++e) {
        tasks.push_back({e, kOurs});
        if (cache.find(entries[e].name, traces[kPeer][e]))
            have[kPeer][e] = true;
        else if (!o.oursOnly)
            tasks.push_back({e, kPeer});
    }
    const std::vector<Trace> done = runTasks(o, entries, tasks);
    bool failed = false, cacheFailed = false;
    for (size_t k = 0; k < tasks.size(); ++k) {
        traces[tasks[k].method][tasks[k].entry] = done[k];
        have[tasks[k].method][tasks[k].entry] = true;
        failed = failed || done[k].failed;
        if (tasks[k].method == kPeer) cacheFailed = !cache.add(done[k]) || cacheFailed;
    }
    if (cacheFailed) std::fprintf(stderr, "bench_refine: cannot write %s\n", o.cache.c_str());

    std::printf(
        "simulated user on %s/%s: box, then brush clicks of radius max(3, 1 %% of the "
        "longer side), at most %d interactions\n",
        o.dataDir.c_str(), o.boxes.c_str(), kMaxInteractions);
    std::printf(
        "NoC = interactions to IoU 0.85 / 0.90 (box = 1); IoU after 1 (box), 3, 5; "
        "stall = most clicks in a row leaving IoU unchanged with error > %.0f %%\n",
        kStallError);
    std::printf("%-26s | %5s %5s %6s %6s %6s %5s | %5s %5s %6s %6s %6s %5s\n", "", "ours", "", "",
                "", "", "", "peer", "", "", "", "", "");
    std::printf("%-26s | %5s %5s %6s %6s %6s %5s | %5s %5s %6s %6s %6s %5s\n", "image", "NoC85",
                "NoC90", "IoU1", "IoU3", "IoU5", "stall", "NoC85", "NoC90", "IoU1", "IoU3", "IoU5",
                "stall");
    Figures sum[kMethods];
    int counted[kMethods] = {0, 0};
    std::vector<std::string> stalls[kMethods];
    for (size_t e = 0; e < entries.size(); ++e) {
        std::printf("%-26s", entries[e].name.c_str());
        for (int m = 0; m < kMethods; ++m) {
            const Trace* t = have[m][e] ? &traces[m][e] : nullptr;
            printCells(t);
            if (t == nullptr || t->failed) continue;
            const Figures f = figuresOf(*t);
            ++counted[m];
            sum[m].noc85 += f.noc85;
            sum[m].noc90 += f.noc90;
            sum[m].iou1 += f.iou1;
            sum[m].iou3 += f.iou3;
            sum[m].iou5 += f.iou5;
            if (f.stall >= kStallClicks) stalls[m].push_back(entries[e].name);
        }
        std::printf("\n");
    }
    std::printf("%-26s", "mean");
    for (int m = 0; m < kMethods; ++m) {
        const double n = counted[m];
        if (n == 0) {
            printCells(nullptr);
            continue;
        }
        std::printf(" | %5.2f %5.2f %6.3f %6.3f %6.3f %5zu", sum[m].noc85 / n, sum[m].noc90 / n,
                    sum[m].iou1 / n, sum[m].iou3 / n, sum[m].iou5 / n, stalls[m].size());
    }
    std::printf("\n");
    for (int m = 0; m < kMethods; ++m) {
        std::printf("%s: %d sessions; stalled (%d clicks or more):", kMethodNames[m], counted[m],
                    kStallClicks);
        for (const std::string& name : stalls[m]) std::printf(" %s", name.c_str());
        std::printf("%s\n", stalls[m].empty() ? " none" : "");
    }
    if (o.trace) {
        for (int m = 0; m < kMethods; ++m)
            for (size_t e = 0; e < entries.size(); ++e) {
                if (!have[m][e] || traces[m][e].failed) continue;
                std::printf("%s %s:", kMethodNames[m], entries[e].name.c_str());
                for (double v : traces[m][e].iou) std::printf(" %.3f", v);
                std::printf("\n  clicks:");
                const std::vector<int>& c = traces[m][e].clicks;
                for (size_t k = 0; k + 2 < c.size(); k += 3)
                    std::printf(" %s %d,%d", c[k + 2] ? "fg" : "bg", c[k], c[k + 1]);
                std::printf("\n");
            }
    }
    return failed ? 1 : 0;
}
