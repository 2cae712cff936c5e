// Screenshots and chamber thumbnails: the host's current frame written as a
// JPEG image.
#pragma once

#include "cellwright/core/linkseam.h"
#include "foundation/utltext.h"

// Writes the current frame to path; false when it could not be written.
bool WriteScreenshotJpeg(const CUtlText& path) CW_LINK_SEAM;
