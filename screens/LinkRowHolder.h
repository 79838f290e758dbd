#pragma once
// A link row of the recording and track details (video, buy, lyrics): its text and its
// icon on the right. Pressed, it shows the pressed icon.

#include "screens/IconRowHolder.h"

class CLinkRowHolder : public CIconRowHolder {
public:
    void Create(CControl* pParent) override;
};
