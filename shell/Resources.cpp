/*
 * Looks up strings, images and integer values by id in one global registry, which the free
 * functions at the end reach through Registry. An image request first goes through Decoded, which
 * loads the source on first use and remembers either the bitmap or the error code; if another size
 * is wanted, a second cache holds the scaled results. CreateResourceRegistry has to run before the
 * forwarding functions are used, and ReleaseResourceRegistry gives up the global's reference.
 */
#include "shell/Resources.h"

#include "shell/layout.h"

#include <new>

namespace {

CResourceRegistry* g_pRegistry = nullptr;

CResourceRegistry& Registry(int32_t nLine)
{
    Assert(g_pRegistry != nullptr, u"Resources", nLine);
    return *g_pRegistry;
}

// Both kinds of source: code 3 when the id has one already (the first stays), 2 when the
// map cannot take it (nothing is inserted).
template <class TSource>
void AddSource(std::map<int32_t, CRefPtr<TSource>>& sources, int32_t nId, TSource* pSource)
{
    if (sources.find(nId) != sources.end())
        RaiseError(Env::ESysAlreadyExists);
    try {
        sources.emplace(nId, CRefPtr<TSource>(pSource));
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
}

} // namespace

void CResourceRegistry::RegisterStringSource(int32_t nId, CStringSource* pSource)
{
    AddSource(m_stringSources, nId, pSource);
}

void CResourceRegistry::GetString(std::u16string& text, int32_t nId)
{
    auto it = m_stringSources.find(nId);
    // A null source can be registered and then occupies its id, yet it reads as not found here.
    if (it == m_stringSources.end() || !it->second)
        RaiseError(Env::ESysNotFound);
    // Cleared only after the lookup, so an unknown id leaves the caller's text as it was.
    text.clear();
    it->second->GetText(text);
}

void CResourceRegistry::RegisterImageSource(int32_t nId, CImageSourceBase* pSource)
{
    AddSource(m_imageSources, nId, pSource);
}

CRefPtr<CBitmap> CResourceRegistry::Decoded(int32_t nId)
{
    auto it = m_decodedImages.find(nId);
    if (it != m_decodedImages.end())
        return it->second;
    // A failed load is not tried again: the same code is raised until ClearImageCaches runs. An id
    // without a source is not recorded, so registering one later still works.
    auto failed = m_failedImages.find(nId);
    if (failed != m_failedImages.end())
        RaiseError(failed->second);
    auto source = m_imageSources.find(nId);
    if (source == m_imageSources.end() || !source->second)
        RaiseError(Env::ESysNotFound);
    CRefPtr<CBitmap> bitmap;
    try {
        source->second->Load(bitmap);
        if (!bitmap)
            RaiseError(Env::ESysFailure);
    } catch (Env::TSysErrorCode code) {
        DebugLog(u"[VIREKO] Image %d did not load: error %d\n", nId, static_cast<int>(code));
        m_failedImages.insert_or_assign(nId, static_cast<int32_t>(code));
        throw;
    }
    m_decodedImages.emplace(nId, bitmap);
    return bitmap;
}

CRefPtr<CBitmap> CResourceRegistry::GetImage(int32_t nId, int32_t nMode, const RECT& rc)
{
    CRefPtr<CBitmap> decoded = Decoded(nId);
    // In these cases the caller gets the cached bitmap itself, shared with other callers, not a
    // copy.
    if (nMode == SCALE_NATURAL || !RectDiffers(rc, decoded->GetRect()))
        return decoded;
    // The key holds the size but not the position, so (0, 0, 32, 32) and (10, 10, 42, 42) share
    // one entry per mode.
    ScaledImageKey key { nId, RectWidth(rc), RectHeight(rc), nMode };
    auto it = m_scaledImages.find(key);
    if (it != m_scaledImages.end())
        return it->second;
    CRefPtr<CBitmap> scaled(ScaleImage(decoded.Get(), rc, nMode).Get());
    m_scaledImages.emplace(key, scaled);
    return scaled;
}

void CResourceRegistry::ClearImageCaches()
{
    // Bitmaps already handed out live on through their holders' references. The sources stay
    // registered, so the next request loads the image again.
    m_scaledImages.clear();
    m_decodedImages.clear();
    m_failedImages.clear();
}

int32_t CResourceRegistry::GetValue(int32_t nKey, int32_t nDefault) const
{
    auto it = m_properties.find(nKey);
    return it == m_properties.end() ? nDefault : it->second;
}

void CResourceRegistry::SetValue(int32_t nKey, int32_t nValue)
{
    m_properties.insert_or_assign(nKey, nValue);
}

void CreateResourceRegistry()
{
    Assert(g_pRegistry == nullptr, u"Resources", 34);
    CResourceRegistry* pRegistry = new CResourceRegistry;
    // The global is a plain pointer, so its reference is counted by hand and given back in
    // ReleaseResourceRegistry.
    pRegistry->AddRef();
    g_pRegistry = pRegistry;
}

void ReleaseResourceRegistry()
{
    Assert(g_pRegistry != nullptr, u"Resources", 40);
    ReleaseRef(g_pRegistry);
}

CResourceRegistry* GetResourceRegistry()
{
    return g_pRegistry;
}

void RegisterStringSource(int32_t nId, CStringSource* pSource)
{
    Registry(47).RegisterStringSource(nId, pSource);
}

void GetResourceString(std::u16string& text, int32_t nId)
{
    Registry(63).GetString(text, nId);
}

std::u16string GetResourceString(int32_t nId)
{
    std::u16string text;
    GetResourceString(text, nId);
    return text;
}

void RegisterImageSource(int32_t nId, CImageSourceBase* pSource)
{
    Registry(76).RegisterImageSource(nId, pSource);
}

void GetResourceImage(CRefPtr<CBitmap>& out, int32_t nId, int32_t nMode, const RECT& rc)
{
    out = Registry(94).GetImage(nId, nMode, rc);
}

CRefPtr<CBitmap> GetResourceImage(int32_t nId, int32_t nMode, const RECT& rc)
{
    return Registry(94).GetImage(nId, nMode, rc);
}

void ClearImageCaches()
{
    Registry(139).ClearImageCaches();
}

int32_t GetResourceValue(int32_t nKey, int32_t nDefault)
{
    return Registry(158).GetValue(nKey, nDefault);
}

void SetResourceValue(int32_t nKey, int32_t nValue)
{
    Registry(168).SetValue(nKey, nValue);
}
