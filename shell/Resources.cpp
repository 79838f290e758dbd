#include "shell/Resources.h"

#include <new>

namespace {

CResourceRegistry* g_pRegistry = nullptr;

CResourceRegistry& Registry(int32_t nLine)
{
    Assert(g_pRegistry != nullptr, u"Resources", nLine);
    return *g_pRegistry;
}

} // namespace

void CResourceRegistry::RegisterStringSource(int32_t nId, CStringSource* pSource)
{
    if (m_stringSources.find(nId) != m_stringSources.end())
        RaiseError(Env::ESysAlreadyExists);
    try {
        m_stringSources.emplace(nId, CRefPtr<CStringSource>(pSource));
    } catch (const std::bad_alloc&) {
        RaiseError(Env::ESysInsertFailed);
    }
}

void CResourceRegistry::GetString(std::u16string& text, int32_t nId)
{
    auto it = m_stringSources.find(nId);
    if (it == m_stringSources.end() || !it->second)
        RaiseError(Env::ESysNotFound);
    text.clear();
    it->second->GetText(text);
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

int32_t GetResourceValue(int32_t nKey, int32_t nDefault)
{
    return Registry(158).GetValue(nKey, nDefault);
}

void SetResourceValue(int32_t nKey, int32_t nValue)
{
    Registry(168).SetValue(nKey, nValue);
}
