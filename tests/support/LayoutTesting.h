#pragma once
// Helpers for tests of layout trees: a client that records what the engine tells it, and
// a catcher for assertion failures.

#include "shell/basetypes.h"
#include "shell/layout.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Records every OnLayout in a shared log; throws nThrow from OnLayout when it is not 0.
class CRecordingLayoutClient : public CLayoutClient {
public:
    explicit CRecordingLayoutClient(std::vector<CLayoutNode*>* pLog = nullptr, int nThrow = 0)
        : m_pLog(pLog)
        , m_nThrow(nThrow)
    {
    }
    // Unbinds itself, so that a tree that outlives the client does not call it.
    virtual ~CRecordingLayoutClient()
    {
        if (m_pElement && m_pElement->m_pClient == this)
            m_pElement->m_pClient = nullptr;
    }

    void OnLayout(CLayoutNode* pElement) override
    {
        ++m_nLayouts;
        if (m_pLog)
            m_pLog->push_back(pElement);
        if (m_nThrow)
            RaiseError(m_nThrow);
    }
    void Detach(CLayoutNode* pElement) override
    {
        ++m_nDetaches;
        if (m_pElement == pElement)
            m_pElement = nullptr;
    }

    // Binds this client the way a control does.
    void Bind(CLayoutNode* pElement)
    {
        m_pElement = pElement;
        SetLayoutClient(pElement, this);
    }

    std::vector<CLayoutNode*>* m_pLog;
    int m_nThrow;
    int m_nLayouts { 0 };
    int m_nDetaches { 0 };
    CLayoutNode* m_pElement { nullptr };
};

struct PanicSite {
    std::u16string file;
    int32_t line { 0 };
    bool operator==(const PanicSite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PanicSite& site)
{
    std::string file(site.file.begin(), site.file.end());
    return os << file << ":" << site.line;
}

// Runs f and returns where it panicked, or an empty site when it did not.
template <class F>
PanicSite CatchLayoutPanic(F&& f)
{
    auto [file, line] = testsupport::PanicOf(std::forward<F>(f));
    return line == -1 ? PanicSite {} : PanicSite { file, line };
}

// Rectangles compared as {left, top, right, bottom}, which GoogleTest prints.
using Box = std::array<int32_t, 4>;
inline Box BoxOf(const RECT& r) { return { r.left, r.top, r.right, r.bottom }; }

// The screens the root window is laid out on: the pass (the whole screen) and the main
// window's rectangle between the task bar and the menu bar, to which the view area is pinned.
struct LayoutScreen {
    const char* name;
    RECT pass;
    RECT window;
};
inline const LayoutScreen kPortraitScreen { "480x800", { 0, 0, 480, 800 }, { 0, 52, 480, 736 } };
inline const LayoutScreen kLandscapeScreen { "800x480", { 0, 0, 800, 480 }, { 0, 52, 800, 416 } };
inline const LayoutScreen kQvgaScreen { "240x320", { 0, 0, 240, 320 }, { 0, 26, 240, 294 } };

// The outer rectangle of the tree's element with the id and instance (the root answers to
// its own id, -1 unless set); an empty box and a failure when there is none.
inline Box OuterOf(CLayoutNode* pRoot, int32_t nId, int32_t nInstance = -1)
{
    CLayoutNode* p = FindLayoutElement(pRoot, nId, nInstance);
    EXPECT_NE(p, nullptr) << nId;
    return p ? BoxOf(GetLayoutRect(p, LayoutFrameOuter)) : Box {};
}
