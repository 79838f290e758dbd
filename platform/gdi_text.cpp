// Fonts and text of the drawing layer.

#include "platform/gdi_internal.h"

using namespace platform::gdi;

namespace platform::gdi {

// Lets go of m_instance alone; m_logFont stays as it was.
void ReleaseFont(Font* font)
{
    font->m_instance.reset();
}

} // namespace platform::gdi

HFONT CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (!logFont)
        return nullptr;
    std::lock_guard lock(Mutex());
    auto font = std::make_unique<Font>();
    font->m_logFont = *logFont;
    // The caller's array may come without a terminator. Zeroing the last element keeps later reads
    // of the name inside it; a name that fills all LF_FACESIZE elements loses its last character.
    font->m_logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterObject(std::move(font)));
}

namespace platform::testing {

namespace {
bool s_bTestFont = false;
}

void SetTestFont(bool on)
{
    std::lock_guard lock(Mutex());
    s_bTestFont = on;
}

bool IsTestFont()
{
    std::lock_guard lock(Mutex());
    return s_bTestFont;
}

} // namespace platform::testing
