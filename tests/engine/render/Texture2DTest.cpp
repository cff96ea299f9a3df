/*
 * Checks the pixel storage of a texture: reads and writes at and beyond the edges, bulk access,
 * destruction, and saving and loading PNG files. Pixels are kept bottom row first while a PNG
 * starts with the top row, so both saving and loading have to flip the rows. The refused calls
 * tested here return false and leave the size unchanged, and the file functions also fill in an
 * error text.
 */
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

class Texture2DFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("contort_texture_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

}  // namespace

TEST(Texture2D, PixelsReadBackAndStayInside) {
    Texture2D tex(3, 2);
    EXPECT_EQ(3, tex.width());
    EXPECT_EQ(2, tex.height());
    EXPECT_EQ(Color(0), tex.GetPixel(1, 1));

    // A write must raise the version, so whoever remembers an older number can tell that the
    // pixels changed.
    const auto version = tex.version();
    tex.SetPixel(2, 1, Color(1, 0.5f, 0, 1));
    EXPECT_GT(tex.version(), version);
    const Color c = tex.GetPixel(2, 1);
    EXPECT_EQ(1.0f, c.r);
    // Half of 255 is 127.5, which no byte can hold, so the value read back may be off by up to one
    // step.
    EXPECT_NEAR(0.5f, c.g, 1.0f / 255);
    EXPECT_EQ(c, tex.GetPixel(7, 9)) << "coordinates clamp to the nearest edge pixel";
    tex.SetPixel(3, 0, Color(1));  // outside: ignored
    tex.SetPixel(-1, 0, Color(1));
    EXPECT_EQ(Color(0), tex.GetPixel(0, 0));

    const std::vector<Color> all = tex.GetPixels();
    ASSERT_EQ(6u, all.size());
    // Pixel (x, y) sits at index y * width + x, here 1 * 3 + 2 = 5.
    EXPECT_EQ(c, all[5]) << "bottom row first, left to right";
    EXPECT_FALSE(tex.SetPixels(std::vector<Color>(5)));
    EXPECT_TRUE(tex.SetPixels(std::vector<Color>(6, Color(0, 0, 1, 1))));
    EXPECT_EQ(Color(0, 0, 1, 1), tex.GetPixel(0, 0));

    // Three bytes cannot fill four pixels, so the call is refused before the size changes.
    EXPECT_FALSE(tex.Create(2, 2, std::vector<std::uint8_t>(3)));
    EXPECT_EQ(3, tex.width()) << "a refused Create leaves the texture as it was";
}

TEST(Texture2D, DestroyFreesPixels) {
    auto tex = std::make_shared<Texture2D>(4, 4);
    EXPECT_FALSE(tex->isDestroyed());
    tex->Destroy();
    EXPECT_TRUE(tex->isDestroyed());
    EXPECT_TRUE(tex->pixels().empty());
    EXPECT_EQ(0, tex->width());
    // With no pixels left there is no edge to clamp to, so the read falls back to zero.
    EXPECT_EQ(Color(0), tex->GetPixel(0, 0));
    EXPECT_TRUE(tex->GetPixels().empty());

    // Another kind of texture shares the base but has no texels of its own.
    std::shared_ptr<Texture> target = std::make_shared<RenderTexture>(64, 32);
    EXPECT_EQ(64, target->width());
    EXPECT_EQ(nullptr, std::dynamic_pointer_cast<Texture2D>(target));
}

TEST_F(Texture2DFiles, PngRoundTripKeepsPixelsAndOrientation) {
    Texture2D tex(4, 3);
    for (int y = 0; y < 3; ++y) {
        // Red grows with x and green with y, so a mirrored or flipped image would not compare
        // equal. Alpha runs 1, 0.75, 0.5, 0.25 and has to survive as well.
        for (int x = 0; x < 4; ++x) tex.SetPixel(x, y, Color(x / 3.0f, y / 2.0f, 0.2f, 1.0f - x * 0.25f));
    }
    std::string error;
    ASSERT_TRUE(tex.SavePNG(Path("round.png"), error)) << error;
    Texture2D back;
    ASSERT_TRUE(back.LoadPNG(Path("round.png"), error)) << error;
    EXPECT_EQ(tex.width(), back.width());
    EXPECT_EQ(tex.height(), back.height());
    EXPECT_EQ(tex.pixels(), back.pixels());

    // A file written top row first: its first row is the top of the texture (largest y).
    const std::uint8_t topRedBottomGreen[] = {255, 0, 0, 255, 0, 255, 0, 255};
    // One pixel wide, two high and four channels, so a row takes 4 bytes, which is the last
    // argument.
    ASSERT_TRUE(stbi_write_png(Path("rows.png").c_str(), 1, 2, 4, topRedBottomGreen, 4));
    ASSERT_TRUE(back.LoadPNG(Path("rows.png"), error)) << error;
    EXPECT_EQ(Color(1, 0, 0, 1), back.GetPixel(0, 1));
    EXPECT_EQ(Color(0, 1, 0, 1), back.GetPixel(0, 0));
}

TEST_F(Texture2DFiles, LoadErrorsNameTheFile) {
    Texture2D tex(1, 1);
    std::string error;
    EXPECT_FALSE(tex.LoadPNG(Path("missing.png"), error));
    EXPECT_EQ(Path("missing.png") + ": file not found", error);

    std::ofstream(Path("junk.png")) << "not a picture";
    EXPECT_FALSE(tex.LoadPNG(Path("junk.png"), error));
    // Position 0 means the message has to begin with the path; whatever follows the fixed words is
    // left open.
    EXPECT_EQ(0u, error.find(Path("junk.png") + ": not a readable image")) << error;
    EXPECT_EQ(1, tex.width()) << "a failed load leaves the texture as it was";
}
