// The device utilities against the recorded platform calls: touch feedback gated by the
// handset's settings, the input panel, the high-resolution test, memory and result-code
// traces, the panel ancestor, and the edit support with no edit control.

#include "framework/CKyEdit.h"
#include "framework/CKyPanel.h"
#include "framework/KyDevice.h"
#include "platform/shell.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/support/VibrationRecord.h"

namespace {

using namespace fwtest;

class DeviceUtilities : public FrameworkTest {};

TEST_F(DeviceUtilities, FeedbackPlaysOnlyWhenTouchEventIsExactlyOne)
{
    struct Case {
        DWORD event, vibe, sound;
        int vibrated, sounded;
    } const cases[] = {
        { 1, 1, 1, 1, 1 }, { 1, 0, 1, 0, 1 }, { 1, 1, 0, 1, 0 }, { 1, 0, 0, 0, 0 },
        { 0, 1, 1, 0, 0 }, { 2, 1, 1, 0, 0 }, { 3, 1, 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.vibe) + " " + std::to_string(c.sound));
        pt::ResetFeedback();
        SetTouchSettings(c.event, c.vibe, c.sound);
        EXPECT_EQ(PlayTouchVibration(u"windows\\press.ivt"), c.vibrated);
        EXPECT_EQ(PlayTaporaSound(u"49_button.wav"), c.sounded);
        std::vector<std::string> expected;
        if (c.vibrated)
            expected.push_back("vibrate windows\\press.ivt");
        if (c.sounded)
            expected.push_back("sound 49_button.wav");
        EXPECT_EQ(Feedback(), expected);
    }
    // Missing values count as 0.
    pt::ResetFeedback();
    platform::registry::DeleteValue(HKEY_CURRENT_USER, u"ControlPanel\\VibeTonz", u"TouchEvent");
    EXPECT_EQ(PlayTouchVibration(u"windows\\press.ivt"), 0);
    EXPECT_TRUE(Feedback().empty());
}

TEST_F(DeviceUtilities, TheVibrationRecordNamesTheEffectWithinItsBuffer)
{
    SetTouchSettings(1, 1, 1);
    PlayTouchVibration(u"windows\\listEnd.ivt");
    std::u16string longName(700, u'v');
    PlayTouchVibration(longName.c_str());
    auto journal = pt::FeedbackJournal();
    ASSERT_EQ(journal.size(), 2u);
    testsupport::ExpectTouchVibration(journal[0], u"windows\\listEnd.ivt");
    EXPECT_EQ(journal[1].name, std::u16string(511, u'v'));
}

TEST_F(DeviceUtilities, ASoundThatFailsIsTracedAndStillCountsAsAllowed)
{
    SetTouchSettings(1, 1, 1);
    pt::SetPlaySoundFails(true);
    pt::DebugCapture capture;
    EXPECT_EQ(PlayTaporaSound(u"12_List Popup.wav"), 1);
    EXPECT_TRUE(capture.Contains("[Vireko.exe]PlayTaporaSound..Error CBR(bRet):.\\KyUtil line "));
    pt::SetPlaySoundFails(false);
    auto journal = pt::FeedbackJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].nFlags, SND_ASYNC);
}

TEST_F(DeviceUtilities, TheInputPanelShowsOnlyWithTheKeyboardClosedAndHidesOnlyWhenUp)
{
    EXPECT_EQ(ShowInputPanel(false), 0);
    EXPECT_EQ(ShowInputPanel(true), 1);
    EXPECT_TRUE(pt::IsInputPanelShown());
    EXPECT_EQ(ShowInputPanel(false), 1);
    EXPECT_FALSE(pt::IsInputPanelShown());
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 1);
    EXPECT_EQ(GetSlideState(), 1u);
    EXPECT_EQ(ShowInputPanel(true), 0);
    EXPECT_FALSE(pt::IsInputPanelShown());
    // With no edit in progress the edit support leaves the input panel alone.
    platform::registry::SetDword(HKEY_CURRENT_USER, u"ControlPanel\\MotionSensor", u"SlideState", 0);
    ShowInputPanel(true);
    EXPECT_EQ(CKyEdit::KillFocus(nullptr), 0);
    EXPECT_TRUE(pt::IsInputPanelShown());
    EXPECT_FALSE(CKyEdit::s_bEditActive);
}

TEST_F(DeviceUtilities, HighResolutionMeansAShorterSideOfAtLeast241Pixels)
{
    for (const char* size : { "240x320", "241x400", "480x800" }) {
        pt::SetDeviceSetting("SCREEN_SIZE", size);
        pt::ResetWindowManager();
        EXPECT_EQ(IsHighResolution(), std::string(size) != "240x320") << size;
    }
    ASSERT_EQ(TurnDisplay(DMDO_90), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_TRUE(IsHighResolution());
}

TEST_F(DeviceUtilities, AFailedResultIsTracedWithItsTextAndTheMemoryInUse)
{
    EXPECT_GT(GetCurrentMemUsage(), 0u);
    pt::DebugCapture capture;
    PrintHR(E_OUTOFMEMORY);
    PrintHR(static_cast<HRESULT>(0x8123ABCDu));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"[Vireko.exe]PrintHR..There is not enough storage for this operation.\r\n");
    EXPECT_EQ(lines[1].rfind(u"[Vireko.exe]PrintHR..ERROR:-2147024882 CurrentMemUsage:", 0), 0u);
    EXPECT_EQ(lines[1].back(), u'\n');
    // A code without a text still gets its number.
    EXPECT_EQ(lines[2], u"[Vireko.exe]PrintHR..");
    EXPECT_EQ(lines[3].rfind(u"[Vireko.exe]PrintHR..ERROR:-2128368691 CurrentMemUsage:", 0), 0u);
}

TEST_F(DeviceUtilities, TheParentPanelIsTheNearestPanelAboveTheControl)
{
    auto* pOuter = new CKyPanel;
    auto* pInner = new CKyPanel;
    auto* pBox = new CKyControl;
    auto* pLeaf = new CKyControl;
    pOuter->AddControl(pInner, -1);
    pInner->AddControl(pBox, -1);
    pBox->AddControl(pLeaf, -1);
    EXPECT_EQ(FindParentPanel(pLeaf), pInner);
    EXPECT_EQ(FindParentPanel(pInner), pOuter);
    EXPECT_EQ(FindParentPanel(pOuter), nullptr);
    EXPECT_EQ(FindParentPanel(nullptr), nullptr);
    delete pOuter;
}

} // namespace
