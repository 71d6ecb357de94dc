// Box-cut error against ground truth on the shared photo set: our
// doSegmentationBB, cv::grabCut at full size and cv::grabCut at our working
// size, on every photo with the set's box. Prints one row per photo, the mean
// and median of each method, and each method's five worst photos.
//
//   bench_accuracy [DATA_DIR] [--loose | --boxes FILE] [--ours] [--only NAME] [--dump DIR]
//
// The tight boxes (rects.tsv, 5 % larger than the object) are the default;
// --loose takes rects-loose.tsv (25 % larger and clipped, as a finger draws).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "AccuracySet.h"
#include "BoxCutters.h"
#include "ErrorMeasure.h"

namespace {

// Upper limit for each list of worst photos; with fewer rows the list is just shorter.
constexpr int kWorst = 5;

// One column of the table. cut takes the photo and its box entry and returns a mask of the photo's
// size, or an empty Mat when it failed, which main records as -1.
struct Method {
    const char* name;
    cv::Mat (*cut)(const cv::Mat&, const AccuracyEntry&);
};
// The order matters: --ours runs only the first entry and --dump writes the mask of index 0, so
// our cut has to stay first. The rows, the header and the summary all use this index.
const Method kMethods[] = {
    {"ours", cutOurs},
    {"grabCut full", cutPeerFull},
    {"grabCut working", cutPeerWorking},
};
constexpr int kMethodCount = sizeof kMethods / sizeof kMethods[0];

constexpr const char* kTightBoxes = "rects.tsv";
constexpr const char* kLooseBoxes = "rects-loose.tsv";

struct Options {
    std::string dataDir = ZORVSE_ACCURACY_DIR;
    std::string boxes = kTightBoxes;
    std::string only;
    std::string dumpDir;
    bool oursOnly = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: bench_accuracy [DATA_DIR] [--loose | --boxes FILE] [--ours] [--only NAME]\n"
                 "                      [--dump DIR]\n"
                 "  DATA_DIR     the photo set (default %s)\n"
                 "  --loose      the loose boxes, DATA_DIR/%s (default DATA_DIR/%s)\n"
                 "  --boxes FILE another box table in DATA_DIR, same columns\n"
                 "  --ours       our cut only (the peer's columns read '-')\n"
                 "  --only NAME  run the one photo NAME\n"
                 "  --dump DIR   write our mask of each photo to DIR/NAME.png (255 = object)\n",
                 ZORVSE_ACCURACY_DIR, kLooseBoxes, kTightBoxes);
}

// Fills options from the arguments, or returns false so that main prints the usage and exits with
// 2. --loose and --boxes set the same field, so the later one wins. A second directory, an empty
// argument or an unknown flag is refused.
bool parseOptions(int argc, char** argv, Options& options) {
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails this test, matches no later branch
        // because of its dash, and ends in the return false below.
        if ((arg == "--only" || arg == "--dump" || arg == "--boxes") && i + 1 < argc) {
            (arg == "--only" ? options.only : arg == "--dump" ? options.dumpDir : options.boxes) =
                argv[++i];
        } else if (arg == "--loose") {
            options.boxes = kLooseBoxes;
        } else if (arg == "--ours") {
            options.oursOnly = true;
        } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
            options.dataDir = arg;
            haveDir = true;
        } else {
            return false;
        }
    }
    return true;
}

// Error in percent of one method on one photo; -1 when its cut failed, -2
// when it was not run (--ours).
struct Row {
    std::string name;
    int width, height;
    double error[kMethodCount];
};

// Takes the vector by value, so sorting leaves the caller's order alone. An even count averages
// the two middle values: 1, 2, 4, 10 gives 0.5 * (2 + 4) = 3. An empty list gives -1, which
// printCell shows as failed.
double median(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Stored and passed on as it is, never calculated with, so printCell can compare it with ==.
constexpr double kNotRun = -2.0;

// kNotRun is negative too, so it has to be tested before the general error < 0 case, or a skipped
// method would read as failed.
void printCell(double error) {
    if (error == kNotRun)
        std::printf(" %15s", "-");
    else if (error < 0)
        std::printf(" %15s", "failed");
    else
        std::printf(" %15.2f", error);
}

// Prints mean, median, failure counts and worst photos from the finished rows. Methods with an
// index of methodsRun or more were skipped: they keep their column with a dash but get no failure
// line and no worst list.
void printSummary(const std::vector<Row>& rows, int methodsRun) {
    std::vector<double> done[kMethodCount];
    // Both markers are negative, so only real percentages get into done. A perfect cut with error
    // 0 still counts.
    for (const Row& r : rows)
        for (int m = 0; m < kMethodCount; ++m)
            if (r.error[m] >= 0) done[m].push_back(r.error[m]);
    std::printf("%-22s %9s", "mean", "");
    for (int m = 0; m < kMethodCount; ++m) {
        double sum = 0;
        for (double e : done[m]) sum += e;
        // The skipped case is tested first because a skipped method has an empty list as well and
        // would otherwise read as failed. The empty test then keeps the division from a zero
        // count.
        printCell(m >= methodsRun     ? kNotRun
                  : done[m].empty() ? -1.0
                                    : sum / static_cast<double>(done[m].size()));
    }
    std::printf("\n%-22s %9s", "median", "");
    for (int m = 0; m < kMethodCount; ++m) printCell(m >= methodsRun ? kNotRun : median(done[m]));
    std::printf("\n");
    for (int m = 0; m < methodsRun; ++m)
        if (done[m].size() != rows.size())
            std::printf("%s: %zu of %zu cuts failed (left out of mean and median)\n",
                        kMethods[m].name, rows.size() - done[m].size(), rows.size());

    // Sorts pointers, so rows keeps its order for the next method. Failed photos carry -1 and sink
    // to the end, and photos with equal errors stay in table order.
    for (int m = 0; m < methodsRun; ++m) {
        std::vector<const Row*> order;
        for (const Row& r : rows) order.push_back(&r);
        std::stable_sort(order.begin(), order.end(), [m](const Row* a, const Row* b) {
            return a->error[m] > b->error[m];
        });
        std::printf("\nworst, %s:", kMethods[m].name);
        for (int i = 0; i < kWorst && i < static_cast<int>(order.size()); ++i)
            std::printf("%s %s %.2f", i ? "," : "", order[i]->name.c_str(), order[i]->error[m]);
    }
    std::printf("\n");
}

}  // namespace

// Exit status: 2 for bad arguments, 1 when input, output or any cut failed, 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    std::vector<AccuracyEntry> entries;
    std::string error;
    if (!readAccuracyEntries(options.dataDir, options.boxes, entries, error)) {
        std::fprintf(stderr, "bench_accuracy: %s\n", error.c_str());
        return 1;
    }
    if (!options.only.empty()) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const AccuracyEntry& e) { return e.name != options.only; }),
                      entries.end());
        if (entries.empty()) {
            std::fprintf(stderr, "bench_accuracy: no photo named %s\n", options.only.c_str());
            return 1;
        }
    }
    // Done before the first cut, so an unusable directory ends the run at once and not after a
    // long computation. A directory that already exists is no error here.
    if (!options.dumpDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.dumpDir, ec);
        if (ec) {
            std::fprintf(stderr, "bench_accuracy: cannot create %s\n", options.dumpDir.c_str());
            return 1;
        }
    }

    std::printf("error %% of the counted pixels (gt != 128); boxes %s; peer = cv::grabCut, %d "
                "iterations, at full size and at our working size\n",
                options.boxes.c_str(), kPeerIterations);
    const int methodsRun = options.oursOnly ? 1 : kMethodCount;
    std::printf("%-22s %9s", "image", "size");
    for (const Method& m : kMethods) std::printf(" %15s", m.name);
    std::printf("\n");

    std::vector<Row> rows;
    bool failed = false;
    for (const AccuracyEntry& entry : entries) {
        AccuracySample sample;
        // A photo that cannot be loaded ends the run, whereas a failed cut is only recorded and
        // the next photo follows.
        if (!loadAccuracySample(options.dataDir, entry, sample, error)) {
            std::fprintf(stderr, "bench_accuracy: %s\n", error.c_str());
            return 1;
        }
        // The empty braces zero the errors; the two loops below then overwrite every one, the
        // first for skipped methods and the second for those that run.
        Row row{entry.name, entry.width, entry.height, {}};
        for (int m = methodsRun; m < kMethodCount; ++m) row.error[m] = kNotRun;
        for (int m = 0; m < methodsRun; ++m) {
            const cv::Mat object = kMethods[m].cut(sample.bgr, entry);
            row.error[m] = object.empty() ? -1.0 : errorPercent(object, sample.gt);
            failed = failed || object.empty();
            // The tests run left to right, so imwrite is reached only for our own mask, with
            // --dump given and a cut that delivered.
            if (m == 0 && !options.dumpDir.empty() && !object.empty() &&
                !cv::imwrite(options.dumpDir + "/" + entry.name + ".png", object)) {
                std::fprintf(stderr, "bench_accuracy: cannot write %s/%s.png\n",
                             options.dumpDir.c_str(), entry.name.c_str());
                return 1;
            }
        }
        // 24 bytes hold the longest possible text: two ints of up to 11 characters, the x and the
        // closing zero.
        char size[24];
        std::snprintf(size, sizeof size, "%dx%d", row.width, row.height);
        std::printf("%-22s %9s", row.name.c_str(), size);
        for (double e : row.error) printCell(e);
        std::printf("\n");
        // Shows each row as soon as its photo is done, even when the output goes to a pipe or a
        // file.
        std::fflush(stdout);
        rows.push_back(row);
    }
    printSummary(rows, methodsRun);
    return failed ? 1 : 0;
}
