// Arithmetic on single angles in degrees (wrapping, differences, stepping
// toward a target) and conversion of a field of view between its horizontal
// and vertical forms.
#pragma once

// Steps value toward target by at most |speed| degrees the short way round.
// Both angles are first snapped toward zero to a multiple of 1/65536 turn and
// brought into 0..360; the result is not wrapped again, so it may lie
// slightly outside 0..360.
float StepAngleToward(float target, float value, float speed);
// The angle from b to a in -180..180 (a difference of exactly 180 keeps its
// sign: +180 when a > b, -180 when a <= b).
float AngleDifference(float a, float b);
// a - b corrected once by 360 toward -180..180; differences beyond one turn
// stay out of range.
float AngleDeltaWrapOnce(float a, float b);
// Into -180..180; both -180 and 180 stay as they are.
float WrapAngle180(float a);
// Into 0..360 (360 itself becomes 0).
float WrapAngle360(float a);
bool AnglesWithinTolerance(float a, float b, float tolerance);

// Full angles in degrees; aspect = width / height. A horizontal field of view
// below 1 or above 179 degrees counts as 90.
float FovXToFovY(float fovX, float aspect);
float FovYToFovX(float fovY, float aspect);
