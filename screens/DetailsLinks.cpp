/*
 * Three tables indexed by TLink give each row its caption, icons and layout element, and the same
 * index selects the row, its stored address and its flag. Build has to run before Bind and before
 * a reply brings a valid address, because both dereference m_rows. The three reply handlers end in
 * TakeLink, and a click later reads back the text stored there.
 */
#include "screens/DetailsLinks.h"

#include "platform/net/urls.h"
#include "screens/DetailsIcons.h"
#include "service/HTTPUserModel.h"
#include "shell/AppServices.h"

namespace {

constexpr int32_t LINK_CAPTIONS[CDetailsLinks::LINK_COUNT] = { 79, 80, 69 };
constexpr TDetailsIconSet LINK_ICONS[CDetailsLinks::LINK_COUNT] = { EIconsVideo, EIconsBuy, EIconsLyrics };
constexpr int32_t LINK_ELEMENTS[CDetailsLinks::LINK_COUNT] = { 141, 142, 143 };

} // namespace

bool IsHttpUrl(const std::u16string& url)
{
    if (url.empty())
        return false;
    // The host and the path are asked for as pointers into the address, so no length of
    // either is refused; the counted length makes a NUL inside an invalid character.
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        return false;
    return parts.nScheme == INTERNET_SCHEME_HTTP && parts.dwHostNameLength != 0;
}

void CDetailsLinks::Build(CControl* pParent)
{
    for (int32_t i = 0; i < LINK_COUNT; ++i) {
        CRefPtr<CLinkRowHolder> row = new CLinkRowHolder;
        row->Create(pParent);
        row->GetText()->SetTextId(LINK_CAPTIONS[i]);
        ApplyDetailsIcons(row.Get(), LINK_ICONS[i]);
        // The row's index travels as the delegate's argument: a click on the buy row arrives with
        // 1 and opens m_texts[1].
        row->GetButton()->SetClickHandler(CDelegate(this, i, &OnRowClicked));
        row->SetEnabled(false);
        m_rows[i] = row;
    }
}

void CDetailsLinks::Bind(CLayoutNode* pContent)
{
    for (int32_t i = 0; i < LINK_COUNT; ++i)
        m_rows[i]->GetControl()->BindLayout(FindLayoutElement(pContent, LINK_ELEMENTS[i], -1));
}

void CDetailsLinks::Release()
{
    // Only the rows are dropped; the texts and flags stay, so GetLinkText and HasLink still answer
    // afterwards.
    for (CRefPtr<CLinkRowHolder>& row : m_rows)
        row = nullptr;
}

bool CDetailsLinks::TakeLink(TLink nLink, const std::u16string& url)
{
    // The text is stored before the test, so GetLinkText also returns an address that was refused.
    m_texts[nLink] = url;
    if (!IsHttpUrl(url))
        return false;
    m_rows[nLink]->SetEnabled(true);
    m_bLinks[nLink] = 1;
    return true;
}

void CDetailsLinks::OnVideos(const STextResult& result)
{
    if (result.m_bOk)
        TakeLink(EVideo, result.m_strText);
}

bool CDetailsLinks::OnBuyLinks(const SBuyLinkResult& result)
{
    // The && keeps a failed reply from reaching TakeLink, so the stored text is left alone.
    return result.m_bOk && TakeLink(EBuy, result.m_strUrl);
}

void CDetailsLinks::OnLyricsLink(const STextResult& result)
{
    if (result.m_bOk)
        TakeLink(ELyrics, result.m_strText);
}

void CDetailsLinks::OnRowClicked(CDelegate* pDelegate, void* pTarget)
{
    auto* pLinks = static_cast<CDetailsLinks*>(pTarget);
    if (CAppServices* pServices = GetAppServices())
        pServices->OpenUrl(pLinks->m_texts[pDelegate->GetArg()]);
}
