/*
 * Turns a range, a position and a page into pixel lengths along the bar, draws the pictures at
 * those lengths and turns pen movement back into a position. SizeParts computes the part lengths
 * and stretches the pictures; the thumb's length and start are derived from them on demand, by
 * Draw and OnInput alike, so what is drawn and what the pen hits agree. Nothing is sized before
 * SetImages has run, and a bar that gets its pictures later needs a resize or SetContentSize to
 * stretch them.
 */
#include "controls/CtlScrollBar.h"

#include "shell/Resources.h"

#include <algorithm>
#include <memory>

namespace {

// The quotient rounded away from zero when the division is not exact.
int64_t DivideAwayFromZero(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // Dragging needs this rounding because GetThumbStart truncates. With a range of 100 and a
    // travel of 30, an offset of 10 gives 33.3, so 34, which maps back to pixel 10; 33 would map
    // back to 9 and the thumb would fall behind the pen.
    if (a % b != 0)
        q += (a < 0) == (b < 0) ? 1 : -1;
    return q;
}

} // namespace

CtlScrollBar::~CtlScrollBar()
{
    BeginDestroy();
    m_changeHandler.Clear();
    for (CRefPtr<CBitmap>& image : m_images)
        image = nullptr;
}

CtlScrollBar* CtlScrollBar::Create(CControl* pParent, int32_t nMinimum, int32_t nMaximum, int32_t nPosition,
    int32_t nPage, int32_t nOrientation, int32_t nFillStyle)
{
    auto pBar = std::make_unique<CtlScrollBar>();
    pBar->CControl::Create(pParent, nullptr, nullptr);
    pBar->m_nMinimum = nMinimum;
    pBar->m_nMaximum = nMaximum;
    pBar->m_nPosition = nPosition;
    pBar->m_nPage = nPage;
    pBar->m_nOrientation = nOrientation;
    pBar->m_bFillStyle = nFillStyle ? 1 : 0;
    return pBar.release();
}

void CtlScrollBar::SetImages(int32_t nThumbBegin, int32_t nThumbMiddle, int32_t nThumbEnd, int32_t nTrackBegin,
    int32_t nTrackMiddle, int32_t nTrackEnd)
{
    // The parameters come thumb first, while the arrays follow Part, track first.
    int32_t const ids[6] = { nTrackBegin, nTrackMiddle, nTrackEnd, nThumbBegin, nThumbMiddle, nThumbEnd };
    for (int nPart = 0; nPart < 6; ++nPart) {
        // Only a changed id drops its picture, so the second loop loads just the missing ones and
        // an unchanged part keeps its stretched picture.
        if (m_nIds[nPart] != ids[nPart])
            m_images[nPart] = nullptr;
        m_nIds[nPart] = ids[nPart];
    }
    m_bImagesSet = 1;
    for (int nPart = 0; nPart < 6; ++nPart)
        if (m_nIds[nPart] != -1 && !m_images[nPart])
            m_images[nPart] = GetResourceImage(m_nIds[nPart], SCALE_NATURAL, RECT {});
}

void CtlScrollBar::SetPosition(int32_t nPosition)
{
    m_nPosition = nPosition;
    Invalidate();
}

void CtlScrollBar::SetContentOffset(int32_t nContentLength, int32_t nOffset, int32_t nViewLength)
{
    // With a range of 100, content 1000, view 400 and offset 300 the position is 300 * 100 / 600 =
    // 50. The 64-bit product keeps long contents from overflowing.
    int64_t nDivisor = static_cast<int64_t>(nContentLength) - nViewLength;
    if (nDivisor == 0)
        nDivisor = 1;
    m_nPosition = static_cast<int32_t>(static_cast<int64_t>(nOffset) * Span() / nDivisor);
    Invalidate();
}

// A view of 400 on a content of 1000 gives page 40 of 100. The thumb's length and caps depend on
// the page, hence the new sizing.
void CtlScrollBar::SetContentSize(int32_t nContentLength, int32_t nViewLength)
{
    // Nothing measured yet (a panel without a height): a full page, nothing to scroll.
    m_nPage = nContentLength == 0 ? Span()
                                  : static_cast<int32_t>(static_cast<int64_t>(nViewLength) * Span() / nContentLength);
    SizeParts(GetClientRect());
    Invalidate();
}

void CtlScrollBar::SetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly ? 1 : 0; }

void CtlScrollBar::SetChangeHandler(const CDelegate& handler) { m_changeHandler = handler; }

int32_t CtlScrollBar::GetThumbLength() const
{
    if (Span() == 0)
        return m_nLengths[TRACK_MIDDLE];
    return static_cast<int32_t>(static_cast<int64_t>(m_nLengths[TRACK_MIDDLE]) * m_nPage / Span());
}

// Scales the position to the thumb's travel: a track middle of 200 and a thumb of 80 leave 120, so
// position 50 of 100 lies 60 pixels past the track's begin cap.
int32_t CtlScrollBar::GetThumbStart() const
{
    int32_t nOffset = 0;
    if (m_nPosition != 0 && Span() != 0)
        nOffset = static_cast<int32_t>(static_cast<int64_t>(m_nPosition) * Travel() / Span());
    if (m_nOrientation == HORIZONTAL && m_bFillStyle)
        return nOffset;
    return TrackBeginShift() + nOffset;
}

int32_t CtlScrollBar::ClampPosition(int64_t nPosition) const
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    return static_cast<int32_t>(std::clamp<int64_t>(nPosition, m_nMinimum, std::max(m_nMinimum, m_nMaximum)));
}

// ---------------------------------------------------------------------------------------
// Sizes

void CtlScrollBar::OnResize(const RECT& rcNew, const RECT&)
{
    SizeParts({ 0, 0, RectWidth(rcNew), RectHeight(rcNew) });
}

void CtlScrollBar::SizeParts(const RECT& rcClient)
{
    bool const bVertical = m_nOrientation == VERTICAL;
    int32_t const t = bVertical ? RectWidth(rcClient) : RectHeight(rcClient);
    int32_t const n = bVertical ? RectHeight(rcClient) : RectWidth(rcClient);
    if (!m_bImagesSet || t <= 0)
        return;
    // A picture's length along the bar once scaled to the bar's thickness.
    auto ScaledLength = [&](CBitmap* pImage) -> int32_t {
        if (!pImage)
            return 0;
        RECT const rc = pImage->GetRect();
        int32_t const nLength = bVertical ? RectHeight(rc) : RectWidth(rc);
        int32_t const nThickness = bVertical ? RectWidth(rc) : RectHeight(rc);
        return nThickness > 0 ? static_cast<int32_t>(static_cast<int64_t>(nLength) * t / nThickness) : 0;
    };
    // A cap longer than half the bar is cut so that the middle keeps some room: on a bar of 20 a
    // cap of 12 becomes 8, and two of them leave 4.
    auto CapLength = [&](int nPart) {
        int32_t const d = ScaledLength(m_images[nPart].Get());
        return n / 2 < d ? std::max(0, n / 2 - 2) : d;
    };
    // The order matters: the middle is what the caps leave, and GetThumbLength below reads the
    // middle.
    m_nLengths[TRACK_END] = CapLength(TRACK_END);
    m_nLengths[TRACK_BEGIN] = CapLength(TRACK_BEGIN);
    m_nLengths[TRACK_MIDDLE] = n - m_nLengths[TRACK_END] - m_nLengths[TRACK_BEGIN];
    if (bVertical) {
        // Each cap gets at most half the thumb, so the two cannot overlap on a short thumb.
        int32_t const h = GetThumbLength() / 2;
        m_nLengths[THUMB_END] = std::min(h, ScaledLength(m_images[THUMB_END].Get()));
        m_nLengths[THUMB_BEGIN] = std::min(h, ScaledLength(m_images[THUMB_BEGIN].Get()));
    } else {
        for (int nPart : { THUMB_END, THUMB_BEGIN }) {
            CRefPtr<CBitmap> natural;
            if (m_nIds[nPart] != -1)
                natural = GetResourceImage(m_nIds[nPart], SCALE_NATURAL, RECT {});
            m_nLengths[nPart] = ScaledLength(natural.Get());
        }
    }
    // The middle's picture is made as long as the thumb can get within the track; Draw passes the
    // shorter length it needs.
    m_nLengths[THUMB_MIDDLE] = m_nLengths[TRACK_MIDDLE];

    for (int nPart = 0; nPart < 6; ++nPart) {
        if (m_nIds[nPart] == -1 || m_nLengths[nPart] <= 0)
            continue;
        // A part of no length keeps the picture it holds, so that its caps can grow again.
        RECT const size = bVertical ? RECT { 0, 0, t, m_nLengths[nPart] } : RECT { 0, 0, m_nLengths[nPart], t };
        m_images[nPart] = GetResourceImage(m_nIds[nPart], SCALE_STRETCH, size);
    }
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Drawing

void CtlScrollBar::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    DrawParentBackground(pGraphics, rc, rcClip);
    bool const bVertical = m_nOrientation == VERTICAL;
    int32_t const t = bVertical ? RectWidth(rc) : RectHeight(rc);
    // Draws a part at a distance along the bar with a length.
    auto DrawAlong = [&](int nPart, int32_t nAt, int32_t nLength) {
        CBitmap* pImage = m_images[nPart].Get();
        if (m_nIds[nPart] == -1 || !pImage || nLength <= 0 || t <= 0)
            return;
        if (bVertical)
            DrawImage(pGraphics, pImage, rc.left, rc.top + nAt, { 0, 0, t, nLength });
        else
            DrawImage(pGraphics, pImage, rc.left + nAt, rc.top, { 0, 0, nLength, t });
    };
    int32_t const nBegin = m_nLengths[TRACK_BEGIN], nMiddle = m_nLengths[TRACK_MIDDLE];
    DrawAlong(TRACK_BEGIN, 0, nBegin);
    DrawAlong(TRACK_MIDDLE, nBegin, nMiddle);
    DrawAlong(TRACK_END, nBegin + nMiddle, m_nLengths[TRACK_END]);

    int32_t const nThumb = GetThumbLength();
    int32_t const nThumbBegin = m_nLengths[THUMB_BEGIN], nThumbEnd = m_nLengths[THUMB_END];
    int32_t const nStart = GetThumbStart();
    if (bVertical) {
        int32_t const m = nThumb - nThumbBegin - nThumbEnd;
        DrawAlong(THUMB_BEGIN, nStart, nThumbBegin);
        DrawAlong(THUMB_MIDDLE, nStart + nThumbBegin, m);
        // A negative m draws no middle, and the max keeps it from pulling the end cap back over
        // the begin cap.
        DrawAlong(THUMB_END, nStart + nThumbBegin + std::max(0, m), nThumbEnd);
        return;
    }
    int32_t const m = m_bFillStyle ? nThumb : nThumb - nThumbBegin - nThumbEnd;
    // A horizontal thumb without a middle is left out whole, caps included, so a page of 0 shows
    // the bare track.
    if (m <= 0)
        return;
    DrawAlong(THUMB_BEGIN, nStart, nThumbBegin);
    DrawAlong(THUMB_MIDDLE, nStart + nThumbBegin, m);
    DrawAlong(THUMB_END, nStart + nThumbBegin + m, nThumbEnd);
}

// ---------------------------------------------------------------------------------------
// Input

bool CtlScrollBar::OnInput(const InputEvent* pEvent)
{
    if (m_bReadOnly || pEvent->m_nCode != INPUT_PEN)
        return false;
    if (!pEvent->m_bDown) {
        m_bDragging = 0;
        return true;
    }
    int32_t const y = pEvent->m_nY;
    int64_t const nSpan = Span();
    int64_t const nTravel = Travel();
    int64_t const nOffset = nSpan != 0 ? nTravel * m_nPosition / nSpan : 0;
    int64_t const nThumbTop = TrackBeginShift() + nOffset;
    int64_t const nThumb = GetThumbLength();
    int64_t nPosition = m_nMinimum;
    if (y >= nThumbTop && y <= nThumbTop + nThumb) {
        // The first press on the thumb only records where the pen is; later down events move the
        // thumb by the difference. At offset 60, travel 120 and range 100, a pen 6 pixels lower
        // gives 66 * 100 / 120 = 55.
        if (!m_bDragging) {
            m_bDragging = 1;
            m_nLastY = y;
            return true;
        }
        int64_t const nNewOffset = nOffset + (y - m_nLastY);
        if (nTravel != 0)
            nPosition = DivideAwayFromZero(nNewOffset * nSpan, nTravel);
        // Renewed on each step because nOffset is computed from the current position, which
        // already holds the earlier steps.
        m_nLastY = y;
    } else {
        // Leaving the thumb ends the drag, so the next hit records y again instead of using an old
        // one.
        m_bDragging = 0;
        int64_t const m = nThumb - m_nLengths[THUMB_BEGIN] - m_nLengths[THUMB_END];
        if (nTravel != 0)
            nPosition = (y - m / 2 - m_nLengths[THUMB_BEGIN]) * nSpan / nTravel;
    }
    // SetPosition does not clamp, so it happens here. Without travel the position is the minimum.
    // The handler runs last and can read the new position.
    SetPosition(ClampPosition(nPosition));
    m_changeHandler.Invoke();
    return true;
}
