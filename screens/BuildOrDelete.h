#pragma once
// The views' and the list panel's Create: what was just allocated is built, and when the
// build throws the half-built object is deleted before the failure passes on, so no
// caller is ever handed one.

#include <memory>

template <class T, class TBuild>
T* BuildOrDelete(T* pNew, TBuild&& build)
{
    std::unique_ptr<T> pHeld(pNew);
    build(*pHeld);
    return pHeld.release();
}
