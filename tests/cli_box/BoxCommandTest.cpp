// zorvse-cut box as a user runs it: the files it writes, its exit codes and
// its messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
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

// Runs the built zorvse-cut program through the shell on small pictures drawn with OpenCV, then
// checks its exit code, its two output streams and the files it leaves. The fixture gives a test
// its own temporary directory, which holds the pictures, the captured streams and the results, and
// removes it afterwards. A test's arguments pass from run, which puts the subcommand in front, to
// runTool, which starts the program and returns an Outcome. Results are read back with OpenCV or
// as JSON and compared with the shapes that were drawn. The expected exit codes are 0 for a
// result, 1 for a file that cannot be read or written, 2 for a bad rectangle and 3 for no object.
struct Outcome {
    int exitCode;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BoxCommand : public ::testing::Test {
  protected:
    // The process id and the test's name together keep tests that run at the same time in separate
    // processes out of one another's files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zorvse-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, and a run that died before TearDown leaves its directory behind,
        // so old contents are cleared first. Removing a path that does not exist is not an error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::string& args) const { return runTool("box " + args); }

    // The arguments are pasted into the command line unquoted, so the shell splits them at blanks:
    // the paths passed in, and the temporary directory itself, must contain none. A second call
    // overwrites the captured streams of the first, whose text is by then in its Outcome.
    Outcome runTool(const std::string& args) const {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        const std::string cmd =
            std::string(ZORVSE_CUT_PATH) + " " + args + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, from which the exit code has to be extracted. A shell
        // that did not exit normally gives -1, which no real exit code (0 to 255) can equal.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    }

    // A red disc on a blue-grey background with a little sensor noise:
    // 160 x 120, disc at (80, 60), r 30.
    fs::path writeDisc() const {
        // Signed 16-bit channels let the noise go below zero: 150 with noise -4 becomes 146. In
        // unsigned 8-bit the negative half of the noise would be clamped to 0. Colours are in
        // OpenCV's blue, green, red order.
        cv::Mat pic(120, 160, CV_16SC3, cv::Scalar(150, 120, 90));
        cv::circle(pic, {80, 60}, 30, cv::Scalar(30, 40, 220), cv::FILLED);
        cv::Mat noise(pic.size(), CV_16SC3);
        // A fixed seed gives the same noise in each run, so the pixel counts the tests rely on do
        // not vary.
        cv::RNG rng(5);
        rng.fill(noise, cv::RNG::NORMAL, 0, 3);
        pic += noise;
        pic.convertTo(pic, CV_8UC3);
        const fs::path p = dir_ / "disc.png";
        cv::imwrite(p.string(), pic);
        return p;
    }

    fs::path dir_;
};

TEST_F(BoxCommand, UnreadableImageFailsNamingTheFileAndWhy) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool starts.
    std::ofstream(dir_ / "garbage.png") << "not a picture";
    // Opening the stream for output is what creates the file; nothing is written, so it stays at
    // zero bytes.
    std::ofstream(dir_ / "empty.png").flush();
    fs::create_directories(dir_ / "folder.png");
    struct Case {
        const char* file;
        const char* why;
    };
    for (const Case& c :
         {Case{"missing.png", "no such file"}, Case{"empty.png", "the file is empty (0 bytes)"},
          Case{"folder.png", "it is a directory"},
          Case{"garbage.png", "not a picture format OpenCV decodes"}}) {
        const std::string path = (dir_ / c.file).string();
        const Outcome r = run(path + " --mask " + (dir_ / "m.png").string());
        EXPECT_EQ(r.exitCode, 1) << c.file;
        // The message has to carry the path exactly as it was given, followed by the reason, so
        // the four causes can be told apart although they share an exit code.
        EXPECT_NE(r.err.find("cannot read the image '" + path + "': " + c.why), std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty()) << c.file;
        EXPECT_FALSE(fs::exists(dir_ / "m.png")) << c.file;
    }
}

// Two kinds of bad rectangle: text that does not parse as four integers, and four good integers
// that miss the picture. Valid pixels run from 0 to 159 across and 0 to 119 down, so a box
// starting at x = 200 or ending at x = -1 holds none of them.
TEST_F(BoxCommand, BadRectangleFailsNamingTheProblem) {
    const std::string pic = writeDisc().string();
    struct Case {
        const char* rect;
        const char* message;
    };
    for (const Case& c :
         {Case{"1,2,3", "expected X1,Y1,X2,Y2"}, Case{"1,2,3,x", "expected X1,Y1,X2,Y2"},
          Case{"1,2,3,4,5", "expected X1,Y1,X2,Y2"},
          Case{"99999999999,0,1,1",
               "'99999999999' is too large for an integer (at most 2147483647)"},
          Case{"0,0,1,-3000000000",
               "'-3000000000' is too small for an integer (at least -2147483648)"},
          Case{"200,10,300,50", "lies outside the 160 x 120 picture"},
          Case{"-20,-20,-1,-5", "lies outside the 160 x 120 picture"}}) {
        // In two of the cases the value holds negative numbers, and in one it begins with a minus
        // sign, which the tool has to take as the value of --rect and not as another option.
        const Outcome r = run(pic + " --rect " + c.rect + " --mask " + (dir_ / "m.png").string());
        EXPECT_EQ(r.exitCode, 2) << c.rect;
        EXPECT_NE(r.err.find(std::string("bad rectangle '") + c.rect + "'"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "m.png")) << c.rect;
    }
}

TEST_F(BoxCommand, MissingImageArgumentIsAUsageError) {
    // With no arguments the command is just the subcommand. The test leaves the exact exit code
    // open and asks that the message name the absent argument.
    const Outcome r = run("");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("IMAGE"), std::string::npos) << r.err;
}

TEST_F(BoxCommand, WritesMaskPreviewCutoutAndOutline) {
    const std::string pic = writeDisc().string();
    const fs::path mask = dir_ / "m.png", preview = dir_ / "p.png", cutout = dir_ / "c.png",
                   outline = dir_ / "o.json";
    // The disc covers x 50 to 110 and y 30 to 90, so this box leaves ten pixels of background on
    // each side of it.
    const Outcome r =
        run(pic + " --rect 40,20,120,100 --mask " + mask.string() + " --preview " +
            preview.string() + " --cutout " + cutout.string() + " --outline " + outline.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the start, so this is a "starts with" test. Equal
    // picture and working sizes mean that a picture this small is not scaled down.
    EXPECT_EQ(r.out.rfind("picture 160 x 120, working 160 x 120, ", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);

    cv::Mat truth = cv::Mat::zeros(120, 160, CV_8UC1);
    cv::circle(truth, {80, 60}, 30, cv::Scalar(255), cv::FILLED);
    const cv::Mat m = cv::imread(mask.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(m.type(), CV_8UC1);
    ASSERT_EQ(m.size(), truth.size());
    // Comparing a matrix gives 255 where the test holds and 0 elsewhere, so the conjunction marks
    // pixels that are neither 0 nor 255. The bitwise overlap below needs a mask of just these two
    // values.
    EXPECT_EQ(cv::countNonZero((m != 0) & (m != 255)), 0);
    // The line ends with the object's pixel count.
    EXPECT_NE(r.out.find(" s, object " + std::to_string(cv::countNonZero(m)) + " px\n"),
              std::string::npos)
        << r.out;
    // Intersection over union. A disc one pixel too small in radius gives about 29²/30² = 0.93 and
    // passes; two pixels too small gives 28²/30² = 0.87 and fails.
    const double iou =
        static_cast<double>(cv::countNonZero(m & truth)) / cv::countNonZero(m | truth);
    EXPECT_GE(iou, 0.9);

    // Without IMREAD_UNCHANGED the alpha channel would be dropped on reading and the type check
    // below could not hold.
    const cv::Mat c = cv::imread(cutout.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(c.type(), CV_8UC4);
    cv::Mat alpha;
    cv::extractChannel(c, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha != m), 0);  // opaque exactly on the object

    const cv::Mat p = cv::imread(preview.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(p.type(), CV_8UC3);
    cv::Mat yellow;
    // Equal lower and upper bounds select one exact colour, pure yellow in blue, green, red order.
    // Neither the disc nor the background comes near it, so these pixels were drawn by the tool.
    // The disc's circumference is about 188 pixels, so even a thin outline passes 100.
    cv::inRange(p, cv::Scalar(0, 255, 255), cv::Scalar(0, 255, 255), yellow);
    EXPECT_GT(cv::countNonZero(yellow), 100);

    const nlohmann::json o = nlohmann::json::parse(slurp(outline));
    ASSERT_TRUE(o.is_array());
    ASSERT_EQ(o.size(), 1u);  // one disc
    ASSERT_GE(o[0].size(), 8u);
    for (const auto& point : o[0]) {
        ASSERT_EQ(point.size(), 2u);
        // A point on the disc's edge is 30 pixels from its centre (80, 60); anything from 27 to 33
        // is accepted.
        const double d = std::hypot(point[0].get<int>() - 80, point[1].get<int>() - 60);
        EXPECT_NEAR(d, 30.0, 3.0) << point;
    }
}

TEST_F(BoxCommand, OutlineListsTheOuterEdgesFirstLargestFirst) {
    // A ring, whose middle shows the background, and above it a dot the box
    // takes in: a row-by-row search meets the dot first.
    cv::Mat pic(140, 160, CV_16SC3, cv::Scalar(150, 120, 90));
    // Painting background over the middle of the disc leaves a ring between radius 30 and 40. The
    // dot covers rows 12 to 32 and the ring starts at row 40, so the two do not touch and give
    // separate contours.
    cv::circle(pic, {80, 80}, 40, cv::Scalar(30, 40, 220), cv::FILLED);
    cv::circle(pic, {80, 80}, 30, cv::Scalar(150, 120, 90), cv::FILLED);
    cv::circle(pic, {80, 22}, 10, cv::Scalar(30, 40, 220), cv::FILLED);
    cv::Mat noise(pic.size(), CV_16SC3);
    cv::RNG rng(5);
    rng.fill(noise, cv::RNG::NORMAL, 0, 3);
    pic += noise;
    pic.convertTo(pic, CV_8UC3);
    const fs::path p = dir_ / "ring.png", outline = dir_ / "o.json";
    cv::imwrite(p.string(), pic);
    const Outcome r = run(p.string() + " --rect 30,8,130,130 --outline " + outline.string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json o = nlohmann::json::parse(slurp(outline));
    ASSERT_EQ(o.size(), 3u) << o.dump();
    // The ring's outer edge, the dot, the ring's inner edge (a hole).
    const double radius[] = {40, 10, 30};
    // The dot is smaller than the hole yet is expected before it, so sorting by size alone would
    // fail here: outer edges come first, and size decides among them.
    const double centreY[] = {80, 22, 80};
    for (size_t i = 0; i < 3; ++i) {
        // The two limits start at opposite extremes, so the first point sets both.
        int y0 = INT_MAX, y1 = INT_MIN;
        for (const auto& point : o[i]) {
            y0 = std::min(y0, point[1].get<int>());
            y1 = std::max(y1, point[1].get<int>());
        }
        // Half the height stands for the radius and the middle row for the centre. The ring's
        // outer edge runs from row 40 to row 120, which gives 40 and 80.
        EXPECT_NEAR((y1 - y0) / 2.0, radius[i], 3.0) << "contour " << i;
        EXPECT_NEAR((y0 + y1) / 2.0, centreY[i], 2.0) << "contour " << i;
    }
}

TEST_F(BoxCommand, DefaultBoxIsCentredWithTenPercentMargin) {
    // The disc lies inside the centred box (16, 12)-(143, 107).
    const Outcome r = run(writeDisc().string() + " --mask " + (dir_ / "m.png").string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const cv::Mat m = cv::imread((dir_ / "m.png").string(), cv::IMREAD_GRAYSCALE);
    // The box includes column 143, so the first column outside it on the right is 144. These two
    // strips are the 16 columns beyond either side.
    EXPECT_EQ(cv::countNonZero(m(cv::Rect(0, 0, 16, 120))), 0);
    EXPECT_EQ(cv::countNonZero(m(cv::Rect(144, 0, 16, 120))), 0);
    // The disc's area is about 2827 pixels. The tolerance of 150 rules out an answer that simply
    // fills the box, which would be 128 x 96 = 12288.
    EXPECT_NEAR(cv::countNonZero(m), 3.14159 * 30 * 30, 150);
}

TEST_F(BoxCommand, BoxWithNoObjectInsideSaysSoAndExitsWithItsOwnStatus) {
    // A corner of plain background, far from the disc.
    const fs::path mask = dir_ / "m.png";
    const Outcome r = run(writeDisc().string() + " --rect 0,0,20,20 --mask " + mask.string());
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // The whole of standard error is compared, so any additional line there would fail the test.
    EXPECT_EQ(r.err, "zorvse-cut box: no object found inside the box\n");
    EXPECT_EQ(r.out.rfind("picture 160 x 120", 0), 0u) << r.out;
    const cv::Mat m = cv::imread(mask.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(m.size(), cv::Size(160, 120));  // written all the same: all background
    EXPECT_EQ(cv::countNonZero(m), 0);
}

TEST_F(BoxCommand, BoxOverTheWholePictureWarnsAndStillWritesTheResult) {
    // The three rectangles are the exact corners, the same corners in reverse order, and one that
    // overshoots the picture on all four sides.
    const std::string pic = writeDisc().string();
    for (const char* rect : {"0,0,159,119", "159,119,0,0", "-5,-9,400,300"}) {
        const fs::path mask = dir_ / "m.png";
        // Without this the mask from the previous rectangle would satisfy the existence check
        // below.
        fs::remove(mask);
        const Outcome r = run(pic + " --rect " + rect + " --mask " + mask.string());
        EXPECT_EQ(r.exitCode, 0) << rect << ": " << r.err;
        EXPECT_NE(r.err.find("zorvse-cut box: warning: the box covers the whole picture: draw it "
                             "around the object\n"),
                  std::string::npos)
            << rect << ": " << r.err;
        EXPECT_TRUE(fs::exists(mask)) << rect;
    }
    // One pixel in from an edge is a box around something.
    const Outcome inside = run(pic + " --rect 1,0,159,119");
    EXPECT_EQ(inside.err.find("whole picture"), std::string::npos) << inside.err;
}

TEST_F(BoxCommand, LibraryLinesOnlyWithVerbose) {
    // Above the working size, the cut logs what it did at info level; a
    // box of a few pixels makes the library log an error line.
    cv::Mat pic(300, 400, CV_8UC3, cv::Scalar(150, 120, 90));
    cv::circle(pic, {200, 150}, 70, cv::Scalar(30, 40, 220), cv::FILLED);
    const fs::path p = dir_ / "big.png";
    cv::imwrite(p.string(), pic);
    struct Case {
        std::string args;
        int exitCode;
        std::string quietErr;  // all the tool says without --verbose
        const char* libraryLine;
    };
    for (const Case& c : {
             Case{p.string(), 0, "", "I/Info: "},
             Case{p.string() + " --rect 10,10,11,11", 3,
                  "zorvse-cut box: no object found inside the box\n", "E/Error: "},
         }) {
        const Outcome quiet = run(c.args);
        EXPECT_EQ(quiet.exitCode, c.exitCode) << c.args << ": " << quiet.err;
        // An exact comparison: for the successful cut the tool must write nothing at all to
        // standard error.
        EXPECT_EQ(quiet.err, c.quietErr) << c.args;
        // --verbose after the subcommand, and before it.
        for (const Outcome& verbose :
             {run(c.args + " --verbose"), runTool("--verbose box " + c.args)}) {
            // Both runs finish before the first pass through this loop, and the flag must not
            // change the exit code in either position.
            EXPECT_EQ(verbose.exitCode, c.exitCode) << c.args << ": " << verbose.err;
            EXPECT_NE(verbose.err.find(c.libraryLine), std::string::npos)
                << c.args << ": " << verbose.err;
        }
    }
}

TEST_F(BoxCommand, UnwritableOutputFailsNamingTheFile) {
    // The parent directory is left uncreated, so opening the output file has to fail.
    const fs::path bad = dir_ / "no-such-dir" / "m.png";
    const Outcome r = run(writeDisc().string() + " --mask " + bad.string() + " --outline " +
                          (dir_ / "no-such-dir" / "o.json").string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the mask to '" + bad.string() + "'"), std::string::npos)
        << r.err;
    // The mask has already failed by this point; expecting the second message too shows that one
    // failed output does not keep the tool from trying the next.
    EXPECT_NE(r.err.find("cannot write the outline to"), std::string::npos) << r.err;
}

}  // namespace
