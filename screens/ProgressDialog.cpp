/*
 * Adds a bar to the message dialog through its building hooks and keeps the progress in two
 * members, so that values survive whether or not the bar exists yet. BuildMiddle creates the bar
 * from them, and SetProgress updates both.
 */
#include "screens/ProgressDialog.h"

#include "controls/ThemeColours.h"
#include "layouts/ScreenLayouts.h"
#include "shell/Resources.h"

#include <algorithm>
#include <memory>

CProgressDialog::~CProgressDialog() { BeginDestroy(); }

void CProgressDialog::BuildLayout(CLayoutNode* pRoot) { LayoutProgressDialog(pRoot); }

void CProgressDialog::BuildMiddle()
{
    m_pProgressBar = CtlScrollBar::Create(this, 0, 100, 0, 30, CtlScrollBar::HORIZONTAL, 1);
    m_pProgressBar->CControl::BindLayout(FindLayoutElement(GetLayoutRoot(), PROGRESS_ELEMENT, -1));
    // Three consecutive images form the track: 43, 44, 45 under theme 1 and 40, 41, 42 under any
    // other.
    int32_t const nTrack = GetThemeIndex() == 1 ? 43 : 40;
    m_pProgressBar->SetImages(46, 47, 48, nTrack, nTrack + 1, nTrack + 2);
    m_pProgressBar->SetContentOffset(m_nMaximum, m_nValue, m_nMaximum);
    m_busy.BlockBusy();
}

void CProgressDialog::SetProgress(int32_t nValue, int32_t nMaximum)
{
    // The maximum is fixed first because clamp needs an upper bound not below 0: 7 of 5 becomes 5
    // of 5, and 3 of 0 becomes 1 of 1.
    m_nMaximum = nMaximum > 0 ? nMaximum : 1;
    m_nValue = std::clamp(nValue, 0, m_nMaximum);
    if (m_pProgressBar)
        m_pProgressBar->SetContentSize(m_nMaximum, m_nValue);
}

CProgressDialog* ShowProgressDialog(int32_t nFirstTextId, const CDelegate& first, int32_t nSecondTextId,
                                    const CDelegate& second, int32_t nTextId, int32_t nIconId)
{
    auto pDialog = std::make_unique<CProgressDialog>();
    pDialog->Init(nFirstTextId, first, nSecondTextId, second, GetResourceString(nTextId), nIconId);
    return pDialog.release();
}

void SetProgress(CProgressDialog* pDialog, int32_t nValue, int32_t nMaximum)
{
    if (pDialog)
        pDialog->SetProgress(nValue, nMaximum);
}
