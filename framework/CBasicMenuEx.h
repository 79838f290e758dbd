#pragma once
// A basic menu built whole from item descriptors: one row each, a submenu (captioned with
// its row's text) for each descriptor with sub-items. The texts are copied, so the
// descriptors may go once it is made. The caller then sets its title, attaches its click
// callback or messages and opens it.

#include "framework/BasicMenu.h"
#include "framework/CBasicMenu.h"

class CBasicMenuEx : public CBasicMenu {
public:
    CBasicMenuEx(const BasicMenuItemDesc* pItems, int nCount, int nWidth, int nMaxWidth, int nItemHeight);
    ~CBasicMenuEx() override;
};
