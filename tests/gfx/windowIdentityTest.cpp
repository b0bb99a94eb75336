#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <raylib.h>

#include "app/windowIdentity.h"

TEST(WindowIcon, BuiltInIconsAreTheCommittedMenuIconsPixelForPixel) {
    struct Case {
        WindowIdentity identity;
        const char* menuIcon;
    };
    const Case cases[] = {
        {WindowIdentity::mainProgram(), "packaging/icons/hicolor/96x96/apps/cairnholt.png"},
        {WindowIdentity::fixedProgram(), "packaging/icons/hicolor/96x96/apps/cairnholt-fixed.png"},
    };
    for (const Case& c : cases) {
        Image built =
            LoadImageFromMemory(".png", c.identity.iconPng.data(), static_cast<int>(c.identity.iconPng.size()));
        Image committed = LoadImage(c.menuIcon);
        ASSERT_NE(committed.data, nullptr) << c.menuIcon;
        ASSERT_NE(built.data, nullptr) << c.identity.windowClass;
        ImageFormat(&built, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        ImageFormat(&committed, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        EXPECT_EQ(built.width, 96);
        EXPECT_EQ(built.height, 96);
        ASSERT_EQ(built.width, committed.width);
        ASSERT_EQ(built.height, committed.height);
        EXPECT_EQ(std::memcmp(built.data, committed.data, static_cast<std::size_t>(built.width * built.height * 4)), 0)
            << c.menuIcon;
        EXPECT_TRUE(showWindowIcon(c.identity.iconPng)) << c.identity.windowClass;
        UnloadImage(built);
        UnloadImage(committed);
    }
}

TEST(WindowIcon, BytesThatAreNoPictureLeaveTheWindowAsItWas) {
    const std::span<const unsigned char> png = WindowIdentity::mainProgram().iconPng;
    const std::vector<unsigned char> truncated(png.begin(), png.begin() + 40);
    const std::vector<unsigned char> noise(300, 0x5a);
    EXPECT_FALSE(showWindowIcon({}));
    EXPECT_FALSE(showWindowIcon(truncated));
    EXPECT_FALSE(showWindowIcon(noise));
}
