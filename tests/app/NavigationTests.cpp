// The menu commands that move between views, on the shell with dummy views and a model
// of the application's.

#include "app/Navigation.h"

#include "service/HTTPUserModel.h"
#include "tests/controls/AppShellTesting.h"
#include "tests/service/ServiceHostDouble.h"

using namespace appshell;

namespace {

class Navigation : public AppShellTest {
protected:
    void SetUp() override
    {
        m_viewIds = { 2, 4, 5, 6, 8, 10, 11, 12, 13, 18, 21, 22 };
        AppShellTest::SetUp();
        m_host = std::make_unique<CServiceHostDouble>();
        m_host->m_model.m_pUserModel = CreateUserModel();
        ShowFirstView();
    }
    void TearDown() override
    {
        m_host.reset();
        AppShellTest::TearDown();
    }
    std::list<int32_t> Ids() { return App().GetHistory().ViewIds(); }
    int32_t Current() { return App().GetCurrentViewId(); }

    std::unique_ptr<CServiceHostDouble> m_host;
};

TEST_F(Navigation, MenuOpeningsPushTheViewTheyLeaveExceptSettingsHelpAndTheInterfaceLanguage)
{
    struct Case {
        void (*pfnOpen)();
        int32_t nShown;
    };
    const Case opens[] = { { OpenSettingsView, 5 }, { OpenNetworkView, 22 }, { OpenTermsView, 6 }, { OpenHelpView, 18 } };
    for (int32_t nFrom : { 2, 4, 5, 18, 21, 13 }) {
        for (const Case& open : opens) {
            App().GetHistory().Clear();
            App().ShowView(nFrom);
            open.pfnOpen();
            EXPECT_EQ(Current(), open.nShown);
            bool const bPushes = nFrom != 5 && nFrom != 18 && nFrom != 21;
            EXPECT_EQ(Ids(), bPushes ? std::list<int32_t> { nFrom } : std::list<int32_t> {}) << "from " << nFrom;
        }
    }
    // The search languages are pushed over from anywhere.
    App().GetHistory().Clear();
    App().ShowView(5);
    OpenSearchLanguageView();
    EXPECT_EQ(Current(), 8);
    EXPECT_EQ(Ids(), (std::list<int32_t> { 5 }));
}

TEST_F(Navigation, OpeningFromAUsersListsRestoresTheUsersPreviousItemFirst)
{
    CUserModel* pUsers = m_host->m_model.m_pUserModel;
    for (int32_t nFrom : { 10, 11, 13 }) {
        pUsers->PushItem();
        int32_t const nDepth = pUsers->GetHistoryDepth();
        App().ShowView(nFrom);
        OpenHelpView();
        EXPECT_EQ(pUsers->GetHistoryDepth(), nFrom == 13 ? nDepth : nDepth - 1) << "from " << nFrom;
    }
}

TEST_F(Navigation, GoingToTheResults)
{
    // Without a result page: home.
    App().ShowView(13);
    PushHistory(4);
    GoToResults();
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(Ids().empty());

    // With one and no entry of the results: pushed over.
    m_host->m_model.m_results.Reparse("");
    ASSERT_TRUE(m_host->m_model.m_results.HasPage());
    App().ShowView(13);
    GoToResults();
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Ids(), (std::list<int32_t> { 13 }));

    // On the results: nothing.
    GoToResults();
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Ids(), (std::list<int32_t> { 13 }));

    // With an entry of the results further down: back to it.
    PushHistory(4);
    PushHistory(13);
    App().ShowView(13);
    GoToResults();
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Ids(), (std::list<int32_t> { 13 }));
}

} // namespace
