#pragma once
// The resource registry: the one place where the application's string ids and image ids
// are resolved. It keeps one source per id, which knows where the text or the picture
// comes from; it decodes each picture once and keeps it, and keeps every scaled copy that
// was asked for, by id, size and mode, so that a control drawn again at the same size gets
// the same bitmap without decoding or scaling; and it keeps a small table of integer
// properties (property 0 selects which of an image source's two resources is used). A
// process-wide singleton, created by the shell before the catalogues register their
// sources; UI thread only, no lock.

#include "shell/Bitmap.h"
#include "shell/basetypes.h"

#include <map>
#include <string>

// A string source: a counted object whose GetText replaces the content of text with the
// source's current text.
class CStringSource : public CRefCounted {
public:
    virtual void GetText(std::u16string& text) = 0;
};

// An image source: what the registry holds for an image id. Load is called the first time
// the id is asked for after start or after ClearImageCaches; it must:
// - set out (empty on entry) to a new bitmap of its own (a counted CBitmap); a bitmap
//   without a handle is the empty picture, which drawing and scaling pass over;
// - read which resource to use from property 0 (GetResourceValue(0, 0)): not 0 the
//   first, 0 the second;
// - copy its alpha flag into the bitmap (set: blended; clear: copied opaque);
// - on failure raise Env::TSysErrorCode 2 when the last error says memory ran out
//   (ERROR_NOT_ENOUGH_MEMORY after LoadPNGResource), else 7, leaving out empty.
// The registry keeps the bitmap as the id's decoded image, and a failure (nothing kept)
// until the caches are cleared, so a broken resource is not decoded again at every paint.
class CImageSourceBase : public CRefCounted {
public:
    virtual void Load(CRefPtr<CBitmap>& out) = 0;
};

// The key of a scaled copy: the image id, the requested width and height and the mode
// (0 stretch or 1 fit; natural size is never scaled), compared in that order.
struct ScaledImageKey {
    int32_t m_nImageId;
    int32_t m_nWidth;
    int32_t m_nHeight;
    int32_t m_nMode;
    auto operator<=>(const ScaledImageKey&) const = default;
};

class CResourceRegistry : public CRefCounted {
public:
    // Error code 3 when the id has a source already (the first stays), 2 when it cannot
    // be stored.
    void RegisterStringSource(int32_t nId, CStringSource* pSource);
    // Asks the id's source at every call (nothing is cached); error code 1 without one.
    void GetString(std::u16string& text, int32_t nId);

    // Error code 3 when the id has a source already (the first stays), 2 when it cannot
    // be stored.
    void RegisterImageSource(int32_t nId, CImageSourceBase* pSource);
    // The image of the id for the rectangle and mode: mode 2, or a rectangle equal to the
    // picture's own {0, 0, width, height}, gives the decoded picture itself; anything else
    // a scaled copy (ScaleImage), one per id, size and mode whatever the rectangle's
    // origin. Error code 1 without a source; a failing Load's code, now and at every
    // request until the caches are cleared.
    CRefPtr<CBitmap> GetImage(int32_t nId, int32_t nMode, const RECT& rc);
    // Drops every scaled copy, then every decoded picture and remembered failure; sources
    // and properties stay. Bitmaps that controls hold stay valid.
    void ClearImageCaches();

    int32_t GetValue(int32_t nKey, int32_t nDefault) const;
    void SetValue(int32_t nKey, int32_t nValue);

private:
    CRefPtr<CBitmap> Decoded(int32_t nId);

    std::map<int32_t, CRefPtr<CStringSource>> m_stringSources;
    std::map<int32_t, CRefPtr<CImageSourceBase>> m_imageSources;
    std::map<int32_t, CRefPtr<CBitmap>> m_decodedImages;
    std::map<ScaledImageKey, CRefPtr<CBitmap>> m_scaledImages;
    std::map<int32_t, int32_t> m_properties;
    // Error codes of the image sources that failed to load, by id.
    std::map<int32_t, int32_t> m_failedImages;
};

// Each fails an assertion (source "Resources") while no registry exists.
void CreateResourceRegistry();
void ReleaseResourceRegistry();
CResourceRegistry* GetResourceRegistry();

void RegisterStringSource(int32_t nId, CStringSource* pSource);
void GetResourceString(std::u16string& text, int32_t nId);
std::u16string GetResourceString(int32_t nId);
void RegisterImageSource(int32_t nId, CImageSourceBase* pSource);
void GetResourceImage(CRefPtr<CBitmap>& out, int32_t nId, int32_t nMode, const RECT& rc);
CRefPtr<CBitmap> GetResourceImage(int32_t nId, int32_t nMode, const RECT& rc);
void ClearImageCaches();
int32_t GetResourceValue(int32_t nKey, int32_t nDefault);
void SetResourceValue(int32_t nKey, int32_t nValue);
