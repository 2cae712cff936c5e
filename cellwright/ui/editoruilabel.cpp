/*
 * Holds one text and keeps its pixel size in step with it. SetText and AppendText replace the
 * owned wide-character buffer, and they and SetFont end in Measure, so GetSize answers from stored
 * numbers without asking the host. Paint queues the text through the manager and draws the
 * outline, if on, from that same stored size.
 */
#include "cellwright/ui/editoruilabel.h"

#include "cellwright/core/hostservices.h"
#include "cellwright/ui/editoruimanager.h"
#include "cellwright/ui/uiviewservices.h"
#include "foundation/utltext.h"

CEditorUILabel::CEditorUILabel() { Measure(); }

CEditorUILabel::~CEditorUILabel() { delete[] m_pText; }

void CEditorUILabel::SetText(const CUtlText& text, bool localise)
{
    delete[] m_pText;
    m_pText = nullptr;
    CEditorUIManager::LocalizeText(text, &m_pText, localise);
    Measure();
}

void CEditorUILabel::AppendText(const CUtlText& text, bool localise)
{
    wchar_t* piece = nullptr;
    CEditorUIManager::LocalizeText(text, &piece, localise);
    const size_t oldLength = m_pText ? wcslen(m_pText) : 0;
    const size_t pieceLength = wcslen(piece);
    // Adding "cde" to "ab" needs 2 + 3 + 1 characters; the last copy takes pieceLength + 1 so that
    // the piece's own null ends the joined text.
    wchar_t* joined = new wchar_t[oldLength + pieceLength + 1];
    if (oldLength)
        wmemcpy(joined, m_pText, oldLength);
    wmemcpy(joined + oldLength, piece, pieceLength + 1);
    // Freed only now, because the old text was still being copied above.
    delete[] m_pText;
    delete[] piece;
    m_pText = joined;
    Measure();
}

void CEditorUILabel::SetFont(int fontIndex)
{
    m_nFont = fontIndex;
    Measure();
}

void CEditorUILabel::Measure()
{
    // The size stays 0 by 0 if the text, manager, font handle or host is missing, until Measure
    // runs again.
    m_nWidth = 0;
    m_nHeight = 0;
    if (!m_pText || !g_pEditorUIManager)
        return;
    const int* font = g_pEditorUIManager->GetFontHandle(m_nFont);
    const IEditorHostServices* host = GetEditorHostServices();
    if (font && *font && host)
        host->GetSurfaceTextSize(*font, m_pText, &m_nWidth, &m_nHeight);
}

void CEditorUILabel::Paint()
{
    if (!m_bVisible || !g_pEditorUIManager)
        return;
    // A label without text has no row: the host would be handed no string.
    if (m_pText)
        g_pEditorUIManager->QueueText(m_pText, m_nX, m_nY, m_nFont, m_Color);
    const IEditorUIViewServices* view = GetUIViewServices();
    if (m_bOutline && view)
        view->DrawRectOutline2D(m_nX, m_nY, m_nWidth, m_nHeight, m_Color);
}

void CEditorUILabel::SetPos(int x, int y)
{
    m_nX = x;
    m_nY = y;
}

void CEditorUILabel::GetPos(int* x, int* y) const
{
    *x = m_nX;
    *y = m_nY;
}

void CEditorUILabel::GetSize(int* width, int* height) const
{
    *width = m_nWidth;
    *height = m_nHeight;
}
