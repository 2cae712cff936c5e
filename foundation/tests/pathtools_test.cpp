/*
 * Checks the path functions mostly through tables of inputs and expected results, covering
 * splitting, extensions, joining, dot removal and conversion between absolute and relative paths.
 * Functions that edit in place are given a copy of the row's text, and the input is streamed into
 * each failure message so that a failing row can be told from the others. Output buffers often
 * start as "junk", so that an expected empty string proves the function wrote one. Capacities are
 * chosen around the exact length of a result, because some functions cut their output and others
 * fail. Expected log messages are counted through the fixture.
 */
#include "foundation/pathtools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strtools.h"
#include "tests/support/runtimefixture.h"

namespace {

using PathToolsTest = RuntimeTest;

// Lets EXPECT_EQ compare contents instead of pointers, with null as a value of its own. Building a
// std::string straight from a null pointer would be undefined.
std::string OrNull(const char* s) { return s ? s : "(null)"; }

// EXPECT is used because the ASSERT macros return without a value, which a function returning
// std::string cannot do.
std::string CurrentDirectory()
{
    char buffer[4096];
    EXPECT_TRUE(V_CurrentDirectory(buffer, sizeof(buffer)));
    return buffer;
}

// ---- Components and extensions ------------------------------------------------------

TEST_F(PathToolsTest, ExtensionOf)
{
    // A null extension means the pointer form must return null. The extension is the text after
    // the last '.', so "archive.tar.gz" gives "gz".
    struct Case { const char* path; const char* extension; };
    const Case cases[] = {
        {"archive.tar.gz", "gz"},
        {"dir.x/file", "x/file"},   // the scan does not stop at separators
        {"file.", nullptr},
        {".txt", "txt"},
        {"a./b", nullptr},          // a separator right after the '.'
        {"noext", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OrNull(V_ExtensionOf(c.path)), OrNull(c.extension)) << c.path;
        // The copying form must agree with the pointer form. With no extension it has to empty the
        // buffer, which the initial "junk" makes visible.
        char out[16] = "junk";
        V_ExtractFileExtension(c.path, out, sizeof(out));
        EXPECT_STREQ(out, c.extension ? c.extension : "") << c.path;
    }
    EXPECT_EQ(V_ExtensionOf(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(PathToolsTest, FileNameParts)
{
    // The base name is cut at the last '.', so "a.b.c" gives "a.b" and ".hidden" gives nothing.
    // The two functions differ on a trailing separator: for "a/b/" the unqualified name is "b/",
    // while the base name is empty.
    struct Case { const char* path; const char* unqualified; const char* baseName; };
    const Case cases[] = {
        {"dir/file.txt", "file.txt", "file"},
        {"a.b.c", "a.b.c", "a.b"},
        {"a/b/", "b/", ""},
        {"/dir/.hidden", ".hidden", ""},
        {".hidden", ".hidden", ""},
        {"c:\\x\\y.tar.gz", "y.tar.gz", "y.tar"},
        {"file", "file", "file"},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(V_UnqualifiedFileName(c.path), c.unqualified) << c.path;
        char out[32] = "junk";
        V_BaseNameNoExtension(c.path, out, sizeof(out));
        EXPECT_STREQ(out, c.baseName) << c.path;
    }
    // Five bytes hold four characters and the terminator, so "longname" is cut to "long".
    char small[5];
    V_BaseNameNoExtension("dir/longname.txt", small, sizeof(small));
    EXPECT_STREQ(small, "long");
}

TEST_F(PathToolsTest, DirectoryPart)
{
    // outSize is the capacity the function is told, while the real buffer stays at 32 bytes. With
    // 3, the directory "abc/" is cut to "ab" and the call still returns true, so the result tells
    // whether a directory was found, not whether it fitted.
    struct Case { const char* path; int outSize; const char* directory; bool result; };
    const Case cases[] = {
        {"file", 32, "", false},
        {"/file", 32, "/", true},
        {"dir/sub/", 32, "dir/", true},   // a trailing separator is ignored
        {"a\\b", 32, "a\\", true},
        {"", 32, "", false},
        {"abc/def", 3, "ab", true},
    };
    for (const Case& c : cases)
    {
        char out[32] = "junk";
        EXPECT_EQ(V_DirectoryPart(c.path, out, c.outSize), c.result) << c.path;
        EXPECT_STREQ(out, c.directory) << c.path;
    }
    // With a capacity of zero there is no room even for a terminator, so nothing may be written.
    char untouched[4] = "abc";
    EXPECT_FALSE(V_DirectoryPart("a/b", untouched, 0));
    EXPECT_STREQ(untouched, "abc");
}

TEST_F(PathToolsTest, StripSetAndDefaultExtension)
{
    // One size limits all three calls. With "file.ext" and size 3, stripping cuts the copy to
    // "fi", but the two in-place functions leave the longer text as it was.
    struct Case { const char* path; int size; const char* stripped; const char* defaulted; const char* set; };
    const Case cases[] = {
        {"a/b.txt", 32, "a/b", "a/b.txt", "a/b.jqc"},
        {"a.b/c", 32, "a.b/c", "a.b/c.jqc", "a.b/c.jqc"},
        {".txt", 32, ".txt", ".txt.jqc", ".txt.jqc"},   // a '.' at index 0 is not an extension
        {"x", 32, "x", "x.jqc", "x.jqc"},
        {"file.ext", 3, "fi", "file.ext", "file.ext"},        // the '.' lies beyond the output
    };
    for (const Case& c : cases)
    {
        char out[32];
        V_StripExtension(c.path, out, c.size);
        EXPECT_STREQ(out, c.stripped) << c.path;

        char defaulted[32];
        strcpy(defaulted, c.path);
        // The extension is given without its '.' here and with it in the V_SetExtension call
        // below; either form must yield a single '.'.
        V_DefaultExtension(defaulted, "jqc", c.size);
        EXPECT_STREQ(defaulted, c.defaulted) << c.path;

        char set[32];
        strcpy(set, c.path);
        V_SetExtension(set, ".jqc", c.size);
        EXPECT_STREQ(set, c.set) << c.path;
    }

    // Source and destination may be the same buffer.
    char inPlace[] = "model.mdl";
    V_StripExtension(inPlace, inPlace, sizeof(inPlace));
    EXPECT_STREQ(inPlace, "model");

    // "file.jpeg" needs nine characters, but eight bytes hold seven and the terminator, so the
    // added extension is cut to ".jp".
    char bounded[8] = "file";
    V_DefaultExtension(bounded, "jpeg", sizeof(bounded));
    EXPECT_STREQ(bounded, "file.jp");
}

TEST_F(PathToolsTest, StripFilenameAndLastDir)
{
    // A path without a separator becomes empty, except that the single character "a" stays. "/abc"
    // becomes empty too, so the root slash is not kept.
    struct FileCase { const char* path; const char* expected; };
    const FileCase files[] = {
        {"a/b/c", "a/b"}, {"abc", ""}, {"/abc", ""}, {"a", "a"}, {"a\\b", "a"}, {"", ""},
    };
    for (const FileCase& c : files)
    {
        char path[16];
        strcpy(path, c.path);
        V_StripFilename(path);
        EXPECT_STREQ(path, c.expected) << c.path;
    }

    // On success the result ends in '/' and backslashes have become slashes. A bare name such as
    // "abc" gives "./", and "./" itself returns false, so repeated stripping comes to an end.
    struct DirCase { const char* path; const char* expected; bool result; };
    const DirCase dirs[] = {
        {"a/b/c", "a/b/", true},
        {"a/b/", "a/", true},
        {"abc", "./", true},
        {"/abc", "/", true},
        {"/", "./", true},
        {"a\\b\\c", "a/b/", true},
        {"c:abc", "", false},
        {"", "", false},
        {"./", "./", false},
        {".\\", ".\\", false},
    };
    for (const DirCase& c : dirs)
    {
        char path[16];
        strcpy(path, c.path);
        EXPECT_EQ(V_StripLastDir(path, sizeof(path)), c.result) << c.path;
        EXPECT_STREQ(path, c.expected) << c.path;
    }

    char trailing[] = "a//";
    V_TrimTrailingSeparator(trailing);
    EXPECT_STREQ(trailing, "a/") << "one separator only";
    // Unlike V_StripLastDir, trimming has no special case for the root, and "/" ends up empty.
    char root[] = "/";
    V_TrimTrailingSeparator(root);
    EXPECT_STREQ(root, "");
}

// ---- Separators and composition ------------------------------------------------------

TEST_F(PathToolsTest, AppendSlashFailsWithoutRoom)
{
    // "abc" and its terminator already fill four bytes; the slash needs a fifth. A path that
    // already ends in a separator needs no more room, so it succeeds at the same capacity of five.
    char path[8] = "abc";
    EXPECT_FALSE(V_AppendSlash(path, 4));
    EXPECT_STREQ(path, "abc") << "the path is left as it was";
    EXPECT_EQ(LogCountContaining("V_AppendSlash: ran out of space on abc."), 1u);

    EXPECT_TRUE(V_AppendSlash(path, 5));
    EXPECT_STREQ(path, "abc/");
    EXPECT_TRUE(V_AppendSlash(path, 5)) << "already ends with a separator";
    EXPECT_STREQ(path, "abc/");

    // An empty path stays empty and counts as success. A slash added here would turn a relative
    // path into the root.
    char empty[4] = "";
    EXPECT_TRUE(V_AppendSlash(empty, 4));
    EXPECT_STREQ(empty, "");
}

TEST_F(PathToolsTest, ComposeFileName)
{
    // Separators of both parts come out as '/', and one is put between them only when the
    // directory is not empty and lacks its own. A capacity of 7 leaves six characters, "dir/fi".
    struct Case { const char* directory; const char* file; int size; const char* expected; };
    const Case cases[] = {
        {"dir\\sub", "file.txt", 64, "dir/sub/file.txt"},
        {"dir/", "f", 64, "dir/f"},
        {"", "f", 64, "f"},
        {"dir", "sub\\f", 64, "dir/sub/f"},
        {"dir", "file", 7, "dir/fi"},
    };
    for (const Case& c : cases)
    {
        char out[64];
        V_ComposeFileName(c.directory, c.file, out, c.size);
        EXPECT_STREQ(out, c.expected) << c.directory << " + " << c.file;
    }
}

TEST_F(PathToolsTest, FixDoubleSlashes)
{
    struct Case { const char* path; const char* expected; };
    const Case cases[] = {
        {"a//b", "a/b"},
        {"a///b", "a//b"},            // a run of three becomes two
        {"//server/x", "//server/x"}, // a pair at the start stays
        {"a\\/b", "a/b"},
        {"ab", "ab"},
    };
    for (const Case& c : cases)
    {
        char path[16];
        strcpy(path, c.path);
        // The return value is the new length, so "a//b" must give 3.
        EXPECT_EQ(V_FixDoubleSlashes(path), int(strlen(c.expected))) << c.path;
        EXPECT_STREQ(path, c.expected) << c.path;
    }
}

TEST_F(PathToolsTest, RemoveDotSlashes)
{
    // The separator argument also replaces every separator in the path. A ".." removes the
    // component before it, and the result is false when none is left: in "a/b/../../.." the first
    // two remove b and a, and the third stays.
    struct Case { const char* path; char separator; const char* expected; bool result; };
    const Case cases[] = {
        {"/a/./b//c/../d", '/', "/a/b/d", true},
        {"/a/b/..", '/', "/a", true},
        {"/a/..", '/', "/", true},              // the root stays
        {"/a/b/../../c", '/', "/c", true},
        {"/../x", '/', "/../x", false},
        {"../x", '/', "../x", false},
        {"a/../b", '/', "b", true},
        {"a/b/../../..", '/', "..", false},     // left as far as it got
        {"x/./y", '/', "x/y", true},
        {"./a", '/', "a", true},
        {".//a", '/', "a", true},
        {"/a/.", '/', "/a", true},
        {"file./x", '/', "file./x", true},     // only whole "." components go
        {"a/.../b", '/', "a/.../b", true},
        {"a\\.\\b/c", '\\', "a\\b\\c", true},
        {"c:/a/..", '/', "c:/", true},
        {"c:/..", '/', "c:/..", false},
    };
    for (const Case& c : cases)
    {
        char path[32];
        strcpy(path, c.path);
        EXPECT_EQ(V_RemoveDotSlashes(path, c.separator), c.result) << c.path;
        EXPECT_STREQ(path, c.expected) << c.path;
    }

    // A path that fills its buffer exactly is read no further than its terminator.
    for (const char* exact : {"a/b", "a/.", "x"})
    {
        // The vector holds the text and one terminator and nothing more, so a memory checker can
        // catch a read beyond it.
        std::string text(exact);
        std::vector<char> path(text.begin(), text.end());
        path.push_back('\0');
        EXPECT_TRUE(V_RemoveDotSlashes(path.data(), '/')) << exact;
    }

    // One call unifies separators, drops the "." component, collapses the double slash and lowers
    // the letter case.
    char fixed[32];
    V_FixupPathName(fixed, sizeof(fixed), "Dir\\.\\Sub//File.TXT");
    EXPECT_STREQ(fixed, "dir/sub/file.txt");
}

TEST_F(PathToolsTest, IsAbsolutePath)
{
    // A drive prefix is enough, so "c:foo" counts as absolute without a slash after the colon.
    struct Case { const char* path; bool absolute; };
    const Case cases[] = {
        {"c:foo", true}, {"foo/bar", false}, {"/x", true}, {"\\x", true}, {"", false}, {"x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V_IsAbsolutePath(c.path), c.absolute) << c.path;
    EXPECT_FALSE(V_IsAbsolutePath(nullptr));
}

TEST_F(PathToolsTest, MakeAbsolutePath)
{
    const std::string cwd = CurrentDirectory();
    // A null or empty base means the current directory, and a relative base is itself taken from
    // there. An empty path yields the base with a trailing slash. From "/a", the path "../../.."
    // removes "a" and then climbs past the root, which fails and empties the output.
    struct Case { const char* path; const char* base; std::string expected; bool result; };
    const Case cases[] = {
        {"../x", "/a/b", "/a/x", true},
        {"/x/./y", nullptr, "/x/y", true},
        {"x", "/a/", "/a/x", true},
        {"", "/a", "/a/", true},
        {"c:\\x\\..\\y", nullptr, "c:/y", true},
        {"x", nullptr, cwd + "/x", true},
        {"x", "rel\\sub", cwd + "/rel/sub/x", true},
        {"x", "", cwd + "/x", true},
        {"../../..", "/a", "", false},
    };
    for (const Case& c : cases)
    {
        char out[4096] = "junk";
        EXPECT_EQ(V_MakeAbsolutePath(out, sizeof(out), c.path, c.base), c.result) << c.path;
        EXPECT_EQ(std::string(out), c.expected) << c.path;
    }
    EXPECT_EQ(LogCountContaining("V_MakeAbsolutePath: tried to \"..\" past the root."), 1u);
}

TEST_F(PathToolsTest, MakeAbsolutePathFailsWhenTheResultDoesNotFit)
{
    // The twelve characters of "/a/long/path" cannot fit in eight bytes. Here the output is
    // emptied and the call fails, where V_ComposeFileName would cut the path.
    char out[8] = "junk";
    EXPECT_FALSE(V_MakeAbsolutePath(out, sizeof(out), "/a/long/path", nullptr));
    EXPECT_STREQ(out, "");

    // Too small even for the current directory, which getcwd then refuses.
    char tiny[2] = "j";
    EXPECT_FALSE(V_MakeAbsolutePath(tiny, sizeof(tiny), "x", nullptr));
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(LogCountContaining("V_MakeAbsolutePath: _getcwd failed."), 1u);
}

TEST_F(PathToolsTest, MakeRelativePath)
{
    // The base is a directory with or without its trailing slash. From "/a/x/y/" to "\a\b\c" the
    // common part is "/a/", the two directories left in the base give "../../", and "b/c" follows.
    // "../b/c.txt" has ten characters, so 11 is the smallest capacity that works.
    struct Case { const char* path; const char* base; int size; const char* expected; bool result; };
    const Case cases[] = {
        {"/a/b/c.txt", "/a/d/", 64, "../b/c.txt", true},
        {"/a/b/c.txt", "/a/d", 64, "../b/c.txt", true},
        {"/a/b/c", "/a/b", 64, "c", true},
        {"/A/B/c", "/a/b/", 64, "c", true},           // compared through tolower
        {"\\a\\b\\c", "/a/x/y/", 64, "../../b/c", true},
        {"a/b", "c/d", 64, "", false},                 // nothing in common
        {"", "/a", 64, "", false},
        {"/a/b/c.txt", "/a/d/", 10, "", false},        // one byte short
        {"/a/b/c.txt", "/a/d/", 11, "../b/c.txt", true},
        {"/a/b", "/a/x/y/z/", 6, "", false},           // the "../" prefixes alone overflow
    };
    for (const Case& c : cases)
    {
        // One byte more than the largest size in the table, so out[c.size] exists for each row and
        // can serve as a guard byte.
        char out[65];
        memset(out, 'q', sizeof(out));
        EXPECT_EQ(V_MakeRelativePath(c.path, c.base, out, c.size), c.result) << c.path << " from " << c.base;
        EXPECT_STREQ(out, c.expected) << c.path << " from " << c.base;
        EXPECT_EQ(out[c.size], 'q') << "nothing is written past the capacity";
    }
}

TEST_F(PathToolsTest, ChangeDirectoryRoundTrip)
{
    // The working directory belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    const std::string original = CurrentDirectory();
    ASSERT_TRUE(V_ChangeDirectory("/"));
    EXPECT_EQ(CurrentDirectory(), "/");
    EXPECT_TRUE(V_ChangeDirectory(original.c_str()));
    EXPECT_EQ(CurrentDirectory(), original);
    EXPECT_FALSE(V_ChangeDirectory("/no/such/directory/here"));
}

}  // namespace
