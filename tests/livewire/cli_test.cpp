// zorvse-cut livewire as a user runs it: files written, exit codes and
// messages. The path of the built tool is the first argument.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>

namespace {

// Drives a command-line tool through the shell and checks its exit code, its two output streams
// and the files it leaves behind. main puts the tool's path in g_tool before any test runs,
// because every command line starts with it. The fixture gives each test a new temporary directory
// holding a picture and label images, and run() captures stdout and stderr there as well, so
// deleting that one directory cleans up everything.
std::string g_tool;

struct CliRun {
    int exitCode;
    std::string out, err;
};

// A file that cannot be opened comes back as an empty string, which the JSON parser then rejects
// by throwing.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LivewireCli : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/zorvse-livewire-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // 9 x 7 grey picture with a dark column at x = 4 for the path to follow.
        cv::Mat picture(7, 9, CV_8UC3, cv::Scalar(200, 200, 200));
        picture.col(4).setTo(cv::Scalar(20, 20, 20));
        ASSERT_TRUE(cv::imwrite(file("picture.png"), picture));
        cv::Mat labels(7, 9, CV_8UC1, cv::Scalar(0));
        // colRange leaves out its end: columns 0 to 3 get label 2 and columns 4 to 8 label 1. No
        // column is left at 0, so a path from x = 0 to x = 8 has to cross from 2 to 1.
        labels.colRange(0, 4).setTo(2);
        labels.colRange(4, 9).setTo(1);
        ASSERT_TRUE(cv::imwrite(file("blocking.png"), labels));
        ASSERT_TRUE(cv::imwrite(file("small.png"), labels(cv::Rect(0, 0, 8, 7))));
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the tool reads it.
        std::ofstream(file("notapicture.png")) << "plain text";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string file(const std::string& name) const { return dir_ + "/" + name; }

    // args goes into the shell command as it is, so callers quote their own paths and values such
    // as '0;0'. Each run truncates the two capture files, so a second run in the same test sees
    // only its own output.
    CliRun run(const std::string& args) const {
        const std::string cmd =
            "'" + g_tool + "' livewire " + args + " >'" + file("out") + "' 2>'" + file("err") + "'";
        const int status = std::system(cmd.c_str());
        // system() returns an encoded wait status, so the exit code has to be unpacked. -1 stands
        // for a command that did not exit normally and differs from the 0 and 1 the tests expect.
        return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(file("out")),
                      slurp(file("err"))};
    }

    std::string dir_;
};

}  // namespace

TEST_F(LivewireCli, WritesThePathFromSeedToTargetAndTheOverlay) {
    const CliRun r = run("'" + file("picture.png") + "' --seed 4,0 --to 4,6 --alpha 0.2 --path '" +
                         file("p.json") + "' --overlay '" + file("o.png") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const nlohmann::json doc = nlohmann::json::parse(slurp(file("p.json")));
    const auto& points = doc.at("points");
    // Leaving the column would change each channel by 180, a step of about 161 at alpha 0.2,
    // against 0.45 for a step down.
    ASSERT_EQ(points.size(), 7u);  // straight down the dark column
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].at("x"), 4);
        EXPECT_EQ(points[i].at("y"), int(i));
    }
    EXPECT_EQ(doc.at("seed").at("x"), 4);
    EXPECT_EQ(doc.at("target").at("y"), 6);
    // Seven points make six steps, each of length 1 with no colour difference: sqrt(0.2 * 1 + 0.8
    // * 0).
    EXPECT_DOUBLE_EQ(doc.at("cost").get<double>(), 6 * std::sqrt(0.2));
    EXPECT_DOUBLE_EQ(doc.at("alpha").get<double>(), 0.2);

    // The path's pixels in cyan, on a line wider than the path.
    const cv::Mat overlay = cv::imread(file("o.png"), cv::IMREAD_COLOR);
    ASSERT_EQ(overlay.size(), cv::Size(9, 7));
    // OpenCV stores pixels as blue, green, red.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(overlay.at<cv::Vec3b>(y, 4), cv::Vec3b(255, 255, 0)) << y;
    EXPECT_NE(overlay.at<cv::Vec3b>(3, 3), cv::Vec3b(200, 200, 200));
    EXPECT_NE(overlay.at<cv::Vec3b>(3, 5), cv::Vec3b(200, 200, 200));
}

TEST_F(LivewireCli, PrintsJsonWithoutPathFile) {
    const CliRun r = run("'" + file("picture.png") + "' --seed 0,0 --to 2,1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    // A step changes x by at most 1, so reaching x = 2 takes two steps or more, hence three points
    // or more.
    ASSERT_GE(doc.at("points").size(), 3u);
    EXPECT_EQ(doc.at("points").front(), (nlohmann::json{{"x", 0}, {"y", 0}}));  // the seed
    EXPECT_EQ(doc.at("points").back(), (nlohmann::json{{"x", 2}, {"y", 1}}));   // the target
    EXPECT_DOUBLE_EQ(doc.at("alpha").get<double>(), 0.5);
}

TEST_F(LivewireCli, BadInputFailsWithAMessageAndWritesNothing) {
    struct Case {
        std::string args, message;
    };
    const std::string pic = "'" + file("picture.png") + "'";
    const Case cases[] = {
        {"'" + file("missing.png") + "' --seed 0,0 --to 1,1", "cannot read image"},
        {"'" + file("notapicture.png") + "' --seed 0,0 --to 1,1", "cannot read image"},
        {pic + " --seed '0;0' --to 1,1", "--seed expects X,Y (two integers), got '0;0'"},
        {pic + " --seed 0,0 --to 1", "--to expects X,Y"},
        {pic + " --seed 9,0 --to 1,1", "--seed 9,0 is outside the 9x7 picture"},
        {pic + " --seed 0,0 --to 1,-1", "--to 1,-1 is outside the 9x7 picture"},
        {pic + " --seed 0,0 --to 1,1 --labels '" + file("missing.png") + "'", "cannot read labels"},
        {pic + " --seed 0,0 --to 1,1 --labels '" + file("small.png") + "'",
         "are 8x7, the picture is 9x7"},
        {pic + " --seed 0,0 --to 8,0 --labels '" + file("blocking.png") + "'",
         "no path from the seed reaches the target"},
        {pic + " --seed 0,0 --to 1,1 --alpha 3", "--alpha"},
        {pic + " --seed 0,0", "--to is required"},
    };
    // Every case asks for both output files, so a run that wrote one before failing would be
    // caught.
    for (const Case& k : cases) {
        const CliRun r =
            run(k.args + " --path '" + file("p.json") + "' --overlay '" + file("o.png") + "'");
        EXPECT_NE(r.exitCode, 0) << k.args;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << k.args << "\n" << r.err;
        EXPECT_FALSE(std::ifstream(file("p.json")).good()) << k.args;
        EXPECT_FALSE(std::ifstream(file("o.png")).good()) << k.args;
    }
}

TEST_F(LivewireCli, UnwritableOutputsFail) {
    // Picture, seed and target are valid here, so only the missing output directory can make the
    // run fail.
    const std::string pic = "'" + file("picture.png") + "' --seed 0,0 --to 1,1";
    const CliRun path = run(pic + " --path '" + file("no/such/dir/p.json") + "'");
    EXPECT_EQ(path.exitCode, 1);
    EXPECT_NE(path.err.find("cannot write path"), std::string::npos) << path.err;
    const CliRun overlay = run(pic + " --overlay '" + file("no/such/dir/o.png") + "'");
    EXPECT_EQ(overlay.exitCode, 1);
    EXPECT_NE(overlay.err.find("cannot write overlay"), std::string::npos) << overlay.err;
}

int main(int argc, char** argv) {
    // Must come before argv[1] is read: it removes GoogleTest's own flags from argv, which leaves
    // the tool's path first.
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-zorvse-cut\n", argv[0]);
        return 2;
    }
    g_tool = argv[1];
    return RUN_ALL_TESTS();
}
