#pragma once
// Image ids of our own, above the catalogue's, for the focused looks of the buttons whose
// catalogue pictures show no focus (their focused picture is their normal one in theme 0,
// or in skin 1 upright): each stands out 3:1 and more from the button's normal look, in the
// theme's light (cyan or gold), or dark on the light buttons. The catalogue registers
// them; nine-part skins run in part order. The lists' focused rows have theirs in the
// catalogue's free ids (CtlAdvButton.h).

#include <cstdint>

inline constexpr int32_t FIRST_OWN_IMAGE_ID = 400;

inline constexpr int32_t FOCUSED_BACK_THEME0 = 400;
inline constexpr int32_t FOCUSED_BACK_THEME1 = 401;
inline constexpr int32_t FOCUSED_TITLE_BUTTON_THEME0 = 402; // to 410
inline constexpr int32_t FOCUSED_TITLE_BUTTON_THEME1 = 411; // to 419
// Left edge, centre, right edge.
inline constexpr int32_t FOCUSED_SELECTOR_THEME0 = 420;
inline constexpr int32_t FOCUSED_SELECTOR_THEME1 = 423;
// Centres: the update button and the detail page's user buttons (theme 1 has its own, 213).
inline constexpr int32_t FOCUSED_UPDATE_THEME0 = 426;
inline constexpr int32_t FOCUSED_UPDATE_THEME1 = 427;
inline constexpr int32_t FOCUSED_FLAT_THEME0 = 428;
inline constexpr int32_t FOCUSED_RECORD_THEME0 = 429; // to 437
inline constexpr int32_t FOCUSED_RECORD_THEME1 = 438; // to 446
inline constexpr int32_t FOCUSED_DIALOG_BUTTON_THEME0 = 447; // to 455
inline constexpr int32_t FOCUSED_DIALOG_BUTTON_THEME1 = 456; // to 464

inline constexpr int32_t LAST_OWN_IMAGE_ID = 464;
