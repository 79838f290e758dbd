#include "screens/NetworkView.h"

#include "controls/History.h"
#include "layouts/ScreenLayouts.h"
#include "net/Connection.h"
#include "platform/net/connmgr.h"
#include "screens/BuildOrDelete.h"
#include "service/Settings.h"
#include "shell/AppServices.h"

namespace {

constexpr int32_t TITLE_NETWORK = 226;

} // namespace

const CNetworkView::NetworkRow CNetworkView::ROWS[4] = {
    { 227, IID_DestNetInternet, 1 },
    { 229, IID_DestNetWAP, 3 },
    { 228, IID_DestNetCorp, 2 },
    { 230, IID_DestNetSecureWAP, 4 },
};

std::array<BYTE, 16> GetGuidBytes(const GUID& guid)
{
    std::array<BYTE, 16> bytes {};
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(guid.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[static_cast<size_t>(4 + i)] = static_cast<BYTE>(guid.Data2 >> (8 * i));
        bytes[static_cast<size_t>(6 + i)] = static_cast<BYTE>(guid.Data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<size_t>(8 + i)] = guid.Data4[i];
    return bytes;
}

CNetworkView::CNetworkView()
    : CChoiceListView({ &LayoutConnectionFrame, 114, 231 })
{
}

CNetworkView::~CNetworkView() { BeginDestroy(); }

CNetworkView* CNetworkView::Create(CControl* pParent)
{
    return BuildOrDelete(new CNetworkView, [&](CNetworkView& view) { view.Build(pParent); });
}

void CNetworkView::Build(CControl* pParent)
{
    // The network the connection would use now; none on failure or when no row has it.
    int32_t nCurrent = -1;
    GUID network {};
    if (ChooseDestinationNetwork(&network)) {
        for (int32_t i = 0; i < 4 && nCurrent < 0; ++i)
            if (ROWS[i].m_network == network)
                nCurrent = i;
    }
    m_nChecked = nCurrent;
    // The ticked row takes the focus, as in the other lists: a list that opens with the focus
    // nowhere leaves a keyboard user without a mark of where the keys act.
    Rows rows { &LayoutConnectionRows, 232, 4,
        [](CChoiceRowHolder* pRow, int32_t nRow) { SetChoiceRowTextId(pRow, ROWS[nRow].m_nTextId); }, nCurrent,
        true };
    BuildList(pParent, TITLE_NETWORK, rows);
}

void CNetworkView::Pick(int32_t nRow)
{
    if (nRow < 0 || nRow >= 4)
        return;
    if (m_nChecked >= 0)
        SetChoiceRowChecked(GetRow(m_nChecked), false);
    SetChoiceRowChecked(GetRow(nRow), true);
    m_nChecked = nRow;
    if (CAppServices* pApp = GetAppServices())
        pApp->CancelUpdateCheck();
    // Never waits behind a connection the worker is still setting up.
    ReleaseConnection();
    const NetworkRow& row = ROWS[nRow];
    std::array<BYTE, 16> const b = GetGuidBytes(row.m_network);
    SetSettingBinary(u"virekoGUID", b.data(), static_cast<DWORD>(b.size()));
    SetSettingDword(u"virekoGUIDType", row.m_nType);
    DebugLog(u"[VIREKO] Network GUID set from options: "
             u"%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x\n",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    GoBack();
}
