#pragma once
// The notation in which the layout declarations are written: one call per rule, read
// the way the element tables read.
//
//     using namespace LayoutNotation;
//     Builder b(pContext);
//     b.Clear();
//     b.Begin(43)
//         .Centre(Parent().Centre()).Width(S(15, 16))
//         .Top(Parent().Top() + H(1, 1, Id(48))).Bottom(Parent().Bottom() - H(1, 1, Id(48)))
//         .End();
//
// Each call becomes one builder operation (an edge rule, a size rule, a variant
// selection...), so a declaration means exactly what the engine makes of those.
// Anchors and references: Pass() (the rectangle handed to the solver), Parent(),
// Id(id, instance) (searched from the tree's root when the rule is declared),
// Element(pointer) and Held(&pointer) for an element without id that the builder kept
// with Capture. Values: Px(n), and shares H, W, S and L of a reference (the pass unless
// given). Lines of the element: Left, Centre, Right, EdgeX(F) and Top, Middle, Bottom,
// EdgeY(F); points of an anchor likewise, with X(F) and Y(F) for another fraction.

#include "shell/layout.h"

namespace LayoutNotation {

template <int Axis>
class Point;
// A point on the horizontal or the vertical axis; the two never mix.
using XPoint = Point<0>;
using YPoint = Point<1>;

class Ref {
public:
    enum class Kind { Pass, Parent, Id, Element, Held };

    static Ref MakePass() { return Ref(Kind::Pass); }
    static Ref MakeParent() { return Ref(Kind::Parent); }
    static Ref MakeId(int32_t nId, int32_t nInstance)
    {
        Ref r(Kind::Id);
        r.m_nId = nId;
        r.m_nInstance = nInstance;
        return r;
    }
    static Ref MakeElement(CLayoutNode* p)
    {
        Ref r(Kind::Element);
        r.m_pElement = p;
        return r;
    }
    static Ref MakeHeld(CLayoutNode** pp)
    {
        Ref r(Kind::Held);
        r.m_ppHolder = pp;
        return r;
    }

    XPoint Left() const;
    XPoint Centre() const;
    XPoint Right() const;
    XPoint X(const Fraction& f) const;
    YPoint Top() const;
    YPoint Middle() const;
    YPoint Bottom() const;
    YPoint Y(const Fraction& f) const;

    // Names this element in the half of the record that is being filled.
    void AddTo(EdgeConstraint& rule) const;
    void AssignTo(SizeConstraint& rule, const LayoutValue& v) const;

private:
    explicit Ref(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    int32_t m_nId { -1 };
    int32_t m_nInstance { -1 };
    CLayoutNode* m_pElement { nullptr };
    CLayoutNode** m_ppHolder { nullptr };
};

inline Ref Pass() { return Ref::MakePass(); }
inline Ref Parent() { return Ref::MakeParent(); }
inline Ref Id(int32_t nId, int32_t nInstance = -1) { return Ref::MakeId(nId, nInstance); }
inline Ref Element(CLayoutNode* p) { return Ref::MakeElement(p); }
inline Ref Held(CLayoutNode** pp) { return Ref::MakeHeld(pp); }

// A measure and the element it is measured on.
struct Value {
    LayoutValue m_value;
    Ref m_reference { Pass() };
};

inline Value Px(int32_t n) { return { MakePixelValue(n), Pass() }; }
inline Value H(int32_t n, int32_t d, Ref ref = Pass()) { return { MakeHeightValue(n, d), ref }; }
inline Value W(int32_t n, int32_t d, Ref ref = Pass()) { return { MakeWidthValue(n, d), ref }; }
inline Value S(int32_t n, int32_t d, Ref ref = Pass()) { return { MakeShortSideValue(n, d), ref }; }
inline Value L(int32_t n, int32_t d, Ref ref = Pass()) { return { MakeLongSideValue(n, d), ref }; }
inline Value operator-(const Value& v) { return { NegateLayoutValue(v.m_value), v.m_reference }; }
inline Value operator*(const Value& v, const Fraction& f) { return { v.m_value * f, v.m_reference }; }

// A point of an anchor on one axis, with the offset added to it.
template <int Axis>
class Point {
public:
    Point(Ref anchor, Fraction at)
        : m_anchor(anchor)
        , m_at(at)
    {
    }
    Ref m_anchor;
    Fraction m_at;
    Value m_offset { Px(0) };
};

// One offset per point: a second + replaces the first, as the tables never write two.
template <int Axis>
Point<Axis> operator+(Point<Axis> p, const Value& v)
{
    p.m_offset = v;
    return p;
}
template <int Axis>
Point<Axis> operator-(Point<Axis> p, const Value& v)
{
    return p + -v;
}

inline XPoint Ref::Left() const { return { *this, Fraction(0) }; }
inline XPoint Ref::Centre() const { return { *this, Fraction(1, 2) }; }
inline XPoint Ref::Right() const { return { *this, Fraction(1) }; }
inline XPoint Ref::X(const Fraction& f) const { return { *this, f }; }
inline YPoint Ref::Top() const { return { *this, Fraction(0) }; }
inline YPoint Ref::Middle() const { return { *this, Fraction(1, 2) }; }
inline YPoint Ref::Bottom() const { return { *this, Fraction(1) }; }
inline YPoint Ref::Y(const Fraction& f) const { return { *this, f }; }

// Runs the builder operations on one context element; every call returns the builder.
class Builder {
public:
    explicit Builder(CLayoutNode* pContext)
        : m_pContext(pContext)
    {
    }

    CLayoutNode* Context() const { return m_pContext; }
    // The element being built.
    CLayoutNode* Current() const { return m_pContext->m_pBuildCursor; }

    Builder& Clear();
    Builder& Begin(int32_t nId = -1, int32_t nInstance = -1);
    Builder& End();
    Builder& Variant(int32_t nCondition, int32_t nValue, int32_t nMask = -1);

    Builder& EdgeX(const Fraction& own, const XPoint& at);
    Builder& Left(const XPoint& at) { return EdgeX(Fraction(0), at); }
    Builder& Centre(const XPoint& at) { return EdgeX(Fraction(1, 2), at); }
    Builder& Right(const XPoint& at) { return EdgeX(Fraction(1), at); }
    Builder& EdgeY(const Fraction& own, const YPoint& at);
    Builder& Top(const YPoint& at) { return EdgeY(Fraction(0), at); }
    Builder& Middle(const YPoint& at) { return EdgeY(Fraction(1, 2), at); }
    Builder& Bottom(const YPoint& at) { return EdgeY(Fraction(1), at); }
    Builder& Width(const Value& v);
    Builder& Height(const Value& v);

    Builder& Shown();
    Builder& Hidden();
    // Shown or hidden by a flag of the builder's arguments.
    Builder& Shown(bool bShown) { return bShown ? Shown() : Hidden(); }
    Builder& Unmanaged();
    Builder& Capture(CLayoutNode** pp);
    Builder& DepthFirst();

private:
    template <int Axis>
    Builder& Edge(const Fraction& own, const Point<Axis>& at);
    Builder& Size(const Value& v, bool bWidth);

    CLayoutNode* m_pContext;
};

} // namespace LayoutNotation
