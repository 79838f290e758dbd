#pragma once
// Process-wide services of the control unit: the module whose "IIMAGE" resources the
// framework loads, and the touch trail that can revise where a pen-up lands (its switch is
// off: the trail records only the pen-down point and never revises).

#include "platform/core/types.h"
#include "platform/core/wintypes.h"

// Set once by the application at start; null until then.
void SetImageInstance(HINSTANCE hInstance);
HINSTANCE GetImageInstance();

// The screen calls these around its pen handling and at the end of each paint.
void ResetTouchTrail(int x, int y);
void CollectTouchTrail(HWND hWnd);
// True when a trail point inside the last chosen control's bounds should take the pen-up
// instead of (x, y); the point is in *pOut.
bool FindRevisedPoint(int x, int y, POINT* pOut);
void DrawTouchTrail(HDC hdc);

// For the controls' revision bounds: whether the trail runs, and a control's rectangle
// offered as the bounds (taken when its area is not larger than theirs).
bool IsTouchTrailOn();
void OfferRevisionBounds(const RECT& rect);
