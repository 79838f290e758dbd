/*
 * Tests the registry that hands out strings, integer properties and images by id. The test sources
 * count their own loads, calls and deletions, and the tests read those counts to tell a cached
 * answer from a fresh one. An image request goes to the registered source once, then is served
 * from the decoded picture or from copies scaled from it until the caches are cleared. The
 * registry is one global object: it must be created before any other call and released before the
 * next test, or the next creation panics.
 */
#include "shell/Resources.h"
#include "tests/support/Raised.h"

#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "shell/readpng2.h"
#include "tests/shell/ImageTesting.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/TempDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the pair that PanicOf is compared with. The numbers passed in must equal those the
// registry panics with, so both sides change together.
std::pair<std::u16string, int> Resources(int nLine)
{
    return { u"Resources", nLine };
}

// Counts its calls and its deletion; its text changes with every call.
class CCountingSource : public CStringSource {
public:
    // The counter is borrowed and written in the destructor without a null check, so it must
    // outlive the source.
    CCountingSource(std::u16string text, int* pDeleted)
        : m_text(std::move(text))
        , m_pDeleted(pDeleted)
    {
    }
    ~CCountingSource() override { ++*m_pDeleted; }
    // Appends instead of assigning, so a caller's old text would show up if the registry did not
    // empty it first. The call number is a single character counted up from '0', which gives a
    // digit for up to nine calls.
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
    // An assertion that ends the test, because a registry left over from elsewhere would make the
    // panics below impossible to observe.
    ASSERT_EQ(GetResourceRegistry(), nullptr);
    // Declared before the reference to the source: locals die in reverse order, so the counter
    // still exists when the source's destructor increments it.
    int deleted = 0;
    CRefPtr<CCountingSource> source(new CCountingSource(u"a", &deleted));
    EXPECT_EQ(testsupport::PanicOf([] { ReleaseResourceRegistry(); }), Resources(40));
    EXPECT_EQ(testsupport::PanicOf([&] { RegisterStringSource(5, source.Get()); }), Resources(47));
    EXPECT_EQ(testsupport::PanicOf([] { GetResourceString(5); }), Resources(63));
    EXPECT_EQ(testsupport::PanicOf([] { GetResourceValue(0, 0); }), Resources(158));
    EXPECT_EQ(testsupport::PanicOf([] { SetResourceValue(0, 1); }), Resources(168));
    EXPECT_EQ(testsupport::PanicOf([] { RegisterImageSource(4, nullptr); }), Resources(76));
    EXPECT_EQ(testsupport::PanicOf([] { GetResourceImage(4, 0, RECT {}); }), Resources(94));
    EXPECT_EQ(testsupport::PanicOf([] { ClearImageCaches(); }), Resources(139));
    CreateResourceRegistry();
    // The second creation panics but leaves the first registry in place, which is why the release
    // that follows succeeds.
    EXPECT_EQ(testsupport::PanicOf([] { CreateResourceRegistry(); }), Resources(34));
    ReleaseResourceRegistry();
    EXPECT_EQ(GetResourceRegistry(), nullptr);
    // The refused registration took no ownership. The local reference keeps the source alive until
    // the end of the test.
    EXPECT_EQ(deleted, 0);
}

TEST(ResourceRegistry, StringsComeFromTheirSourceAtEveryRequest)
{
    CreateResourceRegistry();
    int deleted = 0;
    auto* pFirst = new CCountingSource(u"first", &deleted);
    RegisterStringSource(5, pFirst);
    // The single reference is the registry's own. The raw pointer is only borrowed and dangles
    // once the registry is released.
    EXPECT_EQ(pFirst->GetRefCount(), 1);

    std::u16string text = u"old content";
    GetResourceString(text, 5);
    // The old content is gone although the source only appends. The number then rises with each
    // request, which shows that strings are not cached as images are.
    EXPECT_EQ(text, u"first#1");
    EXPECT_EQ(GetResourceString(5), u"first#2");

    // A second source for the id is refused; the first stays and the refused one goes
    // with its last reference.
    {
        CRefPtr<CCountingSource> second(new CCountingSource(u"second", &deleted));
        EXPECT_EQ(testsupport::ErrorCodeOf([&] { RegisterStringSource(5, second.Get()); }), Env::ESysAlreadyExists);
        // Back to the local reference alone: the failed registration kept none.
        EXPECT_EQ(second->GetRefCount(), 1);
    }
    EXPECT_EQ(deleted, 1);
    // The count continues from 2 to 3, so the refused registration neither replaced nor called the
    // first source.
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
    // The earlier read with default 0 stored nothing, otherwise this would return 0 instead of 7.
    EXPECT_EQ(GetResourceValue(0, 7), 7);
    SetResourceValue(0, 1);
    SetResourceValue(-3, 9);
    EXPECT_EQ(GetResourceValue(0, 0), 1);
    SetResourceValue(0, 0);
    // A stored 0 differs from an unset property: the default 5 is not used.
    EXPECT_EQ(GetResourceValue(0, 5), 0);
    EXPECT_EQ(GetResourceValue(-3, 0), 9);
    EXPECT_EQ(GetResourceValue(1, -1), -1);
    ReleaseResourceRegistry();
    // A new registry starts without properties.
    CreateResourceRegistry();
    EXPECT_EQ(GetResourceValue(0, 4), 4);
    ReleaseResourceRegistry();
}

// Two pictures of its own, chosen by property 0 as an image source does: not 0 the
// first (6 by 4), 0 the second (3 by 2); or a failure with the code it was given.
class CTestImageSource : public CImageSourceBase {
public:
    // Without a counter the deletion goes unrecorded. A failure code of 0 means that loading
    // succeeds.
    explicit CTestImageSource(int* pDeleted = nullptr, int nFailure = 0)
        : m_pDeleted(pDeleted)
        , m_nFailure(nFailure)
    {
    }
    ~CTestImageSource() override
    {
        if (m_pDeleted)
            ++*m_pDeleted;
    }
    void Load(CRefPtr<CBitmap>& out) override
    {
        // Counted before the failure is raised, so the number covers attempts and not just
        // successes.
        ++m_nLoads;
        if (m_nFailure)
            RaiseError(m_nFailure);
        // Read at load time, so a later change of the property shows only after another load.
        bool bFirst = GetResourceValue(0, 0) != 0;
        out = new CBitmap;
        // No pixels are supplied and their content is undefined, so the tests compare only sizes
        // and object identity.
        out->SetHandle(CreateBitmap(bFirst ? 6 : 3, bFirst ? 4 : 2, 1, 32, nullptr));
        out->SetHasAlpha(true);
    }
    int m_nLoads { 0 };

private:
    int* m_pDeleted;
    int m_nFailure;
};

// The empty picture.
class CEmptyTestSource : public CImageSourceBase {
public:
    // Succeeds with a bitmap that has no handle, which is different from raising an error.
    void Load(CRefPtr<CBitmap>& out) override { out = new CBitmap; }
};

class ResourceImages : public ::testing::Test {
protected:
    void SetUp() override { CreateResourceRegistry(); }
    void TearDown() override
    {
        // A test may have released the registry itself, and releasing it twice would panic.
        if (GetResourceRegistry())
            ReleaseResourceRegistry();
    }
    // Returns a borrowed pointer for reading the load count. The registry owns the source, so the
    // pointer must not be used after the release.
    CTestImageSource* Register(int32_t nId, int* pDeleted = nullptr, int nFailure = 0)
    {
        auto* pSource = new CTestImageSource(pDeleted, nFailure);
        RegisterImageSource(nId, pSource);
        return pSource;
    }
};

TEST_F(ResourceImages, SourcesAreRegisteredOnceAndDeletedWithTheRegistry)
{
    int deleted = 0;
    CTestImageSource* pFirst = Register(4, &deleted);
    EXPECT_EQ(pFirst->GetRefCount(), 1);
    {
        CRefPtr<CTestImageSource> second(new CTestImageSource(&deleted));
        EXPECT_EQ(testsupport::ErrorCodeOf([&] { RegisterImageSource(4, second.Get()); }), Env::ESysAlreadyExists);
    }
    EXPECT_EQ(deleted, 1);
    GetResourceImage(4, SCALE_NATURAL, {});
    EXPECT_EQ(pFirst->m_nLoads, 1);
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceImage(5, SCALE_NATURAL, {}); }), Env::ESysNotFound);
    // An image id and a string id of the same number are apart.
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceString(4); }), Env::ESysNotFound);
    // Pictures that controls hold outlive the registry.
    CRefPtr<CBitmap> held = GetResourceImage(4, SCALE_FIT, { 0, 0, 9, 9 });
    ReleaseResourceRegistry();
    EXPECT_EQ(deleted, 2);
    // The cache's reference went with the registry, leaving only this one.
    EXPECT_EQ(held->GetRefCount(), 1);
    // Fitting 3 by 2 into 9 by 9 scales by the smaller of 9/3 and 9/2, which is 3, so the width
    // reaches 9.
    EXPECT_EQ(held->GetRect().right, 9);
}

TEST_F(ResourceImages, TheDecodedPictureServesItsOwnSize)
{
    CTestImageSource* pSource = Register(7);
    // Natural size, whatever the rectangle: the decoded picture itself, every time.
    CRefPtr<CBitmap> decoded = GetResourceImage(7, SCALE_NATURAL, { 5, 5, 50, 50 });
    EXPECT_TRUE(imagetest::SameRect(decoded->GetRect(), { 0, 0, 3, 2 }));
    CRefPtr<CBitmap> out;
    GetResourceImage(out, 7, SCALE_NATURAL, {});
    EXPECT_EQ(out.Get(), decoded.Get());
    // Its own rectangle at the origin, in any mode: the decoded picture too.
    EXPECT_EQ(GetResourceImage(7, SCALE_STRETCH, { 0, 0, 3, 2 }).Get(), decoded.Get());
    EXPECT_EQ(GetResourceImage(7, SCALE_FIT, { 0, 0, 3, 2 }).Get(), decoded.Get());
    // The same size elsewhere is a scaled copy, one per size and mode.
    CRefPtr<CBitmap> moved = GetResourceImage(7, SCALE_STRETCH, { 10, 10, 13, 12 });
    // The rectangle is 13 - 10 = 3 wide and 12 - 10 = 2 high, the decoded size, but it does not
    // start at the origin, so a separate copy is made.
    EXPECT_NE(moved.Get(), decoded.Get());
    EXPECT_EQ(GetResourceImage(7, SCALE_STRETCH, { 10, 10, 13, 12 }).Get(), moved.Get());
    // Another position, again 3 by 2: copies are found by size, not by place.
    EXPECT_EQ(GetResourceImage(7, SCALE_STRETCH, { 0, 5, 3, 7 }).Get(), moved.Get());
    CRefPtr<CBitmap> fitted = GetResourceImage(7, SCALE_FIT, { 10, 10, 13, 12 });
    // Same size but another mode, so the mode is part of what identifies a copy.
    EXPECT_NE(fitted.Get(), moved.Get());
    CRefPtr<CBitmap> larger = GetResourceImage(7, SCALE_STRETCH, { 0, 0, 30, 20 });
    EXPECT_NE(larger.Get(), moved.Get());
    EXPECT_TRUE(imagetest::SameRect(larger->GetRect(), { 0, 0, 30, 20 }));
    // All the scaled copies came from the one decoded picture.
    EXPECT_EQ(pSource->m_nLoads, 1);
}

TEST_F(ResourceImages, ClearingReloadsFromTheResourceNowSelected)
{
    CTestImageSource* pSource = Register(222);
    EXPECT_EQ(GetResourceValue(0, 0), 0);
    CRefPtr<CBitmap> portrait = GetResourceImage(222, SCALE_NATURAL, {});
    CRefPtr<CBitmap> portraitScaled = GetResourceImage(222, SCALE_STRETCH, { 0, 0, 12, 8 });
    EXPECT_TRUE(imagetest::SameRect(portrait->GetRect(), { 0, 0, 3, 2 }));
    // A rotation: the property changes, but the cached picture stays until the caches go.
    SetResourceValue(0, 1);
    // Property 1 would select the 6 by 4 picture, yet no load happens while the decoded one is
    // cached.
    EXPECT_EQ(GetResourceImage(222, SCALE_NATURAL, {}).Get(), portrait.Get());
    ClearImageCaches();
    CRefPtr<CBitmap> landscape = GetResourceImage(222, SCALE_NATURAL, {});
    EXPECT_TRUE(imagetest::SameRect(landscape->GetRect(), { 0, 0, 6, 4 }));
    EXPECT_EQ(pSource->m_nLoads, 2);
    CRefPtr<CBitmap> landscapeScaled = GetResourceImage(222, SCALE_STRETCH, { 0, 0, 12, 8 });
    // Both requests ask for 12 by 8 in the same mode, so a surviving copy would have been returned
    // again. The old copy is still held here, so its address cannot have been reused for the new
    // one.
    EXPECT_NE(landscapeScaled.Get(), portraitScaled.Get());
    // The copies the controls still hold are theirs alone now, and still whole.
    EXPECT_EQ(portrait->GetRefCount(), 1);
    EXPECT_EQ(portraitScaled->GetRefCount(), 1);
    EXPECT_TRUE(imagetest::SameRect(portraitScaled->GetRect(), { 0, 0, 12, 8 }));
    // Sources and properties stay.
    EXPECT_EQ(GetResourceValue(0, 0), 1);
}

TEST_F(ResourceImages, EmptyPicturesStayEmptyWhenScaled)
{
    RegisterImageSource(0, new CEmptyTestSource);
    CRefPtr<CBitmap> empty = GetResourceImage(0, SCALE_NATURAL, {});
    EXPECT_TRUE(empty->IsEmpty());
    // An all-zero rectangle matches the empty picture's own, so the decoded object itself is
    // returned.
    EXPECT_EQ(GetResourceImage(0, SCALE_STRETCH, {}).Get(), empty.Get());
    CRefPtr<CBitmap> scaled = GetResourceImage(0, SCALE_FIT, { 0, 0, 20, 20 });
    // A real size yields a separate object, which is empty as well since there is nothing to
    // scale.
    EXPECT_NE(scaled.Get(), empty.Get());
    EXPECT_TRUE(scaled->IsEmpty());
}

TEST_F(ResourceImages, AFailedLoadIsRememberedUntilTheCachesAreCleared)
{
    CTestImageSource* pBroken = Register(300, nullptr, Env::ESysFailure);
    CTestImageSource* pHungry = Register(301, nullptr, Env::ESysInsertFailed);
    // Captures from before the first request, so that the lines of the first failures are counted.
    platform::testing::DebugCapture log;
    for (int nPaint = 0; nPaint < 3; ++nPaint) {
        EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceImage(300, SCALE_STRETCH, { 0, 0, 5, 5 }); }), Env::ESysFailure);
        EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceImage(301, SCALE_NATURAL, {}); }), Env::ESysInsertFailed);
    }
    EXPECT_EQ(pBroken->m_nLoads, 1);
    EXPECT_EQ(pHungry->m_nLoads, 1);
    // Six failing requests leave two lines, one for each image. The repeats raise the remembered
    // code without loading or logging again.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("Image 300")) << log.Text();
    ClearImageCaches();
    EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceImage(300, SCALE_NATURAL, {}); }), Env::ESysFailure);
    // Clearing forgets the failure too, so the source gets a second attempt.
    EXPECT_EQ(pBroken->m_nLoads, 2);
}

// What the image catalogue's sources do, over the program's resources: a broken resource
// is decoded (and logged) once, not at every paint.
class CResourceSource : public CImageSourceBase {
public:
    explicit CResourceSource(WORD nResourceId)
        : m_nResourceId(nResourceId)
    {
    }
    void Load(CRefPtr<CBitmap>& out) override
    {
        // Filled locally and handed over only at the end, so a failure leaves the caller's
        // reference untouched.
        CRefPtr<CBitmap> bitmap(new CBitmap);
        bitmap->SetHandle(LoadPNGResource(m_nResourceId));
        // A failed decode shows as an empty bitmap. The last error tells lack of memory from other
        // failures, so no call that could change it belongs between the load and this check.
        if (bitmap->IsEmpty())
            RaiseError(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? Env::ESysInsertFailed : Env::ESysFailure);
        bitmap->SetHasAlpha(true);
        out = bitmap;
    }

private:
    WORD m_nResourceId;
};

TEST_F(ResourceImages, ABrokenResourceIsDecodedOnce)
{
    CTempDevice device;
    std::string program = device.Folder() + "/program";
    device.SetProgramDir(program);
    imagetest::Bytes png
        = imagetest::MakeImage(testsupport::ScratchDir(), "icon.png", "-size 9x9 xc:#80402010", "PNG32:");
    testsupport::CModuleImage module;
    module.Add(RT_RCDATA_ID, u"", 500, png);
    // The same picture without its first eight bytes, the PNG signature, so decoding fails at the
    // signature check.
    module.Add(RT_RCDATA_ID, u"", 501, imagetest::Bytes(png.begin() + 8, png.end()));
    testsupport::CModuleImage::Write(program + "/" + platform::resources::PROGRAM_RESOURCE_FILE, module.Bytes());
    RegisterImageSource(40, new CResourceSource(500));
    RegisterImageSource(41, new CResourceSource(501));

    // The intact picture loads first, which proves that the resource file is found and that the
    // later failure comes from the cut bytes.
    CRefPtr<CBitmap> icon = GetResourceImage(40, SCALE_NATURAL, {});
    EXPECT_TRUE(imagetest::SameRect(icon->GetRect(), { 0, 0, 9, 9 }));
    // Both captures start after the good load, so they hold only what the broken picture produces.
    platform::testing::DebugCapture log;
    ::testing::internal::CaptureStderr();
    for (int nPaint = 0; nPaint < 5; ++nPaint)
        EXPECT_EQ(testsupport::ErrorCodeOf([] { GetResourceImage(41, SCALE_NATURAL, {}); }), Env::ESysFailure);
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Five requests give one decoder message, and one log line below, so the decoder ran once.
    EXPECT_EQ(errors, "readpng2 error: png_check_sig() failed\n");
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
