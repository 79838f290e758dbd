#pragma once
// The credits footer of the recording and track details, under their one-pixel rule
// (#145): the source logo (#146) with the footer text (#149) beside it, or, while isAMG
// is on, the licence logo (#147) and the licence text (#148) as well. The two texts are
// word-wrapped in the footer font (shorter screen side x 16 / 480, regular; where that
// comes to less than 12 px, the rows' size) and take the heights they need once the
// content has been laid out at its size (DeclareTextHeights). UI thread only.

#include "controls/CtlLabel.h"

class CLayoutNode;

class CDetailsFooter {
public:
    // The labels under the parent in the order #145, #146, #147, #148, #149; #147 and #148
    // only while isAMG is on.
    void Build(CControl* pParent);
    // #145, #146, #149, then #148 and #147 with isAMG.
    void Bind(CLayoutNode* pContent);
    // Each footer text's variant of condition 11 in force gets the height the text needs,
    // word-wrapped at the width of its own element, as a share of the shorter side. The
    // content must have been laid out.
    void DeclareTextHeights(CLayoutNode* pContent);

    bool HasLicence() const { return m_bAmg != 0; }
    CtlLabel* GetRule() const { return m_pRule; }
    CtlLabel* GetSourceLogo() const { return m_pSourceLogo; }
    CtlLabel* GetLicenceLogo() const { return m_pLicenceLogo; }
    CtlLabel* GetLicenceText() const { return m_pLicenceText; }
    CtlLabel* GetFooterText() const { return m_pFooterText; }

private:
    CtlLabel* MakeText(CControl* pParent, int32_t nStringId);

    uint8_t m_bAmg { 0 };
    CtlLabel* m_pRule { nullptr };
    CtlLabel* m_pSourceLogo { nullptr };
    CtlLabel* m_pLicenceLogo { nullptr };
    CtlLabel* m_pLicenceText { nullptr };
    CtlLabel* m_pFooterText { nullptr };
};

// The footer texts' font size on a screen of that shorter side, beside rows built for that
// longer side (GetHolderLongSide).
int32_t GetFooterFontSize(int32_t nShortSide, int32_t nLongSide);
