// The editor view's orbit camera record: where it looks from, its axes, the
// world size of a pixel and its frustum planes.
#pragma once

#include "cellwright/core/editorvector.h"
#include "math/matrix4x4.h"

// A point p lies inside (on the kept side) when dot(normal, p) - distance > 0.
struct CameraPlane
{
    QVector3D normal;
    float distance;
};

class CEditorCamera
{
public:
    static constexpr int kPlaneCount = 5;

    // Moves the point the camera orbits and recomputes the camera.
    void SetTarget(const QVector3D& target);
    // Recomputes the view matrix, eye, axes, pixel scale and planes from the
    // target, distance, pitch, yaw, fields of view, near plane and height.
    void Update();

    QVector3D m_Target;
    float m_flDistance = 1.0f;
    float m_flPitch = 0.0f;  // degrees about the view's x axis; positive looks down
    float m_flYaw = 0.0f;    // degrees about the world's z axis
    float m_flHorizontalFov = 20.0f;
    float m_flVerticalFov = 20.0f;
    float m_flNear = 1.0f;
    float m_flFar = 150.0f;
    int m_nWidth = 1024;
    int m_nHeight = 1024;
    Matrix4x4 m_ViewMatrix{};  // world to view
    QVector3D m_Eye;
    QVector3D m_Forward, m_Right, m_Up;  // unit axes
    float m_flPixelScale = 0.0f;         // world size of one pixel at unit depth
    // The near plane (normal = forward) first, then the four side planes,
    // whose normals are not of unit length.
    CameraPlane m_Planes[kPlaneCount]{};
};
