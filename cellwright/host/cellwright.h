// The plug-in's entry object: the one static CCellwright the game reaches
// through g_pCellwright. It owns the drawing state, the lists of loaded
// models and textures, whose indices are the model and texture ids, and the
// queue of input events.
#pragma once

#include "cellwright/core/linkseam.h"
#include "cellwright/core/qeventqueue.h"
#include "foundation/utldynarray.h"

class CImmDrawState;
class CPuzzleModel;
class CQJqEditorMainWindow;
class IHostMaterial;
class IHostPanel;

class CCellwright
{
public:
    // ---- Host input. Each call only makes an event and queues it; the
    // drain hands the events to the viewport. ----

    // Host key codes 1 to 103. A press of the key bound to the game-view
    // switch sends the show command instead, even while input is off.
    void KeyPress(int hostCode);
    void KeyRelease(int hostCode);
    // Host mouse button codes (107 left, 108 right, 109 middle).
    void MousePress(int hostButton);
    // A right release is followed by a context-menu event.
    void MouseRelease(int hostButton);
    void MouseDoubleClick(int hostButton);
    void MouseWheel(int steps);
    void MouseMove(int x, int y);

    // Input calls queue events only while enabled; switching queues an
    // enter or a leave event.
    void SetInputEnabled(bool enabled);

    // Dispatches every queued event in order and frees it.
    void DispatchQueuedEvents();

    // The host material to draw texture index with now: none for an index
    // outside the texture list; else the drawing state's override material
    // when one is set; else the texture's flashlight material during the
    // flashlight pass and its normal material otherwise.
    IHostMaterial* GetTextureMaterial(int textureIndex) const CW_LINK_SEAM;

    // A screenshot at the next glow pass, handed to the callback; named after
    // the chamber (its thumbnail) when asked, keeping the selection colours
    // when asked.
    void RequestScreenshot(void (*done)(const char* path), bool nameAfterChamber, bool keepHighlights);
    // A screenshot is due that leaves the selection colours out.
    bool IsCleanScreenshotPending() const { return m_bScreenshotPending && !m_bScreenshotKeepHighlights; }

    // The frame's poll of the main window's tool slots: a run that has ended
    // moves on to its next step; true while a tool still runs.
    bool PollToolProcesses();

    // The owned main window, null before Init.
    CQJqEditorMainWindow* GetMainWindow() const { return m_pMainWindow; }

    // Plays a named sound through the host's GUI surface.
    void PlaySoundByName(const char* name) CW_LINK_SEAM;
    // Reads the editor sound script and has the host precache each entry.
    void ReadSoundScript() CW_LINK_SEAM;
    // The sequence's cycles per second and looping flag from the model's
    // data; 1.0 and false when the model or the sequence is missing.
    void GetModelSequenceInfo(int modelHandle, int sequence, float& rate, bool& looping) CW_LINK_SEAM;

    bool m_bShowing = false;        // the host wants the editor shown
    bool m_bInputEnabled = false;   // written only by SetInputEnabled
    CQJqEditorMainWindow* m_pMainWindow = nullptr;
    CImmDrawState* m_pDrawState = nullptr;
    IHostPanel* m_pHostPanel = nullptr;
    CQEventQueue m_EventQueue;
    CUtlDynArray<CPuzzleModel*> m_Models;
    int m_nCursorX = 0;             // last cursor position, as the host reported it
    int m_nCursorY = 0;
    bool m_bScreenshotPending = false;          // written at the next glow pass
    bool m_bScreenshotKeepHighlights = false;
    void (*m_pfnScreenshotDone)(const char* path) = nullptr;

private:
    // Brings the stored cursor up to the host's first (unless this is a
    // move), then queues a mouse event of the host button.
    void QueueMouseEvent(int type, int hostButton);
    void QueueKeyEvent(int type, int hostCode);
};

// The plug-in's one entry object, which the host reaches through this pointer.
extern CCellwright* g_pCellwright;
