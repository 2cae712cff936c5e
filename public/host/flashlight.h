// The host's description of a projected light, which the host owns and
// hands to the editor by pointer. The editor fills the light camera and the
// constants below in its flashlight query; the host fills the shadow-map
// size. The layout is the host's: in a 32-bit build every field sits at the
// offset the host reads it from, the gaps being fields the editor leaves
// alone. A 64-bit build has no host to match, and the texture pointer no
// longer fits its 4-byte slot, so only the order of the fields holds there.
#pragma once

#include <stddef.h>
#include <stdint.h>

class IHostTexture;

struct HostFlashlightState
{
    float eyePosition[3];
    float orientation[4];  // quaternion x, y, z, w
    float nearPlane;
    float farPlane;
    float horizontalFov;   // degrees
    float verticalFov;
    uint8_t orthographic;
    uint8_t unusedBlock45[19];
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    float attenuationRange;
    float colour[3];       // 0..1
    float ambient;
    float brightness;
    IHostTexture* texture;
    uint8_t unusedBlock104[4];
    int textureFrame;
    uint8_t castsShadows;
    uint8_t unusedBlock113[3];
    float shadowMapSize;   // the host's, in pixels
    float shadowFilterSize;
    float shadowSlopeScaleDepthBias;
    float shadowDepthBias;
    uint8_t unusedBlock132[12];
    int shadowQuality;
    uint8_t shadowsAtHighResolution;
    uint8_t unusedBlock149[3];
};

#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(HostFlashlightState, orientation) == 12, "host layout");
static_assert(offsetof(HostFlashlightState, nearPlane) == 28, "host layout");
static_assert(offsetof(HostFlashlightState, orthographic) == 44, "host layout");
static_assert(offsetof(HostFlashlightState, constantAttenuation) == 64, "host layout");
static_assert(offsetof(HostFlashlightState, colour) == 80, "host layout");
static_assert(offsetof(HostFlashlightState, ambient) == 92, "host layout");
static_assert(offsetof(HostFlashlightState, brightness) == 96, "host layout");
static_assert(offsetof(HostFlashlightState, texture) == 100, "host layout");
static_assert(offsetof(HostFlashlightState, textureFrame) == 108, "host layout");
static_assert(offsetof(HostFlashlightState, castsShadows) == 112, "host layout");
static_assert(offsetof(HostFlashlightState, shadowMapSize) == 116, "host layout");
static_assert(offsetof(HostFlashlightState, shadowFilterSize) == 120, "host layout");
static_assert(offsetof(HostFlashlightState, shadowSlopeScaleDepthBias) == 124, "host layout");
static_assert(offsetof(HostFlashlightState, shadowDepthBias) == 128, "host layout");
static_assert(offsetof(HostFlashlightState, shadowQuality) == 144, "host layout");
static_assert(offsetof(HostFlashlightState, shadowsAtHighResolution) == 148, "host layout");
#endif
