#pragma once
// The image catalogue: one image source per application image id (0 and 4 to 389, and
// 400 to 464 of our own: the buttons' focused looks), registered in the resource registry
// at start. A source names up to two PNG resources of
// the program (type RCDATA); the registry's property 0, which follows the skin variant and
// the display's orientation, chooses between them each time the picture is loaded.

#include "shell/Resources.h"

#include <cstdint>

// A source with two resource ids: the first is used while property 0 is not 0, the second
// while it is 0 or absent; a resource id of 0 is the empty picture.
class CImageSource : public CImageSourceBase {
public:
    CImageSource(uint16_t nFirstResourceId, uint16_t nSecondResourceId, uint32_t nReferenceWidth,
                 uint32_t nReferenceHeight, uint8_t bAlpha);

    // A new bitmap from the chosen resource, with the source's alpha flag. Error code 2 when
    // decoding failed because memory ran out, 7 for any other failure; out is then untouched.
    void Load(CRefPtr<CBitmap>& out) override;

    uint16_t GetFirstResourceId() const { return m_nFirstResourceId; }
    uint16_t GetSecondResourceId() const { return m_nSecondResourceId; }
    uint32_t GetReferenceWidth() const { return m_nReferenceWidth; }
    uint32_t GetReferenceHeight() const { return m_nReferenceHeight; }
    uint8_t GetAlpha() const { return m_bAlpha; }

private:
    uint16_t m_nFirstResourceId;
    uint16_t m_nSecondResourceId;
    // The size the artwork was drawn for; nothing reads it, the bitmap has the PNG's own size.
    uint32_t m_nReferenceWidth;
    uint32_t m_nReferenceHeight;
    uint8_t m_bAlpha;
};

// The source of ids 0 and 225: always the empty picture.
class CEmptyImageSource : public CImageSourceBase {
public:
    void Load(CRefPtr<CBitmap>& out) override;
};

// A new source (count 0) for the image id from the catalogue's table; null for an id that
// has none (1 to 3, below 0, 390 to 399, above 464). Error code 2 when it cannot be made.
CImageSourceBase* NewImageSource(int32_t nId);

// Registers the 387 sources and the 65 of our own; run once by the application's
// initialisation right after RegisterStrings. The registry's errors pass on (3 for an id
// registered already, 2 when a source cannot be made or stored); the ids registered before
// stay registered.
void RegisterImages();

// The error code of a failed PNG load for the platform's last error: 2 when memory ran out
// (ERROR_NOT_ENOUGH_MEMORY), else 7.
int ImageLoadErrorCode(DWORD nLastError);
