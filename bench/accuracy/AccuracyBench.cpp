// Box-cut error against ground truth on the shared photo sets: our
// doSegmentationBB, cv::grabCut at full size and cv::grabCut at our working
// size, on every photo with the set's box. Prints one row per photo, the mean
// and median of each method, how many photos ours is more than 5 points worse
// than grabCut at full size, and the five worst photos.
//
//   bench_accuracy [DATA_DIR] [--loose | --boxes FILE | --all] [--ours] [--only NAME]
//                  [--dump DIR] [--jobs N] [--peer-cache FILE] [--rows] [--tsv FILE]
//
// The tight boxes (rects.tsv, 5 % larger than the object) are the default;
// --loose takes rects-loose.tsv (25 % larger and clipped, as a finger draws);
// --all runs the eight box sets of the shared data one after the other.
// The peer's figures are read from a cache file and computed only when
// missing there (see PeerCache.h); the photos run in worker processes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "AccuracySet.h"
#include "BoxCutters.h"
#include "ErrorMeasure.h"
#include "PeerCache.h"
#include "PhotoWorkers.h"

namespace {

constexpr int kWorst = 5;
// Ours is counted as far behind on a photo when its error exceeds grabCut's
// at full size by more than this many points.
constexpr double kFarBehind = 5.0;

// These values index Row::error, the figures of a JobResult, SetSummary's arrays and kMethodNames
// alike, and main copies figures 0 to 2 into a row by position, so a new method needs its place in
// each of them.
enum { kOurs = 0, kPeerFull = 1, kPeerWorking = 2, kMethodCount = 3 };
const char* const kMethodNames[kMethodCount] = {"ours", "grabCut full", "grabCut working"};

// An error cell: a percentage, or one of these.
constexpr double kFailed = -1.0;
// Both markers are negative, so a test against zero sets them apart from real percentages. kFailed
// equals the -1 that errorPercent returns when no pixel is counted and that the cache keeps for a
// failed peer cut, so those values pass through unchanged.
constexpr double kNotRun = -2.0;

constexpr const char* kTightBoxes = "rects.tsv";
constexpr const char* kLooseBoxes = "rects-loose.tsv";

// A box set: a folder of the data (relative to the data folder, empty for
// the folder itself) and its box table.
struct BoxSet {
    std::string folder, boxes;
    std::string name() const { return folder.empty() ? boxes : folder + "/" + boxes; }
};
const BoxSet kAllSets[] = {
    {"", kTightBoxes},
    {"", kLooseBoxes},
    {"framecut-bottom", kTightBoxes},
    {"framecut-side", kTightBoxes},
    {"coco", kTightBoxes},
    {"coco", kLooseBoxes},
    {"coco/framecut-bottom", kTightBoxes},
    {"coco/framecut-side", kTightBoxes},
};

struct Options {
    std::string dataDir = ZORVSE_ACCURACY_DIR;
    std::string boxes = kTightBoxes;
    std::string only;
    std::string dumpDir;
    std::string peerCache = ZORVSE_ACCURACY_PEER_CACHE;
    std::string tsv;
    bool all = false;
    bool oursOnly = false;
    bool rows = false;
    int jobs = 0;  // 0: chosen from the core count
};

void usage() {
    std::fprintf(
        stderr,
        "usage: bench_accuracy [DATA_DIR] [--loose | --boxes FILE | --all] [--ours] [--only NAME]\n"
        "                      [--dump DIR] [--jobs N] [--peer-cache FILE] [--rows] [--tsv FILE]\n"
        "  DATA_DIR          the photo set (default %s)\n"
        "  --loose           the loose boxes, DATA_DIR/%s (default DATA_DIR/%s)\n"
        "  --boxes FILE      another box table in DATA_DIR, same columns\n"
        "  --all             the eight box sets of DATA_DIR and its frame-cut and coco folders\n"
        "  --ours            compute no peer figure: the peer's columns show the cached ones\n"
        "                    and read '-' where none is cached\n"
        "  --only NAME       run the one photo NAME (in every set that has it)\n"
        "  --dump DIR        write our mask of each photo to DIR[/SET]/NAME.png (255 = object)\n"
        "  --jobs N          photos run side by side in N processes (default: half the cores,\n"
        "                    at most 8)\n"
        "  --peer-cache FILE the peer's figures, read and appended to (default %s)\n"
        "  --rows            with --all, the per-photo rows of every set too\n"
        "  --tsv FILE        write every photo's figures to FILE (set, name, ours, grabCut\n"
        "                    full, grabCut working, CPU seconds of our cut)\n",
        ZORVSE_ACCURACY_DIR, kLooseBoxes, kTightBoxes, ZORVSE_ACCURACY_PEER_CACHE);
}

// Reads the arguments left to right, so of --loose and --boxes the later one wins. False comes
// from an unknown option, a second directory, a bad job count, or an option whose value is missing
// because it stands last.
bool parseOptions(int argc, char** argv, Options& options) {
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = arg == "--only" || arg == "--dump" || arg == "--boxes" ||
                            arg == "--jobs" || arg == "--peer-cache" || arg == "--tsv";
        if (valued && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--only") options.only = value;
            if (arg == "--dump") options.dumpDir = value;
            if (arg == "--boxes") options.boxes = value;
            if (arg == "--peer-cache") options.peerCache = value;
            if (arg == "--tsv") options.tsv = value;
            if (arg == "--jobs") {
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                // strtol must have used the whole text: an empty value leaves end at the start,
                // and 8x leaves it at the x. Zero is refused because it stands for the automatic
                // choice in Options.
                if (end == value.c_str() || *end != '\0' || n < 1 || n > 256) return false;
                options.jobs = static_cast<int>(n);
            }
        } else if (arg == "--loose") {
            options.boxes = kLooseBoxes;
        } else if (arg == "--all") {
            options.all = true;
        } else if (arg == "--ours") {
            options.oursOnly = true;
        } else if (arg == "--rows") {
            options.rows = true;
        } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
            options.dataDir = arg;
            haveDir = true;
        } else {
            return false;
        }
    }
    return true;
}

// The set's name in the peer cache: its path relative to the default data
// folder when it lies inside it, else the path as given.
std::string cacheName(const std::string& dataDir, const BoxSet& set) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(ZORVSE_ACCURACY_DIR, ec);
    const fs::path dir = fs::weakly_canonical(fs::path(dataDir) / set.folder, ec);
    const fs::path rel = dir.lexically_relative(base);
    // With the default folder at /d, the folder /d/coco gives coco/rects.tsv, /d itself gives a
    // relative path of . and so plain rects.tsv, and /e gives ../e, which falls through to the
    // full path below.
    if (!rel.empty() && *rel.begin() != "..")
        return rel == "." ? set.boxes : (rel / set.boxes).generic_string();
    return (dir / set.boxes).generic_string();
}

struct Row {
    std::string name;
    int width, height;
    double error[kMethodCount];
    double cpuSeconds;  // our cut's
};

// dir is where the set's pictures are read; key names the set in the cache, the tables, the TSV
// file and the dump folders. entries must be final before any job starts, since jobs refer to it
// by index, and rows is filled after the jobs have ended.
struct SetRun {
    BoxSet set;
    std::string dir, key;
    std::vector<AccuracyEntry> entries;
    std::vector<Row> rows;
};

// Takes a copy because it sorts. An even count averages the two middle values: 1, 2, 4, 9 gives
// v[1] = 2 and v[2] = 4, so 3. The empty case must return early, as n / 2 - 1 would wrap around.
double median(std::vector<double> v) {
    if (v.empty()) return kFailed;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double mean(const std::vector<double>& v) {
    if (v.empty()) return kFailed;
    double sum = 0;
    for (double e : v) sum += e;
    return sum / static_cast<double>(v.size());
}

void printCell(double error) {
    // kNotRun has to be tested first, since it is below zero too.
    if (error == kNotRun)
        std::printf(" %15s", "-");
    else if (error < 0)
        std::printf(" %15s", "failed");
    else
        std::printf(" %15.2f", error);
}

void printHeader() {
    std::printf("%-26s %9s", "image", "size");
    for (const char* m : kMethodNames) std::printf(" %15s", m);
    std::printf("\n");
}

void printRow(const Row& row) {
    char size[24];
    std::snprintf(size, sizeof size, "%dx%d", row.width, row.height);
    std::printf("%-26s %9s", row.name.c_str(), size);
    for (double e : row.error) printCell(e);
    std::printf("\n");
}

// The figures of one set that the summaries print.
struct SetSummary {
    double mean[kMethodCount], median[kMethodCount];
    int done[kMethodCount];
    int farBehind = 0;  // photos where ours is more than kFarBehind points worse than full
    int compared = 0;   // photos with both figures
    double cpuSeconds = 0;
};

SetSummary summarise(const std::vector<Row>& rows) {
    SetSummary s{};
    for (int m = 0; m < kMethodCount; ++m) {
        std::vector<double> done;
        bool anyRun = false;
        for (const Row& r : rows) {
            anyRun = anyRun || r.error[m] != kNotRun;
            if (r.error[m] >= 0) done.push_back(r.error[m]);
        }
        // kNotRun results only when no row ran the method, which includes a set left without rows
        // by --only. Errors of 4, 6, failed and not run give done = {4, 6} and a mean of 5;
        // failures alone leave done empty and so give kFailed.
        s.mean[m] = anyRun ? mean(done) : kNotRun;
        s.median[m] = anyRun ? median(done) : kNotRun;
        s.done[m] = static_cast<int>(done.size());
    }
    for (const Row& r : rows) {
        s.cpuSeconds += r.cpuSeconds;
        if (r.error[kOurs] < 0 || r.error[kPeerFull] < 0) continue;
        ++s.compared;
        // The comparison adds 0 or 1 and is strict: against 7.0, an error of 12.0 is not counted
        // and 12.1 is.
        s.farBehind += r.error[kOurs] > r.error[kPeerFull] + kFarBehind;
    }
    return s;
}

void printSummary(const std::vector<Row>& rows) {
    const SetSummary s = summarise(rows);
    std::printf("%-26s %9s", "mean", "");
    for (double v : s.mean) printCell(v);
    std::printf("\n%-26s %9s", "median", "");
    for (double v : s.median) printCell(v);
    std::printf("\n");
    // done lacks failed and unrun cuts alike, so with --ours and a cache holding good figures for
    // 7 of 10 photos, the peer's lines say 3 of 10.
    for (int m = 0; m < kMethodCount; ++m)
        if (s.mean[m] != kNotRun && s.done[m] != static_cast<int>(rows.size()))
            std::printf("%s: %zu of %zu cuts failed or not run (left out of mean and median)\n",
                        kMethodNames[m], rows.size() - s.done[m], rows.size());
    std::printf("ours more than %.0f points worse than grabCut full: %d of %d photos\n", kFarBehind,
                s.farBehind, s.compared);
    std::printf("CPU time of our cuts: %.2f s\n", s.cpuSeconds);

    for (int m = 0; m < kMethodCount; ++m) {
        if (s.mean[m] == kNotRun) continue;
        std::vector<const Row*> order;
        for (const Row& r : rows) order.push_back(&r);
        // Sorting pointers leaves the rows themselves in table order. Stability keeps equal errors
        // in that order too, and the negative markers sink behind every real percentage.
        std::stable_sort(order.begin(), order.end(),
                         [m](const Row* a, const Row* b) { return a->error[m] > b->error[m]; });
        std::printf("worst, %s:", kMethodNames[m]);
        for (int i = 0; i < kWorst && i < static_cast<int>(order.size()); ++i) {
            const Row& r = *order[i];
            std::printf("%s %s %.2f", i ? "," : "", r.name.c_str(), r.error[m]);
            if (m == kOurs && r.error[kPeerFull] >= 0)
                std::printf(" (full %.2f)", r.error[kPeerFull]);
        }
        std::printf("\n");
    }
}

// Condenses each set to one line by calling summarise again. The closing line adds up only the
// far-behind counts and CPU seconds and leaves the other columns blank. The heading ">5 worse" is
// fixed text and has to follow kFarBehind if that changes.
void printSetTable(const std::vector<SetRun>& runs) {
    std::printf("\n%-30s %6s %8s %8s %8s %8s %8s %8s\n", "set", "photos", "ours", "median", "full",
                "working", ">5 worse", "CPU s");
    double cpu = 0;
    int far = 0;
    for (const SetRun& run : runs) {
        const SetSummary s = summarise(run.rows);
        std::printf("%-30s %6zu", run.key.c_str(), run.rows.size());
        for (double v : {s.mean[kOurs], s.median[kOurs], s.mean[kPeerFull], s.mean[kPeerWorking]})
            v < 0 ? std::printf(" %8s", v == kNotRun ? "-" : "failed") : std::printf(" %8.2f", v);
        std::printf(" %8d %8.2f\n", s.farBehind, s.cpuSeconds);
        cpu += s.cpuSeconds;
        far += s.farBehind;
    }
    std::printf("%-30s %6s %8s %8s %8s %8s %8d %8.2f\n", "all", "", "", "", "", "", far, cpu);
}

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that, and
    // a single core, into 1 job. Six cores give 3, and 32 give 16, cut to 8.
    return std::max(1, std::min(8, static_cast<int>(cores / 2)));
}

}  // namespace

// Works in phases that must keep their order: box tables and cached figures are read, the jobs
// run, their results are checked and stored, and then the tables are printed. The exit status is 2
// for bad arguments and 1 when a table, photo, worker or output file fails or one of our cuts
// gives no figure.
int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    std::vector<SetRun> runs;
    if (options.all)
        for (const BoxSet& set : kAllSets) runs.push_back({set, "", "", {}, {}});
    else
        runs.push_back({{"", options.boxes}, "", "", {}, {}});

    // The jobs: every photo of every set.
    struct Job {
        int run, entry;
        PeerFigures peer;
        bool peerCached;
    };
    std::vector<Job> jobs;
    PeerCache cache(options.peerCache);
    std::string error;
    for (int r = 0; r < static_cast<int>(runs.size()); ++r) {
        SetRun& run = runs[r];
        run.dir = run.set.folder.empty() ? options.dataDir : options.dataDir + "/" + run.set.folder;
        run.key = cacheName(options.dataDir, run.set);
        if (!readAccuracyEntries(run.dir, run.set.boxes, run.entries, error)) {
            std::fprintf(stderr, "bench_accuracy: %s\n", error.c_str());
            return 1;
        }
        // With --all a set may lack the photo; it then adds no jobs, and the run goes on with the
        // other sets.
        if (!options.only.empty())
            run.entries.erase(
                std::remove_if(run.entries.begin(), run.entries.end(),
                               [&](const AccuracyEntry& e) { return e.name != options.only; }),
                run.entries.end());
        for (int e = 0; e < static_cast<int>(run.entries.size()); ++e) {
            Job job{r, e, {}, false};
            // Looked up here, before any worker is forked, so the workers carry the answer in
            // their copy of jobs and need no access to the cache.
            job.peerCached = cache.find(run.key, run.entries[e], job.peer);
            jobs.push_back(job);
        }
    }
    // readAccuracyEntries refuses a table without rows, so only the --only filter can leave the
    // list empty, and the message can name the photo.
    if (jobs.empty()) {
        std::fprintf(stderr, "bench_accuracy: no photo named %s\n", options.only.c_str());
        return 1;
    }
    // cv::imwrite creates no folders, so they are made before the long part starts. With --all the
    // path includes the key, which ends in the table's name: coco/rects.tsv and
    // coco/rects-loose.tsv can list the same photos and would otherwise overwrite each other's
    // masks.
    if (!options.dumpDir.empty()) {
        for (const SetRun& run : runs) {
            std::error_code ec;
            const std::string dir = options.all ? options.dumpDir + "/" + run.key : options.dumpDir;
            std::filesystem::create_directories(dir, ec);
            if (ec) {
                std::fprintf(stderr, "bench_accuracy: cannot create %s\n", dir.c_str());
                return 1;
            }
        }
    }

    // With more than one worker this runs in a forked child, where a change to a captured variable
    // would never reach the parent. It therefore only reads the shared lists and sends its outcome
    // back in the JobResult.
    const auto runJob = [&](int i) {
        const Job& job = jobs[i];
        const SetRun& run = runs[job.run];
        const AccuracyEntry& entry = run.entries[job.entry];
        // Ours counts as failed until a figure replaces it, the peer as not run. Status 0 means
        // fine and 1 a file problem; runJobs presets 2 for a job that never reported.
        JobResult result{{kFailed, kNotRun, kNotRun}, 0, 0};
        AccuracySample sample;
        std::string problem;
        if (!loadAccuracySample(run.dir, entry, sample, problem)) {
            std::fprintf(stderr, "bench_accuracy: %s\n", problem.c_str());
            result.status = 1;
            return result;
        }
        // CPU time rather than elapsed time, so waiting for a core shared with other workers is
        // not counted. The span covers the whole of cutOurs, including its pixel conversion and
        // deinitSegmentation, but not the loading of the photo.
        const double start = processCpuSeconds();
        const cv::Mat object = cutOurs(sample.bgr, entry);
        result.cpuSeconds = processCpuSeconds() - start;
        result.figures[kOurs] = object.empty() ? kFailed : errorPercent(object, sample.gt);
        if (!options.dumpDir.empty() && !object.empty()) {
            const std::string file =
                (options.all ? options.dumpDir + "/" + run.key : options.dumpDir) + "/" +
                entry.name + ".png";
            if (!cv::imwrite(file, object)) {
                std::fprintf(stderr, "bench_accuracy: cannot write %s\n", file.c_str());
                result.status = 1;
            }
        }
        if (job.peerCached) {
            result.figures[kPeerFull] = job.peer.full;
            result.figures[kPeerWorking] = job.peer.working;
        } else if (!options.oursOnly) {
            const cv::Mat full = cutPeerFull(sample.bgr, entry);
            const cv::Mat working = cutPeerWorking(sample.bgr, entry);
            result.figures[kPeerFull] = full.empty() ? kFailed : errorPercent(full, sample.gt);
            result.figures[kPeerWorking] =
                working.empty() ? kFailed : errorPercent(working, sample.gt);
        }
        return result;
    };
    const int workers = options.jobs > 0 ? options.jobs : defaultJobs();
    const std::vector<JobResult> results = runJobs(static_cast<int>(jobs.size()), workers, runJob);

    bool failed = false;
    // results[i] belongs to jobs[i] whichever process ran it, and the jobs go set by set in table
    // order, so the rows of a run come out in table order too.
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        SetRun& run = runs[job.run];
        const AccuracyEntry& entry = run.entries[job.entry];
        const JobResult& r = results[i];
        // The run ends at the first such job without printing tables, but the peer figures
        // computed for jobs before it are already in the cache file and need not be computed
        // again.
        if (r.status != 0) {
            std::fprintf(stderr, "bench_accuracy: %s %s: %s\n", run.key.c_str(), entry.name.c_str(),
                         r.status == 1 ? "a file could not be read or written"
                                       : "its worker process stopped");
            return 1;
        }
        // A failed cut of ours does not stop the run: it shows as failed in the tables and only
        // changes the exit status at the end.
        failed = failed || r.figures[kOurs] < 0;
        // Only the parent appends, so workers never write to the file at the same time. A failed
        // peer cut is stored too, as -1, and is not tried again.
        if (!job.peerCached && r.figures[kPeerFull] != kNotRun &&
            !cache.add(run.key, entry, {r.figures[kPeerFull], r.figures[kPeerWorking]})) {
            std::fprintf(stderr, "bench_accuracy: cannot write %s\n", cache.path().c_str());
            return 1;
        }
        run.rows.push_back({entry.name,
                            entry.width,
                            entry.height,
                            {r.figures[0], r.figures[1], r.figures[2]},
                            r.cpuSeconds});
    }

    std::printf(
        "error %% of the counted pixels (gt != 128); peer = cv::grabCut, %d iterations, "
        "at full size and at our working size\n",
        kPeerIterations);
    for (const SetRun& run : runs) {
        std::printf("\nboxes %s (%s/%s)\n", run.key.c_str(), run.dir.c_str(),
                    run.set.boxes.c_str());
        if (!options.all || options.rows) {
            printHeader();
            for (const Row& row : run.rows) printRow(row);
        }
        printSummary(run.rows);
    }
    if (options.all) printSetTable(runs);

    if (!options.tsv.empty()) {
        std::ofstream out(options.tsv);
        // The markers are written as plain numbers, so a reader of the file has to take -1 as
        // failed and -2 as not run.
        out << "set\tname\tours\tfull\tworking\tcpu_s\n";
        for (const SetRun& run : runs)
            for (const Row& row : run.rows)
                out << run.key << '\t' << row.name << '\t' << row.error[kOurs] << '\t'
                    << row.error[kPeerFull] << '\t' << row.error[kPeerWorking] << '\t'
                    << row.cpuSeconds << '\n';
        if (!out) {
            std::fprintf(stderr, "bench_accuracy: cannot write %s\n", options.tsv.c_str());
            return 1;
        }
    }
    return failed ? 1 : 0;
}
