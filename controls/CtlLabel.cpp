/*
 * Draws one text or one picture inside the control's margins, scrolls one-line text that is too
 * wide, and turns pen events into callbacks. Setters record state, drop what was derived from it
 * and invalidate; the next paint, in DrawContent, measures the text or scales the picture. The
 * measured width, -1 while unknown, ties painting to the marquee: text changes and resizes clear
 * it, DrawContent fills it and chooses the starting offset, and OnTick compares it with the inner
 * width to advance the offset or leave the tick channel.
 */
#include "controls/CtlLabel.h"

#include "controls/AppUi.h"
#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "shell/Resources.h"

#include <algorithm>

namespace {

bool IsOneLine(int32_t nAlignment) { return nAlignment >= TEXT_LINE_LEFT && nAlignment <= TEXT_LINE_CENTER; }
bool IsWrapped(int32_t nAlignment) { return nAlignment >= TEXT_WRAP_LEFT && nAlignment <= TEXT_WRAP_CENTER; }

int32_t AppWindowWidth() { return RectWidth(GetAppWindowRect()); }

} // namespace

CtlLabel::CtlLabel()
    : m_nBackgroundColor(GetBackgroundColour())
    , m_nTextColor(GetTextColour())
{
}

CtlLabel::~CtlLabel()
{
    BeginDestroy();
    // The tick listener holds a raw pointer to this label, so it has to leave the channel before
    // the members go.
    UnsubscribeTick();
    m_clickHandler.Clear();
    m_penHandler.Clear();
    m_fontSizeHandler.Clear();
    m_font = nullptr;
    DropPictures();
}

CtlLabel* CtlLabel::Create(CControl* pParent) { return CreateControl<CtlLabel>(pParent); }

void CtlLabel::Init(CControl* pParent) { CControl::Create(pParent, nullptr, nullptr); }

// ---------------------------------------------------------------------------------------
// Setters

void CtlLabel::InvalidateIfText()
{
    if (m_nContentKind == CONTENT_TEXT)
        Invalidate();
}

void CtlLabel::MarqueeAndInvalidate()
{
    if (m_nContentKind != CONTENT_TEXT)
        return;
    StartMarquee();
    Invalidate();
}

void CtlLabel::DropPictures()
{
    m_scaledPicture = nullptr;
    m_sourcePicture = nullptr;
}

void CtlLabel::SetText(const std::u16string& text)
{
    m_nContentKind = CONTENT_TEXT;
    DropPictures();
    m_text = text;
    m_nMeasuredWidth = -1;
    MarqueeAndInvalidate();
}

void CtlLabel::SetTextId(int32_t nStringId) { SetText(GetResourceString(nStringId)); }

void CtlLabel::SetAlignment(int32_t nAlignment)
{
    if (nAlignment == m_nAlignment)
        return;
    // The measured width survives an alignment change because DrawContent measures one
    // left-aligned line whatever the alignment. A change to a wrapped alignment leaves the tick
    // subscribed until OnTick sees it.
    m_nAlignment = nAlignment;
    MarqueeAndInvalidate();
}

void CtlLabel::SetVerticalAlignment(int32_t nAlignment)
{
    if (nAlignment == m_nVerticalAlignment)
        return;
    m_nVerticalAlignment = nAlignment;
    MarqueeAndInvalidate();
}

void CtlLabel::SetFont(const FontSpec& spec)
{
    int32_t nSize = spec.m_nSize;
    if (m_bAutoFontSize) {
        // A client height of 30 with a vertical margin of 4 gives size 22. The spec's own size is
        // then ignored, but its bold, italic and underline count, and UpdateAutoFontSize carries
        // them over to later sizes.
        nSize = RectHeight(GetClientRect()) - 2 * m_nVerticalMargin;
        if (nSize <= 1)
            nSize = 12;
    }
    m_font = CreateUIFont(nSize, spec.m_bBold != 0, spec.m_bItalic != 0, spec.m_bUnderline != 0);
    m_nMeasuredWidth = -1;
    MarqueeAndInvalidate();
}

void CtlLabel::SetMargins(int32_t nHorizontal, int32_t nVertical)
{
    m_nHorizontalMargin = nHorizontal;
    m_nVerticalMargin = nVertical;
    if (m_bAutoFontSize)
        UpdateAutoFontSize(GetInnerRect());
    if (m_nContentKind == CONTENT_TEXT) {
        // The measure was kept at least as wide as the old inner box; measured again, a text
        // that fits the new one stays still.
        m_nMarqueeOffset = 0;
        m_nMeasuredWidth = -1;
        StartMarquee();
    }
    Invalidate();
}

void CtlLabel::SetTextColor(uint32_t nColor, int32_t nLineMode)
{
    m_nTextColor = nColor;
    m_nTextLineMode = nLineMode;
    InvalidateIfText();
}

void CtlLabel::SetBackground(uint32_t nColor, int32_t nMode)
{
    m_nBackgroundColor = nColor;
    m_nBackgroundMode = nMode;
    InvalidateIfText();
}

void CtlLabel::SetLeadingFactor(const Fraction& factor)
{
    m_leading = factor;
    InvalidateIfText();
}

void CtlLabel::EnableMarquee(bool bEnabled)
{
    // Switching off does not unsubscribe here: the next tick that finds the text measured puts the
    // offset back to 0 and leaves the channel.
    m_bMarqueeEnabled = bEnabled ? 1 : 0;
    MarqueeAndInvalidate();
}

void CtlLabel::SetAutoFontSize(bool bAuto)
{
    m_bAutoFontSize = bAuto ? 1 : 0;
    UpdateAutoFontSize(GetInnerRect());
    MarqueeAndInvalidate();
}

void CtlLabel::SetFontSizeHandler(const CDelegate& handler)
{
    m_fontSizeHandler = handler;
    m_bAutoFontSize = handler.IsEmpty() ? 0 : 1;
    MarqueeAndInvalidate();
}

void CtlLabel::SetImage(CBitmap* pBitmap, bool bScaleToFit)
{
    m_nContentKind = CONTENT_PICTURE;
    m_sourcePicture = pBitmap;
    m_scaledPicture = nullptr;
    m_nPictureId = -1;
    m_bScaleToFit = bScaleToFit ? 1 : 0;
    Invalidate();
}

void CtlLabel::SetImageId(int32_t nImageId, bool bScaleToFit)
{
    m_nContentKind = CONTENT_PICTURE;
    DropPictures();
    m_nPictureId = nImageId;
    m_bScaleToFit = bScaleToFit ? 1 : 0;
    Invalidate();
}

void CtlLabel::SetKeepAspect(bool bKeep)
{
    m_bKeepAspect = bKeep ? 1 : 0;
    if (m_nContentKind == CONTENT_PICTURE && m_bScaleToFit)
        Invalidate();
}

void CtlLabel::SetClickHandler(const CDelegate& handler) { m_clickHandler = handler; }

void CtlLabel::SetPenHandler(const CDelegate& handler) { m_penHandler = handler; }

// ---------------------------------------------------------------------------------------
// Marquee and font size

void CtlLabel::SubscribeTick()
{
    if (!m_tickListener.IsSubscribed())
        GetTickChannel()->Subscribe(&m_tickListener);
}

void CtlLabel::UnsubscribeTick()
{
    if (m_tickListener.IsSubscribed() && AppUiExists())
        GetTickChannel()->Unsubscribe(&m_tickListener);
}

void CtlLabel::StartMarquee()
{
    // Subscribes without knowing whether the text is too wide, as the width may not be measured
    // yet; OnTick leaves the channel again when the text fits.
    if (m_nContentKind == CONTENT_TEXT && IsOneLine(m_nAlignment) && m_bMarqueeEnabled)
        SubscribeTick();
}

// At a window width of 640 a step is 10 and the rest starts at -100, so ten ticks bring the offset
// to 0 with the text standing still. Below 64 the division gives 0 and there is no rest, while
// OnTick still moves by 1.
int32_t CtlLabel::RestOffset() const { return -10 * (AppWindowWidth() / 64); }

void CtlLabel::OnTick()
{
    if (IsWrapped(m_nAlignment)) {
        m_nMarqueeOffset = 0;
        UnsubscribeTick();
        Invalidate();
        return;
    }
    Invalidate();
    // No paint has measured the text since its last change. The tick stays subscribed, and the
    // Invalidate above asks for the paint that supplies the width.
    if (m_nMeasuredWidth == -1) {
        m_nMarqueeOffset = 0;
        return;
    }
    // Against the box the text is drawn into: a text between the inner and the client
    // width would otherwise be cut at the margin and never move.
    // Margins that leave no box draw nothing, and nothing would ever come round.
    int32_t const nInnerWidth = RectWidth(GetInnerRect());
    if (m_nContentKind == CONTENT_TEXT && nInnerWidth > 0 && m_nMeasuredWidth > nInnerWidth && m_bMarqueeEnabled) {
        int32_t const nStep = std::max(1, AppWindowWidth() / 64);
        m_nMarqueeOffset += nStep;
        if (m_nMarqueeOffset <= 0)
            return;
        // A text of 300 in a box of 200 has a period of 350, the distance from the first copy to
        // the second. At that offset the second copy would stand at the left edge, so going back
        // to the rest offset, which is drawn unshifted, shows no jump.
        int32_t const nPeriod = m_nMeasuredWidth + nInnerWidth / 4;
        if (m_nMarqueeOffset >= nPeriod)
            m_nMarqueeOffset = RestOffset();
        return;
    }
    m_nMarqueeOffset = 0;
    UnsubscribeTick();
}

void CtlLabel::UpdateAutoFontSize(const RECT& rcInner)
{
    if (!m_bAutoFontSize)
        return;
    int32_t nSize = RectHeight(rcInner);
    if (!m_fontSizeHandler.IsEmpty()) {
        m_fontSizeHandler.Invoke();
        nSize = m_fontSizeHandler.GetArg();
    }
    if (nSize > 1) {
        FontSpec const spec = m_font ? m_font->GetSpec() : FontSpec {};
        m_font = CreateUIFont(nSize, spec.m_bBold != 0, spec.m_bItalic != 0, spec.m_bUnderline != 0);
    }
    m_nMeasuredWidth = -1;
}

RECT CtlLabel::InnerOf(const RECT& rc) const
{
    return { rc.left + m_nHorizontalMargin, rc.top + m_nVerticalMargin, rc.right - m_nHorizontalMargin,
        rc.bottom - m_nVerticalMargin };
}

// ---------------------------------------------------------------------------------------
// Drawing

void CtlLabel::Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    DrawBackground(pGraphics, rc, rcClip);
    DrawContent(pGraphics, rc);
}

void CtlLabel::DrawBackground(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip)
{
    if (m_nBackgroundMode == BACKGROUND_PARENT) {
        DrawParentBackground(pGraphics, rc, rcClip);
        return;
    }
    pGraphics->SetFillColor(m_nBackgroundColor, m_nBackgroundMode);
    pGraphics->SetLineColor(m_nBackgroundColor, COLOR_MODE_SET);
    pGraphics->DrawRectangle(rc);
}

void CtlLabel::DrawContent(CGraphics* pGraphics, const RECT& rc)
{
    RECT const rcInner = InnerOf(rc);
    int32_t const nInnerWidth = RectWidth(rcInner);
    int32_t const nInnerHeight = RectHeight(rcInner);

    if (m_nContentKind == CONTENT_PICTURE) {
        // The scaled picture is a cache for one box size; OnResize and RefreshImages drop it. At
        // natural size it is the source bitmap itself.
        if (!m_scaledPicture) {
            RECT const box { 0, 0, nInnerWidth, nInnerHeight };
            int32_t const nMode = m_bKeepAspect ? SCALE_FIT : SCALE_STRETCH;
            if (!m_bScaleToFit)
                m_scaledPicture = m_sourcePicture;
            else if (m_nPictureId != -1)
                m_scaledPicture = GetResourceImage(m_nPictureId, nMode, box);
            else if (m_sourcePicture)
                m_scaledPicture = ScaleImage(m_sourcePicture.Get(), box, nMode).Get();
        }
        if (!m_scaledPicture || nInnerWidth <= 0 || nInnerHeight <= 0)
            return;
        DrawImage(pGraphics, m_scaledPicture.Get(), rcInner.left, rcInner.top, { 0, 0, nInnerWidth, nInnerHeight });
        return;
    }
    if (m_nContentKind != CONTENT_TEXT)
        return;

    pGraphics->SetFontObject(m_font.Get());
    bool bMeasuredNow = false;
    // Has to come before the empty-box test below: were the width left at -1, OnTick would stay
    // subscribed and invalidate on each tick.
    if (m_nMeasuredWidth == -1) {
        RECT const rcText = pGraphics->MeasureString(m_text, RECT {}, TEXT_LINE_LEFT);
        m_nMeasuredWidth = RectWidth(rcText);
        bMeasuredNow = true;
    }
    if (nInnerWidth <= 0 || nInnerHeight <= 0)
        return;
    pGraphics->SetFillColor(0, COLOR_MODE_NONE);
    pGraphics->SetLineColor(m_nTextColor, m_nTextLineMode);

    if (IsWrapped(m_nAlignment)) {
        DrawText(pGraphics, m_text, rcInner, m_nAlignment, m_leading, m_nVerticalAlignment);
        return;
    }
    if (!IsOneLine(m_nAlignment))
        return;

    // A text of 80 in a box of 200 has its width raised to 200, so rcFirst spans the box and right
    // or centred alignment has room to work. OnTick then finds 200 not above 200 and stops. The
    // raised value holds for this box only, which is why a resize or new margins clear it.
    if (m_nMeasuredWidth < nInnerWidth) {
        m_nMarqueeOffset = 0;
        m_nMeasuredWidth = nInnerWidth;
    } else if (bMeasuredNow) {
        // Only the paint that measured sets the rest; later paints must leave the offset to
        // OnTick, or the text would never move.
        m_nMarqueeOffset = RestOffset();
    }
    int32_t const nShift = m_nMarqueeOffset > 0 ? m_nMarqueeOffset : 0;
    RECT const rcFirst { rcInner.left - nShift, rcInner.top, rcInner.left - nShift + m_nMeasuredWidth, rcInner.bottom };
    int32_t const nSecondLeft = rcFirst.left + m_nMeasuredWidth + nInnerWidth / 4;
    RECT const rcSecond { nSecondLeft, rcInner.top, nSecondLeft + m_nMeasuredWidth, rcInner.bottom };

    pGraphics->SetClip(rcInner);
    struct ClipRestore {
        CGraphics* g;
        ~ClipRestore() { g->RestoreClip(); }
    } restore { pGraphics };
    if (RectsOverlap(rcFirst, rcInner))
        DrawText(pGraphics, m_text, rcFirst, m_nAlignment, m_leading, m_nVerticalAlignment);
    if (m_nMeasuredWidth > nInnerWidth && RectsOverlap(rcSecond, rcInner))
        DrawText(pGraphics, m_text, rcSecond, m_nAlignment, m_leading, m_nVerticalAlignment);
}

// ---------------------------------------------------------------------------------------
// Notifications

void CtlLabel::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    if (RectDiffers(rcNew, rcOld))
        Invalidate();
    // A mere move keeps the font, the measured width, the marquee position and the scaled picture,
    // since they depend on the size alone.
    if (!RectSizeDiffers(rcNew, rcOld))
        return;
    if (m_nContentKind == CONTENT_TEXT) {
        UpdateAutoFontSize(InnerOf({ 0, 0, RectWidth(rcNew), RectHeight(rcNew) }));
        m_nMarqueeOffset = 0;
        m_nMeasuredWidth = -1;
        StartMarquee();
    } else {
        m_scaledPicture = nullptr;
    }
}

void CtlLabel::OnShow(bool bShown)
{
    // The measured width is kept, so a measured text that is hidden and shown again starts from
    // its beginning and, without a rest, moves on the first tick.
    m_nMarqueeOffset = 0;
    if (bShown)
        StartMarquee();
    else
        UnsubscribeTick();
}

void CtlLabel::RefreshImages()
{
    if (m_nContentKind != CONTENT_PICTURE)
        return;
    m_scaledPicture = nullptr;
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Input

int32_t CtlLabel::TrackPen(PenTracking& tracking, const InputEvent* pEvent, const RECT& rcClient)
{
    if (pEvent->m_nCode != INPUT_PEN)
        return 0;
    tracking.m_nX = pEvent->m_nX;
    tracking.m_nY = pEvent->m_nY;
    // A press counts wherever it lands; only the release is tested against the rectangle. Further
    // down events while the pen is held just set the flag again.
    if (pEvent->m_bDown) {
        tracking.m_bPressed = 1;
        return 1;
    }
    // A release with no press recorded here, as when the pen came down elsewhere, is reported but
    // is no click.
    if (!tracking.m_bPressed)
        return 1;
    tracking.m_bPressed = 0;
    bool const bInside = pEvent->m_nX >= rcClient.left && pEvent->m_nX <= rcClient.right
        && pEvent->m_nY >= rcClient.top && pEvent->m_nY <= rcClient.bottom;
    return bInside ? 2 : 1;
}

bool CtlLabel::OnInput(const InputEvent* pEvent)
{
    if (m_clickHandler.IsEmpty() && m_penHandler.IsEmpty())
        return false;
    switch (TrackPen(m_pen, pEvent, GetClientRect())) {
    case 1:
        m_penHandler.Invoke();
        return true;
    case 2:
        // Without a click handler the release inside goes unhandled, and the pen callback is not
        // told of it either.
        if (m_clickHandler.IsEmpty())
            return false;
        m_clickHandler.Invoke();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Size

RECT CtlLabel::GetPreferredRect()
{
    RECT const r = GetRect();
    int32_t const h = m_nHorizontalMargin, v = m_nVerticalMargin;
    if (m_nContentKind == CONTENT_PICTURE) {
        if (m_bScaleToFit)
            return r;
        RECT const rcPicture = m_sourcePicture ? m_sourcePicture->GetRect() : RECT {};
        return { r.left, r.top, std::max(r.left, r.left + 2 * h + RectWidth(rcPicture)),
            std::max(r.top, r.top + 2 * v + RectHeight(rcPicture)) };
    }
    if (m_nContentKind != CONTENT_TEXT)
        return {};
    CRefPtr<CGraphics> graphics = CreateGraphics();
    graphics->SetFontObject(m_font.Get());
    RECT const box { r.left + h, r.top + v, IsWrapped(m_nAlignment) ? r.right - h : r.left + h, r.top + v };
    RECT const rcText = graphics->MeasureString(m_text, box, m_nAlignment);
    return { r.left, r.top, std::max(r.left, rcText.right + h), std::max(r.top, rcText.bottom + v) };
}
