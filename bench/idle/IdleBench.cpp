// What a whole session costs the host's machine beside what it costs the
// user: the wall time and the CPU time (user + system, all threads) of
// `zorvse-cut session` replaying a box, a removing and an adding outline, a
// foreground and a background brush, an undo and a redo on the bundled photo
// raised to 4242 x 2828. Threads that keep spinning while they wait for work
// show as CPU time far above the wall time the work needs.
//
// Each run is a child process, so every run starts with no threads and the
// environment of the row: the default, and the wait policy a host can set for
// an OpenMP runtime (which a library on a pool of its own ignores). The rows
// alternate run by run so that all see the same machine; medians of --runs.
//
// Several --tool options (two builds of the tool) alternate the same way, so
// their figures come from one run.
//
//   bench_idle [--runs N] [--tool PATH]... [--threads N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 4242, kHeight = 2828;

struct Row {
    std::string tool;
    std::string name;
    std::vector<std::string> env;  // added to this process's environment
    std::vector<double> wall, cpu;
};

struct Cost {
    double wall = 0, cpu = 0;  // seconds
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Photo coordinates (600 x 400) to the 12 MP picture.
int sx(int x) {
    return static_cast<int>(std::lround(x * (kWidth / 600.0)));
}
int sy(int y) {
    return static_cast<int>(std::lround(y * (kHeight / 400.0)));
}

std::string points(std::initializer_list<int> xy) {
    std::string s;
    bool isX = true;
    for (int v : xy) {
        s += ' ' + std::to_string(isX ? sx(v) : sy(v));
        isX = !isX;
    }
    return s;
}

// The session, in photo coordinates: the box takes the cup, the spoon and
// the saucer; the spoon is outlined away; a piece of the table right of the
// saucer is outlined in, then brushed back out; a foreground brush along the
// cup's handle; the last gesture is undone and redone.
std::string sessionScript() {
    const int r = sx(6);
    std::string s;
    s += "box" + points({72, 10, 482, 392}) + "\n";
    s += "remove" + points({315, 210, 410, 210, 410, 330, 315, 330}) + "\n";
    s += "add" + points({484, 250, 540, 250, 540, 320, 484, 320}) + "\n";
    s += "bg " + std::to_string(r) + points({500, 260, 520, 290, 530, 310}) + "\n";
    s += "fg " + std::to_string(r) + points({150, 120, 200, 150, 250, 160}) + "\n";
    s += "undo\nredo\n";
    return s;
}

Cost runOnce(const std::string& tool, const std::string& image, const std::string& script,
             const std::vector<std::string>& extra) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const std::string& x : extra)
            if (std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0) replaced = true;
        if (!replaced) envStore.emplace_back(*e);
    }
    envStore.insert(envStore.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = tool, a1 = "session", a2 = image, a3 = script;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &files, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "bench_idle: cannot start %s\n", tool.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&files);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_idle: the session failed (status %d)\n", status);
        std::exit(1);
    }
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return {wall, sec(use.ru_utime) + sec(use.ru_stime)};
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    std::vector<std::string> tools;
    std::string threads;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--tool" && i + 1 < argc)
            tools.push_back(argv[++i]);
        else if (a == "--threads" && i + 1 < argc)
            threads = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_idle [--runs N] [--tool PATH]... [--threads N]\n");
            return 2;
        }
    }
#ifdef ZORVSE_CUT_PATH
    if (tools.empty()) tools.push_back(ZORVSE_CUT_PATH);
#endif
    if (tools.empty()) {
        std::fprintf(stderr, "bench_idle: no zorvse-cut (give --tool PATH)\n");
        return 2;
    }

    char dir[] = "/tmp/bench_idle.XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string image = std::string(dir) + "/coffee-12mp.png";
    const std::string script = std::string(dir) + "/session.txt";
    cv::Mat photo = cv::imread(ZORVSE_EXAMPLES_DIR "/coffee.png", cv::IMREAD_COLOR);
    if (photo.empty()) return 1;
    cv::Mat big;
    cv::resize(photo, big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
    cv::imwrite(image, big, {cv::IMWRITE_PNG_COMPRESSION, 1});
    std::ofstream(script) << sessionScript();

    std::vector<Row> rows;
    for (size_t k = 0; k < tools.size(); ++k) {
        const std::string tag = tools.size() > 1 ? "tool " + std::to_string(k + 1) + ", " : "";
        rows.push_back({tools[k], tag + "default", {}, {}, {}});
        rows.push_back(
            {tools[k], tag + "OMP_WAIT_POLICY=passive", {"OMP_WAIT_POLICY=passive"}, {}, {}});
    }
    if (!threads.empty())
        for (Row& r : rows) r.env.push_back("OMP_NUM_THREADS=" + threads);

    std::printf("12 MP session (%d x %d): box, remove, add, bg, fg, undo, redo\n", kWidth, kHeight);
    for (size_t k = 0; k < tools.size(); ++k)
        std::printf("tool %zu: %s\n", k + 1, tools[k].c_str());
    std::printf("threads: %s; hardware threads: %ld; load before: %s\n",
                threads.empty() ? "default" : threads.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                loadAverage().c_str());
    for (const std::string& tool : tools) runOnce(tool, image, script, {});  // warms the caches
    for (int i = 0; i < runs; ++i)
        for (Row& r : rows) {
            const Cost c = runOnce(r.tool, image, script, r.env);
            r.wall.push_back(c.wall);
            r.cpu.push_back(c.cpu);
        }
    std::printf("%-34s %10s %10s %10s  (medians of %d runs)\n", "environment", "wall s", "CPU s",
                "CPU/wall", runs);
    for (const Row& r : rows) {
        const double w = median(r.wall), c = median(r.cpu);
        std::printf("%-34s %10.3f %10.3f %10.2f\n", r.name.c_str(), w, c, c / w);
    }
    std::printf("load after: %s\n", loadAverage().c_str());
    std::remove(image.c_str());
    std::remove(script.c_str());
    rmdir(dir);
    return 0;
}
