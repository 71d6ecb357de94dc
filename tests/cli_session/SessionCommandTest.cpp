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

// Replays gesture scripts through the built zorvse-cut program and checks the printed lines, exit
// codes and saved files. The fixture draws the picture before a test starts; run and
// runInterleaved then write the script to disk and start the tool through replay, with the two
// output streams kept apart or merged into one file. parseOutput turns gesture lines into values
// that can be compared, while linesOf keeps raw lines for tests about messages and their order.
// The tests separate scripts refused while being read, with exit code 2 and no output, from those
// that stop part way, whose earlier gesture lines remain.
struct Outcome {
    int exitCode;
    std::string out, err;
};

// An unopenable file reads as an empty string, so an expected message that was not written shows
// up as a failed search.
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

// A line such as "  1  box  12.3 ms  2827 px" becomes {1, "box", 2827}. The time must have one
// decimal but is not kept, since it differs from run to run. A line of another shape fails the
// test without ending it and is left out, so later entries move up by one.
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

// Holds the temporary directory and the picture that the scripts act on. The picture is drawn
// afresh for each test, so a test may overwrite or delete it without affecting the others.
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

    // Captures the two streams in separate files. The extra arguments go after the script's path
    // on the command line.
    Outcome run(const std::string& script, const std::string& extra = "") const {
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        return replay(script, extra, " >" + out.string() + " 2>" + err.string(), out, err);
    }

    // Standard output and error into one file, as a terminal shows them: `out`
    // holds both, in the order they were written.
    Outcome runInterleaved(const std::string& script, const std::string& extra = "") const {
        const fs::path both = dir_ / "both.txt";
        // The order of the redirections matters: standard output goes to the file first, then
        // standard error is pointed at the same place. The other way round, errors would go to
        // wherever standard output pointed before. The empty path tells replay that there is no
        // separate error file.
        return replay(script, extra, " >" + both.string() + " 2>&1", both, fs::path());
    }

    // One fixed name per test directory: a new run overwrites the last script, and tests build the
    // expected "file:line" messages from this path.
    fs::path scriptPath() const { return dir_ / "script.txt"; }

    // A red disc on a blue-grey background with a little noise: 160 x 120,
    // disc at (80, 60), r 30.
    fs::path writeDisc() const {
        // Signed channels keep the negative half of the noise until it has been added; the
        // conversion to 8 bits then clamps to 0 to 255.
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

  private:
    Outcome replay(const std::string& script, const std::string& extra, const std::string& redirect,
                   const fs::path& out, const fs::path& err) const {
        // The temporary stream closes at the end of this statement, so the complete script is on
        // disk before the tool opens it.
        std::ofstream(scriptPath()) << script;
        const std::string cmd = std::string(ZORVSE_CUT_PATH) + " session " + picture_.string() +
                                " " + scriptPath().string() + " " + extra + redirect;
        const int status = std::system(cmd.c_str());
        // An abnormal end of the shell gives -1, outside the range of real exit codes. With merged
        // streams the error text stays empty and `out` holds everything.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out),
                err.empty() ? "" : slurp(err)};
    }
};

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline yields no extra empty entry for the final newline, so the size is the number of
    // printed lines and the last entry is the last message.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(SessionCommand, ReplaysTheScriptPrintsEachGestureAndSavesTheFiles) {
    const std::string mid = (dir_ / "mid").string(), end = (dir_ / "end").string();
    // The script also exercises the reader: a comment, an empty line and blanks around a command
    // must be accepted.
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
    // Eight script lines give five printed ones, because the comment, the empty line and the save
    // print nothing.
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
    // Undo has to return to the box's result and redo to the touch-up's, compared here by their
    // pixel counts.
    EXPECT_EQ(lines[2].pixels, lines[0].pixels);
    EXPECT_EQ(lines[3].pixels, lines[1].pixels);
    EXPECT_EQ(lines[4].pixels, lines[3].pixels);  // only background marks, on background

    const cv::Mat m = cv::imread(mid + "-mask.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(m.type(), CV_8UC1);
    // This file was saved between the box and the touch-up, so it must match the first gesture and
    // not the final state that --out writes.
    EXPECT_EQ(cv::countNonZero(m), lines[0].pixels);
    const cv::Mat e = cv::imread(end + "-mask.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(e.size(), cv::Size(160, 120));
    EXPECT_EQ(cv::countNonZero(e), lines[4].pixels);
    // at() takes the row first: this is x = 10, y = 5, the middle of the foreground stroke.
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
    // The second undo has nothing left to take back. A single redo must still bring the box back,
    // which shows that the surplus undo was not counted.
    const Outcome r = run("box 40 20 120 100\nundo\nundo\nredo\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Printed> lines = parseOutput(r.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].pixels, 0);
    EXPECT_EQ(lines[2].pixels, 0);
    EXPECT_EQ(lines[3].pixels, lines[0].pixels);
}

// The bad line is the fourth, after a comment, a save and a good box. Had the tool run lines as it
// read them, the box would have printed something and the save could have left a file; checking
// for neither shows that the script is read to the end first.
TEST_F(SessionCommand, MalformedScriptStopsBeforeAnythingRunsNamingTheLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const std::string saved = (dir_ / "early").string();
    // Several cases are about counting: "add 1 2 3 4" is two points where three are needed,
    // "remove" with seven numbers is three points and a half, and "touch-bg 3 4 5 6" is radius 3,
    // the point (4, 5) and a lone 6.
    for (const Case& c :
         {Case{"boxx 1 2 3 4", "unknown gesture 'boxx'"},
          Case{"box 1 2 3", "box takes X1 Y1 X2 Y2"},
          Case{"add 1 2 3 4", "takes three or more points"},
          Case{"remove 1 2 3 4 5 6 7", "takes three or more points"},
          Case{"fg 3", "takes a radius R and one or more points"},
          Case{"touch-bg 3 4 5 6", "takes a radius R and one or more points"},
          Case{"bg 0 4 5", "the radius 0 is below 1"},
          Case{"fg 3 4 5.5", "'5.5' is not an integer"},
          Case{"box 1 2 3 99999999999",
               "'99999999999' is too large for an integer (at most 2147483647)"},
          Case{"undo now", "undo takes no arguments"}, Case{"save", "save takes one PREFIX"}}) {
        const Outcome r = run("# first a good line\nsave " + saved + "\nbox 40 20 120 100\n" +
                              c.line + "\nredo\n");
        EXPECT_EQ(r.exitCode, 2) << c.line;
        // The line number counts the comment line as well, so it matches what an editor shows.
        EXPECT_NE(r.err.find("script.txt:4: "), std::string::npos) << c.line << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.line;
        EXPECT_FALSE(fs::exists(saved + "-mask.png")) << c.line;
    }
}

TEST_F(SessionCommand, UnreadableScriptOrImageFails) {
    fs::create_directories(dir_ / "folder");
    // The command is built by hand here because run would write a readable script of its own.
    for (const fs::path& s : {dir_ / "none.txt", dir_ / "folder"}) {
        const std::string cmd = std::string(ZORVSE_CUT_PATH) + " session " + picture_.string() +
                                " " + s.string() + " 2>" + (dir_ / "err.txt").string();
        const int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1) << s;
        EXPECT_NE(slurp(dir_ / "err.txt").find("cannot read the script '" + s.string() + "'"),
                  std::string::npos)
            << s;
    }
    // The error file was overwritten on each pass, so it now holds the message for the directory,
    // the last path in the list.
    EXPECT_NE(slurp(dir_ / "err.txt").find("it is a directory"), std::string::npos);
    // With the picture gone and a well-formed script, the image is the one thing left to fail on.
    fs::remove(picture_);
    const Outcome r = run("box 1 1 5 5\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot read the image"), std::string::npos) << r.err;
}

// These lines are well formed and fail only when they are carried out, so the gestures before them
// have already been printed. The merged streams let the test check that the message comes after
// those lines.
TEST_F(SessionCommand, StopsAtTheFirstFailingLineNamingItInOrder) {
    const std::string saved = (dir_ / "late").string(), end = (dir_ / "end").string();
    const std::string s = scriptPath().string();
    struct Case {
        std::string failing;
        int exitCode;
        // Two when the failing line prints nothing itself, three when it is a box that ran and
        // printed its 0 px line before the message.
        size_t linesBefore;  // gesture lines printed before the message
        std::string message;
    };
    for (const Case& c : {
             Case{"box 200 200 300 300", 1, 2,
                  s + ":3: box: the rectangle (200, 200)-(300, 300) has no pixel inside the "
                      "160 x 120 picture"},
             // A corner of plain background: the box ran (its line shows 0 px), found nothing.
             Case{"box 0 0 20 20", 3, 3, s + ":3: box: no object found inside the box"},
             Case{"save " + (dir_ / "no-such-dir" / "x").string(), 1, 2,
                  s + ":3: save: cannot write the mask to '"},
         }) {
        const Outcome r = runInterleaved(
            "box 40 20 120 100\ntouch-fg 3 5 5 15 5\n" + c.failing + "\nundo\nsave " + saved + "\n",
            "--out " + end);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.failing << "\n" << r.out;
        const std::vector<std::string> lines = linesOf(r.out);
        // The two more are the message and the closing line. The check is fatal because the code
        // below indexes into the list.
        ASSERT_GE(lines.size(), c.linesBefore + 2) << c.failing << "\n" << r.out;
        for (size_t i = 0; i < c.linesBefore; ++i)  // "  1  box ... px", in order
            EXPECT_EQ(std::atoi(lines[i].c_str()), static_cast<int>(i + 1)) << c.failing << "\n"
                                                                            << r.out;
        // Only the start of the line is compared, since the save message goes on with a file name
        // that the expected text leaves out.
        EXPECT_EQ(lines[c.linesBefore].rfind("zorvse-cut session: " + c.message, 0), 0u)
            << c.failing << "\n"
            << r.out;
        EXPECT_EQ(lines.back(), "zorvse-cut session: the replay stopped at line 3 of " + s +
                                    "; --out was not written")
            << c.failing;
        EXPECT_EQ(r.out.find("undo"), std::string::npos) << c.failing;  // nothing after it ran
        EXPECT_FALSE(fs::exists(saved + "-mask.png")) << c.failing;
        // The output named by --out is withheld as well, although two gestures had succeeded by
        // then.
        EXPECT_FALSE(fs::exists(end + "-mask.png")) << c.failing;
    }
}

TEST_F(SessionCommand, BoxOverTheWholePictureWarnsAndTheReplayGoesOn) {
    // The picture's exact corners, so the box has no background outside it. This earns a warning,
    // not a stop: the undo on the next line still runs.
    const Outcome r = runInterleaved("box 0 0 159 119\nundo\n");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Only the tool's lines: the library's own warning stays out of the default.
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].rfind("  1  box ", 0), 0u) << r.out;
    // The position in the list is part of the check: the warning follows the line of the box it
    // concerns and precedes the next gesture.
    EXPECT_EQ(lines[1], "zorvse-cut session: " + scriptPath().string() +
                            ":1: box: warning: the box covers the whole picture: draw it around "
                            "the object");
    EXPECT_EQ(lines[2].rfind("  2  undo ", 0), 0u) << r.out;
}

TEST_F(SessionCommand, LibraryLinesOnlyWithVerbose) {
    // Above the working size, the cut logs what it did at info level; a
    // box of a few pixels makes the library log an error line.
    cv::Mat pic(300, 400, CV_8UC3, cv::Scalar(150, 120, 90));
    cv::circle(pic, {200, 150}, 70, cv::Scalar(30, 40, 220), cv::FILLED);
    // Replaces the fixture's small disc under the same path, which is the one run passes to the
    // tool.
    cv::imwrite(picture_.string(), pic);
    const std::string s = scriptPath().string();
    struct Case {
        const char* script;
        int exitCode;
        std::string quietErr;  // all the tool says without --verbose
        const char* libraryLine;
    };
    // The first box leaves 30 pixels around the disc, which covers x 130 to 270 and y 80 to 220.
    // The second is a few pixels of plain background, so it ends with exit code 3. No --out is
    // given here, so the closing line ends at the script's name.
    for (const Case& c : {
             Case{"box 100 50 300 250\n", 0, "", "I/Info: "},
             Case{"box 10 10 11 11\n", 3,
                  "zorvse-cut session: " + s + ":1: box: no object found inside the box\n" +
                      "zorvse-cut session: the replay stopped at line 1 of " + s + "\n",
                  "E/Error: "},
         }) {
        const Outcome quiet = run(c.script);
        EXPECT_EQ(quiet.exitCode, c.exitCode) << c.script << quiet.err;
        EXPECT_EQ(quiet.err, c.quietErr) << c.script;
        const Outcome verbose = run(c.script, "--verbose");
        // The flag may add lines to standard error but must leave the exit code as it was.
        EXPECT_EQ(verbose.exitCode, c.exitCode) << c.script << verbose.err;
        EXPECT_NE(verbose.err.find(c.libraryLine), std::string::npos) << c.script << verbose.err;
    }
}

}  // namespace
