#include "shell/Resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts its calls and its deletion; its text changes with every call.
class CCountingSource : public CStringSource {
public:
    CCountingSource(std::u16string text, int* pDeleted)
        : m_text(std::move(text))
        , m_pDeleted(pDeleted)
    {
    }
    ~CCountingSource() override { ++*m_pDeleted; }
    void GetText(std::u16string& text) override
    {
        ++m_nCalls;
        text += m_text + u"#" + static_cast<char16_t>(u'0' + m_nCalls);
    }
    int m_nCalls { 0 };

private:
    std::u16string m_text;
    int* m_pDeleted;
};

template <class F>
int PanicLine(F f)
{
    try {
        f();
    } catch (const TPanic& panic) {
        EXPECT_EQ(std::u16string(panic.m_pszFile), u"Resources");
        return panic.m_nLine;
    }
    return -1;
}

template <class F>
int ErrorCode(F f)
{
    try {
        f();
    } catch (Env::TSysErrorCode code) {
        return code;
    }
    return 0;
}

TEST(ResourceRegistry, EveryOperationNeedsTheRegistry)
{
    ASSERT_EQ(GetResourceRegistry(), nullptr);
    int deleted = 0;
    CRefPtr<CCountingSource> source(new CCountingSource(u"a", &deleted));
    EXPECT_EQ(PanicLine([] { ReleaseResourceRegistry(); }), 40);
    EXPECT_EQ(PanicLine([&] { RegisterStringSource(5, source.Get()); }), 47);
    EXPECT_EQ(PanicLine([] { GetResourceString(5); }), 63);
    EXPECT_EQ(PanicLine([] { GetResourceValue(0, 0); }), 158);
    EXPECT_EQ(PanicLine([] { SetResourceValue(0, 1); }), 168);
    CreateResourceRegistry();
    EXPECT_EQ(PanicLine([] { CreateResourceRegistry(); }), 34);
    ReleaseResourceRegistry();
    EXPECT_EQ(GetResourceRegistry(), nullptr);
    EXPECT_EQ(deleted, 0);
}

TEST(ResourceRegistry, StringsComeFromTheirSourceAtEveryRequest)
{
    CreateResourceRegistry();
    int deleted = 0;
    auto* pFirst = new CCountingSource(u"first", &deleted);
    RegisterStringSource(5, pFirst);
    EXPECT_EQ(pFirst->GetRefCount(), 1);

    std::u16string text = u"old content";
    GetResourceString(text, 5);
    EXPECT_EQ(text, u"first#1");
    EXPECT_EQ(GetResourceString(5), u"first#2");

    // A second source for the id is refused; the first stays and the refused one goes
    // with its last reference.
    {
        CRefPtr<CCountingSource> second(new CCountingSource(u"second", &deleted));
        EXPECT_EQ(ErrorCode([&] { RegisterStringSource(5, second.Get()); }), Env::ESysAlreadyExists);
        EXPECT_EQ(second->GetRefCount(), 1);
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(GetResourceString(5), u"first#3");

    EXPECT_EQ(ErrorCode([] { GetResourceString(500); }), Env::ESysNotFound);
    text = u"kept";
    EXPECT_EQ(ErrorCode([&] { GetResourceString(text, -1); }), Env::ESysNotFound);

    ReleaseResourceRegistry();
    EXPECT_EQ(deleted, 2);
}

TEST(ResourceRegistry, PropertiesReadTheirDefaultUntilSet)
{
    CreateResourceRegistry();
    EXPECT_EQ(GetResourceValue(0, 0), 0);
    EXPECT_EQ(GetResourceValue(0, 7), 7);
    SetResourceValue(0, 1);
    SetResourceValue(-3, 9);
    EXPECT_EQ(GetResourceValue(0, 0), 1);
    SetResourceValue(0, 0);
    EXPECT_EQ(GetResourceValue(0, 5), 0);
    EXPECT_EQ(GetResourceValue(-3, 0), 9);
    EXPECT_EQ(GetResourceValue(1, -1), -1);
    ReleaseResourceRegistry();
    // A new registry starts without properties.
    CreateResourceRegistry();
    EXPECT_EQ(GetResourceValue(0, 4), 4);
    ReleaseResourceRegistry();
}

} // namespace
