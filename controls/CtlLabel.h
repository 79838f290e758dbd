#pragma once
// The toolkit's leaf control for a piece of text or a picture. Text is drawn in a font,
// colour and one of six alignments (0 to 2 word-wrapped left, right, centred; 3 to 5 one
// line, left, right, centred); a one-line text wider than the box scrolls as a marquee on
// the 100 ms tick: it rests ten steps, then moves by a 64th of the application window's
// width a tick, followed a quarter box behind by a second copy, until the copy stands
// where the text began. A picture comes from an image id (always scaled into the box) or a
// bitmap (natural size or scaled); aspect kept unless told otherwise. The font size can
// follow the control's height or a callback. A label reports clicks and raw pen events
// through callbacks; it never looks at its enabled state, and it starts disabled like any
// control, so it never takes the focus unless a subclass enables it.
//
// The base of the animation, the link label, the soft-key button and the view parts'
// picture button, and the text and icon children of the skinned buttons. UI thread only.

#include "controls/Control.h"
#include "shell/Bitmap.h"

#include <string>

// What a control remembers of the pen between events to tell a click.
struct PenTracking {
    int32_t m_nX { 0 };
    int32_t m_nY { 0 };
    uint8_t m_bPressed { 0 };
};

class CtlLabel : public CControl {
public:
    static constexpr int32_t CONTENT_TEXT = 0;
    static constexpr int32_t CONTENT_PICTURE = 1;
    // Background mode 1 lets the parent show through; any other value is a fill mode of
    // CGraphics::SetFillColor with the background colour.
    static constexpr int32_t BACKGROUND_PARENT = 1;

    // Empty text over the parent's background in the theme's text colour, alignment 0,
    // marquee on, no font (the system's until one is set or sized).
    CtlLabel();
    ~CtlLabel() override;

    // A new label with its window under the parent.
    static CtlLabel* Create(CControl* pParent);
    // The window under the parent (default class, no title); subclasses construct, then
    // call it.
    void Init(CControl* pParent);

    // --- Setters. Unless said otherwise each invalidates only while the content is text.
    // Text content; both pictures dropped; the width is measured again at the next paint.
    void SetText(const std::u16string& text);
    void SetTextId(int32_t nStringId);
    // Only a change does anything.
    void SetAlignment(int32_t nAlignment);
    void SetVerticalAlignment(int32_t nAlignment);
    // With automatic font size the size is replaced by the client height less twice the
    // vertical margin (12 when that is 1 or less). Error 5 for a size below 1 otherwise.
    void SetFont(const FontSpec& spec);
    // Invalidates whatever the content; with automatic font size the font follows.
    void SetMargins(int32_t nHorizontal, int32_t nVertical);
    // Line mode: 0 the text in the colour, 1 no text, 2 the graphics' current pen.
    void SetTextColor(uint32_t nColor, int32_t nLineMode);
    void SetBackground(uint32_t nColor, int32_t nMode);
    // Passed to DrawText: moves the text by (factor - 1) times the font's internal leading.
    void SetLeadingFactor(const Fraction& factor);
    void EnableMarquee(bool bEnabled);
    void SetAutoFontSize(bool bAuto);
    // The callback decides the automatic font size: it is invoked with the label's copy of
    // the delegate and writes the size into that copy's bound argument (SetArg) before it
    // returns. A callback with a function turns automatic font size on, an empty one off;
    // the size is taken at the next resize.
    void SetFontSizeHandler(const CDelegate& handler);
    // Picture content from a bitmap: natural size, or scaled into the inner box. Always
    // invalidates.
    void SetImage(CBitmap* pBitmap, bool bScaleToFit);
    // Picture content from the resource registry, scaled to the inner box (the program
    // passes scale to fit 1 only). Always invalidates.
    void SetImageId(int32_t nImageId, bool bScaleToFit);
    // The picture already scaled stays: the new setting shows after the next resize or
    // image refresh.
    void SetKeepAspect(bool bKeep);
    // Callbacks run as Invoke(): the click on a release inside after a press, the pen
    // callback on every other pen event.
    void SetClickHandler(const CDelegate& handler);
    void SetPenHandler(const CDelegate& handler);

    // --- Queries.
    // What the content needs, in the parent's coordinates: a scaled picture the window's
    // rectangle; a natural one its size and the margins; a text its measured size (wrapped
    // at the current width for alignments 0 to 2, one line otherwise) and the margins.
    RECT GetPreferredRect();
    // 0 for anything but the pen, 1 for a pen event that is no click, 2 for a release inside
    // the client rectangle (right and bottom edges included) after a press. The skinned
    // buttons use the same rule on their own record.
    static int32_t TrackPen(PenTracking& tracking, const InputEvent* pEvent, const RECT& rcClient);
    // Subscribes to the tick when the content is text, the alignment one line and the
    // marquee enabled.
    void StartMarquee();
    // Only with automatic font size: the callback's size or the inner height; a size of 2
    // or more makes a new font keeping bold, italic and underline.
    void UpdateAutoFontSize(const RECT& rcInner);

    int32_t GetContentKind() const { return m_nContentKind; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetAlignment() const { return m_nAlignment; }
    int32_t GetVerticalAlignment() const { return m_nVerticalAlignment; }
    CUIFont* GetFont() const { return m_font.Get(); }
    bool IsAutoFontSize() const { return m_bAutoFontSize != 0; }
    int32_t GetHorizontalMargin() const { return m_nHorizontalMargin; }
    int32_t GetVerticalMargin() const { return m_nVerticalMargin; }
    uint32_t GetTextColor() const { return m_nTextColor; }
    int32_t GetTextLineMode() const { return m_nTextLineMode; }
    int32_t GetBackgroundMode() const { return m_nBackgroundMode; }
    uint32_t GetBackgroundColor() const { return m_nBackgroundColor; }
    const Fraction& GetLeadingFactor() const { return m_leading; }
    bool IsMarqueeEnabled() const { return m_bMarqueeEnabled != 0; }
    // -1 until the text has been measured since its last change.
    int32_t GetMeasuredWidth() const { return m_nMeasuredWidth; }
    // Negative while resting, positive while moving.
    int32_t GetMarqueeOffset() const { return m_nMarqueeOffset; }
    bool IsTickSubscribed() const { return m_tickListener.IsSubscribed(); }
    int32_t GetPictureId() const { return m_nPictureId; }
    CBitmap* GetSourcePicture() const { return m_sourcePicture.Get(); }
    CBitmap* GetScaledPicture() const { return m_scaledPicture.Get(); }
    bool IsScaleToFit() const { return m_bScaleToFit != 0; }
    bool KeepsAspect() const { return m_bKeepAspect != 0; }
    const CDelegate& GetClickHandler() const { return m_clickHandler; }
    // The client rectangle less the margins.
    RECT GetInnerRect() const { return InnerOf(GetClientRect()); }

    bool OnInput(const InputEvent* pEvent) override;
    void Draw(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip) override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;
    void OnShow(bool bShown) override;
    void RefreshImages() override;

protected:
    // The marquee step, every tick while subscribed; the animation replaces it.
    virtual void OnTick();
    void SubscribeTick();
    void UnsubscribeTick();
    // Drawing step 1 alone (the background) and steps 2 to 6 (the picture or the text).
    void DrawBackground(CGraphics* pGraphics, const RECT& rc, const RECT& rcClip);
    void DrawContent(CGraphics* pGraphics, const RECT& rc);
    PenTracking& GetPenTracking() { return m_pen; }
    bool HasPenHandler() const { return !m_penHandler.IsEmpty(); }
    void InvokeClickHandler() { m_clickHandler.Invoke(); }

private:
    class CTickListener : public CEventListener {
    public:
        explicit CTickListener(CtlLabel* pOwner)
            : m_pOwner(pOwner)
        {
        }
        void OnEvent(void*) override { m_pOwner->OnTick(); }

    private:
        CtlLabel* m_pOwner;
    };

    RECT InnerOf(const RECT& rc) const;
    void InvalidateIfText();
    void MarqueeAndInvalidate();
    int32_t RestOffset() const;
    void DropPictures();

    CTickListener m_tickListener { this };
    PenTracking m_pen;
    int32_t m_nContentKind { CONTENT_TEXT };
    int32_t m_nBackgroundMode { BACKGROUND_PARENT };
    uint32_t m_nBackgroundColor;
    CRefPtr<CUIFont> m_font;
    uint8_t m_bAutoFontSize { 0 };
    int32_t m_nAlignment { TEXT_WRAP_LEFT };
    int32_t m_nVerticalAlignment { TEXT_TOP };
    std::u16string m_text;
    int32_t m_nHorizontalMargin { 0 };
    int32_t m_nVerticalMargin { 0 };
    uint8_t m_bMarqueeEnabled { 1 };
    Fraction m_leading { 1, 1 };
    int32_t m_nMeasuredWidth { -1 };
    int32_t m_nMarqueeOffset { 0 };
    uint32_t m_nTextColor;
    int32_t m_nTextLineMode { COLOR_MODE_SET };
    CRefPtr<CBitmap> m_scaledPicture;
    CRefPtr<CBitmap> m_sourcePicture;
    int32_t m_nPictureId { -1 };
    uint8_t m_bScaleToFit { 0 };
    uint8_t m_bKeepAspect { 1 };
    CDelegate m_clickHandler;
    CDelegate m_penHandler;
    CDelegate m_fontSizeHandler;
};
