/*
 * Supplies the pictures, fonts and frame controls of a basic menu. Resource ids are set first;
 * images and fonts are then made on first request and kept in function-level statics that all
 * menus share. SetMenuTitle assembles the frame, page buttons, title button and separators from
 * them. Ids and the least density therefore have to be set before the first menu is built, and the
 * items added before SetMenuTitle, which counts them to place the separators.
 */
#include "framework/BasicMenu.h"

#include "framework/CBasicMenu.h"
#include "framework/CIImage.h"
#include "framework/CKyButton.h"
#include "framework/CKyFont.h"
#include "framework/CKyLabel.h"
#include "framework/CKyLine.h"
#include "framework/CKyMenuButton.h"
#include "framework/CKyPicture.h"
#include "framework/FrameworkTesting.h"
#include "framework/KyDevice.h"
#include "framework/KyMetrics.h"
#include "framework/KyServices.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF DISABLED_GREY = RGB(0xA5, 0xA5, 0xA5);
constexpr COLORREF SEPARATOR_GREY = RGB(0x54, 0x54, 0x54);
constexpr UINT CENTRED_FORMAT = 0x8025;

// Called metrics, but MenuImage loads these values as image resource ids; -1 means no image.
std::array<int, MENU_METRIC_COUNT> s_menuIds { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
// Filled by a lambda because plain initialisation would leave zeros, and Get would try to load 0
// as an id.
std::array<int, MENU_SKIN_IMAGE_COUNT> s_skinIds = [] {
    std::array<int, MENU_SKIN_IMAGE_COUNT> ids {};
    ids.fill(-1);
    return ids;
}();

// An image of a table, decoded the first time a menu needs it and kept; a later change of
// the id no longer matters.
template <size_t N>
struct ImageTable {
    std::array<std::optional<CIImage>, N> m_images;
    // Kept apart from the optional so that an id of -1 is remembered too: an index asked for
    // before its id is set stays without an image until Forget.
    std::array<bool, N> m_bTried {};

    // The pointer refers into the table and holds until Forget. Non-null means only that an id was
    // present, since the outcome of Load is not looked at here; PictureSize asks IsLoaded for that
    // reason.
    const CIImage* Get(int nIndex, const std::array<int, N>& ids)
    {
        if (nIndex < 0 || nIndex >= static_cast<int>(N))
            return nullptr;
        auto const i = static_cast<size_t>(nIndex);
        if (!m_bTried[i]) {
            m_bTried[i] = true;
            if (ids[i] != -1) {
                m_images[i].emplace();
                m_images[i]->Load(GetImageInstance(), static_cast<UINT>(ids[i]));
            }
        }
        return m_images[i] ? &*m_images[i] : nullptr;
    }
    // Clearing the flags as well as the images lets the next Get read the current ids; with the
    // flags left set it would return null for every index tried before.
    void Forget()
    {
        for (auto& image : m_images)
            image.reset();
        m_bTried.fill(false);
    }
};

ImageTable<MENU_METRIC_COUNT>& MenuImages()
{
    static ImageTable<MENU_METRIC_COUNT> table;
    return table;
}

ImageTable<MENU_SKIN_IMAGE_COUNT>& SkinImages()
{
    static ImageTable<MENU_SKIN_IMAGE_COUNT> table;
    return table;
}

struct Fonts {
    // Indexed by the value of basicmenu::Font, so a further font needs a further slot here.
    std::array<std::unique_ptr<CKyFont>, 6> m_fonts;
};

Fonts& MenuFonts()
{
    static Fonts fonts;
    return fonts;
}

const std::u16string s_backCaption;

int s_nLeastDensity = 0;

CKyLabel* MakeCaption(basicmenu::Font font, const WCHAR* pszText, UINT nFormat)
{
    return new CKyLabel(basicmenu::MenuFont(font), pszText, 0, 0, 0, 0, nFormat, FALSE);
}

// A container of left cap, stretched middle and right cap from three skin images.
CKyControl* MakeCapsContainer(int nFirstSkin)
{
    // The container gets three children even when images are missing, because MakePicture returns
    // a picture without an image for null. The reserved value records the position: from 17,
    // images 17, 18 and 19 are marked 0, 1 and 2.
    auto* pContainer = new CKyControl;
    for (int i = 0; i < 3; ++i) {
        // The middle strips of the title button are drawn plain.
        CKyPicture* pPicture = basicmenu::MakePicture(basicmenu::SkinImage(nFirstSkin + i), i != 1);
        pPicture->SetReservedValue(i);
        pContainer->AddControl(pPicture, -1);
    }
    return pContainer;
}

} // namespace

void SetMenuMetrics(int n0, int n1, int n2, int n3, int n4, int n5, int n6, int n7, int n8, int n9)
{
    s_menuIds = { n0, n1, n2, n3, n4, n5, n6, n7, n8, n9 };
}

// The array reference fixes the length at compile time, so a shorter or longer table does not
// compile.
void SetMenuSkinImages(const int (&ids)[MENU_SKIN_IMAGE_COUNT])
{
    for (size_t i = 0; i < s_skinIds.size(); ++i)
        s_skinIds[i] = ids[i];
}

int GetMenuMetric(int nIndex)
{
    // An index out of range gives the same -1 as an entry that was never set.
    return nIndex >= 0 && nIndex < MENU_METRIC_COUNT ? s_menuIds[static_cast<size_t>(nIndex)] : -1;
}

int GetMenuSkinImage(int nIndex)
{
    return nIndex >= 0 && nIndex < MENU_SKIN_IMAGE_COUNT ? s_skinIds[static_cast<size_t>(nIndex)] : -1;
}

const std::u16string& GetMenuBackCaption() { return s_backCaption; }

void SetMenuLeastDensity(int nDpi) { s_nLeastDensity = nDpi; }

namespace basicmenu {

// The least density is a floor: with a unit density of 96 and a floor of 192, sizes scale at 192;
// with a floor of 0 the unit density decides.
int S(int n) { return ScaleWithDensity(n, std::max(GetUnitDensity(KyUnit::BasicMenu), s_nLeastDensity)); }

bool DarkBody() { return IsHighResolution(); }

const CIImage* MenuImage(int nIndex) { return MenuImages().Get(nIndex, s_menuIds); }
const CIImage* SkinImage(int nIndex) { return SkinImages().Get(nIndex, s_skinIds); }

const CKyFont& MenuFont(Font font)
{
    auto& slot = MenuFonts().m_fonts[static_cast<size_t>(font)];
    // Colour and size are fixed when the slot is first filled. A later change of density does not
    // reach a font already made until ForgetMenuSkin drops it.
    if (!slot) {
        COLORREF color = WHITE;
        switch (font) {
        case Font::RowNormal:
        case Font::Title:
            // Has to agree with the body colour in SetMenuTitle, which asks the same DarkBody:
            // white text on dark grey, black text on white.
            color = DarkBody() ? WHITE : BLACK;
            break;
        case Font::RowPressed:
        case Font::TitleButtonPressed:
            color = WHITE;
            break;
        case Font::RowDisabled:
            color = DISABLED_GREY;
            break;
        case Font::TitleButtonNormal:
            color = BLACK;
            break;
        }
        slot = std::make_unique<CKyFont>(500, S(40), color, u"Tahoma", FALSE, FALSE);
    }
    return *slot;
}

CKyPicture* MakePicture(const CIImage* pImage, bool bBlend)
{
    CKyPicture* pPicture = pImage ? new CKyPicture(*pImage, nullptr) : new CKyPicture(nullptr);
    pPicture->SetDrawFlags(bBlend ? 1 : 0);
    return pPicture;
}

SIZE PictureSize(CKyControl* pControl)
{
    // The cast gives null both for a null control and for one that is not a picture, so either
    // measures 0 by 0.
    auto* pPicture = dynamic_cast<CKyPicture*>(pControl);
    if (!pPicture || !pPicture->GetImage()->IsLoaded())
        return { 0, 0 };
    return { pPicture->GetImage()->GetWidth(), pPicture->GetImage()->GetHeight() };
}

} // namespace basicmenu

namespace framework::testing {

void ForgetMenuSkin()
{
    // The id tables are kept, so the next menu loads afresh from the ids set last. Image pointers
    // and font references handed out earlier are dead after this call.
    MenuImages().Forget();
    SkinImages().Forget();
    for (auto& font : MenuFonts().m_fonts)
        font.reset();
    s_nLeastDensity = 0;
}

} // namespace framework::testing

// Building.

void SetMenuTitle(CBasicMenu* pMenu, const WCHAR* pszCaption)
{
    using basicmenu::MakePicture;
    using basicmenu::SkinImage;
    if (!pMenu)
        return;
    // A null caption and an empty one both select the plain top edge, images 0 to 2, and no title
    // button.
    bool const bCaption = pszCaption && pszCaption[0] != 0;
    if (!bCaption) {
        for (int i = 0; i < 3; ++i)
            pMenu->SetControl(i, MakePicture(SkinImage(i)));
    } else {
        pMenu->m_bHasTitleBar = 1;
        pMenu->SetControl(0, MakePicture(SkinImage(8)));
        // The slot takes one control, so the strip picture and the caption share a container.
        auto* pTitle = new CKyControl;
        pTitle->AddControl(MakePicture(SkinImage(9)), -1);
        pTitle->AddControl(MakeCaption(basicmenu::Font::Title, pszCaption, CENTRED_FORMAT), -1);
        pMenu->SetControl(1, pTitle);
        pMenu->SetControl(2, MakePicture(SkinImage(10)));
    }
    pMenu->SetControl(3, MakePicture(SkinImage(3)));
    // The body has no image, only a fill colour. From here on the image number therefore trails
    // the slot number by one: slot 5 takes image 4, slots 6 to 8 take images 5 to 7.
    CKyPicture* pBody = MakePicture(nullptr);
    pBody->SetBackColor(basicmenu::DarkBody() ? RGB(0x29, 0x29, 0x29) : WHITE);
    pMenu->SetControl(4, pBody);
    pMenu->SetControl(5, MakePicture(SkinImage(4)));
    for (int i = 0; i < 3; ++i)
        pMenu->SetControl(6 + i, MakePicture(SkinImage(5 + i)));

    // The images of the two page buttons alternate, hence the steps of two: up takes 11, 13 and 15
    // for normal, pressed and disabled, down takes 12, 14 and 16. Both start hidden.
    auto makePageButton = [](int nFirstSkin, int nID) {
        auto* pButton = new CKyMenuButton;
        pButton->SetControl(CKyButton::NORMAL_PICTURE, MakePicture(SkinImage(nFirstSkin)));
        pButton->SetControl(CKyButton::PRESSED_PICTURE, MakePicture(SkinImage(nFirstSkin + 2)));
        pButton->SetControl(CKyButton::DISABLED_PICTURE, MakePicture(SkinImage(nFirstSkin + 4)));
        pButton->SetVisible(false, true);
        pButton->SetID(nID);
        return pButton;
    };
    CKyMenuButton* pUp = makePageButton(11, CKyMenuButton::ID_PAGE_UP);
    // Page up starts disabled as well as hidden; page down starts only hidden.
    pUp->SetEnable(false, true);
    pMenu->SetControl(CKyMenu::SLOT_PAGE_UP, pUp);
    pMenu->SetControl(CKyMenu::SLOT_PAGE_DOWN, makePageButton(12, CKyMenuButton::ID_PAGE_DOWN));

    if (bCaption)
        CreateMenuTitleButton(pMenu, 0);
    // The rules between the rows are part of the dark body's look.
    if (basicmenu::DarkBody())
        for (int i = 0; i < pMenu->GetItemCount() - 1; ++i)
            AddMenuSeparator(pMenu, i);
}

int CreateMenuTitleButton(CBasicMenu* pMenu, int nID)
{
    // A result of 1 means that nothing was built and the menu is unchanged; 0 means that the
    // button is in its slot.
    const std::u16string& caption = GetMenuBackCaption();
    if (!pMenu || caption.empty())
        return 1;
    pMenu->m_bHasTitleButton = 1;
    auto* pButton = new CKyMenuButton;
    // Image 20, the first of the focused caps, decides for the whole focused look. Its text and
    // picture are set together or not at all.
    bool const bFocusedLook = basicmenu::SkinImage(20) != nullptr;
    pButton->SetControl(CKyButton::NORMAL_TEXT, MakeCaption(basicmenu::Font::TitleButtonNormal, caption.c_str(), CENTRED_FORMAT));
    pButton->SetControl(CKyButton::PRESSED_TEXT, MakeCaption(basicmenu::Font::TitleButtonPressed, caption.c_str(), CENTRED_FORMAT));
    if (bFocusedLook)
        pButton->SetControl(CKyButton::FOCUSED_TEXT,
            MakeCaption(basicmenu::Font::TitleButtonPressed, caption.c_str(), CENTRED_FORMAT));
    // Each look takes three consecutive images: 17 to 19 normal, 20 to 22 focused, 23 to 25
    // pressed.
    pButton->SetControl(CKyButton::NORMAL_PICTURE, MakeCapsContainer(17));
    if (bFocusedLook)
        pButton->SetControl(CKyButton::FOCUSED_PICTURE, MakeCapsContainer(20));
    pButton->SetControl(CKyButton::PRESSED_PICTURE, MakeCapsContainer(23));
    pButton->SetID(nID);
    pMenu->SetControl(CKyMenu::SLOT_TITLE_BUTTON, pButton);
    return 0;
}

int AddMenuSeparator(CBasicMenu* pMenu, int nIndex)
{
    if (!pMenu)
        return 0;
    auto* pLine = new CKyLine(0, 0, 0, 0, SEPARATOR_GREY);
    // Every separator is passed to the same slot number, so the id is what carries the row index.
    pLine->SetID(nIndex);
    pMenu->SetControl(CKyMenu::SLOT_SEPARATOR, pLine);
    return 0;
}
