// The editor's declarations reach the seam mark here; the libraries below the
// editor include it from the foundation library directly.
#pragma once

#include "foundation/linkseam.h"
