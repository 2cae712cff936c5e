// A line of wide text at a screen position. It draws no glyphs itself: its
// paint queues a text row that the host draws after the UI pass.
#pragma once

#include <wchar.h>

#include "cellwright/core/editorconstants.h"

class CUtlText;

class CEditorUILabel
{
public:
    // No text, so it measures 0 x 0.
    CEditorUILabel();
    ~CEditorUILabel();
    CEditorUILabel(const CEditorUILabel&) = delete;
    CEditorUILabel& operator=(const CEditorUILabel&) = delete;

    // Replaces the text with its translation when localise is set and the
    // host has one, else with the text itself; then measures.
    void SetText(const CUtlText& text, bool localise);
    // Adds the piece, converted the same way, after the current text.
    void AppendText(const CUtlText& text, bool localise);
    // A font index 0..7 of the UI manager's host fonts; measures again.
    void SetFont(int fontIndex);
    // The pixel size of the text in its font, from the host; 0 x 0 without
    // text or without a loaded font.
    void Measure();
    // While visible: queues the text row and draws the outline when set,
    // both in the label's colour.
    void Paint();

    void SetColor(const ColorRGBA& colour) { m_Color = colour; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetPos(int x, int y);
    void GetPos(int* x, int* y) const;
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsVisible() const { return m_bVisible; }
    void GetSize(int* width, int* height) const;
    // The text as shown; null without text.
    const wchar_t* GetText() const { return m_pText; }
    void SetOutline(bool outline) { m_bOutline = outline; }
    bool HasOutline() const { return m_bOutline; }

private:
    ColorRGBA m_Color = {0, 0, 0, 255};
    int m_nFont = 1;
    wchar_t* m_pText = nullptr;  // owned; null without text
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bVisible = false;
    bool m_bOutline = false;
};
