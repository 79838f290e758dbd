#pragma once
// A skinned bar: a track and a thumb, each drawn from three pictures (begin cap, middle
// stretched along the bar, end cap). Vertical bars are scroll indicators (the scroll panel
// owns one; the pen drags or taps its thumb); horizontal bars are progress bars, whose
// thumb grows from the left edge with the page. The thumb is page / (maximum - minimum)
// of the track's middle. A range, content length or thumb travel of zero shows a full page
// at position 0 rather than dividing by it. A bar takes no focus. UI thread only.

#include "controls/Control.h"
#include "shell/Bitmap.h"

class CtlScrollBar : public CControl {
public:
    static constexpr int32_t VERTICAL = 0;
    static constexpr int32_t HORIZONTAL = 1;

    CtlScrollBar() = default;
    ~CtlScrollBar() override;

    // A new bar under the parent with its range, position, page, orientation and fill
    // style (1: the thumb of a horizontal bar starts at its left edge and is all middle).
    static CtlScrollBar* Create(CControl* pParent, int32_t nMinimum, int32_t nMaximum, int32_t nPosition,
        int32_t nPage, int32_t nOrientation, int32_t nFillStyle);

    // The six picture ids (-1 none), thumb first; each loads at natural size until the next
    // resize stretches it to its part.
    void SetImages(int32_t nThumbBegin, int32_t nThumbMiddle, int32_t nThumbEnd, int32_t nTrackBegin,
        int32_t nTrackMiddle, int32_t nTrackEnd);
    // No clamping and no callback.
    void SetPosition(int32_t nPosition);
    // Position = offset x range / (content - view); the divisor is 1 when the two are equal.
    void SetContentOffset(int32_t nContentLength, int32_t nOffset, int32_t nViewLength);
    // Page = view x range / content (the whole range for an empty content); the parts are
    // sized again.
    void SetContentSize(int32_t nContentLength, int32_t nViewLength);
    // A read-only bar ignores the pen.
    void SetReadOnly(bool bReadOnly);
    // Invoke() after the pen moved the position.
    void SetChangeHandler(const CDelegate& handler);

    int32_t GetMinimum() const { return m_nMinimum; }
    int32_t GetMaximum() const { return m_nMaximum; }
    int32_t GetPosition() const { return m_nPosition; }
    int32_t GetPage() const { return m_nPage; }
    int32_t GetOrientation() const { return m_nOrientation; }
    bool IsReadOnly() const { return m_bReadOnly != 0; }
    // Part lengths along the bar (pixels), in the order of Part below.
    int32_t GetPartLength(int32_t nPart) const { return m_nLengths[nPart]; }
    // The thumb's length: the track's middle times page / range (all of it for an empty
    // range).
    int32_t GetThumbLength() const;
    // Where the thumb begins along the bar, from the bar's top or left edge.
    int32_t GetThumbStart() const;

    enum Part : int32_t { TRACK_BEGIN = 0, TRACK_MIDDLE, TRACK_END, THUMB_BEGIN, THUMB_MIDDLE, THUMB_END };

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

private:
    void SizeParts(const RECT& rcClient);
    int32_t Span() const { return m_nMaximum - m_nMinimum; }
    int32_t Travel() const { return m_nLengths[TRACK_MIDDLE] - GetThumbLength(); }
    int32_t TrackBeginShift() const { return m_nIds[TRACK_BEGIN] != -1 ? m_nLengths[TRACK_BEGIN] : 0; }
    int32_t ClampPosition(int64_t nPosition) const;

    int32_t m_nIds[6] { -1, -1, -1, -1, -1, -1 };
    CRefPtr<CBitmap> m_images[6];
    int32_t m_nOrientation { VERTICAL };
    uint8_t m_bImagesSet { 0 };
    uint8_t m_bFillStyle { 0 };
    uint8_t m_bReadOnly { 0 };
    int32_t m_nMinimum { 0 };
    int32_t m_nMaximum { 100 };
    int32_t m_nPosition { 10 };
    int32_t m_nPage { 30 };
    int32_t m_nLengths[6] {};
    uint8_t m_bDragging { 0 };
    int32_t m_nLastY { 0 };
    CDelegate m_changeHandler;
};
