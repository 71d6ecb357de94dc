// zorvse-cut session as a user runs it: a script replayed on a synthetic
// picture, the lines it prints and the files it saves, and malformed
// scripts refused with their line numbers before anything runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One printed gesture line: number, kind, milliseconds, object pixels.
struct Printed {
    int number;
    std::string kind;
    long pixels;
};

std::vector<Printed> parseOutput(const std::string& out) {
    static const std::regex line(R"(^\s*(\d+)\s+(\S+)\s+\d+\.\d ms\s+(\d+) px$)");
    std::vector<Printed> lines;
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) {
            ADD_FAILURE() << "unexpected line: " << text;
            continue;
        }
        lines.push_back({std::stoi(m[1]), m[2], std::stol(m[3])});
    }
    return lines;
}

class SessionCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zorvse-session-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        picture_ = writeDisc();
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::string& script, const std::string& extra = "") const {
        const fs::path s = dir_ / "script.txt";
        std::ofstream(s) << script;
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        const std::string cmd = std::string(ZORVSE_CUT_PATH) + " session " + picture_.string() +
                                " " + s.string() + " " + extra + " >" + out.string() + " 2>" +
                                err.string();
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }

    // A red disc on a blue-grey background with a little noise: 160 x 120,
    // disc at (80, 60), r 30.
    fs::path writeDisc() const {
        cv::Mat pic(120, 160, CV_16SC3, cv::Scalar(150, 120, 90));
        cv::circle(pic, {80, 60}, 30, cv::Scalar(30, 40, 220), cv::FILLED);
        cv::Mat noise(pic.size(), CV_16SC3);
        cv::RNG rng(5);
        rng.fill(noise, cv::RNG::NORMAL, 0, 3);
        pic += noise;
        pic.convertTo(pic, CV_8UC3);
        const fs::path p = dir_ / "disc.png";
        cv::imwrite(p.string(), pic);
        return p;
    }

    fs::path dir_, picture_;
};

TEST_F(SessionCommand, ReplaysTheScriptPrintsEachGestureAndSavesTheFiles) {
    const std::string mid = (dir_ / "mid").string(), end = (dir_ / "end").string();
    const Outcome r = run("# a box, a direct touch-up far from the disc, undo and redo\n"
                          "\n"
                          "box 40 20 120 100\n"
                          "save " + mid + "\n"
                          "touch-fg 3 5 5 15 5\n"
                          "undo\n"
                          "   redo   \n"
                          "touch-bg 2 500 500\n",  // clamped to the corner (159, 119)
                          "--out " + end);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Printed> lines = parseOutput(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const char* kinds[] = {"box", "touch-fg", "undo", "redo", "touch-bg"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].number, i + 1);
        EXPECT_EQ(lines[i].kind, kinds[i]);
    }
    EXPECT_NEAR(lines[0].pixels, 3.14159 * 30 * 30, 150);
    // The brush of radius 3 from (5, 5) to (15, 5): 7 rows of 17 columns,
    // less the rounded ends; all of it new object.
    EXPECT_GT(lines[1].pixels - lines[0].pixels, 90);
    EXPECT_EQ(lines[2].pixels, lines[0].pixels);
    EXPECT_EQ(lines[3].pixels, lines[1].pixels);
    EXPECT_EQ(lines[4].pixels, lines[3].pixels);  // only background marks, on background

    const cv::Mat m = cv::imread(mid + "-mask.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(m.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(m), lines[0].pixels);
    const cv::Mat e = cv::imread(end + "-mask.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(e.size(), cv::Size(160, 120));
    EXPECT_EQ(cv::countNonZero(e), lines[4].pixels);
    EXPECT_EQ(e.at<uint8_t>(5, 10), 255);
    const cv::Mat c = cv::imread(end + "-cutout.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(c.type(), CV_8UC4);
    cv::Mat alpha;
    cv::extractChannel(c, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha != e), 0);
    const cv::Mat p = cv::imread(end + "-preview.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(p.type(), CV_8UC3);
    cv::Mat yellow;
    cv::inRange(p, cv::Scalar(0, 255, 255), cv::Scalar(0, 255, 255), yellow);
    EXPECT_GT(cv::countNonZero(yellow), 100);
}

TEST_F(SessionCommand, UndoBeforeTheFirstResultShowsNoObject) {
    const Outcome r = run("box 40 20 120 100\nundo\nundo\nredo\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Printed> lines = parseOutput(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].pixels, 0);
    EXPECT_EQ(lines[2].pixels, 0);
    EXPECT_EQ(lines[3].pixels, lines[0].pixels);
}

TEST_F(SessionCommand, MalformedScriptStopsBeforeAnythingRunsNamingTheLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const std::string saved = (dir_ / "early").string();
    for (const Case& c : {Case{"boxx 1 2 3 4", "unknown gesture 'boxx'"},
                          Case{"box 1 2 3", "box takes X1 Y1 X2 Y2"},
                          Case{"add 1 2 3 4", "takes three or more points"},
                          Case{"remove 1 2 3 4 5 6 7", "takes three or more points"},
                          Case{"fg 3", "takes a radius R and one or more points"},
                          Case{"touch-bg 3 4 5 6", "takes a radius R and one or more points"},
                          Case{"bg 0 4 5", "the radius 0 is below 1"},
                          Case{"fg 3 4 5.5", "'5.5' is not an integer"},
                          Case{"box 1 2 3 99999999999", "'99999999999' is not an integer"},
                          Case{"undo now", "undo takes no arguments"},
                          Case{"save", "save takes one PREFIX"}}) {
        const Outcome r = run("# first a good line\nsave " + saved + "\nbox 40 20 120 100\n" +
                              c.line + "\nredo\n");
        EXPECT_EQ(r.exitCode, 2) << c.line;
        EXPECT_NE(r.err.find("script.txt:4: "), std::string::npos) << c.line << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.line;
        EXPECT_FALSE(fs::exists(saved + "-mask.png")) << c.line;
    }
}

TEST_F(SessionCommand, UnreadableScriptOrImageFails) {
    const fs::path s = dir_ / "none.txt";
    const std::string cmd = std::string(ZORVSE_CUT_PATH) + " session " + picture_.string() + " " +
                            s.string() + " 2>" + (dir_ / "err.txt").string();
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(slurp(dir_ / "err.txt").find("cannot read the script"), std::string::npos);
    fs::remove(picture_);
    const Outcome r = run("box 1 1 5 5\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read the image"), std::string::npos) << r.err;
}

}  // namespace
