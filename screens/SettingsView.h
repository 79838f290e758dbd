#pragma once
// View 5, the settings page: an update row (a text and a button that checks for a newer
// version at once, reporting failures and the absence of one) and a language row (a
// caption and a selector that shows the interface language in use and opens the list of
// interface languages, view 21), each followed by a separator line. Heading and button
// stack on a screen narrower than high, and sit side by side otherwise (a square screen
// too). The page keeps no state beyond its controls and listens to nothing; coming back
// from the language list builds it afresh, so the selector shows the new language.
// UI thread only.

#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "screens/LanguageSelectorHolder.h"
#include "screens/UpdateButtonHolder.h"

// The text margin of the two headings: (int)(S x 15 x 0.00125) for S the longer side of
// the application window, reckoned in double precision (15 on an 800-pixel screen).
int32_t GetSettingsTextMargin(int32_t nLongSide);
// The name of the interface language in use in the model's list; empty without a model or
// when the language is not in the list.
std::u16string GetUiLanguageNameInUse();

class CSettingsView : public CAppView {
public:
    static constexpr uint32_t SEPARATOR_COLOUR = 0xff282828;

    ~CSettingsView() override;

    static CSettingsView* Create(CControl* pParent);

    // The portrait or the landscape tree by the screen's proportions, then the controls
    // bound to #101 to #107 and the title bar to #114.
    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override { }

    CCaptionBinder& GetTitleBar() { return m_titleBar; }
    CtlPanel* GetPanel() const { return m_pPanel; }
    CtlLabel* GetUpdateText() const { return m_pUpdateText; }
    CtlLabel* GetLanguageCaption() const { return m_pLanguageCaption; }
    CtlLabel* GetSeparator(int32_t nIndex) const { return m_pSeparators[nIndex]; }
    CUpdateButtonHolder& GetUpdateButton() { return m_updateButton; }
    CLanguageSelectorHolder& GetLanguageSelector() { return m_languageSelector; }
    // The tree the last binding declared.
    bool IsPortrait() const { return m_bPortrait != 0; }

private:
    CSettingsView() = default;
    void Build(CControl* pParent);
    CtlLabel* MakeHeading(int32_t nTextId, int32_t nMargin);
    CtlLabel* MakeSeparator();
    static void OnUpdateClicked(CDelegate* pDelegate, void* pTarget);
    static void OnLanguageClicked(CDelegate* pDelegate, void* pTarget);

    CCaptionBinder m_titleBar;
    CtlPanel* m_pPanel { nullptr };
    CtlLabel* m_pUpdateText { nullptr };
    CtlLabel* m_pLanguageCaption { nullptr };
    CtlLabel* m_pSeparators[2] {};
    CUpdateButtonHolder m_updateButton;
    CLanguageSelectorHolder m_languageSelector;
    uint8_t m_bPortrait { 1 };
};
