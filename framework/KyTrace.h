#pragma once
// The framework's traces: it never throws; a failed check writes one line through the
// kernel's debug print, "[module]Class::Method..message", and the function returns its
// failure value. The module is the program file's name, read at the first trace.
//
//   const CKyTrace trace(KY_UNIT_IMAGE, u"CIImage::Load");
//   if (!hInst) { trace.CPR(u"hInst"); return E_FAIL; }

#include "platform/core/types.h"

#include "framework/KySourceLine.h"

// The relative names under which each framework unit prints its checks.
inline constexpr const WCHAR* KY_UNIT_BASEGUI = u".\\BaseGUI";
inline constexpr const WCHAR* KY_UNIT_IMAGE = u".\\ImageUtil";
inline constexpr const WCHAR* KY_UNIT_CONTROL = u".\\KyControl";
inline constexpr const WCHAR* KY_UNIT_CONTROLS = u".\\KyControls";
inline constexpr const WCHAR* KY_UNIT_LABEL = u".\\KyLabel";
inline constexpr const WCHAR* KY_UNIT_PANEL = u".\\KyPanel";
inline constexpr const WCHAR* KY_UNIT_EDIT = u".\\KyEdit";
inline constexpr const WCHAR* KY_UNIT_UTIL = u".\\KyUtil";
inline constexpr const WCHAR* KY_UNIT_MENU = u".\\KyMenu";
inline constexpr const WCHAR* KY_UNIT_BASICMENU = u".\\BasicMenu";

class CKyTrace {
public:
    constexpr CKyTrace(const WCHAR* pszUnit, const WCHAR* pszOperation)
        : m_pszUnit(pszUnit)
        , m_pszOperation(pszOperation)
    {
    }

    // Any message, formatted with the layer's wide formatter.
    void Message(const WCHAR* pszFormat, ...) const;
    // A pointer that must not be null.
    void CPR(const WCHAR* pszWhat, KySourceLine where = KySourceLine::Here()) const;
    // A condition that must hold.
    void CBR(const WCHAR* pszCondition, KySourceLine where = KySourceLine::Here()) const;
    // A result code that must not be negative.
    void CHR(const WCHAR* pszName, HRESULT hr, KySourceLine where = KySourceLine::Here()) const;
    // A platform object's release that must succeed.
    void ReleaseObj(const WCHAR* pszWhat, KySourceLine where = KySourceLine::Here()) const;
    // A child index that yields no child.
    void ChildControl(const WCHAR* pszResult, const WCHAR* pszOwner, int nIndex,
        KySourceLine where = KySourceLine::Here()) const;

private:
    const WCHAR* m_pszUnit;
    const WCHAR* m_pszOperation;
};

// The program file's name as the traces print it.
const WCHAR* KyModuleName();
