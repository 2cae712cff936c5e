// The configuration a test program was built for is the one it runs as: the
// x86 configuration's tests run as 32-bit programs (under qemu-i386 here).
#include <gtest/gtest.h>

#include <stdint.h>

namespace {

TEST(BuildTargetTest, PointerSizeMatchesTheConfiguration)
{
#if defined(CW_EXPECT_32BIT)
    EXPECT_EQ(sizeof(void*), 4u);
    EXPECT_EQ(sizeof(wchar_t), 4u) << "wide characters are 4 bytes on this platform";
    RecordProperty("target", "i386");
#else
    EXPECT_EQ(sizeof(void*), 8u);
    RecordProperty("target", "x86_64");
#endif
}

}  // namespace
