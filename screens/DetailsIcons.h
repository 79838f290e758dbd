#pragma once
// The icon sets of the detail views' rows, by theme: {normal, pressed, disabled} for the
// play and stop looks of the preview rows, the closed and open looks of the recording
// details' extended-part row, and the video, buy and lyrics links.

#include <cstdint>

class CIconRowHolder;

enum TDetailsIconSet : int32_t {
    EIconsPlay = 0,
    EIconsStop,
    EIconsExtendedClosed,
    EIconsExtendedOpen,
    EIconsVideo,
    EIconsBuy,
    EIconsLyrics,
};

struct SIconSet {
    int32_t m_nNormal { -1 };
    int32_t m_nPressed { -1 };
    int32_t m_nDisabled { -1 };
};

// The play set's normal look, and the track preview row's normal look without a preview.
inline constexpr int32_t PLAY_ICON = 190;
inline constexpr int32_t NO_PREVIEW_ICON = 191;

// The set for theme 0 or 1; false for any other theme.
bool GetDetailsIconSet(TDetailsIconSet nSet, int32_t nTheme, SIconSet& set);
// Gives the row the set of the current theme; under another theme the row keeps its icons.
// A normal id other than -1 replaces the set's normal one.
void ApplyDetailsIcons(CIconRowHolder* pRow, TDetailsIconSet nSet, int32_t nNormal = -1);
// The waiting look of a preview row whose preview is being fetched: step n of the busy
// pictures in every state of its icon, in every theme.
void ApplyWaitingIcon(CIconRowHolder* pRow, int32_t nStep);
