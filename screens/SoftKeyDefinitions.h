#pragma once
// The seventeen soft-key definitions that the views choose from by number, for the left
// and for the right key (ids 0 to 11 and 13 to 17; there is no 12). Definition 0 shows the
// empty text and does nothing. Which pair each view installs:
//
//   view                          left                              right
//   start of the application      0                                 0
//   2 idle, sing / grab mode      16 / 17                           14
//   2 recording                   0                                 15
//   4, 5, 13, 14                  0                                 14
//   6, 8, 10, 11, 15, 18, 21, 22  0                                 0
//   12                            0                                 8
//   16 forced message             13 with a link, else 0            1
//   16 not forced                 3                                 14
//   19                            3                                 0

#include <cstdint>

class CAppServices;

enum TSoftKeyId : int32_t {
    ESoftKeyNone = 0,
    ESoftKeyExit = 1,
    ESoftKeySettings = 2,
    ESoftKeyBack = 3,
    ESoftKeyCancelSearch = 4,
    ESoftKeyDone = 5,
    ESoftKeyOk = 6,
    ESoftKeySelect = 7,
    ESoftKeyCancel = 8,
    ESoftKeyLanguage = 9,
    ESoftKeyPlay = 10,
    ESoftKeyStop = 11,
    ESoftKeyOpen = 13,
    ESoftKeyMenu = 14,
    ESoftKeyCancelRecording = 15,
    ESoftKeyGrab = 16,
    ESoftKeySing = 17,
};

// Registers the definitions on the application, in id order; error 3 when one exists.
void RegisterSoftKeys(CAppServices& services);
// The view's pair on the application, when there is one: the left definition, then the
// right; -1 leaves that key as it is.
void SetSoftKeys(int32_t nLeft, int32_t nRight);
