#pragma once
// For the tests of the views that need nothing of the application object: a shell with
// the program's root window tree (text sizes, view area, overlays) that shows real views
// through their factories, as the application does, with the strings the test gives.

#include "controls/View.h"
#include "layouts/ScreenLayouts.h"
#include "tests/screens/ScreensTesting.h"
#include "tests/support/LayoutTesting.h"

#include <map>
#include <memory>
#include <string>

namespace viewstest {

using namespace screenstest;

// A string source whose text the test may change later.
class CChangeableText : public CStringSource {
public:
    explicit CChangeableText(std::u16string text)
        : m_text(std::move(text))
    {
    }
    void GetText(std::u16string& text) override { text = m_text; }
    std::u16string m_text;
};

class CViewShell : public CActionShell {
public:
    void BindLayout(CLayoutNode* pRoot) override
    {
        if (pRoot)
            LayoutAppOverlays(pRoot);
    }
    using CAppUi::Relayout;

protected:
    CLayoutNode* BuildRootLayout() override { return LayoutRootWindow(); }
};

class ViewsTest : public ScreensTest {
protected:
    explicit ViewsTest(const char* pszScreenSize = "480x800")
        : ScreensTest(pszScreenSize)
    {
    }
    CWindowShell* MakeShell() override { return new CViewShell; }
    CViewShell& ViewShell() { return static_cast<CViewShell&>(Shell()); }

    // The string id reads the text from now on (a changeable one, so the test may change it).
    CChangeableText* SetText(int32_t nId, const std::u16string& text)
    {
        auto* pSource = new CChangeableText(text);
        RegisterStringSource(nId, pSource);
        m_texts[nId] = pSource;
        return pSource;
    }
    // Registers the factory of the view class under the id and shows it; the view.
    template <class TView>
    TView* Show(int32_t nViewId)
    {
        if (!Shell().FindViewFactory(nViewId))
            Shell().RegisterViewFactory(new TViewFactory<TView>(nViewId));
        Shell().ShowView(nViewId);
        Pump();
        return dynamic_cast<TView*>(Shell().GetCurrentView());
    }
    // An element of a tree, solved.
    static CLayoutNode* Element(CLayoutNode* pTree, int32_t nId, int32_t nInstance = -1)
    {
        CLayoutNode* p = FindLayoutElement(pTree, nId, nInstance);
        EXPECT_NE(p, nullptr) << nId;
        return p;
    }
    // The element's rectangle relative to its parent, as the Parts give them.
    static RECT Place(CLayoutNode* pTree, int32_t nId, int32_t nInstance = -1)
    {
        CLayoutNode* p = Element(pTree, nId, nInstance);
        return p ? GetLayoutRect(p, LayoutFrameParentContent) : RECT {};
    }

    std::map<int32_t, CChangeableText*> m_texts;
};

} // namespace viewstest
