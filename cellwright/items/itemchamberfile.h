// Helpers of the items part of a chamber file.
#pragma once

#include "cellwright/core/editorvector.h"

#include <stddef.h>

class KeyValues;

// The bytes FormatIntVector and FormatFloatVector need.
constexpr size_t kVectorTextSize = 256;
// The vector as "x y z", the text of "%d %d %d" and of "%g %g %g", in text
// of kVectorTextSize bytes; returns text.
const char* FormatIntVector(const IntVector3D& value, char* text);
const char* FormatFloatVector(const QVector3D& value, char* text);

// Writes the vector under the key as the string "x y z" (whole numbers).
void WriteIntVectorKey(KeyValues* node, const char* key, const IntVector3D& value);
// Writes the vector under the key as the string "x y z" in shortest float form.
void WriteFloatVectorKey(KeyValues* node, const char* key, const QVector3D& value);
