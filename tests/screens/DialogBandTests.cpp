// The dialog band on the application object: a dialog's place, layer and soft keys while
// it is open and after it goes, the full-view popup, the framed dialog's pieces (fetched
// again after a rotation) and a dialog whose slot the new root lacks.

#include "controls/CtlSoftKeyButton.h"
#include "controls/DeviceServices.h"
#include "layouts/ScreenLayouts.h"
#include "platform/core/testing.h"
#include "screens/OptionMenuDialog.h"
#include "shell/Resources.h"
#include "tests/support/VirekoAppTesting.h"

#include <gtest/gtest.h>

namespace pt = platform::testing;
using vireko_testing::VirekoAppTest;

namespace {

// A modal dialog with labels of its own, framed or plain, in the modal slot or another.
class CTestDialog : public CModalDialog {
public:
    static CTestDialog* Make(bool bFramed, int32_t nElement = ROOT_LAYOUT_MODAL_DIALOG, bool bCounted = true)
    {
        auto* p = new CTestDialog;
        p->SetPlainBackground(!bFramed);
        p->SetLayoutElementId(nElement);
        p->SetCounted(bCounted);
        p->CControl::Create(GetAppUi(), nullptr, nullptr);
        p->Open();
        return p;
    }
    void OnLeftSoftKey() override { ++m_nLeft; }
    void OnRightSoftKey() override { ++m_nRight; }
    void GetLeftSoftKeyLabel(std::u16string& label) override { label = u"yes"; }
    void GetRightSoftKeyLabel(std::u16string& label) override { label = u"no"; }
    using CModalDialog::SetLayoutElementId;
    int m_nLeft { 0 };
    int m_nRight { 0 };
};

class DialogBand : public VirekoAppTest {
protected:
    void SetUp() override
    {
        VirekoAppTest::SetUp();
        Start();
    }
    // Paints everything that is due.
    void Paint()
    {
        App().Invalidate();
        Pump();
    }
    static int FeedbackCount(const std::u16string& effect)
    {
        int n = 0;
        for (const auto& record : pt::FeedbackJournal())
            if (record.name == effect)
                ++n;
        return n;
    }
};

TEST_F(DialogBand, ADialogOpensAboveTheTopLayerWithItsOwnPairAndGoesAgain)
{
    // The main menu holds layer 1 from the start, hidden.
    int32_t const nMenuLayer = App().GetMainMenu()->GetFocusLayer();
    EXPECT_EQ(nMenuLayer, 1);
    EXPECT_EQ(App().GetModalLayer(), 0);
    App().SetLeftSoftKey(16);
    CTestDialog* pDialog = CTestDialog::Make(false);
    EXPECT_EQ(pDialog->GetFocusLayer(), nMenuLayer + 1);
    EXPECT_EQ(App().GetTopLayer(), nMenuLayer + 1);
    EXPECT_EQ(App().GetModalLayer(), nMenuLayer + 1);
    EXPECT_EQ(pDialog->GetLayout(), FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_MODAL_DIALOG, -1));
    EXPECT_EQ(App().GetDialogBlockCount(), 1);
    // The dialog's pair is kept for its layer; the keys still show and run the view's.
    const CVirekoAppUi::SoftKeyPair* pPair = App().GetSoftKeyPair(pDialog->GetFocusLayer());
    ASSERT_NE(pPair, nullptr);
    EXPECT_EQ(pPair->m_left.m_strLabel, u"yes");
    EXPECT_EQ(pPair->m_right.m_strLabel, u"no");
    CDelegate(pPair->m_left.m_action).Invoke();
    CDelegate(pPair->m_right.m_action).Invoke();
    EXPECT_EQ(pDialog->m_nLeft, 1);
    EXPECT_EQ(pDialog->m_nRight, 1);
    EXPECT_EQ(App().GetCurrentSoftKeyPair(), App().GetSoftKeyPair(0));
    EXPECT_EQ(App().GetSoftKeyButton(0)->GetText(), GetResourceString(16));
    // Placed by the relayout it asked for.
    Pump();
    RECT const rcSlot = GetLayoutRect(FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_MODAL_DIALOG, -1), LayoutFrameOuter);
    EXPECT_FALSE(RectDiffers(pDialog->GetRect(), rcSlot));

    int32_t const nLayer = pDialog->GetFocusLayer();
    delete pDialog;
    EXPECT_EQ(App().GetSoftKeyPair(nLayer), nullptr);
    EXPECT_EQ(App().GetDialogBlockCount(), 0);
    EXPECT_EQ(App().GetTopLayer(), nMenuLayer);
    EXPECT_EQ(App().GetModalLayer(), 0);
    // The next dialog takes the same layer again.
    pDialog = CTestDialog::Make(false, ROOT_LAYOUT_MODAL_DIALOG, false);
    EXPECT_EQ(pDialog->GetFocusLayer(), nMenuLayer + 1);
    EXPECT_EQ(App().GetDialogBlockCount(), 0);
    delete pDialog;
}

TEST_F(DialogBand, ThePopupLetsTheViewShowThroughAndHidesOnATap)
{
    CPopupDialog* pPopup = CPopupDialog::Create();
    EXPECT_FALSE(pPopup->IsSelfVisible());
    EXPECT_EQ(pPopup->GetLayoutElementId(), ROOT_LAYOUT_POPUP_DIALOG);
    EXPECT_EQ(App().GetDialogBlockCount(), 0);
    EXPECT_EQ(pPopup->GetBackgroundMode(), CtlPanel::BACKGROUND_PARENT);
    Pump();
    // The view area's rectangle, and the backdrop stretched over it.
    RECT const rcView = GetLayoutRect(FindLayoutElement(App().GetRootLayout(), ROOT_LAYOUT_VIEW_AREA, -1), LayoutFrameOuter);
    EXPECT_FALSE(RectDiffers(pPopup->GetRect(), rcView));
    ASSERT_NE(pPopup->GetBackdrop(), nullptr);
    EXPECT_EQ(pPopup->GetBackdrop()->GetRect().right, RectWidth(rcView));
    EXPECT_EQ(pPopup->GetBackdrop()->GetRect().bottom, RectHeight(rcView));

    pPopup->SetShown(true);
    EXPECT_EQ(App().GetModalLayer(), pPopup->GetFocusLayer());
    bool bRan = false;
    pPopup->SetRightSoftKey(u"back", CDelegate(&bRan, 0, [](CDelegate*, void* p) { *static_cast<bool*>(p) = true; }));
    EXPECT_EQ(App().GetSoftKeyPair(pPopup->GetFocusLayer())->m_right.m_strLabel, u"back");
    CDelegate(App().GetSoftKeyPair(pPopup->GetFocusLayer())->m_right.m_action).Invoke();
    EXPECT_TRUE(bRan);

    // A tap without close-on-tap leaves it; with it, the tap hides it. Keys pass on.
    InputEvent const down { 1, INPUT_PEN, 10, 10 }, up { 0, INPUT_PEN, 10, 10 }, key { 0, VK_RETURN, 0, 0 };
    EXPECT_TRUE(pPopup->OnInput(&down));
    EXPECT_TRUE(pPopup->OnInput(&up));
    EXPECT_TRUE(pPopup->IsSelfVisible());
    pPopup->SetCloseOnTap(true);
    pPopup->OnInput(&down);
    pPopup->OnInput(&up);
    EXPECT_FALSE(pPopup->IsSelfVisible());
    EXPECT_EQ(App().GetModalLayer(), 0);
    EXPECT_FALSE(pPopup->OnInput(&key));
    delete pPopup;
}

TEST_F(DialogBand, TheFrameIsFetchedAgainWhenTheDialogsSizeChangesAndSoundsOnce)
{
    pt::ResetFeedback();
    CTestDialog* pDialog = CTestDialog::Make(true);
    Paint();
    // Corner 13/96 of the shorter side: 65 x 65; the slot 450 wide, 400 - 2 x 15 high.
    EXPECT_EQ(RectWidth(pDialog->GetFrameCorner()), 65);
    EXPECT_EQ(RectHeight(pDialog->GetFrameCorner()), 65);
    ASSERT_NE(pDialog->GetFramePiece(CModalDialog::EFrameTop), nullptr);
    EXPECT_EQ(pDialog->GetFramePiece(CModalDialog::EFrameTop)->GetRect().right, 450 - 130);
    EXPECT_EQ(pDialog->GetFramePiece(CModalDialog::EFrameLeft)->GetRect().bottom, 370 - 130);
    EXPECT_EQ(pDialog->GetFramePiece(CModalDialog::EFrameBottomRight)->GetRect().right, 65);
    EXPECT_EQ(FeedbackCount(u"\\Windows\\popup.ivt"), 1);

    // Landscape: the band is half of 480, less the margins: 210 high.
    SetScreenAngle(90);
    Pump();
    Paint();
    EXPECT_EQ(RectHeight(pDialog->GetRect()), 210);
    EXPECT_EQ(pDialog->GetFramePiece(CModalDialog::EFrameLeft)->GetRect().bottom, 210 - 130);
    EXPECT_EQ(pDialog->GetFramePiece(CModalDialog::EFrameTop)->GetRect().right, 450 - 130);
    EXPECT_EQ(FeedbackCount(u"\\Windows\\popup.ivt"), 1);
    delete pDialog;
    SetScreenAngle(0);
    Pump();
}

TEST_F(DialogBand, ANewRootWithoutTheDialogsSlotIsAPanic)
{
    CTestDialog* pDialog = CTestDialog::Make(false);
    pDialog->SetLayoutElementId(4321);
    pt::ClearMessageBoxes();
    SetScreenAngle(90);
    Pump();
    // The first box; what the half-rebuilt root does after it does not matter, the program
    // ends with 1.
    auto boxes = pt::MessageBoxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"VirekoModalDialogs, 90: ");
    EXPECT_EQ(boxes[0].caption, u"Runtime Panic");
    int nCode = 0;
    EXPECT_TRUE(pt::HasQuit(&nCode));
    EXPECT_EQ(nCode, 1);
    delete pDialog;
}

} // namespace
