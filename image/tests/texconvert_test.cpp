#include "image/texconvert.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/tests/gamefolder.h"
#include "image/imageloader.h"
#include "image/tests/imagetestfiles.h"
#include "tests/support/runtimefixture.h"

namespace {

// The chain runs in a temporary working folder whose bin/ holds the
// converter stand-in; the stand-in logs each run's arguments there.
class TextureChainTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Has to be read before the chdir below, since TearDown needs it to get back.
        ASSERT_NE(getcwd(m_OldDirectory, sizeof(m_OldDirectory)), nullptr);
        ASSERT_EQ(chdir(Root().c_str()), 0);
        InstallConverter();
        setenv("PIXMILL_STANDIN_LOG", Path("pixmill.log").c_str(), 1);
        unsetenv("PIXMILL_STANDIN_RESULT");
        // With no root set, materials go to materials/ under the working folder. The folder is
        // made on the next line because the material writer fails on a missing folder instead of
        // creating it.
        SetMaterialRoot(nullptr);
        MakeFolder("materials/decals");
    }

    void TearDown() override
    {
        unsetenv("PIXMILL_STANDIN_LOG");
        unsetenv("PIXMILL_STANDIN_RESULT");
        SetMaterialRoot(nullptr);
        // A test that stayed here would leave its own folder as the working directory of the next
        // one.
        EXPECT_EQ(chdir(m_OldDirectory), 0);
        RuntimeTest::TearDown();
    }

    const std::string& Root() const { return m_Folder.Root(); }
    std::string Path(const std::string& name) const { return Root() + "/" + name; }
    std::string Read(const std::string& name) const { return m_Folder.ReadFile(name); }
    // Relies on ReadFile giving the text "(missing)" for an absent file; an empty file therefore
    // counts as existing.
    bool Exists(const std::string& name) const { return Read(name) != "(missing)"; }
    void MakeFolder(const std::string& name) const
    {
        // The quotes keep a path with spaces in one piece, and -p makes parent folders and accepts
        // one that exists. A failed ASSERT leaves this helper but not its caller.
        ASSERT_EQ(system(("mkdir -p '" + Path(name) + "'").c_str()), 0);
    }

    void InstallConverter() const
    {
        MakeFolder("bin");
        // The link has the name the library loads, so removing it is enough to act out a missing
        // converter. symlink fails if the name is taken, so this can run once per folder.
        ASSERT_EQ(symlink(PIXMILL_STANDIN_PATH, Path("bin/pixmill_dll.so").c_str()), 0);
    }

    // Lines the converter logged, one per run.
    std::vector<std::string> ConverterRuns() const
    {
        std::vector<std::string> runs;
        const std::string log = Read("pixmill.log");
        // The log appears with the first run, so no file means no runs.
        if (log == "(missing)")
            return runs;
        size_t start = 0;
        // Cuts at each newline: "a\nb\n" gives "a" and "b", and text after the last newline is
        // dropped.
        for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
            runs.push_back(log.substr(start, end - start));
        return runs;
    }

    // A width x height top-down 32-bit TGA of one colour (blue, green, red, alpha).
    void WriteTga(const std::string& name, int width, int height, Bytes bgra = {255, 255, 255, 255})
    {
        // The default colour is opaque white, so in a resized picture alpha 255 marks the image
        // and alpha 0 the added border.
        Bytes pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), bgra.begin(), bgra.end());
        m_Folder.WriteFile(name, AsString(TestTga(2, width, height, 32, 0x20, pixels)));
    }

    // A decoded picture, rows top first. After a failed load rgba stays empty, so check the size
    // before calling Alpha, which does no range check.
    struct Picture
    {
        int width = 0, height = 0, result = -1;
        Bytes rgba;
        // Four bytes to a pixel with alpha last: at width 512, pixel (64, 0) has its alpha at 64 *
        // 4 + 3 = 259.
        uint8_t Alpha(int x, int y) const { return rgba[size_t(y * width + x) * 4 + 3]; }
    };

    Picture Load(const std::string& name) const
    {
        Picture picture;
        TgaFileHeader_t header;
        unsigned char* pixels = LoadTgaFileRGBA(Path(name).c_str(), picture.width, picture.height, picture.result, header);
        if (pixels)
        {
            picture.rgba.assign(pixels, pixels + size_t(picture.width) * picture.height * 4);
            // The loader hands over a block from the library's allocator, so it goes back there,
            // after the copy is made.
            g_pMemAlloc->Free(pixels);
        }
        return picture;
    }

    static std::string Fixture(const std::string& name)
    {
        return GameFolder::ReadWholeFile(std::string(CW_TEST_FIXTURES_DIR) + "/" + name);
    }

    GameFolder m_Folder;
    char m_OldDirectory[4096] = {};
};

TEST_F(TextureChainTest, ResizeCentresThePictureOnAPowerOfTwoCanvas)
{
    // The sides round up to 512 and 256. The smaller scale, 256 / 200 = 1.28, keeps the
    // proportions: 300 * 1.28 = 384 columns, leaving (512 - 384) / 2 = 64 on each side. A limit of
    // -1 means none.
    WriteTga("wide.tga", 300, 200);
    ASSERT_EQ(ResizeTgaFileToPowerOfTwo(Path("wide.tga").c_str(), -1, -1), IMAGE_RESULT_OK);
    const Picture wide = Load("wide.tga");
    ASSERT_EQ(wide.width, 512);
    ASSERT_EQ(wide.height, 256);
    // Resampled to 384 x 256 with 64 black columns on each side.
    for (int y : {0, 128, 255})
    {
        // Columns 64 to 447 hold the picture, so each check pair straddles one of its edges.
        EXPECT_EQ(wide.Alpha(63, y), 0);
        EXPECT_EQ(wide.Alpha(64, y), 255);
        EXPECT_EQ(wide.Alpha(447, y), 255);
        EXPECT_EQ(wide.Alpha(448, y), 0);
    }

    // A width limit of 128: a 128 x 128 picture centred on a 128 x 256 canvas.
    WriteTga("square.tga", 256, 256);
    ASSERT_EQ(ResizeTgaFileToPowerOfTwo(Path("square.tga").c_str(), 128, -1), IMAGE_RESULT_OK);
    const Picture square = Load("square.tga");
    ASSERT_EQ(square.width, 128);
    ASSERT_EQ(square.height, 256);
    // Halving to 128 rows leaves (256 - 128) / 2 = 64 empty rows above and below, so the picture
    // fills rows 64 to 191.
    EXPECT_EQ(square.Alpha(0, 63), 0);
    EXPECT_EQ(square.Alpha(0, 64), 255);
    EXPECT_EQ(square.Alpha(127, 191), 255);
    EXPECT_EQ(square.Alpha(127, 192), 0);
    EXPECT_FALSE(Exists("square.tga.part"));
}

TEST_F(TextureChainTest, ResizeFailuresLeaveTheFileAlone)
{
    EXPECT_EQ(ResizeTgaFileToPowerOfTwo(Path("missing.tga").c_str(), -1, -1), IMAGE_RESULT_READ_FAILED);
    WriteTga("small.tga", 3, 3);
    const std::string before = Read("small.tga");
    // A limit of 0 is refused; it does not mean "no limit" as -1 does.
    EXPECT_EQ(ResizeTgaFileToPowerOfTwo(Path("small.tga").c_str(), 0, -1), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(Read("small.tga"), before);

    // Whole pictures whose canvas would pass the side limit (40000 wide once
    // made a canvas of 65536, written as a width of 0), and a bare header.
    const struct
    {
        const char* what;
        Bytes file;
        int expected;
    } cases[] = {
        {"40000 x 1", TestTga(2, 40000, 1, 24, 0x20, Bytes(40000 * 3, 9)), IMAGE_RESULT_UNSUPPORTED},
        {"16385 x 1", TestTga(2, kMaxImageSide + 1, 1, 24, 0x20, Bytes((kMaxImageSide + 1) * 3, 9)),
         IMAGE_RESULT_UNSUPPORTED},
        {"a header at the side limit", TestTga(2, kMaxImageSide, kMaxImageSide, 32, 0x20, {}),
         IMAGE_RESULT_DECODE_FAILED},
    };
    for (const auto& c : cases)
    {
        // A side of 16385 rounds up to 32768, past the limit of 16384. The bare header's 16384 is
        // already a power of two, so it passes the size check and fails for want of pixels.
        SCOPED_TRACE(c.what);
        m_Folder.WriteFile("large.tga", AsString(c.file));
        EXPECT_EQ(ResizeTgaFileToPowerOfTwo(Path("large.tga").c_str(), -1, -1), c.expected);
        EXPECT_EQ(Read("large.tga"), AsString(c.file));
    }
}

TEST_F(TextureChainTest, TgaGoesThroughTheConverterAndGetsItsMaterial)
{
    WriteTga("pic.tga", 300, 200);
    // The trailing backslash must not reach the material: the fixture is the same one that
    // "decals" and "/decals/" are held to in other tests.
    ASSERT_EQ(ConvertImageToMaterial(Path("pic.tga").c_str(), "decals\\", -1, -1), IMAGE_RESULT_OK);

    const std::vector<std::string> runs = ConverterRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], "\t-quiet\t-dontusegamedir\t" + Path("pic.tga"));
    // The converter's side outputs are gone; the resized picture stays.
    EXPECT_FALSE(Exists("pic.kxt"));
    EXPECT_FALSE(Exists("pic.txt"));
    // The resize works on the source file itself, so its width is now 512 and no longer 300.
    EXPECT_EQ(Load("pic.tga").width, 512);
    EXPECT_EQ(Read("materials/decals/pic.kms"), Fixture("materials/decals_pic.kms"));
}

TEST_F(TextureChainTest, JpegGoesThroughTheFirstFreeTemporaryTga)
{
    m_Folder.WriteFile("pic.jpg", AsString(EncodeTestJpeg(16, 8, 3, JCS_RGB, FlatSamples(16, 8, {200, 100, 50}))));
    // Takes the first temporary name, so the chain has to move on to temp1.tga and leave this file
    // alone.
    WriteTga("temp0.tga", 2, 2);
    ASSERT_EQ(ConvertImageToMaterial(Path("pic.jpg").c_str(), "decals", 64, 64), IMAGE_RESULT_OK);

    const std::vector<std::string> runs = ConverterRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], "\t-quiet\t-dontusegamedir\t" + Path("temp1.tga"));
    EXPECT_FALSE(Exists("temp1.tga"));
    EXPECT_FALSE(Exists("temp1.kxt"));
    EXPECT_TRUE(Exists("temp0.tga"));
    // The material is named after the JPEG, not after the temporary TGA that was converted.
    EXPECT_EQ(Read("materials/decals/pic.kms"), Fixture("materials/decals_pic.kms"));
}

TEST_F(TextureChainTest, KxtOnlyWritesTheMaterial)
{
    // No pic.kxt is ever written here: for this extension the name alone is enough, and neither
    // resize nor converter runs.
    ASSERT_EQ(ConvertImageToMaterial(Path("pic.kxt").c_str(), "/decals/", -1, -1), IMAGE_RESULT_OK);
    EXPECT_TRUE(ConverterRuns().empty());
    EXPECT_EQ(Read("materials/decals/pic.kms"), Fixture("materials/decals_pic.kms"));

    // Under a root the library is given.
    MakeFolder("game/materials/decals");
    ASSERT_TRUE(SetMaterialRoot(Path("game").c_str()));
    ASSERT_EQ(ConvertImageToMaterial("pic.kxt", "decals", -1, -1), IMAGE_RESULT_OK);
    EXPECT_EQ(Read("game/materials/decals/pic.kms"), Fixture("materials/decals_pic.kms"));
}

TEST_F(TextureChainTest, ConverterFailureIsPassedOn)
{
    // A non-zero converter result must stop the chain before the material is written.
    setenv("PIXMILL_STANDIN_RESULT", "3", 1);
    WriteTga("pic.tga", 64, 64);
    EXPECT_EQ(ConvertTgaWithPixmill(Path("pic.tga").c_str(), -1, -1), IMAGE_RESULT_WRITE_FAILED);
    EXPECT_EQ(ConvertImageToMaterial(Path("pic.tga").c_str(), "decals", -1, -1), IMAGE_RESULT_WRITE_FAILED);
    EXPECT_FALSE(Exists("materials/decals/pic.kms"));
    // One run for each call: 64 x 64 is a valid size, so both calls got as far as the converter.
    EXPECT_EQ(ConverterRuns().size(), 2u);
}

TEST_F(TextureChainTest, RefusedInputsGiveTheirResults)
{
    WriteTga("odd.tga", 48, 64);
    WriteTga("big.tga", 256, 64);
    // The conversions run while this table is being built, in the order listed; the loop just
    // compares the stored results.
    const struct
    {
        const char* what;
        int result;
        int expected;
    } cases[] = {
        {"empty path", ConvertImageToMaterial("", "decals", -1, -1), IMAGE_RESULT_DECODE_FAILED},
        {"bmp", ConvertImageToMaterial(Path("pic.bmp").c_str(), "decals", -1, -1), IMAGE_RESULT_UNSUPPORTED},
        {"unknown extension", ConvertImageToMaterial(Path("pic.gif").c_str(), "decals", -1, -1),
         IMAGE_RESULT_READ_FAILED},
        {"missing jpeg", ConvertImageToMaterial(Path("none.jpg").c_str(), "decals", -1, -1),
         IMAGE_RESULT_READ_FAILED},
        {"not a power of two", ConvertTgaWithPixmill(Path("odd.tga").c_str(), -1, -1), IMAGE_RESULT_UNSUPPORTED},
        {"over the limit", ConvertTgaWithPixmill(Path("big.tga").c_str(), 128, -1), IMAGE_RESULT_UNSUPPORTED},
        {"no tga", ConvertTgaWithPixmill(Path("none.tga").c_str(), -1, -1), IMAGE_RESULT_READ_FAILED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // All of the refusals above come before the converter is started.
    EXPECT_TRUE(ConverterRuns().empty());

    m_Folder.WriteFile("odd.jpg", AsString(EncodeTestJpeg(12, 8, 3, JCS_RGB, FlatSamples(12, 8, {1, 2, 3}))));
    // The last argument asks for power-of-two sides, which a width of 12 fails; without it the
    // same JPEG converts at its own size.
    EXPECT_EQ(ConvertJpegFileToTga(Path("odd.jpg").c_str(), Path("out.tga").c_str(), true), IMAGE_RESULT_UNSUPPORTED);
    EXPECT_EQ(ConvertJpegFileToTga(Path("odd.jpg").c_str(), Path("out.tga").c_str(), false), IMAGE_RESULT_OK);
    EXPECT_EQ(Load("out.tga").width, 12);
}

TEST_F(TextureChainTest, MissingConverterModule)
{
    ASSERT_EQ(unlink(Path("bin/pixmill_dll.so").c_str()), 0);
    // The picture itself is valid, so the missing module is what the result reports.
    WriteTga("pic.tga", 64, 64);
    EXPECT_EQ(ConvertTgaWithPixmill(Path("pic.tga").c_str(), -1, -1), IMAGE_RESULT_CONVERTER_MISSING);
}

TEST_F(TextureChainTest, MaterialFileNamesAndText)
{
    ASSERT_EQ(WriteUnlitMaterialFile(Path("materials/decals/pic.kxt").c_str(), "decals\\"), IMAGE_RESULT_OK);
    EXPECT_EQ(Read("materials/decals/pic.kms"), Fixture("materials/decals_pic.kms"));

    // A name without an extension gets one; a dot in a folder name is no extension.
    MakeFolder("set.v2");
    ASSERT_EQ(WriteUnlitMaterialFile(Path("set.v2/pic").c_str(), "decals"), IMAGE_RESULT_OK);
    EXPECT_EQ(Read("set.v2/pic.kms"), Fixture("materials/decals_pic.kms"));
    EXPECT_FALSE(Exists("kms"));

    EXPECT_EQ(WriteUnlitMaterialFile(nullptr, "decals"), IMAGE_RESULT_WRITE_FAILED);
    EXPECT_EQ(WriteUnlitMaterialFile(Path("pic.kxt").c_str(), nullptr), IMAGE_RESULT_WRITE_FAILED);
    // The missing folders are not created; the write fails.
    EXPECT_EQ(WriteUnlitMaterialFile(Path("no/folder/pic.kxt").c_str(), "decals"), IMAGE_RESULT_WRITE_FAILED);
}

TEST_F(TextureChainTest, PathsThatDoNotFitFailWithoutTruncation)
{
    const std::string longName(600, 'a');
    // A .kxt input succeeds without its file existing, so this failure comes from the length of
    // the name.
    EXPECT_EQ(ConvertImageToMaterial((longName + ".kxt").c_str(), "decals", -1, -1), IMAGE_RESULT_READ_FAILED);
    EXPECT_EQ(WriteUnlitMaterialFile((std::string(1100, 'b') + ".kxt").c_str(), "decals"), IMAGE_RESULT_WRITE_FAILED);
    EXPECT_FALSE(SetMaterialRoot(longName.c_str()));
    // A refused root must not leave a cut-off path behind for later calls.
    EXPECT_STREQ(GetMaterialRoot(), "");
}

}  // namespace
