/*
 * Builds and evaluates the deep-space (SDP4) terms that Sgp4 uses for periods of 225 minutes or
 * more. InitDeepSpace, run once per model, derives the Sun's and Moon's periodic amplitudes and
 * secular rates from their geometry relative to the orbit at epoch. For orbits whose mean motion
 * lies in a one-day or half-day band, it also sets up the geopotential resonance. At each
 * propagation DeepSecular adds the secular drift and integrates the resonance from epoch to t, and
 * DeepPeriodic adds the lunar-solar periodic terms. All state lives in the DeepSpaceTerms value
 * returned at setup; the two evaluation functions only read it.
 */
#include "orbit/Sgp4Deep.h"

#include "orbit/Geometry.h"

namespace velmira::sgp4detail {

namespace {

// Where one perturbing body stands as the satellite's orbit sees it.
struct BodyView {
    double cosg, sing, cosi, sini, cosh, sinh;
    double strength;  // the body's perturbing constant (c1ss or c1l)
};

// The satellite's orbit at epoch, as every body's terms use it.
struct OrbitView {
    double em, emsq, betasq, rtemsq, sinim, cosim, sinomm, cosomm, xnoi;
};

// Terms of one body common to its secular and periodic parts.
struct BodyCommon {
    double s1, s2, s3, s4, s5, s6, s7;
    double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

// Projects the body's orbit onto the satellite's orbit at epoch, first through the satellite's
// inclination (a2, a4 to a6) and then through its perigee (x1 to x8). It then forms the z and s
// products shared by the secular rates and the periodic coefficients.
BodyCommon CommonTerms(const BodyView& b, const OrbitView& o) {
    const double a1 = b.cosg * b.cosh + b.sing * b.cosi * b.sinh;
    const double a3 = -b.sing * b.cosh + b.cosg * b.cosi * b.sinh;
    const double a7 = -b.cosg * b.sinh + b.sing * b.cosi * b.cosh;
    const double a8 = b.sing * b.sini;
    const double a9 = b.sing * b.sinh + b.cosg * b.cosi * b.cosh;
    const double a10 = b.cosg * b.sini;
    const double a2 = o.cosim * a7 + o.sinim * a8;
    const double a4 = o.cosim * a9 + o.sinim * a10;
    const double a5 = -o.sinim * a7 + o.cosim * a8;
    const double a6 = -o.sinim * a9 + o.cosim * a10;
    const double x1 = a1 * o.cosomm + a2 * o.sinomm;
    const double x2 = a3 * o.cosomm + a4 * o.sinomm;
    const double x3 = -a1 * o.sinomm + a2 * o.cosomm;
    const double x4 = -a3 * o.sinomm + a4 * o.cosomm;
    const double x5 = a5 * o.sinomm;
    const double x6 = a6 * o.sinomm;
    const double x7 = a5 * o.cosomm;
    const double x8 = a6 * o.cosomm;
    BodyCommon c{};
    const double e2 = o.emsq;
    c.z31 = 12 * x1 * x1 - 3 * x3 * x3;
    c.z32 = 24 * x1 * x2 - 6 * x3 * x4;
    c.z33 = 12 * x2 * x2 - 3 * x4 * x4;
    // z1 to z3 are built in two passes: here from the e-squared terms, then below doubled with the
    // beta-squared terms added. Swapping the two would change the result.
    c.z1 = 3 * (a1 * a1 + a2 * a2) + c.z31 * e2;
    c.z2 = 6 * (a1 * a3 + a2 * a4) + c.z32 * e2;
    c.z3 = 3 * (a3 * a3 + a4 * a4) + c.z33 * e2;
    c.z11 = -6 * a1 * a5 + e2 * (-24 * x1 * x7 - 6 * x3 * x5);
    c.z12 = -6 * (a1 * a6 + a3 * a5) + e2 * (-24 * (x2 * x7 + x1 * x8) - 6 * (x3 * x6 + x4 * x5));
    c.z13 = -6 * a3 * a6 + e2 * (-24 * x2 * x8 - 6 * x4 * x6);
    c.z21 = 6 * a2 * a5 + e2 * (24 * x1 * x5 - 6 * x3 * x7);
    c.z22 = 6 * (a4 * a5 + a2 * a6) + e2 * (24 * (x2 * x5 + x1 * x6) - 6 * (x4 * x7 + x3 * x8));
    c.z23 = 6 * a4 * a6 + e2 * (24 * x2 * x6 - 6 * x4 * x8);
    c.z1 = 2 * c.z1 + o.betasq * c.z31;
    c.z2 = 2 * c.z2 + o.betasq * c.z32;
    c.z3 = 2 * c.z3 + o.betasq * c.z33;
    // s3 is the body's strength over the satellite's mean motion; s1, s2 and s4 scale it by the
    // eccentricity and sqrt(1 - e^2).
    c.s3 = b.strength * o.xnoi;
    c.s2 = -0.5 * c.s3 / o.rtemsq;
    c.s4 = c.s3 * o.rtemsq;
    c.s1 = -15 * o.em * c.s4;
    c.s5 = x1 * x3 + x2 * x4;
    c.s6 = x2 * x3 + x1 * x4;
    c.s7 = x2 * x4 - x1 * x3;
    return c;
}

// Stores only the amplitudes and the body's anomaly at epoch (zm0), its rate (zn) and its
// eccentricity (ze). DeepPeriodic multiplies the amplitudes by functions of the anomaly at t.
BodyTerms PeriodicCoefficients(const BodyCommon& c, double emsq, double ze, double zn, double zm0) {
    BodyTerms t{};
    t.e2 = 2 * c.s1 * c.s6;
    t.e3 = 2 * c.s1 * c.s7;
    t.i2 = 2 * c.s2 * c.z12;
    t.i3 = 2 * c.s2 * (c.z13 - c.z11);
    t.l2 = -2 * c.s3 * c.z2;
    t.l3 = -2 * c.s3 * (c.z3 - c.z1);
    t.l4 = -2 * c.s3 * (-21 - 9 * emsq) * ze;
    t.gh2 = 2 * c.s4 * c.z32;
    t.gh3 = 2 * c.s4 * (c.z33 - c.z31);
    t.gh4 = -18 * c.s4 * ze;
    t.h2 = -2 * c.s2 * c.z22;
    t.h3 = -2 * c.s2 * (c.z23 - c.z21);
    t.ze = ze;
    t.zn = zn;
    t.zm0 = zm0;
    return t;
}

// Adds one body's secular rates to ds. Near the equator the node is not defined and its
// rate from the body is left out.
void AddSecularRates(const BodyCommon& c, double zn, const OrbitView& o, double incl,
                     DeepSpaceTerms& ds) {
    // Rates from both bodies accumulate into ds, because InitDeepSpace calls this once for each.
    ds.dedt += c.s1 * zn * c.s5;
    ds.didt += c.s2 * zn * (c.z11 + c.z13);
    ds.dmdt += -zn * c.s3 * (c.z1 + c.z3 - 14 - 6 * o.emsq);
    double sh = -zn * c.s2 * (c.z21 + c.z23);
    // The node rate is zeroed within 5.2359877e-2 rad of prograde or retrograde equatorial, and
    // divided by sin i only where that is nonzero.
    if (incl < 5.2359877e-2 || incl > kPi - 5.2359877e-2) sh = 0;
    if (o.sinim != 0) sh /= o.sinim;
    // The perigee rate also takes out cos i times the node rate, so the combined perigee-plus-node
    // motion keeps the body's term.
    ds.domdt += c.s4 * zn * (c.z31 + c.z33 - 6) - o.cosim * sh;
    ds.dnodt += sh;
}

// The eccentricity functions G of the half-day resonance, each a polynomial fitted over a
// range of eccentricity: c0 + c1 e + c2 e^2 + c3 e^3.
struct Cubic {
    double c0, c1, c2, c3;
    double At(double e) const { return c0 + c1 * e + c2 * e * e + c3 * e * e * e; }
};

struct HalfDayG {
    double g201, g211, g310, g322, g410, g422, g520, g521, g532, g533;
};

// g211, g310, g322, g410, g422 and g520, for e up to 0.65 and above it; above 0.715, g520
// takes the last row.
constexpr Cubic kG2To5[2][6] = {
    {
        {3.616, -13.2470, 16.2900, 0},
        {-19.302, 117.3900, -228.4190, 156.5910},
        {-18.9068, 109.7927, -214.6334, 146.5816},
        {-41.122, 242.6940, -471.0940, 313.9530},
        {-146.407, 841.8800, -1629.014, 1083.4350},
        {-532.114, 3017.977, -5740.032, 3708.2760},
    },
    {
        {-72.099, 331.819, -508.738, 266.724},
        {-346.844, 1582.851, -2415.925, 1246.113},
        {-342.585, 1554.908, -2366.899, 1215.972},
        {-1052.797, 4758.686, -7193.992, 3651.957},
        {-3581.690, 16178.110, -24462.770, 12422.520},
        {1464.74, -4664.75, 3763.64, 0},
    },
};
constexpr Cubic kG520AboveE0715 = {-5149.66, 29936.92, -54087.36, 31324.56};
// g533, g521 and g532, for e under 0.7 and from it.
constexpr Cubic kG5x[2][3] = {
    {
        {-919.22770, 4988.6100, -9064.7700, 5542.21},
        {-822.71072, 4568.6173, -8491.4146, 5337.524},
        {-853.66600, 4690.2500, -8624.7700, 5341.4},
    },
    {
        {-37995.780, 161616.52, -229838.20, 109377.94},
        {-51752.104, 218913.95, -309468.16, 146349.42},
        {-40023.880, 170470.89, -242699.48, 115605.82},
    },
};

HalfDayG HalfDayFunctions(double e) {
    const Cubic* low = kG2To5[e <= 0.65 ? 0 : 1];
    const Cubic* high = kG5x[e < 0.7 ? 0 : 1];
    HalfDayG g{};
    g.g201 = -0.306 - (e - 0.64) * 0.440;
    g.g211 = low[0].At(e);
    g.g310 = low[1].At(e);
    g.g322 = low[2].At(e);
    g.g410 = low[3].At(e);
    g.g422 = low[4].At(e);
    g.g520 = e > 0.715 ? kG520AboveE0715.At(e) : low[5].At(e);
    g.g533 = high[0].At(e);
    g.g521 = high[1].At(e);
    g.g532 = high[2].At(e);
    return g;
}

// Needs ds.dmdt and ds.dnodt to hold the lunar-solar rates already, since xfact uses them. The f
// factors depend on inclination and the g functions on eccentricity.
void InitHalfDayResonance(const Epoch0& e0, double aonv, double mdot, double nodedot,
                          DeepSpaceTerms& ds) {
    const double cosim = std::cos(e0.incl);
    const double sinim = std::sin(e0.incl);
    const double cosisq = cosim * cosim;
    const double sini2 = sinim * sinim;
    const HalfDayG g = HalfDayFunctions(e0.e);
    const double f220 = 0.75 * (1 + 2 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1 - 2 * cosim - 3 * cosisq);
    const double f322 = -1.875 * sinim * (1 + 2 * cosim - 3 * cosisq);
    const double f441 = 35 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 =
        9.84375 * sinim *
        (sini2 * (1 - 2 * cosim - 5 * cosisq) + 0.33333333 * (-2 + 4 * cosim + 6 * cosisq));
    const double f523 = sinim * (4.92187512 * sini2 * (-2 - 4 * cosim + 10 * cosisq) +
                                 6.56250012 * (1 + 2 * cosim - 3 * cosisq));
    const double f542 =
        29.53125 * sinim * (2 - 8 * cosim + cosisq * (-12 + 8 * cosim + 10 * cosisq));
    const double f543 =
        29.53125 * sinim * (-2 - 8 * cosim + cosisq * (12 + 8 * cosim - 10 * cosisq));
    // Resonance strengths of the geopotential harmonics (2,2), (3,2), (4,4), (5,2), (5,4).
    constexpr double root22 = 1.7891679e-6, root32 = 3.7393792e-7, root44 = 7.3636953e-9;
    constexpr double root52 = 1.1428639e-7, root54 = 2.1765803e-9;
    // k gains one factor of aonv for each higher harmonic degree (2, 3, 4, 5), which is why it is
    // multiplied in place between the groups.
    double k = 3 * e0.n * e0.n * aonv * aonv;
    ds.d2201 = k * root22 * f220 * g.g201;
    ds.d2211 = k * root22 * f221 * g.g211;
    k *= aonv;
    ds.d3210 = k * root32 * f321 * g.g310;
    ds.d3222 = k * root32 * f322 * g.g322;
    k *= aonv;
    ds.d4410 = 2 * k * root44 * f441 * g.g410;
    ds.d4422 = 2 * k * root44 * f442 * g.g422;
    k *= aonv;
    ds.d5220 = k * root52 * f522 * g.g520;
    ds.d5232 = k * root52 * f523 * g.g532;
    ds.d5421 = 2 * k * root54 * f542 * g.g521;
    ds.d5433 = 2 * k * root54 * f543 * g.g533;
    // xlamo is the resonant angle M + 2 node - 2 sidereal angle at epoch. xfact is the constant
    // part of its rate minus n, so Rates gets the full rate by adding the current mean motion.
    ds.xlamo = std::fmod(e0.m + 2 * e0.node - 2 * ds.gsto, kTwoPi);
    ds.xfact = mdot + ds.dmdt + 2 * (nodedot + ds.dnodt - kEarthRate) - e0.n;
}

void InitOneDayResonance(const Epoch0& e0, double aonv, double mdot, double xpidot,
                         DeepSpaceTerms& ds) {
    constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
    const double cosim = std::cos(e0.incl);
    const double sinim = std::sin(e0.incl);
    const double emsq = e0.e * e0.e;
    const double g200 = 1 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1 + 2 * emsq;
    const double g300 = 1 + emsq * (-6 + 6.60937 * emsq);
    const double f220 = 0.75 * (1 + cosim) * (1 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1 + 3 * cosim) - 0.75 * (1 + cosim);
    const double f330 = 1.875 * (1 + cosim) * (1 + cosim) * (1 + cosim);
    const double k = 3 * e0.n * e0.n * aonv * aonv;
    // Degree 3 terms carry one more factor of aonv than the degree 2 term.
    ds.del1 = k * f311 * g310 * q31 * aonv;
    ds.del2 = 2 * k * f220 * g200 * q22;
    ds.del3 = 3 * k * f330 * g300 * q33 * aonv;
    // For the one-day resonance the angle is M + node + perigee - sidereal angle, each taken once.
    ds.xlamo = std::fmod(e0.m + e0.node + e0.argp - ds.gsto, kTwoPi);
    ds.xfact = mdot + xpidot - kEarthRate + ds.dmdt + ds.domdt + ds.dnodt - e0.n;
}

// The rates of the resonance's mean motion (xndt) and of that rate (xnddt) at angle xli.
struct ResonanceRates {
    double xndt, xldot, xnddt;
};

// Returns the resonant angle's rate xldot, the mean motion's rate xndt and that rate's time
// derivative. xnddt is first summed as the derivative of xndt with respect to xli and then
// multiplied by xldot to make it a time derivative.
ResonanceRates Rates(const DeepSpaceTerms& ds, double xli, double xni, double omega) {
    ResonanceRates r{};
    r.xldot = xni + ds.xfact;
    if (ds.resonance == 1) {
        constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
        r.xndt = ds.del1 * std::sin(xli - fasx2) + ds.del2 * std::sin(2 * (xli - fasx4)) +
                 ds.del3 * std::sin(3 * (xli - fasx6));
        r.xnddt = ds.del1 * std::cos(xli - fasx2) + 2 * ds.del2 * std::cos(2 * (xli - fasx4)) +
                  3 * ds.del3 * std::cos(3 * (xli - fasx6));
    } else {
        constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998;
        constexpr double g52 = 1.0508330, g54 = 4.4108898;
        const double w2 = 2 * omega;
        const double l2 = 2 * xli;
        // Each term: coefficient, angle; the (4,4) and (5,4) terms vary with 2*xli.
        const struct {
            // order is the multiple of xli in the angle, the factor that the angle's derivative
            // with respect to xli brings out.
            double d, angle, order;
        } terms[] = {
            {ds.d2201, w2 + xli - g22, 1},    {ds.d2211, xli - g22, 1},
            {ds.d3210, omega + xli - g32, 1}, {ds.d3222, -omega + xli - g32, 1},
            {ds.d4410, w2 + l2 - g44, 2},     {ds.d4422, l2 - g44, 2},
            {ds.d5220, omega + xli - g52, 1}, {ds.d5232, -omega + xli - g52, 1},
            {ds.d5421, omega + l2 - g54, 2},  {ds.d5433, -omega + l2 - g54, 2},
        };
        for (const auto& t : terms) {
            r.xndt += t.d * std::sin(t.angle);
            r.xnddt += t.order * t.d * std::cos(t.angle);
        }
    }
    r.xnddt *= r.xldot;
    return r;
}

}  // namespace

DeepSpaceTerms InitDeepSpace(const Epoch0& e0, double epochDays, double mdot, double nodedot,
                             double argpdot) {
    DeepSpaceTerms ds{};
    // epochDays + 2433281.5 is the epoch as a Julian date; gsto is the sidereal angle both
    // resonances measure from.
    ds.gsto = GreenwichMeanSiderealTime(epochDays + 2433281.5);
    OrbitView o{};
    o.em = e0.e;
    o.emsq = e0.e * e0.e;
    o.betasq = 1 - o.emsq;
    o.rtemsq = std::sqrt(o.betasq);
    o.sinim = std::sin(e0.incl);
    o.cosim = std::cos(e0.incl);
    o.sinomm = std::sin(e0.argp);
    o.cosomm = std::cos(e0.argp);
    o.xnoi = 1 / e0.n;
    const double snodm = std::sin(e0.node);
    const double cnodm = std::cos(e0.node);

    // The Moon's orbit at epoch: its node, inclination to the equator, and perigee.
    const double day = epochDays + 18261.5;
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
    const double stem = std::sin(xnodce);
    const double ctem = std::cos(xnodce);
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1 - zsinhl * zsinhl);
    const double gam = 5.8351514 + 0.0019443680 * day;
    const double zx =
        gam - xnodce +
        std::atan2(0.39785416 * stem / zsinil, zcoshl * ctem + 0.91744867 * zsinhl * stem);

    // The Sun's orientation is fixed apart from the satellite's node; the Moon's also depends on
    // the lunar node xnodce at epoch computed above.
    const BodyView sun{0.1945905, -0.98088458, 0.91744867, 0.39785416, cnodm, snodm, 2.9864797e-6};
    const BodyView moon{std::cos(zx),
                        std::sin(zx),
                        zcosil,
                        zsinil,
                        zcoshl * cnodm + zsinhl * snodm,
                        snodm * zcoshl - cnodm * zsinhl,
                        4.7968065e-7};
    const BodyCommon cs = CommonTerms(sun, o);
    const BodyCommon cl = CommonTerms(moon, o);
    constexpr double zns = 1.19459e-5, znl = 1.5835218e-4;
    // The Sun's and Moon's anomalies at epoch advance with the day count, reduced to one turn.
    ds.sun = PeriodicCoefficients(cs, o.emsq, 0.01675, zns,
                                  std::fmod(6.2565837 + 0.017201977 * day, kTwoPi));
    ds.moon = PeriodicCoefficients(cl, o.emsq, 0.05490, znl,
                                   std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi));
    // The lunar-solar rates must be in ds before the resonance setup below, since its xfact reads
    // them.
    AddSecularRates(cs, zns, o, e0.incl, ds);
    AddSecularRates(cl, znl, o, e0.incl, ds);

    // Mean motion in rad/min: the first band is periods between 1200 and 1800 minutes, the second
    // between about 680 and 761 minutes with e at least 0.5. The bands do not overlap; a set in
    // neither keeps resonance 0.
    if (e0.n > 0.0034906585 && e0.n < 0.0052359877) ds.resonance = 1;
    if (e0.n >= 8.26e-3 && e0.n <= 9.24e-3 && e0.e >= 0.5) ds.resonance = 2;
    const double aonv = std::pow(e0.n / kXke, 2.0 / 3.0);
    if (ds.resonance == 2) InitHalfDayResonance(e0, aonv, mdot, nodedot, ds);
    if (ds.resonance == 1) InitOneDayResonance(e0, aonv, mdot, argpdot + nodedot, ds);
    return ds;
}

void DeepSecular(const DeepSpaceTerms& ds, const Epoch0& e0, double argpdot, double t,
                 OrbitalElements& m) {
    m.e += ds.dedt * t;
    m.incl += ds.didt * t;
    m.argp += ds.domdt * t;
    m.node += ds.dnodt * t;
    m.m += ds.dmdt * t;
    // Without a resonance the deep-space secular terms are only the linear drift above.
    if (ds.resonance == 0) return;
    // Integrated from epoch in steps of half a day, always on the same grid, so the result
    // is the same whatever times were asked before.
    constexpr double step = 720.0;
    // Steps go from epoch towards t, forwards or backwards, so the work grows with the time from
    // epoch. Example: t = 1500 minutes steps to 720 and 1440 and leaves ft = 60; t = -100 takes no
    // step and ft = -100.
    const double delt = t > 0 ? step : -step;
    double atime = 0;
    double xli = ds.xlamo;
    double xni = e0.n;
    ResonanceRates r{};
    for (;;) {
        // Rates are taken at atime with the perigee advanced to it, and once more after the last
        // step, for the remainder ft.
        r = Rates(ds, xli, xni, e0.argp + argpdot * atime);
        if (std::abs(t - atime) < step) break;
        xli += r.xldot * delt + r.xndt * (step * step / 2);
        xni += r.xndt * delt + r.xnddt * (step * step / 2);
        atime += delt;
    }
    const double ft = t - atime;
    // A second-order Taylor step over the remainder ft gives the mean motion and the resonant
    // angle at t.
    m.n = xni + r.xndt * ft + r.xnddt * ft * ft * 0.5;
    const double xl = xli + r.xldot * ft + r.xndt * ft * ft * 0.5;
    const double theta = std::fmod(ds.gsto + t * kEarthRate, kTwoPi);
    // The mean anomaly is recovered by undoing the resonant angle's definition with the sidereal
    // angle theta at t.
    m.m = ds.resonance == 1 ? xl - m.node - m.argp + theta : xl - 2 * m.node + 2 * theta;
}

void DeepPeriodic(const DeepSpaceTerms& ds, double t, OrbitalElements& p) {
    double pe = 0, pinc = 0, pl = 0, pgh = 0, ph = 0;
    for (const BodyTerms* b : {&ds.sun, &ds.moon}) {
        const double zm = b->zm0 + b->zn * t;
        // The body's anomaly corrected to first order in its eccentricity ze.
        const double zf = zm + 2 * b->ze * std::sin(zm);
        const double sinzf = std::sin(zf);
        const double f2 = 0.5 * sinzf * sinzf - 0.25;
        const double f3 = -0.5 * sinzf * std::cos(zf);
        pe += b->e2 * f2 + b->e3 * f3;
        pinc += b->i2 * f2 + b->i3 * f3;
        pl += b->l2 * f2 + b->l3 * f3 + b->l4 * sinzf;
        pgh += b->gh2 * f2 + b->gh3 * f3 + b->gh4 * sinzf;
        ph += b->h2 * f2 + b->h3 * f3;
    }
    p.incl += pinc;
    p.e += pe;
    const double sinip = std::sin(p.incl);
    const double cosip = std::cos(p.incl);
    // At 0.2 rad or more the node and perigee are well defined, so the node term is divided by sin
    // i and the terms are added directly.
    if (p.incl >= 0.2) {
        ph /= sinip;
        p.argp += pgh - cosip * ph;
        p.node += ph;
        p.m += pl;
        return;
    }
    // Lyddane's modification: at low inclination the node and perigee are ill-defined, so the
    // terms are added to the components of the inclination vector instead.
    const double sinop = std::sin(p.node);
    const double cosop = std::cos(p.node);
    // alfdp and betdp are the components of the perturbed inclination vector, sin i times the sine
    // and cosine of the node.
    const double alfdp = sinip * sinop + ph * cosop + pinc * cosip * sinop;
    const double betdp = sinip * cosop - ph * sinop + pinc * cosip * cosop;
    const double node = std::fmod(p.node, kTwoPi);
    // xls keeps the perturbed longitude, so the perigee can be recovered after the node is
    // recomputed.
    const double xls = p.m + p.argp + pl + pgh + (cosip - pinc * sinip) * node;
    double newNode = std::atan2(alfdp, betdp);
    // atan2 gives a node in (-pi, pi]; if it lands more than pi from the old node, a full turn
    // brings it back next to it, so the node does not jump.
    if (std::abs(node - newNode) > kPi) newNode += newNode < node ? kTwoPi : -kTwoPi;
    p.node = newNode;
    p.m += pl;
    // The perigee is what remains of xls after the new mean anomaly and cos i times the new node
    // are taken out.
    p.argp = xls - p.m - cosip * p.node;
}

}  // namespace velmira::sgp4detail
