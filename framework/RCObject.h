#pragma once
// The framework's shared values: a value counts the handles that hold it and deletes
// itself when the last one lets go. Handles (CIImage, CKyFont) hold one pointer to their
// value and share it when copied. UI thread only: the counts are plain integers.

#include "platform/core/types.h"

class RCObject {
public:
    RCObject() = default;
    // A copy starts afresh: no handle holds it yet.
    RCObject(const RCObject&) {}
    RCObject& operator=(const RCObject&) = delete;
    virtual ~RCObject() = 0;

    void AddRef() { ++m_nRefCount; }
    // Deletes the value when the count reaches 0.
    void DropRef()
    {
        if (--m_nRefCount == 0)
            delete this;
    }
    bool IsShareable() const { return m_bShareable != 0; }
    int32_t GetRefCount() const { return m_nRefCount; }

private:
    int32_t m_nRefCount { 0 };
    int32_t m_bShareable { 1 };
};

// The handle rules, for the handle classes.
// Taking a value: an unshareable value is copied first; the value held gets a reference.
template <class TValue>
TValue* TakeRCValue(TValue* pValue)
{
    if (!pValue)
        return nullptr;
    if (!pValue->IsShareable())
        pValue = new TValue(*pValue);
    pValue->AddRef();
    return pValue;
}

// Assignment: the same value changes nothing; otherwise the new value is taken before the
// old one is dropped.
template <class TValue>
void AssignRCValue(TValue*& pHolder, TValue* pValue)
{
    if (pHolder == pValue)
        return;
    TValue* pOld = pHolder;
    pHolder = TakeRCValue(pValue);
    if (pOld)
        pOld->DropRef();
}

// A handle's destruction drops its reference; the pointer is left as it was.
template <class TValue>
void ReleaseRCHandle(TValue* pValue)
{
    if (pValue)
        pValue->DropRef();
}
