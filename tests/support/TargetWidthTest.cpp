// The 32-bit ARM build really is 32-bit: the cross build defines
// ZORVSE_TARGET_32BIT, and its suite must then run with 4-byte pointers,
// sizes and longs (the sizes the phones have).
#include <gtest/gtest.h>

#include <cstddef>

TEST(TargetWidth, TheArmBuildHasFourBytePointersSizesAndLongs) {
#ifdef ZORVSE_TARGET_32BIT
    EXPECT_EQ(sizeof(void*), 4u);
    EXPECT_EQ(sizeof(std::size_t), 4u);
    EXPECT_EQ(sizeof(long), 4u);
#else
    GTEST_SKIP() << "native build";
#endif
}
