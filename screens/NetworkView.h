#pragma once
// View 22, the destination networks: Internet, WAP, Work and Secure WAP, the one the
// connection would use now ticked (none on Wi-Fi, or when nothing is chosen yet). A pick
// moves the tick, cancels a running update check, lets the current connection go, stores
// the network's id ("virekoGUID", its 16 bytes in memory order) and kind
// ("virekoGUIDType") in the settings, logs the bytes and goes back. Letting the connection
// go never waits for a connection the HTTP worker is still setting up: that one is told to
// drop its connection once it is made. UI thread only.

#include "screens/ChoiceListView.h"
#include "platform/core/types.h"

#include <array>

// A network id's 16 bytes as they lie in memory: the first field as 4 bytes, the next
// two as 2 bytes each, least significant first, then the last eight as they stand.
std::array<BYTE, 16> GetGuidBytes(const GUID& guid);

class CNetworkView : public CChoiceListView {
public:
    struct NetworkRow {
        int32_t m_nTextId;
        GUID m_network;
        DWORD m_nType;
    };
    // The rows in their order: Internet (type 1), WAP (3), Work (2), Secure WAP (4).
    static const NetworkRow ROWS[4];

    ~CNetworkView() override;

    static CNetworkView* Create(CControl* pParent);

protected:
    void Pick(int32_t nRow) override;

private:
    CNetworkView();
    void Build(CControl* pParent);

    // -1: none.
    int32_t m_nChecked { -1 };
};
