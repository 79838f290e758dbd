#pragma once
// What draws a panel's background when the panel's own colours will not do (a picture
// across the top of a view). A view owns its painter and keeps it alive while a panel
// uses it; the panel never deletes it. UI thread only.

#include "shell/Graphics.h"
#include "shell/basetypes.h"

class CBackgroundPainter : public CRefCounted {
public:
    // Draws the background into rcArea (the panel's rectangle in the graphics'
    // coordinates), clipped to rcClip.
    virtual void Paint(CGraphics* pGraphics, const RECT& rcArea, const RECT& rcClip) = 0;
    // The panel's area changed from rcOld to rcNew (an empty old area the first time).
    virtual void OnResize(const RECT& rcNew, const RECT& rcOld) = 0;
};
