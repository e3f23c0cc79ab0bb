// The canvas's comp-op table, numbers 0..27. AGG supplies clear to plus (0..12) and multiply to exclusion
// (14..24) with its own blend functions; its table has no minus, contrast, invert or invert-rgb and numbers the
// rest one lower, so the table is ours and those four operations are written here. All work on premultiplied
// pixels with a premultiplied source colour scaled by the cover.
#include <algorithm>

#include "canvas/CanvasImpl.h"

namespace CanvasDetail {
namespace {

typedef agg::rgba8 C;

inline unsigned scaled(unsigned v, agg::cover_type cover)
{
    return cover == agg::cover_full ? v : C::mult_cover(agg::int8u(v), cover);
}

// Dca' = max(Dca - Sca, 0); Da' = Sa + Da - Sa.Da
template <class Order> struct CompMinus {
    static void blend_pix(agg::int8u* p, agg::int8u r, agg::int8u g, agg::int8u b, agg::int8u a,
                          agg::cover_type cover)
    {
        const unsigned sa = scaled(a, cover);
        if (sa == 0) {
            return;
        }
        const unsigned da = p[Order::A];
        p[Order::R] = agg::int8u(std::max(int(p[Order::R]) - int(scaled(r, cover)), 0));
        p[Order::G] = agg::int8u(std::max(int(p[Order::G]) - int(scaled(g, cover)), 0));
        p[Order::B] = agg::int8u(std::max(int(p[Order::B]) - int(scaled(b, cover)), 0));
        p[Order::A] = agg::int8u(sa + da - C::multiply(agg::int8u(sa), agg::int8u(da)));
    }
};

// Each colour channel pushed away from (contrast above one half) or toward (below) half the destination alpha:
// Dca' = (Dca - Da/2) * (2.(Sca - Sa/2) + 1) + Da/2, kept within 0..Da; Da' = Da.
template <class Order> struct CompContrast {
    static int channel(int d, int s, int d2a, int s2a, int da)
    {
        const int v = (((d - d2a) * ((s - s2a) * 2 + 255)) >> 8) + d2a;
        return std::clamp(v, 0, da);
    }
    static void blend_pix(agg::int8u* p, agg::int8u r, agg::int8u g, agg::int8u b, agg::int8u a,
                          agg::cover_type cover)
    {
        const int sr = (int)scaled(r, cover), sg = (int)scaled(g, cover), sb = (int)scaled(b, cover);
        const int sa = (int)scaled(a, cover);
        const int da = p[Order::A];
        const int d2a = da >> 1;
        const int s2a = sa >> 1;
        p[Order::R] = agg::int8u(channel(p[Order::R], sr, d2a, s2a, da));
        p[Order::G] = agg::int8u(channel(p[Order::G], sg, d2a, s2a, da));
        p[Order::B] = agg::int8u(channel(p[Order::B], sb, d2a, s2a, da));
    }
};

// Dca' = (Da - Dca).Sa + Dca.(1 - Sa); Da' = Sa + Da - Sa.Da   (invert)
// Dca' = (Da - Dca).Sca + Dca.(1 - Sa); Da' = Sa + Da - Sa.Da  (invert-rgb)
template <class Order, bool ByColour> struct CompInvert {
    static void blend_pix(agg::int8u* p, agg::int8u r, agg::int8u g, agg::int8u b, agg::int8u a,
                          agg::cover_type cover)
    {
        const unsigned sa = scaled(a, cover);
        if (sa == 0) {
            return;
        }
        const unsigned sr = ByColour ? scaled(r, cover) : sa;
        const unsigned sg = ByColour ? scaled(g, cover) : sa;
        const unsigned sb = ByColour ? scaled(b, cover) : sa;
        const agg::int8u da = p[Order::A];
        const agg::int8u s1a = agg::int8u(255 - sa);
        auto channel = [&](agg::int8u d, unsigned s) {
            const agg::int8u inverse = agg::int8u(da > d ? da - d : 0);
            return agg::int8u(std::min(255u, unsigned(C::multiply(inverse, agg::int8u(s))) +
                                                 C::multiply(d, s1a)));
        };
        p[Order::R] = channel(p[Order::R], sr);
        p[Order::G] = channel(p[Order::G], sg);
        p[Order::B] = channel(p[Order::B], sb);
        p[Order::A] = agg::int8u(sa + da - C::multiply(agg::int8u(sa), da));
    }
};

template <class O> struct Table {
    static constexpr CompOpFunc ops[kCompOpCount] = {
        agg::comp_op_rgba_clear<C, O>::blend_pix,       agg::comp_op_rgba_src<C, O>::blend_pix,
        agg::comp_op_rgba_dst<C, O>::blend_pix,         agg::comp_op_rgba_src_over<C, O>::blend_pix,
        agg::comp_op_rgba_dst_over<C, O>::blend_pix,    agg::comp_op_rgba_src_in<C, O>::blend_pix,
        agg::comp_op_rgba_dst_in<C, O>::blend_pix,      agg::comp_op_rgba_src_out<C, O>::blend_pix,
        agg::comp_op_rgba_dst_out<C, O>::blend_pix,     agg::comp_op_rgba_src_atop<C, O>::blend_pix,
        agg::comp_op_rgba_dst_atop<C, O>::blend_pix,    agg::comp_op_rgba_xor<C, O>::blend_pix,
        agg::comp_op_rgba_plus<C, O>::blend_pix,        CompMinus<O>::blend_pix,
        agg::comp_op_rgba_multiply<C, O>::blend_pix,    agg::comp_op_rgba_screen<C, O>::blend_pix,
        agg::comp_op_rgba_overlay<C, O>::blend_pix,     agg::comp_op_rgba_darken<C, O>::blend_pix,
        agg::comp_op_rgba_lighten<C, O>::blend_pix,     agg::comp_op_rgba_color_dodge<C, O>::blend_pix,
        agg::comp_op_rgba_color_burn<C, O>::blend_pix,  agg::comp_op_rgba_hard_light<C, O>::blend_pix,
        agg::comp_op_rgba_soft_light<C, O>::blend_pix,  agg::comp_op_rgba_difference<C, O>::blend_pix,
        agg::comp_op_rgba_exclusion<C, O>::blend_pix,   CompContrast<O>::blend_pix,
        CompInvert<O, false>::blend_pix,                CompInvert<O, true>::blend_pix,
    };
};

}  // namespace

const CompOpFunc* const kCompOpsBgra = Table<agg::order_bgra>::ops;
const CompOpFunc* const kCompOpsRgba = Table<agg::order_rgba>::ops;

}  // namespace CanvasDetail
