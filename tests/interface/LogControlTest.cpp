// The host's choice of log priority and its own handler for the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ZORVSELog.h"
#include "ZORVSE_Lib.h"

namespace {

struct Taken {
    std::vector<std::string> lines;
};

// `user` is the Taken given to setLogHandler, so it must stay alive while the handler is
// registered. A line becomes priority, tag and text: 5, "Error" and "warned 2" give "5 Error:
// warned 2".
void take(int prio, const char* tag, const char* message, void* user) {
    static_cast<Taken*>(user)->lines.push_back(std::to_string(prio) + " " + tag + ": " +
                                               message);
}

class LogControl : public ::testing::Test {
  protected:
    // Handler and priority outlast a test. A handler left in place would point at a Taken that
    // died with its test body, and a priority left at 7 would break the opening check for
    // ZORV_LOG_INFO.
    void TearDown() override {
        setLogHandler(nullptr, nullptr);
        setLogPriority(ZORV_LOG_INFO);
    }
};

}  // namespace

TEST_F(LogControl, HandlerTakesTheLinesAtOrAboveTheChosenPriority) {
    EXPECT_EQ(getLogPriority(), ZORV_LOG_INFO);
    Taken taken;
    setLogHandler(&take, &taken);
    setLogPriority(ZORV_LOG_WARN);
    EXPECT_EQ(getLogPriority(), ZORV_LOG_WARN);
    ZORV_LogPrint(ZORV_LOG_INFO, ZORV_TAG_INFO, "progress %d", 1);
    ZORV_LogPrint(ZORV_LOG_WARN, ZORV_TAG_ERROR, "warned %d", 2);
    // A refused call's line reaches the handler as well.
    setSourceImage(0, 3, nullptr);
    // The info line was below WARN and is absent, so index 0 is the warning. The size is only
    // bounded below because a refused setSourceImage can log more than one line.
    ASSERT_GE(taken.lines.size(), 2u);
    EXPECT_EQ(taken.lines[0], "5 Error: warned 2");
    EXPECT_EQ(taken.lines[1], "6 Error: MEMORY_CRASH : setSourceImage 115");

    // 7 lies above the 6 an error line carries, so even errors are held back.
    setLogPriority(7);
    const size_t before = taken.lines.size();
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "silenced");
    EXPECT_EQ(taken.lines.size(), before);

    setLogPriority(0);
    ZORV_LogPrint(ZORV_LOG_INFO, ZORV_TAG_INFO, "back");
    EXPECT_EQ(taken.lines.back(), "4 Info: back");

    setLogHandler(nullptr, nullptr);
    ZORV_LogPrint(ZORV_LOG_INFO, ZORV_TAG_INFO, "to the platform log");
    EXPECT_EQ(taken.lines.back(), "4 Info: back");
}

TEST_F(LogControl, TestSinkSeesEveryLineWhateverTheHostChose) {
    Taken taken;
    setLogHandler(&take, &taken);
    setLogPriority(7);
    LogCapture log;
    ZORV_LogPrint(ZORV_LOG_INFO, ZORV_TAG_INFO, "kept for the test");
    EXPECT_TRUE(log.contains("I/Info: kept for the test"));
    EXPECT_TRUE(taken.lines.empty());
}
