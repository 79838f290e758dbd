#include "screens/DetailsFooter.h"

#include "controls/DeviceServices.h"
#include "controls/ThemeColours.h"
#include "layouts/LayoutNotation.h"
#include "screens/DetailsPage.h"
#include "screens/HolderMetrics.h"
#include "service/AppModel.h"
#include "shell/Graphics.h"

#include <algorithm>

namespace {

constexpr int32_t RULE_IMAGE = 274;
constexpr int32_t AMG_SOURCE_LOGO = 281;
constexpr int32_t SOURCE_LOGO = 224;
constexpr int32_t LICENCE_LOGO = 280;
constexpr int32_t LICENCE_TEXT = 209;
constexpr int32_t AMG_FOOTER_TEXT = 215;
constexpr int32_t FOOTER_TEXT = 214;

CtlLabel* MakePicture(CControl* pParent, int32_t nImageId)
{
    CtlLabel* pLabel = CtlLabel::Create(pParent);
    pLabel->SetTransparent(1);
    pLabel->SetImageId(nImageId, true);
    return pLabel;
}

// The small print's least size: below it its letters run together and the credits would
// not read (4 px capitals at 8 px on a screen of 240 pixels across).
constexpr int32_t LEAST_SMALL_PRINT = 12;

FontSpec FooterFont() { return FontSpec { GetFooterFontSize(GetScreenShortSide(), GetHolderLongSide()), 0, 0, 0 }; }

} // namespace

int32_t GetFooterFontSize(int32_t nShortSide, int32_t nLongSide)
{
    int32_t const nSmallPrint = nShortSide * 16 / 480;
    if (nSmallPrint >= LEAST_SMALL_PRINT)
        return nSmallPrint;
    return std::max(nSmallPrint, GetHolderFontSize(nLongSide));
}

CtlLabel* CDetailsFooter::MakeText(CControl* pParent, int32_t nStringId)
{
    CtlLabel* pLabel = CtlLabel::Create(pParent);
    pLabel->SetTransparent(1);
    pLabel->SetTextId(nStringId);
    pLabel->SetAlignment(TEXT_WRAP_LEFT);
    pLabel->SetFont(FooterFont());
    pLabel->SetTextColor(GetDisabledTextColour(), COLOR_MODE_SET);
    return pLabel;
}

void CDetailsFooter::Build(CControl* pParent)
{
    m_bAmg = GetIsAMG() ? 1 : 0;
    m_pRule = MakePicture(pParent, RULE_IMAGE);
    m_pRule->SetKeepAspect(false);
    m_pSourceLogo = MakePicture(pParent, m_bAmg ? AMG_SOURCE_LOGO : SOURCE_LOGO);
    if (m_bAmg) {
        m_pLicenceLogo = MakePicture(pParent, LICENCE_LOGO);
        m_pLicenceText = MakeText(pParent, LICENCE_TEXT);
    }
    m_pFooterText = MakeText(pParent, m_bAmg ? AMG_FOOTER_TEXT : FOOTER_TEXT);
}

void CDetailsFooter::Bind(CLayoutNode* pContent)
{
    m_pRule->BindLayout(FindLayoutElement(pContent, 145, -1));
    m_pSourceLogo->BindLayout(FindLayoutElement(pContent, 146, -1));
    m_pFooterText->BindLayout(FindLayoutElement(pContent, 149, -1));
    if (m_bAmg) {
        m_pLicenceText->BindLayout(FindLayoutElement(pContent, 148, -1));
        m_pLicenceLogo->BindLayout(FindLayoutElement(pContent, 147, -1));
    }
}

void CDetailsFooter::DeclareTextHeights(CLayoutNode* pContent)
{
    using namespace LayoutNotation;
    int32_t const nShort = GetScreenShortSide();
    FontSpec const font = FooterFont();
    // Each text at the width of the element that shows it: the licence text's column is
    // narrower than the footer text's, so measuring it at the other's width would cut it.
    auto Declare = [&](CtlLabel* pLabel, int32_t nId) {
        CLayoutNode* pElement = FindLayoutElement(pContent, nId, -1);
        int32_t const nHeight = MeasureWrappedHeight(pLabel, pLabel->GetText(), font, GetLayoutWidth(pElement));
        // Only the height of the variant in force: a new top or side would clear the axis.
        Builder(pElement).Variant(11, m_bAmg).Height(S(nHeight, nShort));
    };
    if (m_bAmg)
        Declare(m_pLicenceText, 148);
    Declare(m_pFooterText, 149);
}
