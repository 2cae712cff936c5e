// Double of the JPEG screenshot writer: records each path it is asked to
// write and answers what the test set.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cellwright/host/screenshotjpeg.h"
#include "tests/support/doubles/doubles_internal.h"
#include "tests/support/editorworld.h"

namespace {

std::vector<std::string> g_JpegScreenshots;
bool g_bJpegScreenshotResult = true;
std::function<void()> g_JpegScreenshotObserver;

}  // namespace

bool WriteScreenshotJpeg(const CUtlText& path)
{
    g_JpegScreenshots.emplace_back(path.Text());
    if (g_JpegScreenshotObserver)
        g_JpegScreenshotObserver();
    return g_bJpegScreenshotResult;
}

namespace editorworld {

const std::vector<std::string>& JpegScreenshotsWritten() { return g_JpegScreenshots; }
void SetJpegScreenshotResult(bool written) { g_bJpegScreenshotResult = written; }
void SetJpegScreenshotObserver(std::function<void()> observer) { g_JpegScreenshotObserver = std::move(observer); }

}  // namespace editorworld

namespace editorworld_detail {

void ResetJpegScreenshots()
{
    g_JpegScreenshots.clear();
    g_bJpegScreenshotResult = true;
    g_JpegScreenshotObserver = nullptr;
}

}  // namespace editorworld_detail
