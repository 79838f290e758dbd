#pragma once
// The colours of the interface by role, for the handset's two skins. Every text control,
// view, shared part and dialog reads its colour here at the moment it sets one. The theme
// index is the application's skin variant (1 on the one handset model skin 1 is made for,
// 0 everywhere else); an index other than 0 and 1 gives opaque black from every getter.
// Colours are 0xAARRGGBB and all opaque. Any thread (the table is constant).
//
// The toolkit's own controls (labels, link labels, soft keys) take their defaults from
// here, so the table lives with them in controls/ rather than with the screens.

#include <cstdint>

// The application's skin variant as the theme index; 0 while no application exists.
uint32_t GetThemeIndex();

// One getter per role; the argument is the theme index (GetThemeIndex when left out).
// The comparisons are unsigned, so a negative skin variant is just another unknown theme.
uint32_t GetBackgroundColour(uint32_t nTheme);
uint32_t GetTextColour(uint32_t nTheme);
uint32_t GetDisabledTextColour(uint32_t nTheme);
uint32_t GetLinkColour(uint32_t nTheme);
uint32_t GetLinkPressedColour(uint32_t nTheme);
uint32_t GetSelectorTextColour(uint32_t nTheme);
uint32_t GetDialogTextColour(uint32_t nTheme);
uint32_t GetMenuBackgroundColour(uint32_t nTheme);
uint32_t GetMenuHighlightColour(uint32_t nTheme);
uint32_t GetDialogFillColour(uint32_t nTheme);
uint32_t GetDialogOutlineColour(uint32_t nTheme);
uint32_t GetHelpTextColour(uint32_t nTheme);
uint32_t GetActiveTabTextColour(uint32_t nTheme);
uint32_t GetInactiveTabTextColour(uint32_t nTheme);
uint32_t GetHintTextColour(uint32_t nTheme);
uint32_t GetSingModeTextColour(uint32_t nTheme);
uint32_t GetGrabModeTextColour(uint32_t nTheme);
uint32_t GetSearchingTextColour(uint32_t nTheme);
uint32_t GetTitleTextColour(uint32_t nTheme);
// Our own role: the frame a focused control without a skin of its own draws (the link
// label), in the light of the focused looks' pictures.
uint32_t GetFocusColour(uint32_t nTheme);

inline uint32_t GetBackgroundColour() { return GetBackgroundColour(GetThemeIndex()); }
inline uint32_t GetTextColour() { return GetTextColour(GetThemeIndex()); }
inline uint32_t GetDisabledTextColour() { return GetDisabledTextColour(GetThemeIndex()); }
inline uint32_t GetLinkColour() { return GetLinkColour(GetThemeIndex()); }
inline uint32_t GetLinkPressedColour() { return GetLinkPressedColour(GetThemeIndex()); }
inline uint32_t GetSelectorTextColour() { return GetSelectorTextColour(GetThemeIndex()); }
inline uint32_t GetDialogTextColour() { return GetDialogTextColour(GetThemeIndex()); }
inline uint32_t GetMenuBackgroundColour() { return GetMenuBackgroundColour(GetThemeIndex()); }
inline uint32_t GetMenuHighlightColour() { return GetMenuHighlightColour(GetThemeIndex()); }
inline uint32_t GetDialogFillColour() { return GetDialogFillColour(GetThemeIndex()); }
inline uint32_t GetDialogOutlineColour() { return GetDialogOutlineColour(GetThemeIndex()); }
inline uint32_t GetHelpTextColour() { return GetHelpTextColour(GetThemeIndex()); }
inline uint32_t GetActiveTabTextColour() { return GetActiveTabTextColour(GetThemeIndex()); }
inline uint32_t GetInactiveTabTextColour() { return GetInactiveTabTextColour(GetThemeIndex()); }
inline uint32_t GetHintTextColour() { return GetHintTextColour(GetThemeIndex()); }
inline uint32_t GetSingModeTextColour() { return GetSingModeTextColour(GetThemeIndex()); }
inline uint32_t GetGrabModeTextColour() { return GetGrabModeTextColour(GetThemeIndex()); }
inline uint32_t GetSearchingTextColour() { return GetSearchingTextColour(GetThemeIndex()); }
inline uint32_t GetTitleTextColour() { return GetTitleTextColour(GetThemeIndex()); }
inline uint32_t GetFocusColour() { return GetFocusColour(GetThemeIndex()); }
