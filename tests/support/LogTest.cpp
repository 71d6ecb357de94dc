/*
 * Exercises ZORV_LogPrint at both of its outlets: standard error, read back as text through
 * captureStderr, and the LogCapture sink. The standard error tests compare the exact bytes, so
 * tag, level letter and newline are all part of the contract.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "ZORVSELog.h"

namespace {

// Runs fn with standard error redirected to a temporary file; returns what was written.
template <typename Fn>
std::string captureStderr(Fn fn) {
    std::FILE* tmp = std::tmpfile();
    // Keeps a duplicate of the real standard error, because dup2 closes the descriptor it
    // replaces. The redirection covers the whole process, so threads started by fn must finish
    // before fn returns.
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(tmp), STDERR_FILENO);
    fn();
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Both descriptors share one file offset, which the writes left at the end; without rewinding,
    // the read would find nothing.
    std::rewind(tmp);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

}  // namespace

TEST(Log, WritesBriefLogcatLines) {
    const std::string out = captureStderr([] {
        ZORV_LogPrint(ZORV_LOG_ERROR, "Error", "MEMORY_CRASH : %s %d", "setSourceImage", 115);
        ZORV_LogPrint(ZORV_LOG_INFO, "Info", "m_boundWidthTrimap:%d, m_boundHeightTrimap:%d", 412,
                      380);
        ZORV_LogPrint(ZORV_LOG_WARN, "TAG_MEM", "w");
    });
    EXPECT_EQ(out,
              "E/Error: MEMORY_CRASH : setSourceImage 115\n"
              "I/Info: m_boundWidthTrimap:412, m_boundHeightTrimap:380\n"
              "W/TAG_MEM: w\n");
}

TEST(Log, LongMessagesAreWrittenWhole) {
    // With its prefix and newline the line is 5009 bytes, so reading it back also takes two passes
    // of the 4096-byte buffer.
    const std::string big(5000, 'x');
    const std::string out =
        captureStderr([&] { ZORV_LogPrint(ZORV_LOG_INFO, "Info", "%s", big.c_str()); });
    EXPECT_EQ(out, "I/Info: " + big + "\n");
}

TEST(Log, ConcurrentLinesNeverInterleave) {
    const std::string out = captureStderr([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i)
                    ZORV_LogPrint(ZORV_LOG_INFO, "Info", "thread %d line %03d %s", t, i,
                                  "padding-padding-padding-padding");
            });
        for (auto& th : threads) th.join();
    });
    size_t lines = 0, pos = 0;
    while (pos < out.size()) {
        const size_t end = out.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(pos, end - pos);
        ASSERT_EQ(line.rfind("I/Info: thread ", 0), 0u) << line;
        // One-digit thread numbers and %03d give each line the same length, so a torn or merged
        // line shows up here or in the prefix check.
        ASSERT_EQ(line.size(),
                  std::string("I/Info: thread 0 line 000 padding-padding-padding-padding").size());
        ++lines;
        pos = end + 1;
    }
    EXPECT_EQ(lines, 1600u);
}

TEST(Log, CaptureSinkReceivesMessagesInsteadOfStderr) {
    std::string out;
    {
        LogCapture log;
        out = captureStderr([] { ZORV_LogPrint(ZORV_LOG_ERROR, "Error", "a %d", 1); });
        EXPECT_EQ(log.lines(), std::vector<std::string>{"E/Error: a 1"});
    }
    // The sink replaces standard error rather than copying to it.
    EXPECT_EQ(out, "");
}
