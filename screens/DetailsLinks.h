#pragma once
// The web links of the recording and track details: the video, buy and lyrics rows and
// the addresses the user model's replies bring for them. A row stays disabled (a tap does
// nothing) until its reply brings an address that IsHttpUrl accepts; a tap on an enabled
// row opens its address (the application's OpenUrl). The rows live in the view's scroll
// content and are bound to #141, #142 and #143. UI thread only.

#include "screens/LinkRowHolder.h"

#include <string>

struct SBuyLinkResult;
struct STextResult;
class CLayoutNode;

// True only for an address with the http scheme and a host. https, every other scheme, no
// host and anything that does not split as a URL count as no link.
bool IsHttpUrl(const std::u16string& url);

class CDetailsLinks {
public:
    enum TLink : int32_t {
        EVideo = 0,
        EBuy,
        ELyrics,
        LINK_COUNT,
    };

    // The video (caption 79), buy (80) and lyrics (69) rows under the parent, each with its
    // icon set, disabled.
    void Build(CControl* pParent);
    // The rows to #141, #142 and #143 of the content.
    void Bind(CLayoutNode* pContent);
    // The rows go, and their buttons with them.
    void Release();

    // The replies. Each takes its address when the reply is ok and enables its row when
    // the address is a link; a failed reply changes nothing. OnBuyLinks answers whether the
    // buy row was enabled (the view then shows the row: condition 14 at 1).
    void OnVideos(const STextResult& result);
    bool OnBuyLinks(const SBuyLinkResult& result);
    void OnLyricsLink(const STextResult& result);

    CLinkRowHolder* GetRow(TLink nLink) const { return m_rows[nLink].Get(); }
    const std::u16string& GetLinkText(TLink nLink) const { return m_texts[nLink]; }
    // The row was enabled by its reply.
    bool HasLink(TLink nLink) const { return m_bLinks[nLink] != 0; }

private:
    static void OnRowClicked(CDelegate* pDelegate, void* pTarget);
    // Takes the address; true when the row was enabled.
    bool TakeLink(TLink nLink, const std::u16string& url);

    CRefPtr<CLinkRowHolder> m_rows[LINK_COUNT];
    std::u16string m_texts[LINK_COUNT];
    uint8_t m_bLinks[LINK_COUNT] {};
};
