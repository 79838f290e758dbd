/*
 * Pins down the basic types the shell builds on: delegate lists, reference counts, error codes,
 * the debug log and the scoped lock. The delegate tests connect CDelegate objects to a list and
 * let a Recorder note which of them InvokeAll reaches, also while the list changes during the
 * walk. The reference tests count destructor calls, so both an early and a missing deletion show.
 * Panics and errors arrive as C++ exceptions, which the tests catch to compare their contents.
 */
#include "platform/core/testing.h"
#include "shell/basetypes.h"
#include "shell/wrappers.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Only a TPanic is caught; any other exception passes on and fails the test. If nothing is thrown,
// the failure is recorded and a blank panic returned so that the caller has a value.
template <class F>
TPanic CatchPanic(F&& f)
{
    try {
        f();
    } catch (TPanic const& panic) {
        return panic;
    }
    ADD_FAILURE() << "no panic";
    return TPanic { nullptr, nullptr, 0 };
}

struct Recorder {
    std::vector<int> calls;
    CDelegateList* list = nullptr;
    CDelegate* toRemove = nullptr;
};

// The delegate with argument 1 removes the chosen one in the middle of the walk. Clearing toRemove
// makes that happen once, so a second walk does not disconnect it again.
void RecordThunk(CDelegate* pDelegate, void* pTarget)
{
    auto* r = static_cast<Recorder*>(pTarget);
    r->calls.push_back(pDelegate->GetArg());
    if (r->toRemove && pDelegate->GetArg() == 1) {
        r->list->Disconnect(r->toRemove);
        r->toRemove = nullptr;
    }
}

TEST(Delegates, InvokeAllSurvivesRemovalOfCurrentOrNext)
{
    for (int removed : { 1, 2 }) {
        Recorder r;
        CDelegateList list;
        r.list = &list;
        // Declared after the list and so destroyed before it, while the list they unlink
        // themselves from still exists.
        CDelegate d[4] = { { &r, 0, RecordThunk }, { &r, 1, RecordThunk }, { &r, 2, RecordThunk }, { &r, 3, RecordThunk } };
        for (auto& x : d)
            list.Connect(&x);
        r.toRemove = &d[removed];
        list.InvokeAll();
        // Delegate 1 has already been recorded when it removes itself, so all four appear.
        // Delegate 2 is removed before its turn, which leaves 0, 1, 3.
        std::vector<int> expected = removed == 1 ? std::vector<int> { 0, 1, 2, 3 } : std::vector<int> { 0, 1, 3 };
        EXPECT_EQ(r.calls, expected) << "removing " << removed;
        EXPECT_FALSE(d[removed].IsConnected());
        r.calls.clear();
        list.InvokeAll();
        EXPECT_EQ(r.calls.size(), 3u);
    }
}

TEST(Delegates, DelegateWithoutThunkIsSkippedAndEmptyListDoesNothing)
{
    Recorder r;
    CDelegateList list;
    list.InvokeAll();
    CDelegate a(&r, 7, RecordThunk), empty(&r, 8, nullptr), b(&r, 9, RecordThunk);
    list.Connect(&a);
    list.Connect(&empty);
    list.Connect(&b);
    list.InvokeAll();
    EXPECT_EQ(r.calls, (std::vector<int> { 7, 9 }));
}

TEST(Delegates, CopiesCarryNoLinksAndDestroyedDelegatesLeaveTheList)
{
    Recorder r;
    CDelegateList list;
    CDelegate a(&r, 1, RecordThunk);
    list.Connect(&a);
    // A copy takes over the target, argument and thunk but not the place in the list, so the walk
    // below records 1 only once.
    CDelegate copy(a);
    EXPECT_FALSE(copy.IsConnected());
    EXPECT_EQ(copy.GetArg(), 1);
    {
        // Its destructor has to unlink it, or the list would keep a pointer to a dead stack
        // object.
        CDelegate scoped(&r, 2, RecordThunk);
        list.Connect(&scoped);
    }
    list.InvokeAll();
    EXPECT_EQ(r.calls, (std::vector<int> { 1 }));
    list.DisconnectAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(a.IsConnected());
}

TEST(Delegates, ConnectTwiceAndForeignDisconnectPanic)
{
    CDelegateList list, other;
    CDelegate d(nullptr, 0, RecordThunk);
    list.Connect(&d);
    TPanic twice = CatchPanic([&] { list.Connect(&d); });
    EXPECT_EQ(std::u16string(twice.m_pszFile), u"wrappers");
    // The file name and the number are fixed parts of the panic, compared as values; they do not
    // follow the position of the code.
    EXPECT_EQ(twice.m_nLine, 624);
    EXPECT_EQ(twice.m_pszMessage, nullptr);
    TPanic foreign = CatchPanic([&] { other.Disconnect(&d); });
    EXPECT_EQ(std::u16string(foreign.m_pszFile), u"wrappers");
    EXPECT_EQ(foreign.m_nLine, 639);
    // The refused calls change nothing: the delegate is still linked to its first list.
    EXPECT_TRUE(d.IsConnected());
}

TEST(Delegates, ExceptionFromThunkEndsTheWalk)
{
    Recorder r;
    CDelegateList list;
    CDelegate a(&r, 1, RecordThunk);
    CDelegate thrower(&r, 2, [](CDelegate*, void*) { RaiseError(Env::ESysFailure); });
    CDelegate c(&r, 3, RecordThunk);
    list.Connect(&a);
    list.Connect(&thrower);
    list.Connect(&c);
    // The exception leaves InvokeAll at the second delegate, so the third is not called.
    EXPECT_THROW(list.InvokeAll(), Env::TSysErrorCode);
    EXPECT_EQ(r.calls, (std::vector<int> { 1 }));
}

// The counter lives outside the object, so it can still be read after the deletion.
struct Counted : CRefCounted {
    explicit Counted(int* pDeaths)
        : m_pDeaths(pDeaths)
    {
    }
    ~Counted() override { ++*m_pDeaths; }
    int* m_pDeaths;
};

TEST(RefCounting, AssignRefTakesBeforeReleasing)
{
    int deaths = 0;
    Counted* holder = nullptr;
    auto* a = new Counted(&deaths);
    AssignRef(holder, a);
    EXPECT_EQ(a->GetRefCount(), 1);
    // Assigning the object it already holds takes the count from 1 to 2 and back to 1. Releasing
    // first would reach 0 and delete the object in use.
    AssignRef(holder, a);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);
    Counted* second = nullptr;
    AssignRef(second, holder);
    EXPECT_EQ(a->GetRefCount(), 2);
    AssignRef(holder, static_cast<Counted*>(nullptr));
    EXPECT_EQ(deaths, 0);
    // The last reference: the object dies and the pointer is set to null.
    ReleaseRef(second);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(second, nullptr);

    Counted* owned = new Counted(&deaths);
    DeleteOwnedObject(owned);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(deaths, 2);
    // The pointer is null by now, and a second call does nothing.
    DeleteOwnedObject(owned);
    EXPECT_EQ(deaths, 2);
}

TEST(RefCounting, RefPtrKeepsTheCount)
{
    int deaths = 0;
    {
        CRefPtr<Counted> p(new Counted(&deaths));
        CRefPtr<Counted> q = p;
        EXPECT_EQ(p->GetRefCount(), 2);
        q = p;
        EXPECT_EQ(p->GetRefCount(), 2);
        // A move hands over q's reference instead of adding one, so p and moved make 2.
        CRefPtr<Counted> moved = std::move(q);
        EXPECT_EQ(p->GetRefCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Errors, CheckErrorAndCombination)
{
    EXPECT_NO_THROW(CheckError(0));
    EXPECT_EQ(testsupport::ErrorCodeOf([] { CheckError(6); }), Env::ESysMultiple);
    EXPECT_EQ(CombineErrors(0, 7), 7);
    EXPECT_EQ(CombineErrors(7, 0), 7);
    // Two different errors become 6, the code that CheckError raises as ESysMultiple above; a
    // single error is kept as it is.
    EXPECT_EQ(CombineErrors(7, 5), 6);
}

TEST(DebugLogTest, FormatsAndCutsAt255Characters)
{
    platform::testing::DebugCapture capture;
    DebugLog(u"[VIREKO] Starting Vireko %u.%u.%u.\n", 1u, 6u, 57u);
    std::u16string longText(300, u'x');
    DebugLog(u"[VIREKO] %s\n", longText.c_str());
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"[VIREKO] Starting Vireko 1.6.57.\n");
    // The prefix takes 9 characters, so 246 of the 300 x remain (255 - 9), and the line end is cut
    // off too.
    EXPECT_EQ(lines[1].size(), 255u);
    EXPECT_EQ(lines[1], u"[VIREKO] " + std::u16string(246, u'x'));
}

TEST(Locks, ScopedLockUnlocksOnUnwinding)
{
    CLock lock;
    try {
        CScopedLock guard(&lock);
        CScopedLock again(&lock); // re-entrant
        throw 1;
    } catch (int) {
    }
    bool acquired = false;
    // Needs a second thread: the lock is re-entrant, so this one could take it again even if a
    // level were still held.
    std::thread other([&] {
        CScopedLock guard(&lock);
        acquired = true;
    });
    // The join also makes it sound to read the plain bool afterwards. With the lock still held it
    // would wait forever.
    other.join();
    EXPECT_TRUE(acquired);
}

} // namespace
