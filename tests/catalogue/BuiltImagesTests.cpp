// The program's pictures as the build packs them into Vireko.res: every PNG resource that the
// image catalogue and the framework name is there under its (type, id), decodes, passes
// pngcheck, and has the form its use asks for.

#include "catalogue/VirekoImages.h"
#include "controls/FocusLooks.h"
#include "platform/core/settings.h"
#include "platform/core/testing.h"
#include "platform/storage/resources.h"
#include "platform/core/text.h"
#include "tests/catalogue/ImageTable.h"
#include "tests/support/ModuleImage.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using imagetable::Row;

// This resource type is a name, unlike RT_RCDATA, which is a predefined number. It is cast to
// LPCWSTR wherever a resource call wants a type.
constexpr const char16_t* IIMAGE = u"IIMAGE";

// Both ends are included, so Range(171, 179) gives the nine ids of a nine-part skin. The result is
// empty when nFirst is greater than nLast.
std::vector<int> Range(int nFirst, int nLast)
{
    std::vector<int> ids;
    for (int id = nFirst; id <= nLast; ++id)
        ids.push_back(id);
    return ids;
}

class BuiltImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting lasts until it is cleared, so TearDown clears the device settings to keep
        // one test's directory from reaching the next.
        platform::testing::SetDeviceSetting("PROGRAM_DIR", VIREKO_PROGRAM_OUTPUT_DIR);
        m_hModule = GetModuleHandleW(nullptr);
    }
    void TearDown() override { platform::testing::ClearDeviceSettings(); }

    // The bytes of a resource, empty when it is missing.
    std::vector<uint8_t> Bytes(const std::string& type, int nId) const
    {
        // Any type text other than "RCDATA" is looked up as "IIMAGE", so a misspelt type is not
        // reported here.
        LPCWSTR pszType = type == "RCDATA" ? RT_RCDATA : reinterpret_cast<LPCWSTR>(IIMAGE);
        return testsupport::ResourceBytes(m_hModule, static_cast<WORD>(nId), pszType);
    }
    imagetable::Picture Picture(const std::string& type, int nId) const
    {
        // A missing resource reaches the decoder as zero bytes. The tests therefore check ok
        // before they rely on a size or on pixels.
        std::vector<uint8_t> data = Bytes(type, nId);
        return imagetable::Decode(data.data(), data.size());
    }
    // The picture that an image id shows for a value of property 0.
    imagetable::Picture ImagePicture(int nImageId, int nProperty0 = 0) const
    {
        // Image ids and resource ids are separate numberings: ResourceOf turns the first into the
        // second, and property 0 can change the answer.
        return Picture("RCDATA", imagetable::ResourceOf(nImageId, nProperty0));
    }

    HMODULE m_hModule { nullptr };
};

TEST_F(BuiltImages, EveryRowOfTheTableIsPackedAndDecodesAtItsSize)
{
    size_t rcdata = 0, own = 0, iimage = 0;
    for (const Row& row : imagetable::Table()) {
        // The conditional picks one of the three counters and the increment applies to it. The
        // type is tested first because the split at 700 matters for RCDATA alone: id 699 counts
        // for the catalogue, id 700 for our own pictures.
        SCOPED_TRACE(row.type + " " + std::to_string(row.id) + " " + row.art);
        (row.type != "RCDATA" ? iimage : row.id >= 700 ? own : rcdata)++;
        imagetable::Picture picture = Picture(row.type, row.id);
        ASSERT_TRUE(picture.ok);
        EXPECT_EQ(picture.width, row.width);
        EXPECT_EQ(picture.height, row.height);
        // An opaque row must lack the alpha channel itself, not merely have every pixel solid. The
        // other rows need the channel but may still be solid throughout.
        if (row.opaque) {
            EXPECT_FALSE(picture.alphaChannel);
            EXPECT_FALSE(picture.HasTransparency());
        } else {
            EXPECT_TRUE(picture.alphaChannel);
        }
    }
    // 375 RCDATA pictures back the catalogue's image ids and one from 700 on each of our own
    // ids; the framework loads 92 of type "IIMAGE".
    EXPECT_EQ(rcdata, 375u);
    EXPECT_EQ(own, static_cast<size_t>(LAST_OWN_IMAGE_ID - FIRST_OWN_IMAGE_ID + 1));
    EXPECT_EQ(iimage, 92u);
}

TEST_F(BuiltImages, TheResourceFileHoldsNoOtherPicture)
{
    // One set comes from the table and the other from searching the module. Comparing them whole
    // fails for a picture that is packed but not listed as well as for one that is listed but not
    // packed.
    std::set<std::pair<std::string, int>> expected, found;
    for (const Row& row : imagetable::Table())
        expected.insert({ row.type, row.id });
    // Resource ids are 16-bit, so this covers every possible number. The counter is an int because
    // a WORD would wrap from 0xFFFF to 0 and the loop would never end.
    for (int id = 0; id <= 0xFFFF; ++id) {
        if (FindResourceW(m_hModule, MAKEINTRESOURCEW(static_cast<WORD>(id)), RT_RCDATA))
            found.insert({ "RCDATA", id });
        if (FindResourceW(m_hModule, MAKEINTRESOURCEW(static_cast<WORD>(id)), reinterpret_cast<LPCWSTR>(IIMAGE)))
            found.insert({ "IIMAGE", id });
    }
    EXPECT_EQ(found, expected);
    // RCDATA and "IIMAGE" share the numbers 545 to 547 and hold different pictures there.
    for (int id : { 545, 546, 547 }) {
        // Different pixels under the same number show that the type takes part in the lookup. If
        // it were ignored, both calls would return the same picture.
        imagetable::Picture rc = Picture("RCDATA", id), ii = Picture("IIMAGE", id);
        ASSERT_TRUE(rc.ok && ii.ok);
        EXPECT_NE(rc.rgba, ii.rgba) << id;
    }
}

TEST_F(BuiltImages, EveryImageIdOfTheCatalogueHasItsPictures)
{
    // Ids 0 and 225 are empty; 240 is empty while property 0 is 0. Our own ids take one
    // resource of their own, from 700 on, whatever property 0 says.
    std::vector<int> images = Range(4, 389);
    for (int image = FIRST_OWN_IMAGE_ID; image <= LAST_OWN_IMAGE_ID; ++image)
        images.push_back(image);
    for (int image : images) {
        if (image == 225)
            continue;
        bool const bOwn = image >= FIRST_OWN_IMAGE_ID;
        for (int property0 : { 0, 1 }) {
            if (image == 240 && property0 == 0) {
                // Resource 0 stands for no picture. With property 0 at 1 the same image goes
                // through the full check below.
                EXPECT_EQ(imagetable::ResourceOf(image, property0), 0);
                continue;
            }
            SCOPED_TRACE("image " + std::to_string(image) + " property 0 = " + std::to_string(property0));
            int resource = imagetable::ResourceOf(image, property0);
            // The range is asserted before the picture is loaded, so a mapping that leaves its
            // block of resource ids stops the test here instead of showing up as a missing
            // picture.
            ASSERT_GE(resource, bOwn ? 700 : 138);
            ASSERT_LE(resource, bOwn ? 700 + LAST_OWN_IMAGE_ID - FIRST_OWN_IMAGE_ID : 683);
            if (bOwn) {
                // Our own ids map in a straight line: FIRST_OWN_IMAGE_ID gives 700 and the id two
                // above it gives 702. A new id therefore needs its picture at the matching number.
                EXPECT_EQ(resource, 700 + image - FIRST_OWN_IMAGE_ID);
            }
            imagetable::Picture picture = Picture("RCDATA", resource);
            ASSERT_TRUE(picture.ok);
            // This checks one direction only. An image outside the opaque set is not required to
            // have any transparent pixel.
            if (imagetable::OpaqueImageIds().count(image)) {
                EXPECT_FALSE(picture.HasTransparency());
            }
        }
    }
}

TEST_F(BuiltImages, EveryImageIdDecodesThroughTheCatalogue)
{
    // Rows are found by resource id, and only RCDATA rows may enter, since an "IIMAGE" row with
    // the same number would replace the expected size. The map holds pointers, so the table's rows
    // must outlive it.
    std::map<int, const Row*> rows;
    for (const Row& row : imagetable::Table())
        if (row.type == "RCDATA")
            rows[row.id] = &row;
    // The registry has to exist before the images are registered in it, and it is released after
    // both passes.
    CreateResourceRegistry();
    RegisterImages();
    for (int property0 : { 0, 1 }) {
        SetResourceValue(0, property0);
        // The caches are cleared after property 0 changes, so that bitmaps made in the pass for 0
        // cannot answer for the pass for 1.
        ClearImageCaches();
        std::vector<int> images = Range(0, 389);
        for (int image = FIRST_OWN_IMAGE_ID; image <= LAST_OWN_IMAGE_ID; ++image)
            images.push_back(image);
        for (int image : images) {
            // Ids 1 to 3 are left out, but the empty ids 0, 225 and 240 stay in, so the catalogue
            // must answer them with an empty bitmap.
            if (image >= 1 && image <= 3)
                continue;
            SCOPED_TRACE("image " + std::to_string(image) + " property 0 = " + std::to_string(property0));
            CRefPtr<CBitmap> bitmap = GetResourceImage(image, SCALE_NATURAL, RECT {});
            int resource = imagetable::ResourceOf(image, property0);
            if (resource == 0) {
                EXPECT_TRUE(bitmap->IsEmpty());
                continue;
            }
            ASSERT_FALSE(bitmap->IsEmpty());
            RECT rc = bitmap->GetRect();
            EXPECT_EQ(rc.right, rows.at(resource)->width);
            EXPECT_EQ(rc.bottom, rows.at(resource)->height);
            // Here alpha is compared in both directions: an opaque id must give a bitmap without
            // it, and any other id one with it.
            EXPECT_EQ(bitmap->HasAlpha(), !imagetable::OpaqueImageIds().count(image));
        }
    }
    ReleaseResourceRegistry();
}

TEST_F(BuiltImages, OpaqueRowsAreExactlyThePicturesOfTheOpaqueIds)
{
    for (const Row& row : imagetable::Table()) {
        if (row.type != "RCDATA")
            continue;
        bool opaqueUse = false, alphaUse = false;
        // A row lists the images that show its picture. Each of them raises one of the two flags,
        // depending on whether its id is in the opaque set.
        for (auto [image, use] : row.images)
            (imagetable::OpaqueImageIds().count(image) ? opaqueUse : alphaUse) = true;
        // The flags must differ, so exactly one is set. A picture that no image uses leaves both
        // false and fails, and one shared by an opaque and a non-opaque image sets both and fails
        // too.
        EXPECT_NE(opaqueUse, alphaUse) << row.id;
        EXPECT_EQ(row.opaque, opaqueUse) << row.id;
    }
}

TEST_F(BuiltImages, ThePicturesOfTheFrameworkHaveTheirSizes)
{
    // An entry gives one size for several ids: { { 554, 556, 693, 695 }, 6, 62 } asks that each of
    // the four pictures be 6 wide and 62 high.
    struct Expected {
        std::vector<int> ids;
        int width, height;
    };
    // Sizes of the framework's menu tables; the highlight frame's six images only need to exist.
    const Expected expected[] = {
        { { 553, 555, 692, 694 }, 1, 62 },
        { { 554, 556, 693, 695 }, 6, 62 },
        { { 557, 558 }, 12, 26 },
        { { 571, 572 }, 16, 16 },
        { { 545, 547, 550, 552, 684, 686 }, 16, 16 },
        { { 546, 551, 685 }, 1, 16 },
        { { 548, 549, 687, 688 }, 16, 1 },
        { { 689, 691 }, 16, 20 },
        { { 690 }, 1, 20 },
        { { 580, 582 }, 8, 8 },
        { { 581 }, 1, 8 },
        { { 583 }, 10, 1 },
        { { 584 }, 8, 1 },
        { { 585, 587 }, 10, 10 },
        { { 586 }, 1, 10 },
        { { 589, 591 }, 3, 31 },
        { { 590 }, 1, 31 },
        { { 592, 593 }, 6, 13 },
        { { 606, 607 }, 8, 8 },
        { { 559, 560 }, 16, 65 },
        { { 561 }, 1, 65 },
        { { 594, 595 }, 8, 35 },
        { { 596 }, 1, 35 },
        { Range(573, 578), 62, 92 },
        { Range(608, 613), 31, 46 },
        { { 562, 564, 565, 567, 568, 570 }, 14, 62 },
        { { 563, 566, 569 }, 1, 62 },
    };
    for (const Expected& e : expected)
        for (int id : e.ids) {
            imagetable::Picture picture = Picture("IIMAGE", id);
            ASSERT_TRUE(picture.ok) << id;
            EXPECT_EQ(picture.width, e.width) << id;
            EXPECT_EQ(picture.height, e.height) << id;
        }
    // These ids, and 597 to 605 below, only have to decode. A failed expectation names its id and
    // the loop goes on to the next.
    for (int id : { 643, 644, 645, 646, 647, 648, 649, 650, 652, 653, 654 })
        EXPECT_TRUE(Picture("IIMAGE", id).ok) << id;
    for (int id : Range(597, 605))
        EXPECT_TRUE(Picture("IIMAGE", id).ok) << id;
}

TEST_F(BuiltImages, PngcheckPassesOnEveryShippedPicture)
{
    std::string dir = testsupport::ScratchDir();
    std::string files;
    for (const Row& row : imagetable::Table()) {
        std::vector<uint8_t> data = Bytes(row.type, row.id);
        // The type is part of the file name because numbers 545 to 547 occur under both types.
        // With the number alone, the later picture would overwrite the earlier one and that one
        // would go unchecked.
        std::string path = dir + "/" + row.type + "-" + std::to_string(row.id) + ".png";
        ASSERT_TRUE(testsupport::WriteFileBytes(path, data.data(), data.size()));
        files += " " + testsupport::Quote(path);
    }
    // One command checks all the files, and a nonzero status means at least one of them failed.
    // With -q only the errors are printed, and 2>&1 brings them into the failure message.
    testsupport::CommandResult result = testsupport::RunCommand("pngcheck -q" + files + " 2>&1");
    EXPECT_EQ(result.nStatus, 0) << result.out;
}

// The result page's footer with licensed data credits the recognition ("Music recognition
// by") with picture 281: it shows the program's mark, as picture 224 does on the help page
// and in the other footer, not a blank badge. ImageMagick compares the two on black, 224
// brought to 281's size, by normalised cross-correlation (1 for the same picture).
TEST_F(BuiltImages, TheFooterPictureOfTheRecognitionIsTheProgramsMark)
{
    std::string dir = testsupport::ScratchDir();
    // Writes the picture of an image to a file and returns the path already quoted for the shell.
    // It uses EXPECT because gtest's ASSERT macros return without a value, which a lambda
    // returning a string does not allow.
    auto Write = [&](int nImageId) {
        std::vector<uint8_t> data = Bytes("RCDATA", imagetable::ResourceOf(nImageId, 0));
        std::string path = dir + "/image-" + std::to_string(nImageId) + ".png";
        EXPECT_TRUE(testsupport::WriteFileBytes(path, data.data(), data.size()));
        return testsupport::Quote(path);
    };
    imagetable::Picture credit = ImagePicture(281);
    ASSERT_TRUE(credit.ok);
    // The "!" makes ImageMagick take exactly this width and height, even if that changes the
    // proportions. The comparison needs two pictures of the same size.
    std::string const size = std::to_string(credit.width) + "x" + std::to_string(credit.height) + "!";
    // Flattening both onto black gives transparent areas the same colour, so leftover colour under
    // them cannot affect the result. The metric is printed to the error stream, hence 2>&1, and
    // "null:" discards the difference picture.
    std::string const command = "convert " + Write(281) + " -background black -flatten -colorspace Gray "
        + testsupport::Quote(dir + "/a.png") + " && convert " + Write(224) + " -resize " + size
        + " -background black -flatten -colorspace Gray " + testsupport::Quote(dir + "/b.png")
        + " && compare -metric NCC " + testsupport::Quote(dir + "/a.png") + " " + testsupport::Quote(dir + "/b.png")
        + " null: 2>&1";
    testsupport::CommandResult result = testsupport::RunCommand(command);
    // ImageMagick's compare exits with 1 when the pictures merely differ and with 2 on an error.
    // Both 0 and 1 are therefore accepted and the correlation below decides.
    ASSERT_LE(result.nStatus, 1) << result.out;
    EXPECT_GT(std::stod(result.out), 0.8) << result.out;
}

// Nine-part skins: part order top-left, top, top-right, left, centre, right, bottom-left,
// bottom, bottom-right; the corners are as large as the corner size their layout gives and
// the edges as thick.
TEST_F(BuiltImages, SkinCornersFitTheCornerSizesOfTheirLayouts)
{
    struct Skin {
        const char* what;
        std::vector<int> parts; // nine ids; 0 where the skin has no picture
        int cornerWidth, cornerHeight;
    };
    // Parts are listed by position, not by id. The dialog buttons show why this matters: their ids
    // do not run in part order, so the first one starts with 348 for top-left, 354 for top and 351
    // for top-right.
    const Skin skins[] = {
        { "mode tab", Range(171, 179), 10, 10 },
        { "mode tab", Range(180, 188), 10, 10 },
        { "mode tab", Range(162, 170), 10, 10 },
        { "record button", Range(265, 273), 15, 15 },
        { "record button", Range(247, 255), 15, 15 },
        { "record button", Range(256, 264), 15, 15 },
        { "title bar button", Range(310, 318), 10, 10 },
        { "title bar button", Range(283, 291), 10, 10 },
        { "title bar button", Range(292, 300), 10, 10 },
        { "title bar button", Range(301, 309), 10, 10 },
        { "dialog button", { 348, 354, 351, 349, 355, 352, 347, 353, 350 }, 14, 14 },
        { "dialog button", { 357, 363, 360, 358, 364, 361, 356, 362, 359 }, 14, 14 },
        { "dialog button", { 366, 372, 369, 367, 373, 370, 365, 371, 368 }, 14, 14 },
        { "dialog button", { 330, 335, 333, 331, 337, 334, 329, 336, 332 }, 14, 14 },
        { "dialog button", { 339, 344, 342, 340, 346, 343, 338, 345, 341 }, 14, 14 },
        { "dialog frame", { 374, 375, 376, 377, 0, 378, 379, 380, 381 }, 65, 65 },
        { "dialog frame", { 382, 383, 384, 385, 0, 386, 387, 388, 389 }, 65, 65 },
        { "language selector", { 0, 0, 0, 228, 229, 230, 0, 0, 0 }, 26, 0 },
        { "language selector", { 0, 0, 0, 231, 232, 233, 0, 0, 0 }, 26, 0 },
        // Our own focused looks.
        { "record button", Range(FOCUSED_RECORD_THEME0, FOCUSED_RECORD_THEME0 + 8), 15, 15 },
        { "record button", Range(FOCUSED_RECORD_THEME1, FOCUSED_RECORD_THEME1 + 8), 15, 15 },
        { "title bar button", Range(FOCUSED_TITLE_BUTTON_THEME0, FOCUSED_TITLE_BUTTON_THEME0 + 8), 10, 10 },
        { "title bar button", Range(FOCUSED_TITLE_BUTTON_THEME1, FOCUSED_TITLE_BUTTON_THEME1 + 8), 10, 10 },
        { "dialog button", Range(FOCUSED_DIALOG_BUTTON_THEME0, FOCUSED_DIALOG_BUTTON_THEME0 + 8), 14, 14 },
        { "dialog button", Range(FOCUSED_DIALOG_BUTTON_THEME1, FOCUSED_DIALOG_BUTTON_THEME1 + 8), 14, 14 },
        { "language selector",
            { 0, 0, 0, FOCUSED_SELECTOR_THEME0, FOCUSED_SELECTOR_THEME0 + 1, FOCUSED_SELECTOR_THEME0 + 2, 0, 0, 0 }, 26, 0 },
        { "language selector",
            { 0, 0, 0, FOCUSED_SELECTOR_THEME1, FOCUSED_SELECTOR_THEME1 + 1, FOCUSED_SELECTOR_THEME1 + 2, 0, 0, 0 }, 26, 0 },
        { "track row", Range(10, 18), 0, 1 },
        { "track row", Range(19, 27), 0, 1 },
        { "track row", Range(28, 36), 0, 1 },
    };
    for (const Skin& skin : skins)
        for (int property0 : { 0, 1 }) {
            // A skin without a top-left picture is named by its left part instead, so the first
            // language selector is reported as starting from image 228.
            SCOPED_TRACE(std::string(skin.what) + " from image " + std::to_string(skin.parts[0] ? skin.parts[0] : skin.parts[3]));
            for (int part = 0; part < 9; ++part) {
                if (!skin.parts[part])
                    continue;
                imagetable::Picture picture = ImagePicture(skin.parts[part], property0);
                ASSERT_TRUE(picture.ok) << skin.parts[part];
                // The column is part % 3 and the row is part / 3. Part 5, the right edge, has
                // column 2 and row 1, so only its width is checked. Part 1, the top edge, has
                // column 1 and row 0, so only its height is. The centre, part 4, is checked for
                // neither, and a corner for both.
                bool cornerColumn = part % 3 != 1, cornerRow = part / 3 != 1;
                // A corner size of 0 draws nothing of that column or row.
                if (cornerColumn && skin.cornerWidth > 0) {
                    EXPECT_EQ(picture.width, skin.cornerWidth) << skin.parts[part];
                }
                if (cornerRow && skin.cornerHeight > 0) {
                    EXPECT_EQ(picture.height, skin.cornerHeight) << skin.parts[part];
                }
            }
        }
}

TEST_F(BuiltImages, AnimationFramesAnimate)
{
    struct Animation {
        const char* what;
        std::vector<int> frames; // in the order they are shown, the last followed by the first
    };
    // The busy animation runs from 139 up to 148 and back down to 140, so its 18 steps use ten
    // different pictures. The end is not repeated at 139, because the wrap to the first frame
    // shows it next.
    const Animation animations[] = {
        { "busy", { 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 147, 146, 145, 144, 143, 142, 141, 140 } },
        { "searching", { 122, 124, 126, 128, 130, 132, 134, 136, 138 } },
        { "server message", Range(84, 100) },
    };
    for (const Animation& a : animations) {
        std::set<std::vector<uint8_t>> distinct;
        for (size_t i = 0; i < a.frames.size(); ++i) {
            imagetable::Picture frame = ImagePicture(a.frames[i]);
            // The modulo makes the first frame follow the last: in the nine-frame search
            // animation, index 8 is compared with index 0, image 138 with image 122.
            imagetable::Picture next = ImagePicture(a.frames[(i + 1) % a.frames.size()]);
            ASSERT_TRUE(frame.ok && next.ok) << a.what;
            EXPECT_EQ(frame.width, next.width) << a.what;
            EXPECT_EQ(frame.height, next.height) << a.what;
            EXPECT_NE(frame.rgba, next.rgba) << a.what << " frame " << a.frames[i];
            distinct.insert(frame.rgba);
        }
        // Repeated ids count once here, so busy must yield ten distinct pictures for its 18 steps.
        // This also catches two ids with the same pixels that are not neighbours, which the
        // comparison with the next frame would miss.
        std::set<int> ids(a.frames.begin(), a.frames.end());
        EXPECT_EQ(distinct.size(), ids.size()) << a.what;
    }
}

TEST_F(BuiltImages, IconStatesLookDifferent)
{
    // {normal, pressed, disabled} sets of the detail rows and the tab icons by theme; the
    // disabled one is left out where the set reuses the normal picture.
    const std::vector<std::vector<int>> sets = {
        { 190, 192, 191 }, { 190, 323, 191 }, { 193, 194 }, { 193, 319 }, { 275, 276 }, { 275, 320 },
        { 277, 278 }, { 277, 321 }, { 197, 198, 199 }, { 197, 324, 199 }, { 200, 201, 202 }, { 200, 322, 202 },
        { 203, 204, 205 }, { 206, 207, 208 },
        // Tabs: selected (theme 0, theme 1), not selected, not selected and pressed.
        { 157, 328, 158, 159 }, { 154, 327, 155, 156 },
        // Back button: normal, pressed by theme.
        { 219, 218 }, { 221, 220 },
    };
    // Each pair within a set is compared once, so a set of four takes six comparisons. Nothing is
    // compared between sets, which leaves different rows free to look alike.
    for (const auto& set : sets)
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t j = i + 1; j < set.size(); ++j) {
                imagetable::Picture a = ImagePicture(set[i]), b = ImagePicture(set[j]);
                ASSERT_TRUE(a.ok && b.ok);
                EXPECT_NE(a.rgba, b.rgba) << set[i] << " and " << set[j];
            }
}

} // namespace
