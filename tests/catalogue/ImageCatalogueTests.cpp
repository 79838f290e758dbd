// The image catalogue over a resource file of the test's own: every RCDATA resource R holds
// a PNG R pixels wide and 1 high, so the width of each loaded picture names the resource
// that its source chose.

#include "catalogue/VirekoImages.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/kernel/kernel.h"
#include "platform/storage/resources.h"
#include "tests/catalogue/ImageTable.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Peers.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::ErrorCodeOf;


std::vector<int> ImageIds()
{
    std::vector<int> ids = { 0 };
    for (int id = 4; id <= 389; ++id)
        ids.push_back(id);
    return ids;
}

std::vector<uint8_t> PngOfWidth(int nWidth)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(nWidth);
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(static_cast<size_t>(nWidth) * 4, 0x80);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> data(size);
    if (!png_image_write_to_memory(&image, data.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    data.resize(size);
    return data;
}

class ImageCatalogue : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::SetDeviceSetting("PROGRAM_DIR", m_dir.Path()); }
    void TearDown() override
    {
        if (GetResourceRegistry())
            ReleaseResourceRegistry();
        platform::testing::ClearDeviceSettings();
    }

    // The program's resources: every RCDATA resource of the table, less the missing ones,
    // with the replaced bytes where given. Then a fresh registry with the catalogue.
    void Start(const std::set<int>& missing = {}, const std::map<int, std::vector<uint8_t>>& replaced = {})
    {
        testsupport::CModuleImage module;
        for (const imagetable::Row& row : imagetable::Table()) {
            if (row.type != "RCDATA" || missing.count(row.id))
                continue;
            auto it = replaced.find(row.id);
            module.Add(RT_RCDATA_ID, u"", static_cast<uint32_t>(row.id), it != replaced.end() ? it->second : PngOfWidth(row.id));
        }
        testsupport::CModuleImage::Write(m_dir.File(platform::resources::PROGRAM_RESOURCE_FILE), module.Bytes());
        CreateResourceRegistry();
        RegisterImages();
    }

    // The resource the id's picture came from (its width), 0 for the empty picture.
    static int Chosen(int nImageId)
    {
        CRefPtr<CBitmap> bitmap = GetResourceImage(nImageId, SCALE_NATURAL, RECT {});
        return bitmap->IsEmpty() ? 0 : bitmap->GetRect().right;
    }

    testsupport::CTempDir m_dir;
};

TEST_F(ImageCatalogue, EveryIdTakesItsResourceForEachValueOfProperty0)
{
    Start();
    // No property stored: the second resource, as for 0; any value but 0: the first.
    for (std::optional<int> property0 : std::initializer_list<std::optional<int>> { std::nullopt, 0, 1, 5 }) {
        if (property0)
            SetResourceValue(0, *property0);
        ClearImageCaches();
        for (int id : ImageIds()) {
            SCOPED_TRACE("image " + std::to_string(id) + " property 0 " + (property0 ? std::to_string(*property0) : "absent"));
            int expected = id == 0 || id == 225 ? 0 : imagetable::ResourceOf(id, property0.value_or(0));
            CRefPtr<CBitmap> bitmap = GetResourceImage(id, SCALE_NATURAL, RECT {});
            EXPECT_EQ(bitmap->IsEmpty() ? 0 : bitmap->GetRect().right, expected);
            // The empty picture has its alpha flag clear; every other one its row's flag.
            EXPECT_EQ(bitmap->HasAlpha(), expected != 0 && !imagetable::OpaqueImageIds().count(id));
        }
    }
}

TEST_F(ImageCatalogue, TheIdsWhoseTwoResourcesDiffer)
{
    Start();
    struct Case {
        int id, whileNot0, while0;
    };
    // From the table of ids with two resources, and the edge cases around it.
    const Case cases[] = {
        { 240, 628, 0 },   // the empty portrait form
        { 222, 656, 624 }, // 624 is also the picture of id 221
        { 221, 624, 624 }, { 235, 415, 414 }, { 237, 420, 422 }, { 301, 657, 485 }, { 309, 666, 493 },
        { 310, 485, 485 }, { 329, 509, 518 }, { 338, 509, 518 },
        // The crossed pair: 335 and 344 end on 525, 336 and 345 on 524, while 353 and 354 use
        // 524 and 525 in that order.
        { 335, 515, 525 }, { 344, 515, 525 }, { 336, 516, 524 }, { 345, 516, 524 }, { 353, 524, 524 },
        { 354, 525, 525 }, { 337, 517, 526 }, { 346, 517, 526 },
        { 0, 0, 0 }, { 225, 0, 0 },
    };
    for (int property0 : { 0, 1 }) {
        SetResourceValue(0, property0);
        ClearImageCaches();
        for (const Case& c : cases)
            EXPECT_EQ(Chosen(c.id), property0 ? c.whileNot0 : c.while0) << c.id << " with property 0 = " << property0;
    }
}

TEST_F(ImageCatalogue, ARotationLoadsAgainUnderTheNewValue)
{
    Start();
    SetResourceValue(0, 0);
    EXPECT_EQ(Chosen(222), 624);
    // Until the caches are emptied the decoded picture stays.
    SetResourceValue(0, 1);
    EXPECT_EQ(Chosen(222), 624);
    ClearImageCaches();
    EXPECT_EQ(Chosen(222), 656);
    EXPECT_EQ(Chosen(240), 628);
}

TEST_F(ImageCatalogue, AResourceThatDoesNotDecodeFailsWithCode7EveryTime)
{
    std::vector<uint8_t> notPng = { 'G', 'I', 'F', '8', '9', 'a', 0, 0 };
    std::vector<uint8_t> corrupt = PngOfWidth(375);
    corrupt[29] ^= 0xFF; // the header's checksum
    Start({ 138 }, { { 189, notPng }, { 375, corrupt } });
    for (int id : { 4, 5, 223 }) {
        EXPECT_EQ(ErrorCodeOf([&] { Chosen(id); }), Env::ESysFailure) << id;
        EXPECT_EQ(ErrorCodeOf([&] { Chosen(id); }), Env::ESysFailure) << id;
    }
    // The other pictures are not touched.
    EXPECT_EQ(Chosen(6), 154);
}

TEST_F(ImageCatalogue, AFailedLoadLeavesTheCallersHolderAsItWas)
{
    Start({ 189 });
    CImageSource source(189, 189, 128, 128, 1);
    CRefPtr<CBitmap> out(new CBitmap());
    CBitmap* pBefore = out.Get();
    SetLastError(0);
    EXPECT_EQ(ErrorCodeOf([&] { source.Load(out); }), Env::ESysFailure);
    EXPECT_EQ(out.Get(), pBefore);
    EXPECT_EQ(out->GetRefCount(), 1);
    // The same source with a resource that is there fills the holder with a new bitmap.
    CImageSource good(154, 154, 240, 320, 0);
    good.Load(out);
    EXPECT_NE(out.Get(), pBefore);
    EXPECT_EQ(out->GetRect().right, 154);
    EXPECT_FALSE(out->HasAlpha());
}

TEST_F(ImageCatalogue, EmptySourcesGiveANewEmptyPictureEachTime)
{
    Start();
    CEmptyImageSource source;
    CRefPtr<CBitmap> a, b;
    source.Load(a);
    source.Load(b);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a->IsEmpty());
    EXPECT_FALSE(a->HasAlpha());
    RECT rc = a->GetRect();
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_EQ(rc.bottom - rc.top, 0);
}

TEST_F(ImageCatalogue, LoadErrorsFollowTheLastError)
{
    struct Case {
        DWORD lastError;
        int code;
    };
    const Case cases[] = {
        { ERROR_NOT_ENOUGH_MEMORY, Env::ESysInsertFailed }, { 0, Env::ESysFailure }, { 13, Env::ESysFailure },
        { 1813, Env::ESysFailure }, { 14, Env::ESysFailure },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageLoadErrorCode(c.lastError), c.code) << c.lastError;
}

TEST_F(ImageCatalogue, OnlyTheCataloguesIdsAndOurOwnHaveSources)
{
    Start();
    for (int id : { -1, 1, 2, 3, 390, 399, 465, 1000 })
        EXPECT_EQ(ErrorCodeOf([&] { Chosen(id); }), Env::ESysNotFound) << id;
    // Our own ids (the focused looks) take one resource each, from 700 on, under either
    // value of property 0, drawn for the 480 x 800 screen and blended.
    for (int property0 : { 0, 1 }) {
        SetResourceValue(0, property0);
        ClearImageCaches();
        for (int id = 400; id <= 464; ++id)
            EXPECT_EQ(Chosen(id), 300 + id) << id;
    }
    for (int id : { 400, 464 }) {
        CRefPtr<CImageSourceBase> holder(NewImageSource(id));
        auto pSource = dynamic_cast<CImageSource*>(holder.Get());
        ASSERT_NE(pSource, nullptr) << id;
        EXPECT_EQ(pSource->GetReferenceWidth(), 480u);
        EXPECT_EQ(pSource->GetReferenceHeight(), 800u);
        EXPECT_EQ(pSource->GetAlpha(), 1);
    }
    // Registering again fails at the first id and keeps every source.
    EXPECT_EQ(ErrorCodeOf([] { RegisterImages(); }), Env::ESysAlreadyExists);
    EXPECT_EQ(Chosen(4), 138);
    EXPECT_EQ(Chosen(389), 674);
}

TEST_F(ImageCatalogue, SourcesCarryTheirReferenceSizeAndAlphaFlag)
{
    struct Case {
        int id;
        uint32_t width, height;
        uint8_t alpha;
    };
    // Ends of the runs of the reference size table, and opaque and blended ids.
    const Case cases[] = {
        { 4, 240, 320, 1 },   { 39, 240, 320, 1 },  { 40, 480, 640, 1 },  { 48, 480, 640, 1 },  { 49, 240, 320, 1 },
        { 100, 240, 320, 1 }, { 101, 480, 640, 1 }, { 103, 240, 320, 1 }, { 104, 480, 800, 1 }, { 119, 480, 800, 1 },
        { 121, 240, 320, 1 }, { 122, 240, 180, 1 }, { 138, 240, 180, 1 }, { 139, 240, 400, 1 }, { 149, 240, 320, 1 },
        { 153, 480, 640, 1 }, { 154, 480, 800, 1 }, { 188, 480, 800, 1 }, { 189, 42, 42, 1 },   { 190, 240, 400, 1 },
        { 224, 240, 400, 1 }, { 226, 240, 400, 1 }, { 244, 240, 400, 1 }, { 245, 480, 800, 1 }, { 273, 480, 800, 1 },
        { 281, 240, 400, 1 }, { 282, 480, 800, 1 }, { 283, 240, 400, 1 }, { 389, 240, 400, 1 },
        { 6, 240, 320, 0 },   { 210, 240, 400, 0 }, { 269, 480, 800, 0 }, { 373, 240, 400, 0 },
    };
    for (const Case& c : cases) {
        CRefPtr<CImageSourceBase> holder(NewImageSource(c.id));
        auto pSource = dynamic_cast<CImageSource*>(holder.Get());
        ASSERT_NE(pSource, nullptr) << c.id;
        EXPECT_EQ(pSource->GetReferenceWidth(), c.width) << c.id;
        EXPECT_EQ(pSource->GetReferenceHeight(), c.height) << c.id;
        EXPECT_EQ(pSource->GetAlpha(), c.alpha) << c.id;
    }
    for (int id : { 0, 225 }) {
        CRefPtr<CImageSourceBase> holder(NewImageSource(id));
        EXPECT_NE(dynamic_cast<CEmptyImageSource*>(holder.Get()), nullptr) << id;
    }
    for (int id : { -1, 1, 2, 3, 390 })
        EXPECT_EQ(NewImageSource(id), nullptr) << id;
}

} // namespace
