// The three-number texts of chamber and item definition files, and the frame
// of the integer angles such a text gives: the fast paths for whole numbers
// and right angles read every input exactly as the general paths do.
#include <string.h>

#include <string>

#include "cellwright/core/editorvector.h"
#include "cellwright/core/orientation.h"
#include "fuzz/fuzzsupport.h"

namespace {

bool SameBits(const QVector3D& a, const QVector3D& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float x = a[axis], y = b[axis];
        if (memcmp(&x, &y, sizeof(float)) != 0)
            return false;
    }
    return true;
}

void CheckFrameOf(const IntVector3D& angles)
{
    IntVector3D forward, right, up, sineForward, sineRight, sineUp;
    AnglesToIntAxes(angles, &forward, &right, &up);
    orientation_detail::AnglesToIntAxesBySines(angles, &sineForward, &sineRight, &sineUp);
    FUZZ_CHECK(forward == sineForward && right == sineRight && up == sineUp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxLineBytes))
        return 0;
    // A NUL in the input ends the text, as it ends a key's value.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QVector3D general = editorvector_detail::ParseQVector3DGeneral(text.c_str());
    FUZZ_CHECK(SameBits(ParseQVector3D(text.c_str()), general));
    const IntVector3D whole = ParseIntVector3D(text.c_str());
    FUZZ_CHECK(whole == RoundToIntVector3D(general));
    CheckFrameOf(whole);
    // The same numbers as quarter turns, so that most inputs reach the exact path.
    using editorvector_detail::WrapMul;
    CheckFrameOf(IntVector3D(WrapMul(whole.x, 90), WrapMul(whole.y, 90), WrapMul(whole.z, 90)));
    return 0;
}
