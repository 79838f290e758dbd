#pragma once
// A view with nothing in it but its background: what a view id shows until its own view
// class exists (the home view at this stage).

#include "controls/View.h"

class CPlainView : public CAppView {
public:
    CPlainView() { InitEnabled(); }
    ~CPlainView() override { BeginDestroy(); }

    // A new plain view under the parent, drawn in the theme's background colour.
    static CPlainView* Create(CControl* pParent);

    void BindLayout(CLayoutNode*) override { }
    void OnHidden() override { }
};
