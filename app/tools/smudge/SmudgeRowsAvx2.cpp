// The smudge row, 8 cells per step, with the operations of CSmudgeAccum in their order.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include <immintrin.h>

#include "app/tools/shape/BrushShape.h"
#include "app/tools/smudge/SmudgeRows.h"

namespace {

using V = __m256;

// Unaligned, because the gathering also starts at c + 1.
V Load(const std::vector<float>& v, int32_t i) { return _mm256_loadu_ps(v.data() + i); }
V Splat(float f) { return _mm256_set1_ps(f); }
V Add(V a, V b) { return _mm256_add_ps(a, b); }
V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
V Div(V a, V b) { return _mm256_div_ps(a, b); }
V And(V a, V b) { return _mm256_and_ps(a, b); }
V Or(V a, V b) { return _mm256_or_ps(a, b); }
V AndNot(V notThis, V b) { return _mm256_andnot_ps(notThis, b); }
// Lanes of mask take a, the others b.
V Pick(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
V Greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
V GreaterEq(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
V Less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
// Unordered, so a NaN lane counts as different, as the scalar != does.
V NotEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
V Zero() { return _mm256_setzero_ps(); }

// RoundHalfAway: the half added in single precision, then truncation; out of range
// and NaN give INT32_MIN, as the hardware conversion does.
__m256i RoundHalfAway(V v) {
    const V half = Splat(0.5f);
    // 2.5 becomes 3 and -2.5 becomes -3. Zero takes the subtracting side and still gives 0,
    // because -0.5 truncates to 0.
    return _mm256_cvttps_epi32(Pick(Greater(v, Zero()), Add(v, half), Sub(v, half)));
}

// Share(k) of CSmudgeAccum.
V Share(V k) { return Pick(GreaterEq(k, Splat(2.99999f)), Splat(0.99999666f), Div(k, Splat(3.0f))); }

// Eight accumulators side by side, used in the order Gather for the four corners, Mix once,
// Normalise once. Until Normalise the fields are sums: weight adds alpha x w, the colours add
// colour x alpha x w, amount, gloss and sheen add value x w, and count adds w alone. wet is a lane
// mask, not a number.
struct Accum {
    V weight = Zero(), red = Zero(), green = Zero(), blue = Zero(), amount = Zero(), gloss = Zero(),
      sheen = Zero(), count = Zero(), wet = Zero();

    // CSmudgeAccum::Add on the cells i.. of row, skipped where a cell is missing.
    void Gather(const SmudgeCellRow& row, int32_t i, V w) {
        const V present = NotEqual(Load(row.present, i), Zero());
        const V a = Mul(Load(row.alpha, i), w);
        // A present cell with zero alpha gives no paint or wetness but still enters count below.
        // Alpha 200 and alpha 0 at w = 0.5 each give weight 100 and count 1, so the mean alpha is
        // 100, while the colour stays that of the painted cell.
        const V take = AndNot(_mm256_cmp_ps(a, Zero(), _CMP_EQ_OQ), present);
        weight = Add(weight, And(take, a));
        red = Add(red, And(take, Mul(Load(row.red, i), a)));
        green = Add(green, And(take, Mul(Load(row.green, i), a)));
        blue = Add(blue, And(take, Mul(Load(row.blue, i), a)));
        amount = Add(amount, And(take, Mul(Load(row.amount, i), w)));
        gloss = Add(gloss, And(take, Mul(Load(row.gloss, i), w)));
        sheen = Add(sheen, And(take, Mul(Load(row.sheen, i), w)));
        wet = Or(wet, And(take, NotEqual(Load(row.wet, i), Zero())));
        count = Add(count, And(present, w));
    }

    // CSmudgeAccum::MixWithCell with the cells i.. of d.
    void Mix(const SmudgeCellRow& d, int32_t i) {
        const V A = Load(d.amount, i);
        const V n = count;
        const V one = Splat(1.0f);
        const V counted = NotEqual(n, Zero());
        // The mean gathered amount. Lanes that gathered nothing divide by zero here, and the mask
        // turns their infinity or NaN into 0.
        const V m = And(counted, Div(amount, n));
        const V inv = And(counted, Div(one, n));
        const V alpha = Load(d.alpha, i);
        const V dr = Load(d.red, i);
        const V dg = Load(d.green, i);
        const V db = Load(d.blue, i);
        const V dgl = Load(d.gloss, i);
        const V dsh = Load(d.sheen, i);
        wet = Or(wet, NotEqual(Load(d.wet, i), Zero()));
        // Both moving cases divide by weight, so lanes with almost none are kept out of them.
        const V heavy = Greater(weight, Splat(0.00001f));
        const V coloured = NotEqual(alpha, Zero());
        const V n1 = Add(n, one);

        // The destination holds more paint: the gathered colour moves toward it.
        const V toDest = And(And(Greater(A, m), Greater(m, one)), heavy);
        // For A = 60 and m = 40 the ratio 1.5 gives a share of 0.5, half way to the destination.
        // In this case the ratio exceeds 1, so the share starts just above a third and is capped
        // just below 1.
        const V t1 = Share(Div(A, m));
        const V old = weight;
        // The mean alpha is moved by t1 and multiplied by n to become a sum again. With n = 0.5,
        // old = 100, alpha = 100 and t1 = 0.5, the mean goes from 200 to 150 and w1 is 75.
        const V w1 = Mul(Add(Mul(Sub(alpha, Mul(inv, old)), t1), Mul(inv, old)), n);
        const auto toward1 = [&](V sum, V dc) {
            const V mean = Div(sum, old);
            // A destination without alpha has no colour to move toward, so the mean colour is kept
            // and its sum only rescaled to the new weight w1.
            return Pick(coloured, Mul(Add(mean, Mul(Sub(dc, mean), t1)), w1), Mul(sum, Div(w1, old)));
        };
        // Gloss and sheen were summed by w without alpha, so their mean comes from count rather
        // than weight.
        const auto share1 = [&](V sum, V dc) {
            return Mul(Add(Mul(inv, sum), Mul(Sub(dc, Mul(inv, sum)), t1)), n);
        };

        // The gathered paint holds more: the destination moves toward it.
        const V toGathered = AndNot(toDest, And(And(Greater(m, A), Greater(A, one)), heavy));
        // The share is turned round because the gathered paint leads: at m = 60 and A = 40, t2 is
        // 0.5, and from about three times the amount the destination's part is close to 0.
        const V t2 = Sub(one, Share(Div(m, A)));
        const V a2 = Add(Mul(Sub(alpha, Mul(inv, weight)), t2), Mul(inv, weight));
        // Scaled by n + 1, not n, because this case already contains the destination and count
        // grows by one for it.
        const V k2 = Mul(a2, n1);
        const V hasA2 = NotEqual(a2, Zero());
        const auto toward2 = [&](V sum, V dc) {
            const V mean = Div(sum, weight);
            return Pick(hasA2, Mul(Add(mean, Mul(Sub(dc, mean), t2)), k2), sum);
        };
        const auto share2 = [&](V sum, V dc) {
            return Mul(Add(Mul(inv, sum), Mul(Sub(dc, Mul(inv, sum)), t2)), n1);
        };
        const V weight2 = And(hasA2, k2);
        const V amount2 = Pick(hasA2, Add(amount, A), amount);
        const V red2 = toward2(red, dr), green2 = toward2(green, dg), blue2 = toward2(blue, db);
        const V gloss2 = share2(gloss, dgl), sheen2 = share2(sheen, dsh);

        // Otherwise, and after the first case, the destination is added whole.
        V bw = Pick(toDest, w1, weight);
        V br = Pick(toDest, toward1(red, dr), red);
        V bg = Pick(toDest, toward1(green, dg), green);
        V bb = Pick(toDest, toward1(blue, db), blue);
        V bgl = Pick(toDest, share1(gloss, dgl), gloss);
        V bsh = Pick(toDest, share1(sheen, dsh), sheen);
        // A destination without alpha adds nothing to the sums, yet count still grows by one. The
        // paint is thinned: weight 100 with count 0.5 ends as alpha 100 / 1.5, about 67.
        const V ww = Pick(coloured, Add(bw, alpha), bw);
        const V wr = Pick(coloured, Add(br, Mul(dr, alpha)), br);
        const V wg = Pick(coloured, Add(bg, Mul(dg, alpha)), bg);
        const V wb = Pick(coloured, Add(bb, Mul(db, alpha)), bb);
        const V wgl = Pick(coloured, Add(bgl, dgl), bgl);
        const V wsh = Pick(coloured, Add(bsh, dsh), bsh);
        const V wam = Pick(coloured, Add(amount, A), amount);

        // Every lane has computed all cases, including divisions by zero in those that do not
        // apply; these picks drop such results.
        weight = Pick(toGathered, weight2, ww);
        red = Pick(toGathered, red2, wr);
        green = Pick(toGathered, green2, wg);
        blue = Pick(toGathered, blue2, wb);
        gloss = Pick(toGathered, gloss2, wgl);
        sheen = Pick(toGathered, sheen2, wsh);
        amount = Pick(toGathered, amount2, wam);
        count = n1;
    }

    // CSmudgeAccum::Normalise.
    void Normalise() {
        // Lanes with no weight or no count keep their sums undivided. The colours are divided
        // before weight itself is overwritten with the mean alpha.
        const V both = AndNot(_mm256_cmp_ps(weight, Zero(), _CMP_EQ_OQ), NotEqual(count, Zero()));
        red = Pick(both, Div(red, weight), red);
        green = Pick(both, Div(green, weight), green);
        blue = Pick(both, Div(blue, weight), blue);
        weight = Pick(both, Div(weight, count), weight);
        amount = Pick(both, Div(amount, count), amount);
        gloss = Pick(both, Div(gloss, count), gloss);
        sheen = Pick(both, Div(sheen, count), sheen);
        count = Zero();
    }
};

// Writes eight entries whatever the row's length, so v needs its padding.
void Store(std::vector<uint32_t>& v, int32_t i, __m256i x) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.data() + i), x);
}

}  // namespace

void smudge_rows_detail::SmudgeRowAvx2(const SmudgeRowJob& job) {
    // dy is already in units of the radius, unlike x0, which is divided by it below; the dab's
    // edge is therefore at d2 = 1.
    const V dy2 = Splat(job.dy * job.dy);
    const V x0 = Splat(job.x0);
    const V radius = Splat(job.radius);
    const __m256i lastEntry = _mm256_set1_epi32(kFalloffEntries - 1);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    SmudgeRowOut& out = *job.out;
    // The last step may run past count: for 10 cells it covers lanes 8..15 and the c + 1 corners
    // read up to cell 16, all within the padding.
    for (int32_t c = 0; c < job.count; c += 8) {
        const V column = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(c), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        const V dx = Div(Add(column, x0), radius);
        const V d2 = Add(Mul(dx, dx), dy2);
        const V inside = Less(d2, Splat(1.0f));
        // Lanes outside the dab are dropped; their index is only kept inside the table.
        const __m256i entry = _mm256_max_epi32(_mm256_min_epi32(RoundHalfAway(Mul(d2, Splat(10000.0f))), lastEntry),
                                               _mm256_setzero_si256());
        // The table is indexed by squared distance, so half a radius, d2 = 0.25, reads entry 2500.
        const V w = Mul(Splat(job.strength), _mm256_i32gather_ps(job.falloff, entry, 4));

        Accum e;
        // Single-precision sums depend on their order, so the corners are added in a fixed
        // sequence.
        e.Gather(*job.top, c, Mul(Splat(job.w00), w));
        e.Gather(*job.top, c + 1, Mul(Splat(job.w10), w));
        e.Gather(*job.bottom, c, Mul(Splat(job.w01), w));
        e.Gather(*job.bottom, c + 1, Mul(Splat(job.w11), w));
        e.Mix(*job.dest, c);
        // Has to be taken before Normalise, which sets count to zero.
        const V write = And(inside, _mm256_cmp_ps(e.count, Zero(), _CMP_NLE_UQ));
        e.Normalise();

        // Keeps the low eight bits, whereas alpha and amount are clamped to their ranges.
        const auto byte = [&](V v) { return _mm256_and_si256(RoundHalfAway(v), byteMask); };
        const __m256i a = _mm256_max_epi32(_mm256_min_epi32(RoundHalfAway(e.weight), byteMask), _mm256_setzero_si256());
        const __m256i colour = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(byte(e.red), 16)),
            _mm256_or_si256(_mm256_slli_epi32(byte(e.green), 8), byte(e.blue)));
        const __m256i am = _mm256_max_epi32(_mm256_min_epi32(RoundHalfAway(e.amount), _mm256_set1_epi32(65535)),
                                            _mm256_setzero_si256());
        // Wet if a contributing cell or the destination was wet, or if the rounded amount is above
        // 6. The signed comparison works because am is already within 0..65535.
        const __m256i wetCell = _mm256_or_si256(_mm256_castps_si256(e.wet), _mm256_cmpgt_epi32(am, _mm256_set1_epi32(6)));
        Store(out.colour, c, colour);
        Store(out.amount, c, am);
        Store(out.gloss, c, byte(e.gloss));
        Store(out.sheen, c, byte(e.sheen));
        Store(out.wetness, c, _mm256_and_si256(wetCell, _mm256_set1_epi32(65535)));
        // All bits set for a cell to write and 0 otherwise, so it is to be tested against zero,
        // not against 1.
        Store(out.write, c, _mm256_castps_si256(write));
    }
}
