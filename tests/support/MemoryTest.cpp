/*
 * Checks the allocation wrappers: zero-filled memory on success, and a log line naming the
 * caller's function and line when an allocation fails or a null pointer is freed.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "LogCapture.h"
#include "ZORVSEMemory.h"

TEST(Memory, CallocReturnsZeroFilledBlocks) {
    auto* block = static_cast<unsigned char*>(ZORV_Calloc_Msg(1, 4096, "test", 1));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
    ZORV_Free_Msg(block, "test", 2);
}

TEST(Memory, FreeingNullWarnsWithTheSiteAndFreesNothing) {
    LogCapture log;
    ZORV_Free_Msg(nullptr, "f", 7);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "W/TAG_MEM: Trying to free invalid pointer : 0 in function : f, "
                               "Line : 7 !"});
}

TEST(Memory, FailedAllocationIsLoggedWithItsSite) {
    LogCapture log;
    // More than any address space can hold, so calloc must fail.
    void* block = ZORV_Calloc_Msg(0x80000000u, 0x80000000u, "hugeCalloc", 12);
    // The request is 2^31 * 2^31 = 2^62 bytes; the caller gets null back and has to test for it.
    EXPECT_EQ(block, nullptr);
    // Must be an ASSERT, since lines()[0] below needs an entry to exist.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.hasPrefix("E/TAG_MEM: Failed to allocate "));
    EXPECT_NE(log.lines()[0].find("in function : hugeCalloc, Line : 12 !"), std::string::npos);
}
