/*
 * Turns a tree of item descriptors into a tree of menus: the constructor makes one row per
 * descriptor and calls itself for sub-items, so a submenu is complete before the row that opens it
 * is made.
 */
#include "framework/CBasicMenuEx.h"

#include "framework/BasicMenu.h"
#include "framework/CBasicMenuItemEx.h"

using basicmenu::S;

CBasicMenuEx::CBasicMenuEx(const BasicMenuItemDesc* pItems, int nCount, int nWidth, int nMaxWidth, int nItemHeight)
    : CBasicMenu(S(352), S(450), S(66))
{
    // The base starts with default sizes; the caller's replace them here, while submenus are given
    // the defaults.
    m_nWidth = nWidth;
    m_nMaxWidth = nMaxWidth;
    m_nItemHeight = nItemHeight;
    for (int i = 0; pItems && i < nCount; ++i) {
        const BasicMenuItemDesc& item = pItems[i];
        // The last marked row decides the marks of the whole menu.
        if (item.nMark == 1 || item.nMark == 2)
            m_nMarkKind = item.nMark;
        CBasicMenuEx* pSubmenu = nullptr;
        if (item.pSubItems) {
            pSubmenu = new CBasicMenuEx(item.pSubItems, item.nSubItemCount, S(352), S(450), S(66));
            SetMenuTitle(pSubmenu, item.text.c_str());
        }
        auto* pRow = new CBasicMenuItemEx(item.text.c_str(), item.nID, item.nMark != 0, item.nState, pSubmenu);
        AddControl(pRow, -1);
        if (pSubmenu)
            pSubmenu->SetParent(this);
        ++m_nItemCount;
    }
}

CBasicMenuEx::~CBasicMenuEx() = default;
