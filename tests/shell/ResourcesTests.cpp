#include "shell/Resources.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::pair<std::u16string, int> Resources(int nLine)
{
    return { u"Resources", nLine };
}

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

TEST(ResourceRegistry, EveryOperationNeedsTheRegistry)
{
    ASSERT_EQ(GetResourceRegistry(), nullptr);
    int deleted = 0;
    CRefPtr<CCountingSource> source(new CCountingSource(u"a", &deleted));
    EXPECT_EQ(testsupport::PanicOf([] { ReleaseResourceRegistry(); }), Resources(40));
    EXPECT_EQ(testsupport::PanicOf([&] { RegisterStringSource(5, source.Get()); }), Resources(47));
    EXPECT_EQ(testsupport::PanicOf([] { GetResourceString(5); }), Resources(63));
    EXPECT_EQ(testsupport::PanicOf([] { GetResourceValue(0, 0); }), Resources(158));
    EXPECT_EQ(testsupport::PanicOf([] { SetResourceValue(0, 1); }), Resources(168));
    CreateResourceRegistry();
    EXPECT_EQ(testsupport::PanicOf([] { CreateResourceRegistry(); }), Resources(34));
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
        EXPECT_EQ(testsupport::ErrorCodeOf([&] { RegisterStringSource(5, second.Get()); }), Env::ESysAlreadyExists);
        EXPECT_EQ(second->GetRefCount(), 1);
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(GetResourceString(5), u"first#3");

    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceString(500); }), Env::ESysNotFound);
    text = u"kept";
    EXPECT_EQ(testsupport::ErrorCodeOf([&] { GetResourceString(text, -1); }), Env::ESysNotFound);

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
