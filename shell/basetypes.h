#pragma once
// The program's vocabulary: the error-code exception, the assertion exception, the
// reference-counted base and the debug log.

#include "platform/core/types.h"

#include <atomic>
#include <cstdint>

namespace Env {

// Thrown by value; 0 means success wherever a code is returned, and there is no code 4.
enum TSysErrorCode : int {
    ESysNotFound = 1,
    ESysInsertFailed = 2,
    ESysAlreadyExists = 3,
    ESysInvalidData = 5,
    ESysMultiple = 6,
    ESysFailure = 7,
};

} // namespace Env

[[noreturn]] void RaiseError(int nCode);
// Returns when nCode is 0, else throws it: how a combined result is passed on.
void CheckError(int nCode);
// The combination rule of every caller that runs many callbacks: first code, or 6 for several.
inline int CombineErrors(int nResult, int nCode)
{
    if (nCode == 0)
        return nResult;
    return nResult == 0 ? nCode : Env::ESysMultiple;
}

// An internal rule was broken; the program stops. The program's own checks leave the
// message empty and name their source and line.
struct TPanic {
    const WCHAR* m_pszMessage;
    const WCHAR* m_pszFile;
    int32_t m_nLine;
};

[[noreturn]] void Panic(const WCHAR* pszFile, int32_t nLine);
inline void Assert(bool bCondition, const WCHAR* pszFile, int32_t nLine)
{
    if (!bCondition)
        Panic(pszFile, nLine);
}

// The common base of the program's heap objects: either owned by one plain pointer or
// held through counted holders, never both. The count is atomic because body sinks and
// bitmaps are handed between the HTTP worker and the UI thread.
class CRefCounted {
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;
    virtual ~CRefCounted();

    void AddRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when its count was 1 or lower before the decrement.
    void Release()
    {
        if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) <= 1)
            delete this;
    }
    int32_t GetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_nRefCount { 0 };
};

// The holder takes the new object before it lets go of the old one, so assigning the
// object it already holds keeps it alive.
template <class T>
void AssignRef(T*& pHolder, T* pObject)
{
    if (pObject)
        pObject->AddRef();
    T* pOld = pHolder;
    pHolder = pObject;
    if (pOld)
        pOld->Release();
}

template <class T>
void ReleaseRef(T*& pHolder)
{
    T* pOld = pHolder;
    pHolder = nullptr;
    if (pOld)
        pOld->Release();
}

template <class T>
void DeleteOwnedObject(T*& pOwner)
{
    T* pOld = pOwner;
    pOwner = nullptr;
    delete pOld;
}

// A counted holder for C++ code that wants the count kept by scope.
template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(T* pObject) { AssignRef(m_pObject, pObject); }
    CRefPtr(const CRefPtr& other) { AssignRef(m_pObject, other.m_pObject); }
    CRefPtr(CRefPtr&& other) noexcept
        : m_pObject(other.m_pObject)
    {
        other.m_pObject = nullptr;
    }
    ~CRefPtr() { ReleaseRef(m_pObject); }
    CRefPtr& operator=(const CRefPtr& other)
    {
        AssignRef(m_pObject, other.m_pObject);
        return *this;
    }
    CRefPtr& operator=(CRefPtr&& other) noexcept
    {
        if (this != &other) {
            ReleaseRef(m_pObject);
            m_pObject = other.m_pObject;
            other.m_pObject = nullptr;
        }
        return *this;
    }
    CRefPtr& operator=(T* pObject)
    {
        AssignRef(m_pObject, pObject);
        return *this;
    }
    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }

private:
    T* m_pObject { nullptr };
};

// An exact rational number: always reduced, the denominator at least 1, the sign on the
// numerator, zero as 0/1. Every length and position of the layout engine is one.
// Intermediate products are formed in 64 bits, so a result that fits in 32 bits is exact
// even where the factors do not; a result that does not fit is an assertion failure.
struct Fraction {
    int32_t num { 0 };
    int32_t den { 1 };

    constexpr Fraction() = default;
    explicit Fraction(int64_t nNumerator)
        : Fraction(nNumerator, 1)
    {
    }
    Fraction(int64_t nNumerator, int64_t nDenominator)
    {
        if (nDenominator == 1 && nNumerator >= INT32_MIN && nNumerator <= INT32_MAX) {
            num = static_cast<int32_t>(nNumerator);
            return;
        }
        Reduce(nNumerator, nDenominator);
    }

    bool operator==(const Fraction&) const = default;

private:
    void Reduce(int64_t nNumerator, int64_t nDenominator);
};

// Greatest common divisor of the magnitudes (Gcd(0, x) = |x|) and least common multiple.
int64_t Gcd(int64_t a, int64_t b);
int64_t Lcm(int64_t a, int64_t b);
Fraction AddFractions(const Fraction& x, const Fraction& y);
Fraction SubtractFractions(const Fraction& x, const Fraction& y);
Fraction MultiplyFractions(const Fraction& x, const Fraction& y);
// A zero divisor gives a zero denominator and so the constructor's assertion failure.
Fraction DivideFractions(const Fraction& x, const Fraction& y);
bool FractionLessEqual(const Fraction& x, const Fraction& y);
// Truncates toward zero.
inline int32_t FractionToInt(const Fraction& x) { return x.den == 1 ? x.num : x.num / x.den; }

inline Fraction operator+(const Fraction& x, const Fraction& y) { return AddFractions(x, y); }
inline Fraction operator-(const Fraction& x, const Fraction& y) { return SubtractFractions(x, y); }
inline Fraction operator*(const Fraction& x, const Fraction& y) { return MultiplyFractions(x, y); }
inline Fraction operator/(const Fraction& x, const Fraction& y) { return DivideFractions(x, y); }

// Formats at most 255 wide characters (longer output is cut) and writes them to the
// platform's debug output. Never fails.
void DebugLog(const WCHAR* pszFormat, ...);
