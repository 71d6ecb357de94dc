// zorvse-cut box as a user runs it: the files it writes, its exit codes and
// its messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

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

class BoxCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zorvse-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::string& args) const {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        const std::string cmd = std::string(ZORVSE_CUT_PATH) + " box " + args + " >" +
                                out.string() + " 2>" + err.string();
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }

    // A red disc on a blue-grey background: 160 x 120, disc at (80, 60), r 30.
    fs::path writeDisc() const {
        cv::Mat pic(120, 160, CV_8UC3, cv::Scalar(150, 120, 90));
        cv::circle(pic, {80, 60}, 30, cv::Scalar(30, 40, 220), cv::FILLED);
        const fs::path p = dir_ / "disc.png";
        cv::imwrite(p.string(), pic);
        return p;
    }

    fs::path dir_;
};

TEST_F(BoxCommand, UnreadableImageFailsNamingTheFile) {
    const Outcome missing = run((dir_ / "missing.png").string());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read the image '" + (dir_ / "missing.png").string()),
              std::string::npos)
        << missing.err;

    std::ofstream(dir_ / "garbage.png") << "not a picture";
    const Outcome garbage = run((dir_ / "garbage.png").string());
    EXPECT_EQ(garbage.exitCode, 1);
    EXPECT_NE(garbage.err.find("not a picture format"), std::string::npos) << garbage.err;
    EXPECT_TRUE(garbage.out.empty());
}

TEST_F(BoxCommand, BadRectangleFailsNamingTheProblem) {
    const std::string pic = writeDisc().string();
    struct Case {
        const char* rect;
        const char* message;
    };
    for (const Case& c :
         {Case{"1,2,3", "expected X1,Y1,X2,Y2"}, Case{"1,2,3,x", "expected X1,Y1,X2,Y2"},
          Case{"1,2,3,4,5", "expected X1,Y1,X2,Y2"},
          Case{"99999999999,0,1,1", "expected X1,Y1,X2,Y2"},
          Case{"200,10,300,50", "lies outside the 160 x 120 picture"},
          Case{"-20,-20,-1,-5", "lies outside the 160 x 120 picture"}}) {
        const Outcome r = run(pic + " --rect " + c.rect + " --mask " + (dir_ / "m.png").string());
        EXPECT_EQ(r.exitCode, 2) << c.rect;
        EXPECT_NE(r.err.find(std::string("bad rectangle '") + c.rect + "'"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "m.png")) << c.rect;
    }
}

TEST_F(BoxCommand, MissingImageArgumentIsAUsageError) {
    const Outcome r = run("");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("IMAGE"), std::string::npos) << r.err;
}

}  // namespace
