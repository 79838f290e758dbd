#pragma once
// View 15: the profile page of the user whose recording matched a search, opened from the
// recording details' profile button. It shows the user's picture, the user name and the
// user record's further texts, each with the height its text needs, in one scroll panel;
// it has no buttons and no links. It asks the user model for the user's information and,
// once the picture label's size is known, for the picture at that size. The texts are
// measured after the first layout, after each size change and after each information
// reply (LayoutTexts). UI thread only.

#include "controls/CtlLabel.h"
#include "controls/CtlScrollPanel.h"
#include "controls/View.h"
#include "screens/CaptionBinder.h"
#include "shell/Events.h"

class CUserInfoView : public CAppView {
public:
    enum TLabel : int32_t {
        EPicture = 0,
        EUserName,
        EDisplayName,
        EExtraText3,
        EExtraText2Caption,
        EExtraText2,
        EExtraText1Caption,
        EExtraText1,
        LABEL_COUNT,
    };

    CUserInfoView();
    ~CUserInfoView() override;

    static CUserInfoView* Create(CControl* pParent);

    void BindLayout(CLayoutNode* pElement) override;
    void OnHidden() override;
    void OnResize(const RECT& rcNew, const RECT& rcOld) override;

    void OnUserInformation(void* pPayload);
    void OnUserPicture(void* pPayload);
    // The content's layout handler: the picture asked for at its label's size, every text
    // measured at its element's width and its height declared, #194 hung under the picture
    // or the third line; then it removes itself and asks for another layout.
    void LayoutTexts();

    CCaptionBinder* GetCaption() const { return m_caption.Get(); }
    CtlScrollPanel* GetScrollPanel() const { return m_pScrollPanel; }
    CtlLabel* GetLabel(TLabel nLabel) const { return m_pLabels[nLabel]; }

private:
    void Build(CControl* pParent);
    void InstallLayoutTexts();

    TChannelListener<CUserInfoView> m_userPictureListener { this, GetUserImageChannel, &CUserInfoView::OnUserPicture };
    TChannelListener<CUserInfoView> m_userInformationListener { this, GetUserInformationChannel,
                                                                &CUserInfoView::OnUserInformation };

    CRefPtr<CCaptionBinder> m_caption;
    CtlScrollPanel* m_pScrollPanel { nullptr };
    CtlLabel* m_pLabels[LABEL_COUNT] {};
    // Condition 8: the first block's text is known.
    uint8_t m_bExtraText1 { 0 };
};
