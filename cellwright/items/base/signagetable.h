// The signage table: the textures and materials of antlines and signs, and
// the sequence of signage shapes handed to new connections.
#pragma once

#include "cellwright/core/linkseam.h"

class CSignageTable
{
public:
    static constexpr int kShapeCount = 10;

    // The shape for the next connection; the sequence cycles through all ten.
    int NextShapeIndex()
    {
        const int shape = m_nNextShape;
        m_nNextShape = (m_nNextShape + 1) % kShapeCount;
        return shape;
    }
    void ResetShapeIndex() { m_nNextShape = 0; }

private:
    int m_nNextShape = 0;
};

CSignageTable& GetSignageTable() CW_LINK_SEAM;
