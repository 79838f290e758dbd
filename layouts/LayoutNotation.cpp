/*
 * Turns the chained calls of the notation into builder operations on one context. Edge and size
 * calls first fill a local EdgeConstraint or SizeConstraint, in which Ref names the element, and
 * then pass it on. Builder keeps only the context pointer, so the order of calls decides which
 * element and variant a rule falls on.
 */
#include "layouts/LayoutNotation.h"

namespace LayoutNotation {

void Ref::AddTo(EdgeConstraint& rule) const
{
    switch (m_kind) {
    // The pass is the default: no anchor is added.
    case Kind::Pass:
        break;
    case Kind::Parent:
        rule.AddAnchorId(-2);
        break;
    case Kind::Id:
        rule.AddAnchorId(m_nId).AddAnchorId(m_nInstance);
        break;
    case Kind::Element:
        rule.AddAnchor(m_pElement);
        break;
    case Kind::Held:
        // The holder's address goes in, not the pointer it holds now.
        rule.AddAnchorHolder(m_ppHolder);
        break;
    }
}

void Ref::AssignTo(SizeConstraint& rule, const LayoutValue& v) const
{
    switch (m_kind) {
    case Kind::Pass:
        rule.Assign(v);
        break;
    case Kind::Parent:
        rule.Assign(v, -2);
        break;
    case Kind::Id:
        rule.Assign(v, m_nId, m_nInstance);
        break;
    case Kind::Element:
        rule.Assign(v, m_pElement);
        break;
    case Kind::Held:
        rule.Assign(v, m_ppHolder);
        break;
    }
}

Builder& Builder::Clear()
{
    ClearLayoutChildren(m_pContext);
    return *this;
}

// A Begin before the matching End nests the new element in the open one.
Builder& Builder::Begin(int32_t nId, int32_t nInstance)
{
    BeginLayoutElement(m_pContext);
    SetLayoutElementId(m_pContext, nId, nInstance);
    return *this;
}

Builder& Builder::End()
{
    EndLayoutElement(m_pContext);
    return *this;
}

// Rules called after this belong to the selected variant, until the next selection.
Builder& Builder::Variant(int32_t nCondition, int32_t nValue, int32_t nMask)
{
    VariantKey key;
    SelectLayoutVariant(m_pContext, key.Append(nCondition).Append(nValue).Append(nMask));
    return *this;
}

template <int Axis>
Builder& Builder::Edge(const Fraction& own, const Point<Axis>& at)
{
    // The order matters, as AddTo writes to the half being filled: offset first, anchor after
    // Relative(). Top(Parent().Top() + H(1, 1, Id(48))) gives own fraction 0, the offset with ids
    // 48 and -1, then fraction 0 and id -2.
    EdgeConstraint rule;
    if constexpr (Axis == 0)
        SetXEdgeValue(rule.At(own), at.m_offset.m_value);
    else
        SetYEdgeValue(rule.At(own), at.m_offset.m_value);
    at.m_offset.m_reference.AddTo(rule);
    rule.Relative().At(at.m_at);
    at.m_anchor.AddTo(rule);
    if constexpr (Axis == 0)
        AddLayoutEdgeX(m_pContext, rule);
    else
        AddLayoutEdgeY(m_pContext, rule);
    return *this;
}

Builder& Builder::EdgeX(const Fraction& own, const XPoint& at) { return Edge(own, at); }
Builder& Builder::EdgeY(const Fraction& own, const YPoint& at) { return Edge(own, at); }

Builder& Builder::Size(const Value& v, bool bWidth)
{
    SizeConstraint rule;
    // Height(H(1, 5, Parent())) becomes Assign(v, -2).
    v.m_reference.AssignTo(rule, v.m_value);
    if (bWidth)
        SetLayoutWidth(m_pContext, rule);
    else
        SetLayoutHeight(m_pContext, rule);
    return *this;
}

Builder& Builder::Width(const Value& v) { return Size(v, true); }
Builder& Builder::Height(const Value& v) { return Size(v, false); }

Builder& Builder::Shown()
{
    SetLayoutShown(m_pContext, 1);
    return *this;
}

Builder& Builder::Hidden()
{
    SetLayoutShown(m_pContext, 0);
    return *this;
}

Builder& Builder::Unmanaged()
{
    SetLayoutVisibilityUnmanaged(m_pContext);
    return *this;
}

Builder& Builder::Capture(CLayoutNode** pp)
{
    CaptureLayoutElement(m_pContext, pp);
    return *this;
}

Builder& Builder::DepthFirst()
{
    SetDepthFirstLayout(m_pContext, 1);
    return *this;
}

} // namespace LayoutNotation
