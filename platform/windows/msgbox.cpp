// Message boxes: always logged; with the real window shown and answered by the user,
// headless answered at once.

#include "platform/core/journal.h"
#include "platform/core/testing.h"
#include "platform/core/text.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/windows/display_internal.h"
#include "platform/windows/input_internal.h"
#include "platform/windows/window_internal.h"

#include <algorithm>

namespace platform {

namespace {

// Logs each MessageBoxW call, then gets its answer from the installed handler, at once when no
// dialogs are shown, or from a layer window with a nested message loop. The loop and the window
// procedure meet in a Box on the loop's stack: BoxProc finds it through g_boxes by window handle
// and sets m_bAnswered, which ends the loop. The window lock guards the records, the handler and
// the map, and is released before a handler or the loop runs.
struct Box {
    std::u16string m_text;
    std::u16string m_caption;
    bool m_bAnswered { false };
    bool m_bPressed { false };
};

platform::Journal<testing::MessageBoxRecord> g_records;
testing::MessageBoxHandler g_handler;
// The pointers lead to locals of ShowBox, which must take its entry out before it returns.
std::map<HWND, Box*> g_boxes;

// Null until ShowBox has listed the window and again once it is unlisted. The pointer is used
// after the lock is released, so this relies on BoxProc running on the thread that is inside
// ShowBox.
Box* BoxOf(HWND hWnd)
{
    wm::WmGuard lock(wm::WmLock());
    auto it = g_boxes.find(hWnd);
    return it == g_boxes.end() ? nullptr : it->second;
}

struct Layout {
    RECT caption;
    RECT text;
    RECT button;
};

// Painting and hit testing both call this, so the button answers where it is drawn. For a client
// of 200 by 150 the unit is 16: caption down to 24, button { 66, 118, 134, 142 }, text { 8, 32,
// 192, 110 }.
Layout LayOut(int width, int height)
{
    int const unit = std::max(8, width / 12);
    Layout layout;
    layout.caption = RECT { 0, 0, width, unit * 3 / 2 };
    layout.button = RECT { width / 3, height - unit * 2, width - width / 3, height - unit / 2 };
    layout.text = RECT { unit / 2, layout.caption.bottom + unit / 2, width - unit / 2, layout.button.top - unit / 2 };
    return layout;
}

void PaintBox(HWND hWnd, const Box& box)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    RECT client;
    GetClientRect(hWnd, &client);
    Layout const layout = LayOut(client.right, client.bottom);
    // Must stay the same formula as in LayOut, or the fonts no longer fit the rectangles.
    int const unit = std::max(8, client.right / 12);
    wm::FillColour(hdc, client, RGB(90, 94, 104));
    // Inset by 2, so that the darker fill beneath stays visible as a border; the caption then
    // covers its top edge.
    wm::FillColour(hdc, RECT { 2, 2, client.right - 2, client.bottom - 2 }, RGB(246, 246, 248));
    wm::FillColour(hdc, layout.caption, RGB(32, 70, 140));
    SetBkMode(hdc, TRANSPARENT);
    HFONT bold = wm::MakeLayerFont(unit * 2 / 3, 700);
    HFONT plain = wm::MakeLayerFont(unit * 2 / 3, 400);
    HGDIOBJ old = SelectObject(hdc, bold);
    SetTextColor(hdc, RGB(255, 255, 255));
    RECT caption = layout.caption;
    caption.left += unit / 2;
    DrawTextW(hdc, box.m_caption.c_str(), -1, &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(hdc, plain);
    SetTextColor(hdc, RGB(0, 0, 0));
    RECT text = layout.text;
    DrawTextW(hdc, box.m_text.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    wm::FillColour(hdc, layout.button, box.m_bPressed ? RGB(32, 70, 140) : RGB(200, 204, 214));
    SetTextColor(hdc, box.m_bPressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
    RECT button = layout.button;
    DrawTextW(hdc, u"OK", -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The fonts must be out of the context before they are deleted.
    SelectObject(hdc, old);
    DeleteObject(bold);
    DeleteObject(plain);
    EndPaint(hWnd, &ps);
}

LRESULT BoxProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    Box* box = BoxOf(hWnd);
    if (!box)
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_PAINT:
        PaintBox(hWnd, *box);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        RECT client;
        GetClientRect(hWnd, &client);
        RECT const b = LayOut(client.right, client.bottom).button;
        int const x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        bool const onButton = x >= b.left && x < b.right && y >= b.top && y < b.bottom;
        if (uMsg == WM_LBUTTONDOWN) {
            // With the capture, the pen-up comes here even when the pen is lifted outside the box,
            // so m_bPressed cannot stay set.
            SetCapture(hWnd);
            box->m_bPressed = onButton;
        } else {
            ReleaseCapture();
            // Both the press and the lift must be on the button; sliding off before lifting
            // cancels the press.
            if (box->m_bPressed && onButton)
                box->m_bAnswered = true;
            box->m_bPressed = false;
        }
        InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    }
    // Answers on the key's release: closing on the press would leave the release to whichever
    // window takes keys next.
    case WM_KEYUP:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            box->m_bAnswered = true;
        return 0;
    default:
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// Runs the box's own message loop until it is answered; other windows of the thread go
// on getting their messages meanwhile. A quit message ends the box and is posted again.
int ShowBox(HWND hOwner, const std::u16string& text, const std::u16string& caption)
{
    int const sw = display::ScreenWidth(), sh = display::ScreenHeight();
    // Height is three quarters of the width, held between a third and two thirds of the screen. On
    // 240 by 320 the box is 200 by 150, at { 20, 85, 220, 235 }.
    int const width = sw * 5 / 6, height = std::min(sh * 2 / 3, std::max(sh / 3, width * 3 / 4));
    RECT const rect { (sw - width) / 2, (sh - height) / 2, (sw + width) / 2, (sh + height) / 2 };
    Box box { text, caption };
    HWND hFocus = GetFocus();
    HWND hBox = wm::CreateLayerWindow(wm::LayerRole::MessageBox, u"VirekoMessageBox", BoxProc, hOwner, rect, true,
                                      wm::ScreenAnchor::Fixed);
    if (!hBox)
        return IDOK;
    {
        wm::WmGuard lock(wm::WmLock());
        g_boxes[hBox] = &box;
    }
    // The real window may have given up on its display just before the box was listed.
    if (!display::ShowsDialogs())
        box.m_bAnswered = true;
    // Comes after the listing: a WM_PAINT handled before it would have gone to the default
    // procedure and left the box undrawn.
    InvalidateRect(hBox, nullptr, TRUE);
    input::SetModalWindow(hBox);
    SetFocus(hBox);
    bool quit = false;
    int quitCode = 0;
    while (!box.m_bAnswered) {
        MSG msg;
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // The quit has been taken from the queue by now, so its code is kept to be posted again
        // once the box is gone.
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    input::SetModalWindow(nullptr);
    {
        wm::WmGuard lock(wm::WmLock());
        // Unlisted before DestroyWindow, so messages sent during destruction get the default
        // handling.
        g_boxes.erase(hBox);
    }
    DestroyWindow(hBox);
    // The loop dispatched messages for other windows too, so the earlier focus window may have
    // been destroyed meanwhile.
    if (hFocus && IsWindow(hFocus))
        SetFocus(hFocus);
    if (quit)
        PostQuitMessage(quitCode);
    return IDOK;
}

} // namespace

// Gives every listed box the release of Return, which its own thread then handles like a user's
// key. A box listed after the handles are gathered is missed here; ShowBox checks ShowsDialogs
// after listing for that case, which needs it to be false before this call.
void wm::AnswerMessageBoxes()
{
    std::vector<HWND> boxes;
    {
        wm::WmGuard lock(wm::WmLock());
        for (auto const& entry : g_boxes)
            boxes.push_back(entry.first);
    }
    for (HWND hBox : boxes)
        PostMessageW(hBox, WM_KEYUP, VK_RETURN, 0);
}

namespace testing {

std::vector<MessageBoxRecord> MessageBoxes()
{
    wm::WmGuard lock(wm::WmLock());
    return g_records.Entries();
}

void ClearMessageBoxes()
{
    wm::WmGuard lock(wm::WmLock());
    g_records.Clear();
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    wm::WmGuard lock(wm::WmLock());
    g_handler = std::move(handler);
}

} // namespace testing

// Forgets the boxes without closing their windows, so no ShowBox loop should be running.
void ResetMessageBoxes()
{
    wm::WmGuard lock(wm::WmLock());
    g_records.Clear();
    g_handler = nullptr;
    g_boxes.clear();
}

} // namespace platform

using namespace platform;

int MessageBoxW(HWND hWnd, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType)
{
    testing::MessageBoxRecord record { hWnd, pszText ? pszText : u"", pszCaption ? pszCaption : u"Error", uType };
    OutputDebugStringW((u"[platform] Message box \"" + record.caption + u"\": " + record.text + u"\n").c_str());
    testing::MessageBoxHandler handler;
    {
        wm::WmGuard lock(wm::WmLock());
        g_records.Add(record);
        // Copied so that it runs without the lock, and may itself open windows or install another
        // handler.
        handler = g_handler;
    }
    // A handler comes before the display check, so it decides the result even when dialogs could
    // be shown.
    if (handler)
        return handler(record);
    if (!display::ShowsDialogs())
        return IDOK;
    return ShowBox(hWnd, record.text, record.caption);
}
