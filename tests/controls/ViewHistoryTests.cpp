// Views and the navigation history on the shell with dummy views: switching, rebuilding,
// the deferred deletion, a failing creation, and the history's walks with delegates that
// push and pop.

#include "tests/controls/AppShellTesting.h"

#include "tests/support/Raised.h"

using namespace appshell;
namespace pt = platform::testing;

namespace {

class ViewHistory : public AppShellTest {
protected:
    void SetUp() override
    {
        m_viewIds = { 2, 4, 5, 10, 11, 13 };
        AppShellTest::SetUp();
        ShowFirstView();
    }
    std::list<int32_t> Ids() { return App().GetHistory().ViewIds(); }
};

TEST_F(ViewHistory, ShowingTheCurrentViewDoesNothingAndRebuildingMakesItAnew)
{
    CDummyView* pFirst = App().CurrentDummy();
    App().ShowView(2);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(App().CurrentDummy(), pFirst);

    bool bDeleted = false;
    pFirst->m_pbDeleted = &bDeleted;
    App().RebuildView(2);
    EXPECT_EQ(m_log, (Log { "hidden 2", "create 2", "bind 2", "bind root", "shown 2", "hide menu" }));
    EXPECT_NE(App().CurrentDummy(), pFirst);
    // The old view lives until the queue runs.
    EXPECT_FALSE(bDeleted);
    Pump();
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(m_log.back(), "delete 2");
    EXPECT_EQ(App().GetCurrentViewId(), 2);
    EXPECT_EQ(App().GetPreviousViewId(), 2);

    EXPECT_EQ(testsupport::PanicOf([&] { App().ShowView(3); }), (std::pair<std::u16string, int> { u"AppUi", 1459 }));
    EXPECT_EQ(testsupport::PanicOf([&] { App().RebuildView(3); }), (std::pair<std::u16string, int> { u"AppUi", 1474 }));
}

TEST_F(ViewHistory, AViewCreationThatFailsLeavesNoViewCurrentSoTheNextShowBuildsIt)
{
    Factory(4)->m_nFailWith = Env::ESysFailure;
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { App().ShowView(4); }), Env::ESysFailure);
    EXPECT_EQ(App().GetCurrentViewId(), -1);
    EXPECT_EQ(App().GetCurrentFactory(), nullptr);
    EXPECT_FALSE(Factory(2)->IsActive());
    Pump();
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "delete 2"), 1);
    // The old id is no longer current: showing it builds it again.
    App().ShowView(2);
    EXPECT_EQ(App().GetCurrentViewId(), 2);
    EXPECT_NE(App().CurrentDummy(), nullptr);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "create 2"), 1);

    // A view that fails to bind is deleted and the error passes on.
    Factory(4)->m_nFailWith = 0;
    auto* pFailing = new CDummyFactory(6, &m_log);
    pFailing->m_bViewsThrowOnBind = true;
    App().RegisterViewFactory(pFailing);
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { App().ShowView(6); }), Env::ESysInvalidData);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "delete 6"), 1);
    EXPECT_EQ(App().GetCurrentViewId(), -1);
}

TEST_F(ViewHistory, RegisteringATakenIdFailsWithThree)
{
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { App().RegisterViewFactory(new CDummyFactory(4, &m_log)); }),
        Env::ESysAlreadyExists);
    EXPECT_EQ(App().FindViewFactory(4), Factory(4));
}

TEST_F(ViewHistory, GoingBackWithAnEmptyHistoryShowsHome)
{
    App().ShowView(4);
    GoBack();
    EXPECT_EQ(App().GetCurrentViewId(), 2);
    PushHistory(4);
    PushHistory(5);
    GoBack();
    EXPECT_EQ(App().GetCurrentViewId(), 5);
    EXPECT_EQ(Ids(), (std::list<int32_t> { 4 }));
    EXPECT_EQ(CountHistoryEntries(4), 1);
    EXPECT_EQ(CountHistoryEntries(5), 0);
}

struct Calls {
    std::vector<std::string> seen;
};

CDelegate Recorder(Calls* pCalls, int32_t nTag)
{
    return CDelegate(pCalls, nTag, [](CDelegate* pDelegate, void* p) {
        static_cast<Calls*>(p)->seen.push_back(std::to_string(pDelegate->GetArg()));
    });
}

TEST_F(ViewHistory, GoingBackToAMissingIdRunsEachPopOrBackDelegateAndShowsHome)
{
    Calls calls;
    App().ShowView(13);
    PushHistory(4, Recorder(&calls, 41), Recorder(&calls, 42)); // pop wins
    PushHistory(5, Recorder(&calls, 51), CDelegate());          // back stands in
    PushHistory(10);                                            // none
    GoBackTo(77);
    EXPECT_EQ(calls.seen, (std::vector<std::string> { "51", "42" }));
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(App().GetCurrentViewId(), 2);

    calls.seen.clear();
    PushHistory(4, Recorder(&calls, 41), Recorder(&calls, 42));
    PushHistory(5);
    PushHistory(10);
    GoBackTo(4);
    EXPECT_EQ(calls.seen, (std::vector<std::string> { "42" }));
    EXPECT_EQ(App().GetCurrentViewId(), 4);
    EXPECT_TRUE(Ids().empty());

    // PopHistory runs the pop delegate (or back) and switches nothing.
    PushHistory(5, Recorder(&calls, 51), CDelegate());
    PopHistory();
    EXPECT_EQ(calls.seen.back(), "51");
    EXPECT_EQ(App().GetCurrentViewId(), 4);
    PopHistory();
    EXPECT_TRUE(Ids().empty());
}

// A delegate that pushes an entry, or pops one, while its own entry is being taken.
struct Mutator {
    int32_t nPushId { -1 };
    bool bPop { false };
};

CDelegate Mutating(Mutator* pMutator)
{
    return CDelegate(pMutator, 0, [](CDelegate*, void* p) {
        auto* m = static_cast<Mutator*>(p);
        if (m->nPushId != -1)
            PushHistory(m->nPushId);
        if (m->bPop)
            PopHistory();
    });
}

TEST_F(ViewHistory, ADelegateThatPushesOrPopsRemovesNothingButItsOwnEntry)
{
    Mutator pusher { 13, false };
    PushHistory(4);
    PushHistory(5, Mutating(&pusher), CDelegate());
    GoBack();
    // Exactly the entry that was taken goes; what its delegate pushed stays.
    EXPECT_EQ(App().GetCurrentViewId(), 5);
    EXPECT_EQ(Ids(), (std::list<int32_t> { 4, 13 }));

    Mutator popper { -1, true };
    PushHistory(10, CDelegate(), Mutating(&popper));
    PopHistory();
    // Its delegate popped the entry below it (13), not itself twice.
    EXPECT_EQ(Ids(), (std::list<int32_t> { 4 }));

    Mutator pushOnPop { 11, false };
    PushHistory(10, CDelegate(), Mutating(&pushOnPop));
    GoBackTo(4);
    EXPECT_EQ(App().GetCurrentViewId(), 4);
    // 10 went (its delegate pushed 11), then 11 and 4 were taken on the way to 4.
    EXPECT_TRUE(Ids().empty());
}

TEST_F(ViewHistory, DialogLayersStayAboveAViewMadeAfterThem)
{
    CtlPanel* pDialog = CtlPanel::Create(&App());
    App().SetFocusLayer(pDialog, 1);
    App().ShowView(4);
    // The dialog's window is above the new view's among the main window's children.
    EXPECT_EQ(::GetWindow(App().GetWindow(), GW_CHILD), pDialog->GetWindow());
    delete pDialog;
}

} // namespace
