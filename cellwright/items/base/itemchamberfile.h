// Helpers of the items part of a chamber file.
#pragma once

#include "cellwright/core/editorvector.h"

class KeyValues;

// Writes the vector under the key as the string "x y z" (whole numbers).
void WriteIntVectorKey(KeyValues* node, const char* key, const IntVector3D& value);
// Writes the vector under the key as the string "x y z" in shortest float form.
void WriteFloatVectorKey(KeyValues* node, const char* key, const QVector3D& value);
