// zorvse-cut serve through its HTTP API, as the page and other clients use
// it: gestures give the same masks and outlines as the host kit called
// directly, bad requests are answered 4xx with a message and leave the
// session as it was, and a cancel stops a running cut without waiting.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "ZORVSEHost.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The photo is both the server's start picture and what the tests load into the kit, so both sides
// cut the same pixels. It is 600 x 400, which the boxes, the refused coordinates and the size
// bounds below count on.
const std::string kCoffee = std::string(ZORVSE_SOURCE_DIR) + "/examples/coffee.png";

// Reads in binary mode, so the result can be compared byte for byte with what the server sends. A
// file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One HTTP answer in plain values. Status 0 means that no answer came at all; the body then holds
// the client library's reason, so a failed status check prints it.
struct Answer {
    int status = 0;
    std::string body;
    // Parsing runs with exceptions off: a body that is not JSON gives a discarded value, which is
    // not an object, and error() then takes its fallback branch.
    json value() const { return json::parse(body, nullptr, false); }
    // Falls back to a text quoting up to 200 characters of the body, so that a failed search for a
    // message shows what the server sent instead.
    std::string error() const {
        const json v = value();
        return v.is_object() && v.contains("error") && v["error"].is_string()
                   ? v["error"].get<std::string>()
                   : "<no error field in: " + body.substr(0, 200) + ">";
    }
};

class Client {
public:
    explicit Client(int port) : http_("127.0.0.1", port) {
        // A gesture's POST is answered only when its cut has ended, so reads may wait up to 300
        // seconds, far longer than writes.
        http_.set_read_timeout(300, 0);
        http_.set_write_timeout(60, 0);
    }
    Answer post(const std::string& path, const std::string& body,
                const std::string& type = "application/json") {
        return answer(http_.Post(path.c_str(), body, type.c_str()));
    }
    Answer get(const std::string& path) { return answer(http_.Get(path.c_str())); }
    // The shown mask, 255 = object; empty when it could not be fetched.
    cv::Mat mask() { return decode(get("/api/mask.png"), cv::IMREAD_UNCHANGED); }
    // Any status but 200 gives an empty Mat, which same() counts as different from everything.
    // Callers pass IMREAD_UNCHANGED to keep the mask at one channel and the cutout's alpha.
    cv::Mat decode(const Answer& a, int flags) {
        if (a.status != 200) return {};
        const std::vector<uchar> bytes(a.body.begin(), a.body.end());
        return cv::imdecode(bytes, flags);
    }

private:
    // A Result without a response tests false and must not be dereferenced, so the transport error
    // becomes an Answer with status 0, which equals none of the statuses the tests expect.
    static Answer answer(const httplib::Result& r) {
        if (!r) return {0, "<no answer: " + httplib::to_string(r.error()) + ">"};
        return {r->status, r->body};
    }
    httplib::Client http_;
};

// One connection, on which the test writes requests as they are and reads
// the answers when it chooses (the HTTP library serves no pipelined
// requests: the next goes once the answer to the one before is in).
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0) return;
        timeval timeout{20, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& request) {
        return fd_ >= 0 &&
               write(fd_, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    }
    // The next answer, waiting up to 20 seconds for it; status 0 when none came.
    Answer read() {
        Answer a;
        while (!take(a) && receive(0)) {
        }
        return a;
    }
    // The next answer if the whole of it has already arrived, without waiting.
    bool answerArrived(Answer& a) {
        while (receive(MSG_DONTWAIT)) {
        }
        return take(a);
    }

private:
    bool receive(int flags) {
        char buffer[4096];
        const ssize_t n = fd_ < 0 ? -1 : recv(fd_, buffer, sizeof buffer, flags);
        if (n <= 0) return false;
        in_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // Moves a whole answer out of what came: the head, then as many bytes as
    // its Content-Length says.
    bool take(Answer& a) {
        const size_t headEnd = in_.find("\r\n\r\n");
        if (headEnd == std::string::npos || in_.compare(0, 9, "HTTP/1.1 ") != 0) return false;
        const size_t length = in_.find("Content-Length: ");
        const size_t size = length < headEnd ? std::stoul(in_.substr(length + 16)) : 0;
        if (in_.size() < headEnd + 4 + size) return false;
        a = {std::atoi(in_.c_str() + 9), in_.substr(headEnd + 4, size)};
        in_.erase(0, headEnd + 4 + size);
        return true;
    }

    int fd_;
    std::string in_;
};

std::string getRequest(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

// Sends each request as written on one connection, the next once the answer
// to the one before is in: each answer, or as many as came within 20 seconds
// each.
std::vector<Answer> rawExchange(int port, const std::vector<std::string>& requests) {
    std::vector<Answer> answers;
    RawConnection connection(port);
    for (const std::string& request : requests) {
        if (!connection.send(request)) break;
        Answer a = connection.read();
        if (a.status == 0) break;
        answers.push_back(std::move(a));
    }
    return answers;
}

// A multipart/form-data body, as HTML forms and `curl -F` send one: each
// part is {field name, file name ("" for a plain field), content}.
struct FormPart {
    std::string field, filename, content;
};
const std::string kFormType = "multipart/form-data; boundary=zorvse-form-boundary";

std::string formBody(const std::vector<FormPart>& parts) {
    std::string body;
    for (const FormPart& p : parts) {
        body +=
            "--zorvse-form-boundary\r\nContent-Disposition: form-data; name=\"" + p.field + "\"";
        if (!p.filename.empty())
            body += "; filename=\"" + p.filename + "\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + p.content + "\r\n";
    }
    return body + "--zorvse-form-boundary--\r\n";
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    // The order matters: size and type are compared first, since comparing unlike matrices throws.
    // An empty first image is never the same, so two failed fetches do not pass as equal.
    // countNonZero takes one channel only, hence the reshape of the difference.
    return !a.empty() && a.size() == b.size() && a.type() == b.type() &&
           cv::countNonZero(cv::Mat(a != b).reshape(1)) == 0;
}

// The kit's outline as the API writes it: contours of [x, y].
json kitOutline() {
    // The first call, with no buffer, only returns how many integers are needed; the second fills
    // a buffer of that size.
    std::vector<int32_t> flat(static_cast<size_t>(zorvseHostOutlines(nullptr, 0)));
    zorvseHostOutlines(flat.data(), static_cast<int>(flat.size()));
    json contours = json::array();
    // The layout is the number of contours, then for each one its point count, its x, y pairs and
    // a closing -1. A single triangle takes 9 integers: 1, 3, six coordinates, -1. Here `at` goes
    // from 1 to 2 after the count, to 8 after the points and to 9 past the -1.
    size_t at = 1;
    for (int32_t c = 0; c < flat[0]; ++c) {
        json points = json::array();
        const int32_t m = flat[at++];
        for (int32_t i = 0; i < m; ++i, at += 2) points.push_back({flat[at], flat[at + 1]});
        ++at;  // -1
        contours.push_back(points);
    }
    return contours;
}

cv::Mat kitMask() {
    // Sized by the kit's current picture. A newly allocated Mat has no gaps between rows, so
    // total() is the full byte count. The values 255 and 0 match the server's mask.
    cv::Mat m(zorvseHostHeight(), zorvseHostWidth(), CV_8UC1);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(zorvseHostMask(m.data, m.total(), 255, 0), ZORVSE_HOST_OK);
    return m;
}

// A PNG of a red disc on grey, odd-sized.
std::string discPng(int w = 161, int h = 121, const char* ext = ".png") {
    cv::Mat bgr(h, w, CV_8UC3, cv::Scalar(150, 140, 130));
    // Colours are in BGR order, so the last component makes the disc red. At the default size the
    // integer divisions put the centre at (80, 60) with radius 121 / 4 = 30.
    cv::circle(bgr, {w / 2, h / 2}, std::min(w, h) / 4, cv::Scalar(30, 30, 220), -1);
    std::vector<uchar> bytes;
    // The extension picks the encoder: the same picture serves as PNG for uploads and, with
    // ".jpg", as the JPEG of the bad-request table.
    cv::imencode(ext, bgr, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Runs each gesture test against one shared server process, with the host kit in the test's own
// process as the reference. The server keeps its session from test to test, so SetUp must bring it
// back to the start picture; the client is new for each test.
class PlaygroundApi : public ::testing::Test {
protected:
    // One server for the suite, on the bundled photo, with a 1 MiB upload limit.
    static void SetUpTestSuite() {
        // The limit of 1 is in MiB: the 2 MiB body in the bad-request table must be refused with
        // 1048576 bytes named as the limit.
        server_ = new ServerProcess(ZORVSE_CUT_PATH, {"--max-upload", "1", kCoffee});
    }
    static void TearDownTestSuite() {
        // A clean exit on SIGTERM: under the sanitizers, no error and no leak.
        EXPECT_EQ(server_->stop(), 0);
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test runs against a server that has
        // no port.
        ASSERT_GT(server_->port(), 0) << "the server did not start";
        client_ = std::make_unique<Client>(server_->port());
        // Each test starts on the photo given at start, with no result.
        ASSERT_EQ(client_->post("/api/open", R"({"index": 0})").status, 200);
    }
    // The kit's calls take no handle, so its picture and history belong to the whole process.
    // Closing it keeps one test's state out of the next.
    void TearDown() override { zorvseHostClose(); }

    static ServerProcess* server_;
    std::unique_ptr<Client> client_;
};

ServerProcess* PlaygroundApi::server_ = nullptr;

// One gesture in two forms: the request for the server and the direct kit call that must have the
// same effect. The call returns the kit's status.
struct Step {
    const char* path;
    std::string body;
    std::function<int()> kit;
};

TEST_F(PlaygroundApi, GesturesWithUndoAndRedoGiveTheKitsMasksAndOutlines) {
    const cv::Mat bgr = cv::imread(kCoffee, cv::IMREAD_COLOR);
    // The kit gets the decoded pixels with their row stride, so that both sides start from the
    // same picture and the masks can be compared exactly.
    ASSERT_EQ(zorvseHostLoadBytes(bgr.cols, bgr.rows, bgr.data, bgr.step, ZORVSE_HOST_BGR),
              ZORVSE_HOST_OK);
    // Points lie flat as x, y, x, y. The kit calls below take the number of integers, not of
    // points: 8 for these four corners. The callbacks capture the lists by reference, so the lists
    // must outlive the loop.
    const std::vector<int32_t> removed = {400, 60, 490, 60, 490, 200, 400, 200};
    const std::vector<int32_t> added = {60, 300, 120, 300, 120, 380};
    const std::vector<int32_t> stroke = {150, 330, 200, 350, 260, 360};
    const std::vector<int32_t> dab = {300, 200};
    // Each step builds on the state left by the ones before it, so the order is part of the test.
    // It includes a redo right after a new gesture, which must also end as done on both sides, and
    // a last box given from its lower-right to its upper-left corner.
    const std::vector<Step> steps = {
        {"/api/box", R"({"x1": 72, "y1": 10, "x2": 482, "y2": 392})",
         [] { return zorvseHostBoxCut(72, 10, 482, 392); }},
        {"/api/outline", R"({"mode": "remove", "points": [[400,60],[490,60],[490,200],[400,200]]})",
         [&] { return zorvseHostOutline(removed.data(), 8, 0); }},
        {"/api/brush", R"({"mode": "bg", "radius": 6, "points": [[150,330],[200,350],[260,360]]})",
         [&] { return zorvseHostBrush(stroke.data(), 6, 6, 0); }},
        {"/api/undo", "", [] { return zorvseHostUndo(); }},
        {"/api/undo", "", [] { return zorvseHostUndo(); }},
        {"/api/redo", "", [] { return zorvseHostRedo(); }},
        {"/api/outline", R"({"mode": "add", "points": [[60,300],[120,300],[120,380]]})",
         [&] { return zorvseHostOutline(added.data(), 6, 1); }},
        {"/api/redo", "", [] { return zorvseHostRedo(); }},
        {"/api/touchup", R"({"mode": "fg", "radius": 12, "points": [[300,200]]})",
         [&] { return zorvseHostTouchUp(dab.data(), 2, 12, 1); }},
        {"/api/brush", R"({"mode": "fg", "radius": 4, "points": [[300,200]]})",
         [&] { return zorvseHostBrush(dab.data(), 2, 4, 1); }},
        {"/api/undo", "", [] { return zorvseHostUndo(); }},
        {"/api/reset", "", [] { return zorvseHostReset(); }},
        {"/api/box", R"({"x1": 482, "y1": 392, "x2": 72, "y2": 10})",
         [] { return zorvseHostBoxCut(482, 392, 72, 10); }},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].path + " " + steps[i].body);
        // The server and the kit each take the step once before anything is compared. If only one
        // of them moved on, all later masks and undo states would differ.
        const Answer a = client_->post(steps[i].path, steps[i].body);
        ASSERT_EQ(steps[i].kit(), ZORVSE_HOST_OK) << zorvseHostLastError();
        ASSERT_EQ(a.status, 200) << a.body;
        const json v = a.value();
        EXPECT_EQ(v["outcome"], "done");
        EXPECT_EQ(v["hasResult"], zorvseHostHasResult() == 1);
        EXPECT_EQ(v["canUndo"], zorvseHostCanUndo() == 1);
        EXPECT_EQ(v["canRedo"], zorvseHostCanRedo() == 1);
        // Cuts off the 5 characters of "/api/", so "/api/box" must be reported as the verb "box".
        EXPECT_EQ(v["lastGesture"]["verb"], std::string(steps[i].path).substr(5));
        EXPECT_TRUE(same(client_->mask(), kitMask()));
        EXPECT_EQ(v["outline"], kitOutline());
        EXPECT_EQ(client_->get("/api/outline.json").value(), v["outline"]);
    }
    // The last box found the cup: a fair share of the picture, inside the box.
    const cv::Mat m = client_->mask();
    // A fifth of 600 x 400 is 48000 pixels. The strip checked next covers columns 0 to 59, well
    // left of the box's edge at x = 72, and must hold no object pixel.
    EXPECT_GT(cv::countNonZero(m), m.total() / 5);
    EXPECT_EQ(cv::countNonZero(m(cv::Rect(0, 0, 60, 400))), 0);
}

TEST_F(PlaygroundApi, DownloadsAreTheShownResult) {
    ASSERT_EQ(client_->post("/api/box", R"({"x1": 72, "y1": 10, "x2": 482, "y2": 392})").status,
              200);
    const cv::Mat mask = client_->mask();
    const cv::Mat cutout = client_->decode(client_->get("/api/cutout.png"), cv::IMREAD_UNCHANGED);
    const cv::Mat preview = client_->decode(client_->get("/api/preview.png"), cv::IMREAD_UNCHANGED);
    const cv::Mat photo = cv::imread(kCoffee, cv::IMREAD_COLOR);
    ASSERT_EQ(mask.type(), CV_8UC1);
    ASSERT_EQ(cutout.type(), CV_8UC4);
    ASSERT_EQ(preview.type(), CV_8UC3);
    ASSERT_EQ(cutout.size(), photo.size());
    ASSERT_EQ(preview.size(), photo.size());
    const std::string raw = client_->get("/api/mask.raw").body;
    ASSERT_EQ(raw.size(), mask.total());
    // Wraps the raw bytes without copying them, so `raw` must stay alive during the comparison.
    // The constructor wants a non-const pointer, but same() only reads.
    EXPECT_TRUE(same(cv::Mat(mask.size(), CV_8UC1, const_cast<char*>(raw.data())), mask));
    cv::Mat alpha, colour;
    cv::extractChannel(cutout, alpha, 3);
    EXPECT_TRUE(same(alpha, mask));
    cv::cvtColor(cutout, colour, cv::COLOR_BGRA2BGR);
    // The expected colours start out black and get the photo's pixels only where the mask is set:
    // the cutout must carry no photo colour outside the object, even under zero alpha.
    cv::Mat photoOnObject = cv::Mat::zeros(photo.size(), CV_8UC3);
    photo.copyTo(photoOnObject, mask);
    EXPECT_TRUE(same(colour, photoOnObject));
    // The preview is the photo with the outline painted over it.
    cv::Mat diff;
    cv::absdiff(preview, photo, diff);
    cv::Mat anyDiff;
    // Adds up the three channel differences into one channel, as countNonZero needs. The sum
    // saturates at 255 instead of wrapping, so a changed pixel never turns into 0.
    cv::transform(diff, anyDiff, cv::Matx13f(1, 1, 1));
    EXPECT_GT(cv::countNonZero(anyDiff), 0);
    // Fewer than 24000 of the 240000 pixels may differ: enough room for a drawn line, but not for
    // a tint over the whole picture.
    EXPECT_LT(cv::countNonZero(anyDiff), static_cast<int>(photo.total() / 10));
    // The picture comes back as the original file's bytes, not as a new encoding of its pixels.
    EXPECT_EQ(client_->get("/api/picture").body, slurp(kCoffee));
}

struct BadRequest {
    const char* method;
    const char* path;
    std::string body;
    std::string type;
    int status;
    const char* message;  // a part of the error message
};

TEST_F(PlaygroundApi, BadRequestsAre4xxWithAMessageAndChangeNothing) {
    ASSERT_EQ(client_->post("/api/box", R"({"x1": 72, "y1": 10, "x2": 482, "y2": 392})").status,
              200);
    ASSERT_EQ(client_->post("/api/brush", R"({"mode":"bg","radius":5,"points":[[150,330]]})").status,
              200);
    const cv::Mat before = client_->mask();
    const json stateBefore = client_->get("/api/state").value();
    const std::string png = slurp(kCoffee);
    std::string scrambled = png;  // a whole PNG whose image data is garbage
    for (size_t i = 100; i + 100 < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(i);
    const std::string jpeg = discPng(161, 121, ".jpg");
    const std::string json_ = "application/json";
    // A whole, tiny PNG whose header states 50000 x 40000 pixels.
    std::string bomb(png.substr(0, 16));
    bomb += std::string("\x00\x00\xC3\x50\x00\x00\x9C\x40", 8) + png.substr(24, 9);
    bomb += png.substr(png.size() - 12);
    const std::vector<BadRequest> table = {
        {"POST", "/api/box", R"({"x1": 1,)", json_, 400, "not valid JSON"},
        {"POST", "/api/box", "[1, 2, 3, 4]", json_, 400, "must be a JSON object"},
        {"POST", "/api/box", R"({"x1": 1, "y1": 1, "x2": 5})", json_, 400, "\"y2\" is missing"},
        {"POST", "/api/box", R"({"x1": 1.5, "y1": 1, "x2": 5, "y2": 5})", json_, 400, "integer"},
        {"POST", "/api/box", R"({"x1": -1, "y1": 1, "x2": 5, "y2": 5})", json_, 400,
         "(-1, 1) lies outside the 600 x 400 picture"},
        {"POST", "/api/box", R"({"x1": 1, "y1": 1, "x2": 600, "y2": 5})", json_, 400, "outside"},
        {"POST", "/api/box", R"({"x1": 1, "y1": 1, "x2": 5, "y2": 99999999999})", json_, 400,
         "outside"},
        {"POST", "/api/outline", R"({"mode": "erase", "points": [[1,1],[9,1],[9,9]]})", json_, 400,
         "\"add\" or \"remove\""},
        {"POST", "/api/outline", R"({"mode": "add", "points": [[1,1],[9,1]]})", json_, 400,
         "at least 3 points"},
        {"POST", "/api/outline", R"({"mode": "add", "points": [[1,1],[9,1],[9]]})", json_, 400,
         "points[2] must be [x, y]"},
        {"POST", "/api/outline", R"({"mode": "add", "points": "1,1"})", json_, 400, "list of [x, y]"},
        {"POST", "/api/brush", R"({"mode": "fg", "radius": 0, "points": [[1,1]]})", json_, 400,
         "\"radius\" must be between 1 and 600"},
        {"POST", "/api/brush", R"({"mode": "fg", "radius": "5", "points": [[1,1]]})", json_, 400,
         "integer"},
        {"POST", "/api/brush", R"({"mode": "fg", "radius": 5, "points": []})", json_, 400,
         "at least 1 point"},
        {"POST", "/api/brush", R"({"radius": 5, "points": [[1,1]]})", json_, 400, "\"mode\" is missing"},
        {"POST", "/api/touchup", R"({"mode": "bg", "radius": 5, "points": [[1,1],[700,1]]})", json_,
         400, "touchup: the point (700, 1) lies outside"},
        {"POST", "/api/open", R"({"index": 3})", json_, 400, "one of the 1 pictures"},
        {"POST", "/api/frobnicate", "{}", json_, 404, "unknown verb '/api/frobnicate'"},
        {"GET", "/api/box", "", "", 405, "takes POST, not GET"},
        {"POST", "/api/state", "", json_, 405, "takes GET, not POST"},
        {"GET", "/nothing.html", "", "", 404, "no page"},
        {"POST", "/api/upload", "", "application/octet-stream", 400, "the body is empty"},
        {"POST", "/api/upload", png.substr(0, png.size() / 2), "image/png", 400, "truncated"},
        {"POST", "/api/upload", jpeg.substr(0, jpeg.size() - 40), "image/jpeg", 400, "truncated"},
        {"POST", "/api/upload", scrambled, "image/png", 400, "could not be decoded"},
        {"POST", "/api/upload", "GIF89a not a photo", "image/gif", 415,
         "upload: the body is a GIF picture; the playground takes PNG and JPEG files"},
        {"POST", "/api/upload", R"({"x1": 1})", json_, 415,
         "the body is JSON text, not a picture file"},
        {"POST", "/api/upload", formBody({{"file", "cat.gif", "GIF89a not a photo"}}), kFormType,
         415, "upload: 'cat.gif' is a GIF picture"},
        {"POST", "/api/upload", formBody({{"file", "half.png", png.substr(0, png.size() / 2)}}),
         kFormType, 400, "the PNG file 'half.png' is truncated"},
        {"POST", "/api/upload", formBody({{"a", "", "1"}, {"b", "", "2"}}), kFormType, 400,
         "none named \"file\""},
        {"POST", "/api/upload", formBody({{"file", "big.png", std::string(2u << 20, '\x89')}}),
         kFormType, 413, "larger than the server's limit of 1048576 bytes"},
        {"POST", "/api/upload",
         "--other-boundary\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nx\r\n",
         kFormType, 400, "the multipart form could not be read"},
        {"POST", "/api/upload", formBody({{"file", "photo.png", png}}), "application/octet-stream",
         415, "the body is a multipart form sent as 'application/octet-stream'"},
        {"POST", "/api/upload", std::string(2u << 20, '\x89'), "image/png", 413,
         "larger than the server's limit of 1048576 bytes"},
        {"POST", "/api/upload", png, "application/x-www-form-urlencoded", 413, "form-encoded"},
        {"POST", "/api/upload", bomb, "image/png", 413,
         "the picture is 50000 x 40000, more than the server's limit of 100000000 pixels"},
    };
    for (const BadRequest& r : table) {
        SCOPED_TRACE(std::string(r.method) + " " + r.path + " " + r.body.substr(0, 60));
        const Answer a = std::string(r.method) == "GET" ? client_->get(r.path)
                                                         : client_->post(r.path, r.body, r.type);
        EXPECT_EQ(a.status, r.status) << a.body;
        EXPECT_NE(a.error().find(r.message), std::string::npos) << a.error();
        // Nothing changed, and the next request is served.
        EXPECT_EQ(client_->get("/api/state").value(), stateBefore);
        EXPECT_TRUE(same(client_->mask(), before));
    }
    EXPECT_TRUE(server_->alive());
    EXPECT_EQ(client_->post("/api/undo", "").status, 200);
    EXPECT_EQ(client_->post("/api/upload", jpeg, "image/jpeg").status, 200);
}

// What `curl -X POST` sends: no Content-Length, no body. Two requests on one
// connection, so that a server waiting for a body would show it.
TEST_F(PlaygroundApi, RequestsWithoutABodyAreServed) {
    ASSERT_EQ(client_->post("/api/box", R"({"x1": 72, "y1": 10, "x2": 482, "y2": 392})").status,
              200);
    struct Case {
        const char* request;  // method and path
        int status;
        const char* text;     // a part of the body
    };
    const std::vector<Case> table = {
        {"POST /api/undo", 200, R"("verb":"undo")"},
        {"POST /api/redo", 200, R"("verb":"redo")"},
        {"POST /api/cancel", 200, R"({"cancelRequested":false})"},  // nothing runs
        {"POST /api/box", 400, "box: the body is empty"},
        {"POST /api/frobnicate", 404, R"({"error":"unknown verb '/api/frobnicate'"})"},
        {"PUT /api/undo", 405, "/api/undo takes POST, not PUT"},
        {"POST /nothing.html", 404, "no page at '/nothing.html'"},
        {"POST /api/reset", 200, R"("hasResult":false)"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.request);
        const std::vector<Answer> answers = rawExchange(
            server_->port(), {std::string(c.request) + " HTTP/1.1\r\nHost: localhost\r\n\r\n",
                              getRequest("/api/state")});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].status, c.status) << answers[0].body;
        EXPECT_NE(answers[0].body.find(c.text), std::string::npos) << answers[0].body;
        EXPECT_EQ(answers[1].status, 200);
        EXPECT_EQ(answers[1].value()["width"], 600) << answers[1].body;
    }
    EXPECT_EQ(client_->get("/api/state").value()["hasResult"], false);
}

// A box whose result the kit shows with a warning: its own outcome and the
// kit's message, the result shown and in the history, as the kit's own.
TEST_F(PlaygroundApi, ABoxWithAWarningShowsItsResultAndSaysWhy) {
    const cv::Mat bgr = cv::imread(kCoffee, cv::IMREAD_COLOR);
    struct Case {
        const char* body;
        int box[4];
        int kitStatus;
        const char* outcome;
        const char* message;
    };
    // The first box spans columns 0 to 599 and rows 0 to 399, the full picture. The second is a 4
    // x 4 pixel corner given from its lower-right end, too small to hold an object.
    const std::vector<Case> table = {
        {R"({"x1": 0, "y1": 0, "x2": 599, "y2": 399})", {0, 0, 599, 399},
         ZORVSE_HOST_WHOLE_PICTURE, "whole-picture",
         "the box covers the whole picture: draw it around the object"},
        {R"({"x1": 3, "y1": 3, "x2": 0, "y2": 0})", {3, 3, 0, 0}, ZORVSE_HOST_NO_OBJECT,
         "no-object", "no object found inside the box"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.body);
        // Server and kit both reload the photo in every round, so that the second box does not
        // build on the first one's result or history.
        ASSERT_EQ(client_->post("/api/open", R"({"index": 0})").status, 200);
        ASSERT_EQ(zorvseHostLoadBytes(bgr.cols, bgr.rows, bgr.data, bgr.step, ZORVSE_HOST_BGR),
                  ZORVSE_HOST_OK);
        ASSERT_EQ(zorvseHostBoxCut(c.box[0], c.box[1], c.box[2], c.box[3]), c.kitStatus);
        const Answer a = client_->post("/api/box", c.body);
        ASSERT_EQ(a.status, 200) << a.body;
        const json v = a.value();
        EXPECT_EQ(v["outcome"], c.outcome);
        EXPECT_EQ(v["message"], c.message);
        EXPECT_EQ(v["lastGesture"]["outcome"], c.outcome);
        // Holds for "no-object" as well: a warning describes the result but does not withhold it.
        EXPECT_EQ(v["hasResult"], true);
        EXPECT_EQ(v["outline"], kitOutline());
        EXPECT_TRUE(same(client_->mask(), kitMask()));
        // The next gesture is a plain one again.
        const Answer next = client_->post("/api/brush", R"({"mode":"fg","radius":8,"points":[[300,200]]})");
        EXPECT_EQ(next.value()["outcome"], "done") << next.body;
        // The message belongs to one gesture only and must be gone from the next answer.
        EXPECT_FALSE(next.value().contains("message"));
    }
}

// What HTML forms and `curl -F file=@photo.png` send: the file part of the
// form is the picture, named "file" or the form's only part.
TEST_F(PlaygroundApi, AFormUploadTakesTheFileItHolds) {
    const std::string disc = discPng();
    for (const std::vector<FormPart>& form : {
             std::vector<FormPart>{{"file", "disc.png", disc}},
             std::vector<FormPart>{{"photo", "disc.png", disc}},
             std::vector<FormPart>{{"note", "", "a disc"}, {"file", "disc.png", disc}},
         }) {
        ASSERT_EQ(client_->post("/api/open", R"({"index": 0})").status, 200);
        const Answer a = client_->post("/api/upload", formBody(form), kFormType);
        ASSERT_EQ(a.status, 200) << form.size() << " parts: " << a.body;
        EXPECT_EQ(a.value()["width"], 161);
        EXPECT_EQ(a.value()["picture"], "upload");
        EXPECT_EQ(client_->get("/api/picture").body, disc);  // the file, not the form
    }
}

TEST_F(PlaygroundApi, AnUploadReplacesThePictureAndItsHistory) {
    ASSERT_EQ(client_->post("/api/box", R"({"x1": 72, "y1": 10, "x2": 482, "y2": 392})").status,
              200);
    const std::string disc = discPng();
    Answer a = client_->post("/api/upload", disc, "image/png");
    ASSERT_EQ(a.status, 200) << a.body;
    json v = a.value();
    EXPECT_EQ(v["width"], 161);
    EXPECT_EQ(v["height"], 121);
    EXPECT_EQ(v["hasResult"], false);
    EXPECT_EQ(v["canUndo"], false);
    EXPECT_EQ(v["lastGesture"], nullptr);
    EXPECT_EQ(v["picture"], "upload");
    // An uploaded picture is not one of those given at start, so it has no index to open it by.
    EXPECT_EQ(v["pictureIndex"], nullptr);
    EXPECT_EQ(client_->get("/api/picture").body, disc);
    // Without a result the mask can still be fetched, and it is all background.
    EXPECT_EQ(cv::countNonZero(client_->mask()), 0);
    // A box now works on the new picture and finds the disc (r 30 at 80, 60).
    a = client_->post("/api/box", R"({"x1": 40, "y1": 20, "x2": 120, "y2": 100})");
    ASSERT_EQ(a.status, 200) << a.body;
    // A disc of radius 30 covers about 2827 pixels. The bounds allow for a rough edge, yet reject
    // a mask that fills the box, which would be about 81 x 81 = 6561 pixels.
    const int area = cv::countNonZero(client_->mask());
    EXPECT_GT(area, 2000);
    EXPECT_LT(area, 3600);
    // The old picture's coordinates are refused now.
    EXPECT_EQ(client_->post("/api/box", R"({"x1": 72, "y1": 10, "x2": 482, "y2": 392})").status,
              400);
    // Opening the picture given at start names it again.
    v = client_->post("/api/open", R"({"index": 0})").value();
    EXPECT_EQ(v["picture"], "coffee.png");
    EXPECT_EQ(v["pictureIndex"], 0);
}

TEST(PlaygroundApiWithoutPicture, GesturesAndDownloadsBeforeAPictureAre409) {
    // Runs its own server without a picture argument, because the fixture's server always has one
    // open.
    ServerProcess server(ZORVSE_CUT_PATH, {});
    ASSERT_GT(server.port(), 0);
    Client client(server.port());
    const json state = client.get("/api/state").value();
    EXPECT_EQ(state["picture"], nullptr);
    EXPECT_EQ(state["width"], 0);
    // The bodies are well formed, so the missing picture is the only reason left to refuse them,
    // and 409 must come instead of 400.
    const std::vector<std::pair<std::string, std::string>> posts = {
        {"/api/box", R"({"x1": 1, "y1": 1, "x2": 5, "y2": 5})"},
        {"/api/outline", R"({"mode": "add", "points": [[1,1],[9,1],[9,9]]})"},
        {"/api/brush", R"({"mode": "fg", "radius": 5, "points": [[1,1]]})"},
        {"/api/touchup", R"({"mode": "fg", "radius": 5, "points": [[1,1]]})"},
        {"/api/undo", ""},
        {"/api/redo", ""},
        {"/api/reset", ""},
    };
    for (const auto& [path, body] : posts) {
        const Answer a = client.post(path, body);
        EXPECT_EQ(a.status, 409) << path;
        EXPECT_NE(a.error().find("no picture yet"), std::string::npos) << a.body;
    }
    for (const char* path : {"/api/mask.png", "/api/mask.raw", "/api/cutout.png", "/api/preview.png",
                             "/api/outline.json", "/api/picture"})
        EXPECT_EQ(client.get(path).status, 409) << path;
    // A cancel needs no picture. The upload and the box after it show that the refusals left the
    // server usable.
    EXPECT_EQ(client.post("/api/cancel", "").status, 200);
    ASSERT_EQ(client.post("/api/upload", discPng(), "image/png").status, 200);
    EXPECT_EQ(client.post("/api/box", R"({"x1": 40, "y1": 20, "x2": 120, "y2": 100})").status, 200);
    EXPECT_EQ(server.stop(), 0);
}

TEST(PlaygroundApiCancel, ACancelStopsTheRunningCutWithoutWaitingForIt) {
    // A large picture, so that the cut runs long enough to be stopped.
    const fs::path big = fs::temp_directory_path() /
                         ("zorvse-playground-cancel-" + std::to_string(getpid()) + ".png");
    cv::Mat photo = cv::imread(kCoffee, cv::IMREAD_COLOR), large;
    cv::resize(photo, large, {}, 6, 6, cv::INTER_LINEAR);
    ASSERT_TRUE(cv::imwrite(big.string(), large, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    ServerProcess server(ZORVSE_CUT_PATH, {big.string()});
    fs::remove(big);
    ASSERT_GT(server.port(), 0);
    Client gesture(server.port()), canceller(server.port());
    const std::string box = R"({"x1": 432, "y1": 60, "x2": 2892, "y2": 2352})";
    // Cancels go while the cut runs. One that says it stopped the cut was
    // served while the cut ran, so it did not wait for it, and the cut then
    // answers "cancelled" exactly when one said so. A cut that ended before
    // any cancel reached it keeps its result, and another is tried.
    bool stopped = false;
    for (int attempt = 1; attempt <= 5 && !stopped; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        std::atomic<bool> done{false};
        Answer answer;
        std::thread cut([&] {
            answer = gesture.post("/api/box", box);
            done = true;
        });
        bool refused = false;
        while (!done && !stopped && !refused) {
            const Answer a = canceller.post("/api/cancel", "");
            refused = a.status != 200;
            stopped = !refused && a.value()["cancelRequested"] == true;
            if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cut.join();
        ASSERT_FALSE(refused);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const json v = answer.value();
        if (stopped) {
            EXPECT_EQ(v["outcome"], "cancelled");
            EXPECT_EQ(v["hasResult"], false);
            EXPECT_EQ(v["outline"], json::array());
        } else {
            EXPECT_EQ(v["outcome"], "done");  // it kept its result before any cancel came
            ASSERT_EQ(gesture.post("/api/reset", "").status, 200);
        }
    }
    EXPECT_TRUE(stopped) << "no cancel reached a running cut";
    // With nothing running a cancel says so, and leaves nothing pending.
    EXPECT_EQ(canceller.post("/api/cancel", "").body, R"({"cancelRequested":false})");
    // The next cut runs normally.
    const Answer again = gesture.post("/api/box", box);
    EXPECT_EQ(again.value()["outcome"], "done") << again.body;
    EXPECT_EQ(server.stop(), 0);
}

TEST(PlaygroundApiEarly, ACutsQuickResultComesBeforeItsAnswerAndACancelAfterItKeepsTheShownOne) {
    const fs::path big = fs::temp_directory_path() /
                         ("zorvse-playground-early-" + std::to_string(getpid()) + ".png");
    cv::Mat photo = cv::imread(kCoffee, cv::IMREAD_COLOR), large;
    cv::resize(photo, large, {}, 4, 4, cv::INTER_LINEAR);
    ASSERT_TRUE(cv::imwrite(big.string(), large, {cv::IMWRITE_PNG_COMPRESSION, 1}));
    ServerProcess server(ZORVSE_CUT_PATH, {big.string()});
    fs::remove(big);
    ASSERT_GT(server.port(), 0);
    Client gesture(server.port()), asker(server.port());
    const std::string box = R"({"x1": 288, "y1": 40, "x2": 1928, "y2": 1568})";

    // The watcher asks first, and waits for the cut with its ticket; its
    // connection is left unread until the cut has answered. The server sends
    // the quick result before the cut's answer, so it is there by then.
    auto watcher = std::make_unique<RawConnection>(server.port());
    ASSERT_TRUE(watcher->send(getRequest("/api/early?ticket=5")));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request goes first
    const Answer cut = gesture.post("/api/box?ticket=5", box);
    ASSERT_EQ(cut.value()["outcome"], "done") << cut.body;
    Answer early;
    EXPECT_TRUE(watcher->answerArrived(early)) << "the quick result came after the cut's answer";
    if (early.status == 0) early = watcher->read();
    watcher.reset();  // the server waits on an idle connection as it stops
    ASSERT_EQ(early.status, 200) << early.body;
    const json quick = early.value();
    ASSERT_TRUE(quick["early"].is_object()) << early.body;
    EXPECT_GT(quick["early"]["outline"].size(), 0u);
    EXPECT_NE(quick["early"]["outline"], cut.value()["outline"]);
    EXPECT_GT(quick["early"]["objectPixels"].get<long long>(), 0);
    // A cut without a ticket, or one that ended, has none to wait for.
    EXPECT_EQ(asker.get("/api/early?ticket=5").value()["early"], quick["early"]);
    EXPECT_EQ(asker.get("/api/early?ticket=4").value()["early"], nullptr);
    EXPECT_EQ(asker.get("/api/early").status, 400);

    // A cancel once the quick result is out: the answer keeps the shown result.
    Answer second;
    std::thread cancelAfterQuick([&] {
        if (asker.get("/api/early?ticket=6").value()["early"].is_object())
            asker.post("/api/cancel", "");
    });
    second = gesture.post("/api/box?ticket=6", R"({"x1": 288, "y1": 40, "x2": 1100, "y2": 1568})");
    cancelAfterQuick.join();
    const json v = second.value();
    if (v["outcome"] == "cancelled") {
        EXPECT_EQ(v["outline"], cut.value()["outline"]);
        EXPECT_EQ(v["canUndo"], false);
    } else {
        EXPECT_EQ(v["outcome"], "done") << second.body;  // done before the cancel reached it
    }
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
