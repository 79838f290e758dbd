/*
 * Shows one user's profile in a scroll panel whose element heights follow from the texts. Build
 * subscribes to both reply channels and then asks for the information; the reply fills the labels
 * and stores the picture's address. LayoutTexts, installed as the panel's layout handler, does the
 * measuring once a layout is solved, asks for the picture and takes itself off again. So whatever
 * changes a text or a width must install the handler anew, and a layout must follow for it to run.
 */
#include "screens/UserInfoView.h"

#include "controls/ThemeColours.h"
#include "layouts/LayoutNotation.h"
#include "layouts/ScreenLayouts.h"
#include "screens/BuildOrDelete.h"
#include "screens/DetailsPage.h"
#include "screens/SoftKeyDefinitions.h"
#include "screens/TrackBlock.h"
#include "service/AppModel.h"
#include "service/HTTPUserModel.h"

#include <algorithm>

namespace {

constexpr int32_t TITLE_TEXT = 220;
constexpr int32_t NO_INFORMATION_TEXT = 74;
constexpr int32_t EXTRA_TEXT_2_CAPTION = 77;
constexpr int32_t EXTRA_TEXT_1_CAPTION = 78;
constexpr int32_t NO_USER_PICTURE = 152;

// The element of each label, in the labels' order.
constexpr int32_t LABEL_ELEMENTS[CUserInfoView::LABEL_COUNT] = { 190, 191, 192, 193, 196, 197, 198, 199 };

// A layout height serves as the font size, and a collapsed element has height 0; the lower bound
// turns that into size 1. Font(0, true) gives { 1, 1, 0, 0 }.
FontSpec Font(int32_t nSize, bool bBold) { return FontSpec { std::max(nSize, 1), bBold ? uint8_t(1) : uint8_t(0), 0, 0 }; }

} // namespace

CUserInfoView::CUserInfoView() { InitEnabled(); }

// The panel goes before the caption binder and the listeners. The labels are not deleted here,
// since they were created as children of the panel's content. Unsubscribing here also covers a
// view that is destroyed without OnHidden having run.
CUserInfoView::~CUserInfoView()
{
    BeginDestroy();
    delete m_pScrollPanel;
    m_pScrollPanel = nullptr;
    m_caption = nullptr;
    m_userPictureListener.Unsubscribe();
    m_userInformationListener.Unsubscribe();
}

CUserInfoView* CUserInfoView::Create(CControl* pParent)
{
    return BuildOrDelete(new CUserInfoView, [&](CUserInfoView& view) { view.Build(pParent); });
}

void CUserInfoView::Build(CControl* pParent)
{
    CControl::Create(pParent, nullptr, nullptr);
    ClearBackground();
    SetSoftKeys(ESoftKeyNone, ESoftKeyNone);
    m_caption = new CCaptionBinder;
    BuildTitleBar(m_caption.Get(), this, TITLE_TEXT);

    m_pScrollPanel = CreateDetailsScrollPanel(this);
    CtlPanel* pContent = m_pScrollPanel->GetContent();
    pContent->SetBackgroundColor(GetBackgroundColour());
    for (CtlLabel*& pLabel : m_pLabels) {
        pLabel = CtlLabel::Create(pContent);
        pLabel->SetTransparent(1);
    }
    // Starting sizes only: LayoutTexts replaces them with the solved heights of elements 186 (user
    // name), 187 (display name) and 189 (captions).
    m_pLabels[EUserName]->SetFont(Font(12, true));
    m_pLabels[EDisplayName]->SetFont(Font(12, true));
    for (TLabel nCaption : { EExtraText2Caption, EExtraText1Caption }) {
        m_pLabels[nCaption]->SetFont(Font(12, true));
        m_pLabels[nCaption]->SetAutoFontSize(true);
    }
    InstallLayoutTexts();

    // Subscribed before the request below, so that a reply cannot come while nobody listens.
    // Requests left over from before are cancelled first.
    m_userPictureListener.Subscribe();
    m_userInformationListener.Subscribe();
    if (CUserModel* pUsers = GetUserModel()) {
        pUsers->CancelAll();
        pUsers->RequestUserInformation();
    }
    ShowDetailsMenuItems();
}

// Safe to repeat while a handler is already waiting: the same delegate is simply set again. It
// asks for no layout itself, so a caller that expects none must also call RequestRelayout.
void CUserInfoView::InstallLayoutTexts()
{
    m_pScrollPanel->SetLayoutHandler(CDelegate::MakeSimple<CUserInfoView, &CUserInfoView::LayoutTexts>(this));
}

void CUserInfoView::BindLayout(CLayoutNode* pElement)
{
    CLayoutNode* pContent = BindDetailsFrame(pElement, m_caption.Get(), m_pScrollPanel);
    // Has to be asked before LayoutUserScreen, which declares the content: afterwards element 194
    // would be found on the first binding too.
    bool const bDeclaredBefore = FindLayoutElement(pContent, 194, -1) != nullptr;
    LayoutUserScreen(pContent);
    // The loop bounds rest on the order of TLabel, which LABEL_ELEMENTS follows: EExtraText2 is 5
    // and gets element 197. A new label must take the same position in both, and the two labels of
    // the block under condition 8 must stay last.
    for (int32_t i = EPicture; i <= EExtraText2; ++i)
        m_pLabels[i]->BindLayout(FindLayoutElement(pContent, LABEL_ELEMENTS[i], -1));
    // 0 at first; a display change binds the page again and keeps what the reply gave.
    SetLayoutCondition(pContent, 8, m_bExtraText1);
    for (int32_t i = EExtraText1Caption; i <= EExtraText1; ++i)
        m_pLabels[i]->BindLayout(FindLayoutElement(pContent, LABEL_ELEMENTS[i], -1));
    CControl::SetScrollHandler(m_pScrollPanel, m_pScrollPanel->MakeScrollHandler(), true);
    // Bound again (a display change): the content was declared afresh without the measured
    // heights, and a change that keeps the size (a half turn) brings no resize to lay it
    // out and measure the texts again.
    if (bDeclaredBefore) {
        InstallLayoutTexts();
        m_pScrollPanel->RequestRelayout();
    }
}

void CUserInfoView::OnResize(const RECT& rcNew, const RECT& rcOld)
{
    CtlPanel::OnResize(rcNew, rcOld);
    // A mere move keeps the widths, so the measured heights still hold and the handler is not
    // needed.
    if (RectSizeDiffers(rcNew, rcOld))
        InstallLayoutTexts();
}

// Runs for each reply on the information channel, whose payload must be an SUserInformationResult.
// A failed reply changes only the third text, to a message, and leaves the other labels as they
// were; both outcomes end in a new measuring pass.
void CUserInfoView::OnUserInformation(void* pPayload)
{
    auto* pResult = static_cast<SUserInformationResult*>(pPayload);
    if (pResult->m_bOk) {
        // Stored before the relayout at the end, because the LayoutTexts pass it leads to asks for
        // the picture.
        if (CUserModel* pUsers = GetUserModel())
            pUsers->SetUserImageUrl(pResult->m_strPictureUrl);
        m_pLabels[EUserName]->SetText(pResult->m_strUserName);
        m_pLabels[EDisplayName]->SetText(pResult->m_strDisplayName);
        m_pLabels[EExtraText3]->SetText(pResult->m_strExtraText3);
        // The second block keeps its elements when it has no text: caption and text are emptied
        // and then measured as such. The first block is switched as a whole through condition 8
        // instead, so its labels need no emptying.
        if (!pResult->m_strExtraText2.empty()) {
            m_pLabels[EExtraText2Caption]->SetTextId(EXTRA_TEXT_2_CAPTION);
            m_pLabels[EExtraText2]->SetText(pResult->m_strExtraText2);
        } else {
            m_pLabels[EExtraText2Caption]->SetText(std::u16string());
            m_pLabels[EExtraText2]->SetText(std::u16string());
        }
        CLayoutNode* pContent = m_pScrollPanel->GetContentLayout();
        if (!pResult->m_strExtraText1.empty()) {
            // Kept in the member as well as in the layout, because BindLayout declares the content
            // afresh and sets condition 8 from it.
            m_bExtraText1 = 1;
            SetLayoutCondition(pContent, 8, 1);
            m_pLabels[EExtraText1Caption]->SetTextId(EXTRA_TEXT_1_CAPTION);
            m_pLabels[EExtraText1]->SetText(pResult->m_strExtraText1);
        } else {
            m_bExtraText1 = 0;
            SetLayoutCondition(pContent, 8, 0);
        }
    } else {
        m_pLabels[EExtraText3]->SetTextId(NO_INFORMATION_TEXT);
    }
    // The handler removed itself after the last pass, so without this the new texts would keep the
    // heights of the old ones.
    InstallLayoutTexts();
    m_pScrollPanel->RequestRelayout();
}

void CUserInfoView::OnUserPicture(void* pPayload)
{
    ShowPictureResult(m_pLabels[EPicture], *static_cast<SPictureResult*>(pPayload), NO_USER_PICTURE);
}

// Runs inside the panel's layout in two rounds. In the first the widths and the size elements are
// solved, and the texts are measured against them; the relayout requested at the end then places
// everything with the heights found.
void CUserInfoView::LayoutTexts()
{
    using namespace LayoutNotation;
    CLayoutNode* pContent = m_pScrollPanel->GetContentLayout();
    auto Element = [&](int32_t nId) { return FindLayoutElement(pContent, nId, -1); };
    CLayoutNode* pGap = Element(185);
    // The gap element stands for the whole content here: while it is unsolved, the heights and
    // widths read below would mean nothing.
    if (!pGap || !IsLayoutSolved(pGap)) {
        // Not laid out yet: the handler stays for the layout that comes.
        return;
    }

    CtlLabel* pPicture = m_pLabels[EPicture];
    pPicture->SetImageId(0, true);
    // Asked for in each pass, since the size of the label may have changed since the last one.
    if (CUserModel* pUsers = GetUserModel())
        pUsers->RequestUserImage(pPicture->GetClientRect());

    // Elements 186 to 189 serve as measures: their solved heights become font sizes, so the text
    // grows with the display.
    int32_t const nNameSize = GetLayoutHeight(Element(186));
    int32_t const nDisplaySize = GetLayoutHeight(Element(187));
    int32_t const nThirdSize = GetLayoutHeight(Element(188));
    int32_t const nBlockSize = GetLayoutHeight(Element(189));
    int32_t const nGap = GetLayoutHeight(pGap);

    // Measures the label's text at its element's width and gives the element that height.
    auto Fit = [&](TLabel nLabel, const FontSpec& measured, int32_t nVariantCondition = -1) {
        CtlLabel* pLabel = m_pLabels[nLabel];
        CLayoutNode* pElement = Element(LABEL_ELEMENTS[nLabel]);
        int32_t const nHeight = MeasureWrappedHeight(pLabel, pLabel->GetText(), measured, GetLayoutWidth(pElement));
        Builder b(pElement);
        // The first block's text has its height in the variant where condition 8 is 1, so the
        // measured height must be declared there and not in the element's common rules.
        if (nVariantCondition != -1)
            b.Variant(nVariantCondition, 1);
        b.Height(Px(nHeight));
        return nHeight;
    };

    // nLines gathers the heights of the three texts beside the picture. Each text's font is set
    // after its measuring, which takes the font as an argument.
    int32_t nLines = Fit(EUserName, Font(nNameSize, true));
    m_pLabels[EUserName]->SetFont(Font(nNameSize, true));
    nLines += Fit(EDisplayName, Font(nDisplaySize, true));
    m_pLabels[EDisplayName]->SetFont(Font(nDisplaySize, true));
    nLines += Fit(EExtraText3, Font(nThirdSize, true));
    m_pLabels[EExtraText3]->SetFont(Font(nThirdSize, false));

    // The blocks below start under whichever ends lower: the picture or the three lines.
    // A new anchor for the top clears the element's vertical rules, so its height 0 is
    // given again.
    bool const bUnderPicture = GetLayoutRect(Element(190), LayoutFrameScrolledRoot).bottom > 3 * nGap + nLines;
    Builder(Element(194)).Top(bUnderPicture ? Id(190).Bottom() : Id(193).Bottom()).Height(Px(0));

    Fit(EExtraText1Caption, Font(nBlockSize, true));
    m_pLabels[EExtraText1Caption]->SetFont(Font(nBlockSize, true));
    Fit(EExtraText2Caption, Font(nBlockSize, true));
    m_pLabels[EExtraText2Caption]->SetFont(Font(nBlockSize, true));
    Fit(EExtraText1, Font(nBlockSize, false), 8);
    m_pLabels[EExtraText1]->SetFont(Font(nBlockSize, false));
    Fit(EExtraText2, Font(nBlockSize, false));
    m_pLabels[EExtraText2]->SetFont(Font(nBlockSize, false));

    // Removed before the relayout is requested; a handler still installed would run in that
    // layout, request the next one and so never come to rest.
    m_pScrollPanel->SetLayoutHandler(CDelegate());
    m_pScrollPanel->RequestRelayout();
}

// The listeners go first, so that a reply arriving while the page is being left no longer reaches
// the labels.
void CUserInfoView::OnHidden()
{
    m_userPictureListener.Unsubscribe();
    m_userInformationListener.Unsubscribe();
    // A picture asked for by a layout still queued would reach the next page hearing the
    // picture channel.
    LeaveDetailsPage(m_pScrollPanel);
}
