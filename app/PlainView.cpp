/*
 * Builds a view that has only a background and hands it to the caller as a raw pointer.
 */
#include "app/PlainView.h"

#include <memory>

namespace {

// The theme's background colour.
constexpr uint32_t BACKGROUND_COLOUR = 0xFF000000;

} // namespace

CPlainView* CPlainView::Create(CControl* pParent)
{
    // Held by the smart pointer until the end, so that an exception on the way frees the view.
    auto pView = std::make_unique<CPlainView>();
    pView->CControl::Create(pParent, nullptr, nullptr);
    pView->SetBackgroundColor(BACKGROUND_COLOUR);
    return pView.release();
}
